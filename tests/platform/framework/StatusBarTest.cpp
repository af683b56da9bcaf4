/*
 * Checks which text a status bar shows in its free field, field 0, while buttons and menu items
 * offer help, and what shape its clock text has. Button help arrives as status tip events sent to
 * the button, menu help through the hover handler, which calls showCommandHelp. Both must give way
 * to "Ready" again, and the level and clock fields must stay visible meanwhile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QToolButton>

#include <regex>

#include "platform/framework/MdiFrame.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StatusBar.h"
#include "platform/framework/ToolBar.h"
#include "platform/win/Regional.h"
#include "tests/support/QtApp.h"

namespace {

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar = new fw::StatusBar(&frame, true);
    bar->addField(12, "xxxxxxxxxxxxx");
    frame.setStatusBar(bar);
    bar->setField(0, "Ready");
    bar->setField(12, "Master");
    tools = new fw::ToolBar(&frame, {});
    tools->addButton(102, 102);
    frame.addToolBar(tools);
    fw::MenuHandlers handlers;
    handlers.hover = [this](int id) { bar->showCommandHelp(id); };
    fw::loadMenuBar(3002, frame.mainMenu(), handlers);
    // Needed for fieldsShown: a child widget does not count as visible until its window is shown.
    frame.show();
  }

  bool fieldsShown() const {
    // The labels are found by object name: the field's id as text, and "clock".
    return bar->findChild<QLabel*>("12")->isVisible() && bar->findChild<QLabel*>("clock")->isVisible();
  }

  fw::MdiFrame frame{nullptr, 480, 320};
  fw::StatusBar* bar = nullptr;
  fw::ToolBar* tools = nullptr;
};

// A button's help text shows in the free field while the level and the
// clock stay; leaving the button brings the free text back.
TEST_F(StatusBarTest, ButtonHelpKeepsTheFieldsShown) {
  QToolButton* open = tools->findChild<QToolButton*>("102");
  ASSERT_NE(open, nullptr);
  QStatusTipEvent enter(open->statusTip());
  QApplication::sendEvent(open, &enter);
  EXPECT_EQ(bar->field(0), fw::loadString(102));
  EXPECT_TRUE(fieldsShown());
  EXPECT_EQ(bar->field(12), "Master");
  // Qt announces that the pointer has left a widget with an empty status tip, which is imitated
  // here.
  QStatusTipEvent leave{QString()};
  QApplication::sendEvent(open, &leave);
  EXPECT_EQ(bar->field(0), "Ready");
  EXPECT_TRUE(fieldsShown());
}

// The highlighted menu item's help shows while the menu is open and goes
// when the menu closes.
TEST_F(StatusBarTest, MenuHelpGoesWhenTheMenuCloses) {
  QMenuBar* menuBar = frame.mainMenu();
  QAction* file = menuBar->actions().front();
  // Making the title active opens its popup, as a click would.
  menuBar->setActiveAction(file);
  QMenu* menu = file->menu();
  ASSERT_TRUE(menu->isVisible());
  menu->setActiveAction(fw::findMenuItem(menu, 101));
  EXPECT_EQ(bar->field(0), fw::loadString(101));
  EXPECT_TRUE(fieldsShown());
  menu->close();
  EXPECT_EQ(bar->field(0), "Ready");
}

// The clock shows the time in the regional time format, nothing more.
TEST(StatusBarClock, ShowsTheRegionalTimeFormat) {
  const std::pair<const char*, const char*> cases[] = {
      {"HH:mm:ss", R"(\d\d:\d\d:\d\d)"},
      {"h:mm:ss tt", R"(\d{1,2}:\d\d:\d\d (AM|PM))"},
      {"H.mm", R"(\d{1,2}\.\d\d)"},
  };
  for (const auto& [format, shape] : cases) {
    win::RegionalSettings regional;
    regional.timeFormat = format;
    // Set before the bar is built, so that its first clock text already uses this format.
    win::setRegionalOverride(regional);
    fw::StatusBar bar(nullptr, true);
    // The time itself is unknown, so only its shape is tested. regex_match must cover the whole
    // text, so anything extra around the time fails.
    EXPECT_TRUE(std::regex_match(bar.clockText(), std::regex(shape))) << format << ": " << bar.clockText();
  }
  // The override outlives this test unless it is taken back. The loop uses EXPECT and not ASSERT,
  // so a mismatch still reaches this line.
  win::setRegionalOverride(std::nullopt);
}

}  // namespace
