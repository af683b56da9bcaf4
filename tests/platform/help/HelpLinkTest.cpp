#include "platform/help/HelpLink.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTextBrowser>

#include <memory>

#include <gtest/gtest.h>

#include "tests/support/QtApp.h"

namespace {

// The application is deleted before the program exits: windows that Qt
// keeps until then would outlive the parts of Qt they need.
class HelpLinkTest : public ::testing::Test {};

TEST_F(HelpLinkTest, NestedLinksKeepHelpUntilTheLastCloses) {
  EXPECT_FALSE(HelpLink::helpActive());
  {
    HelpLink frame;
    EXPECT_TRUE(HelpLink::helpActive());
    {
      HelpLink command(10057);  // a dialog's Help button
      EXPECT_EQ(HelpLink::openLinks(), 2);
    }
    EXPECT_TRUE(HelpLink::helpActive());
    EXPECT_EQ(HelpLink::shownPage(), "qrc:/help/10057.html");
    EXPECT_NE(HelpLink::shownText().find("Security"), std::string::npos);
    HelpLink::showContents();
    EXPECT_EQ(HelpLink::shownPage(), "qrc:/help/index.html");
  }
  EXPECT_FALSE(HelpLink::helpActive());
  EXPECT_EQ(HelpLink::openLinks(), 0);
  EXPECT_EQ(HelpLink::shownPage(), "");
}

TEST_F(HelpLinkTest, EveryContextHasAPage) {
  for (int id : {10043, 10044, 10045, 10046, 10047, 10048, 10057, 10058, 10067, 10071, 10123, 10065, 10133})
    EXPECT_TRUE(HelpLink::hasPage(id)) << id;
  HelpLink link(4242);
  EXPECT_NE(HelpLink::shownText().find("Topic not found"), std::string::npos);
}

QTextBrowser* helpWindow() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* browser = qobject_cast<QTextBrowser*>(w); browser && browser->isWindow()) return browser;
  return nullptr;
}

// Keys reach the help window unless a modal dialog blocks it.
bool takesKeys(QTextBrowser* help) {
  QTextCursor cursor = help->textCursor();
  cursor.clearSelection();
  help->setTextCursor(cursor);
  QTest::keyClick(help->windowHandle(), Qt::Key_A, Qt::ControlModifier);
  return help->textCursor().hasSelection();
}

// Help opened from a modal dialog can be used while the dialog runs, and
// stays open (usable) after the dialog has gone, nested dialogs included.
TEST_F(HelpLinkTest, HelpFromAModalDialogIsUsableWhileItRuns) {
  QDialog outer;
  auto frame = std::make_unique<HelpLink>();
  outer.setModal(true);
  outer.show();
  HelpLink::showContext(10057);
  QTextBrowser* help = helpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(takesKeys(help)) << "blocked by the dialog it was opened from";
  {
    QDialog inner(&outer);
    inner.setModal(true);
    inner.show();
    HelpLink{10123};
    ASSERT_EQ(helpWindow(), help);
    EXPECT_EQ(HelpLink::shownPage(), "qrc:/help/10123.html");
    EXPECT_TRUE(takesKeys(help));
    inner.hide();
  }
  ASSERT_EQ(helpWindow(), help) << "the help window outlives the inner dialog";
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(takesKeys(help)) << "the outer dialog still runs";
  outer.hide();
  ASSERT_EQ(helpWindow(), help);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(takesKeys(help));
  frame.reset();  // closes the window; it goes before the application does
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(helpWindow(), nullptr);
}

TEST_F(HelpLinkTest, OnlyWebAddressesAreOpened) {
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "/bin/sh", "https://", "mailto:a@b.c"})
    EXPECT_FALSE(openWebAddress(address)) << address;
}

}  // namespace
