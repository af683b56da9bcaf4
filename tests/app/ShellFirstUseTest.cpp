// What a new user meets first in the shell's dialogs: keys that close them,
// where the focus starts, the scanner chooser without a scanner, and the
// start-up banner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/AboutDialog.h"
#include "app/MainFrame.h"
#include "app/ProgramSetup.h"
#include "app/TwainSource.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/Responder.h"
#include "platform/twain/Twain.h"
#include "resources/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/SaneTestBackend.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

void pressEscape(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// Escape or the close box, as the user would.
void leave(fw::Dialog& d, bool closeBox) {
  if (closeBox)
    d.close();
  else
    pressEscape(&d);
}

TEST(DialogKeys, AboutBoxClosesWithEscapeAndCloseBox) {
  AboutSettings settings;
  settings.programName = "Marquellinor";
  settings.versionText = "1.0";
  for (bool closeBox : {false, true}) {
    fw::ScriptedResponder responder;
    responder.drive([closeBox](fw::Dialog& d) { leave(d, closeBox); });
    AboutDialog about(nullptr, settings, [](const std::string&) { return true; });
    EXPECT_EQ(about.run(), IDOK) << (closeBox ? "close box" : "Escape");
    EXPECT_EQ(responder.unanswered(), 0);
  }
}

// Escape in a message box: Cancel when it has one, OK when OK is its only
// button; a Yes/No question must be answered.
TEST(DialogKeys, EscapeInMessageBoxes) {
  struct Case {
    int style, helpId, result;
    bool answered;
  };
  const Case cases[] = {
      {0x30, 0, IDOK, true},  {0x40, 10006, IDOK, true}, {0x31, 0, IDCANCEL, true},
      {0x23, 0, IDCANCEL, true}, {0x24, 0, 0, false},
  };
  for (const Case& c : cases) {
    fw::ScriptedResponder responder;
    responder.drive([](fw::Dialog& d) { pressEscape(&d); });
    MessageDialog box(nullptr, "WARNING:", "Text", c.helpId, MessageStyle::fromWord(c.style));
    EXPECT_EQ(box.result(), c.result) << std::hex << c.style;
    EXPECT_EQ(responder.unanswered(), c.answered ? 0 : 1) << std::hex << c.style;
  }
}

// Program Set Up opens with the focus on the page's first control, not on
// Save; Escape from there cancels and stores nothing.
TEST(DialogKeys, ProgramSetUpStartsInThePageAndEscapeCancels) {
  RecordingHost host;
  QWidget* focused = nullptr;
  QWidget* firstControl = nullptr;
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    focused = d.focusWidget();
    firstControl = fw::findControl(&d, 901);
    if (focused) pressEscape(focused);
  });
  ProgramSetUpSheet sheet(nullptr, ProgramSetupValues::from(false, false, false, 1900, true), host);
  EXPECT_EQ(sheet.run(), IDCANCEL);
  ASSERT_NE(firstControl, nullptr);
  EXPECT_EQ(focused, firstControl);
  EXPECT_FALSE(sheet.saved());
  EXPECT_TRUE(host.calls.empty());
}

// With no scanner the source chooser says so through the message box.
TEST(TwainSource, NoScannerIsTold) {
  TempDir config;
  std::ofstream(config.file("dll.conf")).close();  // SANE with no backend: no device at all
  const char* before = std::getenv("SANE_CONFIG_DIR");
  const std::string saved = before ? before : "";
  setenv("SANE_CONFIG_DIR", config.path().c_str(), 1);
  {
    Twain twain;
    twain.setSettingsFile(config.file("vellacard.INI"));
    fw::ScriptedResponder responder;
    responder.press(IDOK);
    selectTwainSource(twain, nullptr);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_EQ(responder.messages()[0].headerId, 25045);
    EXPECT_EQ(responder.messages()[0].messageId, 28003);
    EXPECT_EQ(twain.defaultSource(), "");
  }
  if (before)
    setenv("SANE_CONFIG_DIR", saved.c_str(), 1);
  else
    unsetenv("SANE_CONFIG_DIR");
}

// The source list of the message seam: the kept default is selected, the
// chosen source becomes the default, Cancel keeps it.
TEST(TwainSource, ChoiceGoesThroughTheSourceList) {
  TempDir config;
  std::ofstream(config.file("dll.conf")) << "test\n";
  std::ofstream(config.file("test.conf")) << "number_of_devices 2\n";
  ScopedEnv env;
  env.set("SANE_CONFIG_DIR", config.path().string());
  keepSaneTestBackendLoaded();
  Twain twain;
  twain.setSettingsFile(config.file("vellacard.INI"));
  twain.setChooser(twainSourceChooser());
  fw::ScriptedResponder responder;
  std::vector<zString> shown;
  auto pick = [&shown](int row, int button) {
    return [&shown, row, button](fw::Dialog& dialog) {
      auto* list = dialog.controlAs<QListWidget>(ids::ctl::SelectSource::kSources);
      ASSERT_NE(list, nullptr);
      shown.clear();
      for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
      shown.push_back("current " + std::to_string(list->currentRow()));
      fw::selectRows(&dialog, ids::ctl::SelectSource::kSources, {row});
      fw::pressButton(&dialog, button);
    };
  };
  responder.drive(pick(1, IDOK)).drive(pick(0, IDCANCEL));
  selectTwainSource(twain, nullptr);
  EXPECT_EQ(twain.defaultSource(), "test:1");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].rfind("test:0  (", 0), 0u) << shown[0];
  selectTwainSource(twain, nullptr);
  EXPECT_EQ(shown.back(), "current 1") << "the kept default is selected";
  EXPECT_EQ(twain.defaultSource(), "test:1");
  ASSERT_EQ(responder.asked().size(), 2u);
  EXPECT_EQ(responder.asked()[0].templateId, ids::dlg::kSelectSource);
  EXPECT_TRUE(responder.messages().empty()) << "a cancelled choice says nothing";
}

class BannerTest : public FrameTestBase {};

// A banner.bmp in the program folder shows, whole and centred, until the
// start-up completes.
TEST_F(BannerTest, BannerShowsUntilStartUpCompletes) {
  QImage picture(120, 80, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 40));
  ASSERT_TRUE(picture.save(QString::fromStdString(data + "banner.bmp"), "BMP"));
  MainFrame frame(options);
  const auto& steps = frame.buildSteps();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "banner and timer 10000"), steps.end());
  ASSERT_EQ(frame.children().size(), 1u);
  QMdiSubWindow* banner = frame.children().front()->subWindow();
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->size(), picture.size());
  const QPoint middle = frame.client()->viewport()->rect().center();
  EXPECT_LE((banner->geometry().center() - middle).manhattanLength(), 2);
  const QImage shown = banner->grab().toImage();
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(200, 30, 40));
  EXPECT_EQ(shown.pixelColor(119, 79), QColor(200, 30, 40));
  frame.finishStartup();
  EXPECT_TRUE(frame.children().empty());
}

}  // namespace
