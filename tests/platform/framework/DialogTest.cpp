#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/framework/CommonDialogs.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <functional>

namespace {

constexpr int kTestDialog = 59001;

void addTestDialog() {
  fw::res::DialogTemplate d;
  ASSERT_FALSE(fw::res::parseDialog(R"(dialog 59001
caption "Badge Owner"
size 200 100
control 101 edit "" 10 10 100 12
control 102 check "Active" 10 30 100 12
control 103 radio "Left" 10 50 50 12 group
control 104 radio "Right" 60 50 50 12
control 1 defbutton "OK" 10 80 40 14
control 2 button "Cancel" 60 80 40 14
)", d));
  fw::addDialogTemplate(d);
}

struct Owner {
  zString name = "old";
  int active = 0;
  int side = 0;
};

// The dialog shows the bound values, and OK stores what the user set.
TEST(Dialog, ShowsBoundValuesAndStoresThemOnOk) {
  addTestDialog();
  Owner owner;
  fw::ScriptedResponder responder;
  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(fw::controlText(&d, 101), "old");
    fw::setControlText(&d, 101, "Ren\xE9 7");  // é in Windows-1252
    fw::setChecked(&d, 102, true);
    fw::setChecked(&d, 104, true);
    fw::pressButton(&d, 1);
  });
  fw::Dialog dialog(nullptr, kTestDialog);
  dialog.bindText(101, &owner.name, "X(10)");
  dialog.bindCheck(102, &owner.active);
  dialog.bindRadio({103, 104}, &owner.side);
  EXPECT_EQ(dialog.run(), 1);
  EXPECT_EQ(owner.name, "Ren\xE9 7");
  EXPECT_EQ(owner.active, 1);
  EXPECT_EQ(owner.side, 1);
  EXPECT_FALSE(fw::isChecked(&dialog, 103));
  EXPECT_EQ(responder.unanswered(), 0);
}

// An entry that does not fill its picture keeps the dialog open; Cancel
// leaves the variables as they were. Characters the mask refuses are not
// taken at all.
TEST(Dialog, IncompleteEntryKeepsDialogOpenAndCancelStoresNothing) {
  addTestDialog();
  Owner owner;
  bool stillOpen = false;
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    fw::setControlText(&d, 101, "12a4");
    EXPECT_EQ(fw::controlText(&d, 101), "") << "a refused entry is not taken";
    fw::setControlText(&d, 101, "12");
    fw::pressButton(&d, 1);
    stillOpen = !d.hasEnded();
    fw::pressButton(&d, 2);
  });
  fw::Dialog dialog(nullptr, kTestDialog);
  dialog.bindText(101, &owner.name, "9999");
  EXPECT_EQ(dialog.run(), 2);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(owner.name, "old");
}

TEST(Dialog, ControlsCarryTheirIdsAndPlaceInDialogUnits) {
  fw::Dialog box(nullptr, 3005);
  EXPECT_EQ(box.windowTitle(), "INFORMATION");
  QWidget* text = box.control(200);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(box.control(650), nullptr);
  EXPECT_EQ(text->geometry(), box.toPixels(38, 12, 241, 58));
  EXPECT_EQ(box.size(), box.toPixels(0, 0, 290, 104).size());
}

// A window is at least as wide as its title bar needs for the caption: a
// dialog of fixed size grows and keeps its controls in the middle (also
// when the caption changes while it shows), one with a layout grows.
TEST(Dialog, WindowsAreWideEnoughForTheirCaptions) {
  fw::Dialog named(nullptr, ids::dlg::kTemplateName);  // a short dialog with a long caption
  QWidget* ok = named.control(1);
  ASSERT_NE(ok, nullptr);
  const int templateWidth = named.width();
  ASSERT_NEAR(ok->geometry().center().x(), templateWidth / 2, 1);
  named.show();
  EXPECT_GT(named.width(), templateWidth);
  EXPECT_GE(named.width(), fw::captionWidth(named.windowTitle()));
  EXPECT_NEAR(ok->geometry().center().x(), named.width() / 2, 1);
  // A control placed after the widening lands where its template puts it.
  EXPECT_EQ(named.toPixels(62, 40, 56, 14), ok->geometry());

  fw::Dialog fixed(nullptr, 0);
  fixed.setFixedSize(120, 60);
  fixed.show();
  fixed.setWindowTitle("Field Assignments[0 - C:\\Badges\\Visitor Pass.ctm] (Front)");
  EXPECT_GE(fixed.width(), fw::captionWidth(fixed.windowTitle()));
  EXPECT_EQ(fixed.minimumWidth(), fixed.maximumWidth());

  fw::Dialog laidOut(nullptr, 0);
  auto* layout = new QVBoxLayout(&laidOut);
  layout->addWidget(new QLabel("x"));
  laidOut.setWindowTitle("Database Creation Wizard, a caption longer than its page");
  laidOut.show();
  EXPECT_GE(laidOut.width(), fw::captionWidth(laidOut.windowTitle()));
}

// Runs `open` while a timer plays the user: each modal file dialog is
// given `file` and accepted, each message box answered Yes (and counted),
// and the place of the first file dialog is kept.
struct FileDialogUser {
  QString file;
  int messageBoxes = 0;
  QRect dialogPlace;
  void run(const std::function<void()>& open) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        ++messageBoxes;
        box->button(QMessageBox::Yes)->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        if (dialogPlace.isNull()) dialogPlace = dialog->frameGeometry();
        if (file.isEmpty()) {
          dialog->reject();
        } else {
          dialog->selectFile(file);
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);  // its question runs outside this tick
        }
      }
    });
    timer.start(20);
    open();
  }
};

// The program asks itself before it replaces a file, so the save dialog
// asks only where the caller wants it to; and the dialogs open over the
// middle of their window, not at a corner of the screen.
TEST(CommonDialogs, SaveAsksToReplaceOnlyWhenToldAndDialogsOpenOverTheirWindow) {
  TempDir dir;
  const std::string existing = dir.file("Staff.idc");
  std::ofstream(existing) << "x";
  QWidget window;
  window.setGeometry(300, 200, 600, 400);
  window.show();
  for (bool ask : {false, true}) {
    FileDialogUser user;
    user.file = QString::fromStdString(existing);
    zString path;
    user.run([&] { EXPECT_TRUE(fw::getSaveFileName(&window, "Save", "Badge Database (*.idc)", dir.path().string(), path, ask)); });
    EXPECT_EQ(path, existing);
    EXPECT_EQ(user.messageBoxes, ask ? 1 : 0);
    EXPECT_NEAR(user.dialogPlace.center().x(), window.frameGeometry().center().x(), 2);
    EXPECT_NEAR(user.dialogPlace.center().y(), window.frameGeometry().center().y(), 2);
  }
  FileDialogUser folderUser;
  zString folder = dir.path().string();
  folderUser.run([&] { EXPECT_FALSE(fw::browseForFolder(&window, "Folder", folder)); });
  EXPECT_NEAR(folderUser.dialogPlace.center().x(), window.frameGeometry().center().x(), 2);
  EXPECT_NEAR(folderUser.dialogPlace.center().y(), window.frameGeometry().center().y(), 2);
}

// A name typed without an extension takes the first filter's, as Windows
// save dialogs do; open dialogs and names with an extension stay as given.
TEST(Responder, SaveDialogsAddTheFiltersExtensionToABareName) {
  struct Case {
    const char* filter;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"Badge Templates (*.ctm)", "/tmp/Visitor", "/tmp/Visitor.ctm"},
      {"Badge Templates (*.ctm)", "/tmp/Visitor.ctm", "/tmp/Visitor.ctm"},
      {"Badge Templates (*.ctm)", "/tmp/v.2/Visitor", "/tmp/v.2/Visitor.ctm"},
      {"Pictures (*.bmp *.png);;All Files (*)", "/tmp/a", "/tmp/a.bmp"},
      {"All Files (*)", "/tmp/Visitor", "/tmp/Visitor"},
      {"Any (*.*)", "/tmp/Visitor", "/tmp/Visitor"},
  };
  for (const Case& c : cases) {
    fw::ScriptedResponder responder;
    responder.choose(zString(c.typed));
    zString path;
    ASSERT_TRUE(fw::getSaveFileName(nullptr, "Save", c.filter, "/tmp", path));
    EXPECT_EQ(path, c.expected) << c.filter << " " << c.typed;
  }
  fw::ScriptedResponder responder;
  responder.choose(zString("/tmp/Visitor"));
  zString path;
  ASSERT_TRUE(fw::getOpenFileName(nullptr, "Open", "Badge Templates (*.ctm)", "/tmp", path));
  EXPECT_EQ(path, "/tmp/Visitor");
}

// Without an answer a modal dialog is not waited on: it is recorded as
// unanswered and cancelled.
TEST(Responder, RecordsUnansweredDialogsAndCommonDialogs) {
  addTestDialog();
  fw::ScriptedResponder responder;
  responder.choose(zString("/tmp/badges/staff.idc")).choose(std::nullopt);
  zString path;
  EXPECT_TRUE(fw::getOpenFileName(nullptr, "Open Badge Database", "Badge Database (*.idc)", "/tmp", path));
  EXPECT_EQ(path, "/tmp/badges/staff.idc");
  EXPECT_FALSE(fw::getSaveFileName(nullptr, "Save", "*.ctm", "/tmp", path));
  fw::Dialog dialog(nullptr, kTestDialog);
  EXPECT_EQ(dialog.run(), 2);
  ASSERT_EQ(responder.asked().size(), 3u);
  EXPECT_EQ(responder.asked()[0].kind, "file-open");
  EXPECT_EQ(responder.asked()[1].result, 2);
  EXPECT_EQ(responder.asked()[2].templateId, kTestDialog);
  EXPECT_EQ(responder.unanswered(), 1);
}

TEST(Resources, StringsAreWindows1252AndFilledPatternsAreFound) {
  EXPECT_EQ(fw::loadString(25123), "WARNING:");
  EXPECT_EQ(fw::loadString(1), "");
  EXPECT_TRUE(fw::missingStringRequests().count(1));
  EXPECT_EQ(fw::findStringId("Open 'STAFF' database"), 25376);
  EXPECT_EQ(fw::findStringId("WARNING:"), 25123);
  EXPECT_EQ(fw::findStringId("no such text"), 0);
  ASSERT_NE(fw::menuTemplate(3002), nullptr);
  ASSERT_NE(fw::acceleratorTable("MdiAccel"), nullptr);
  EXPECT_FALSE(fw::bitmap(5000).isNull());
}

}  // namespace

#include "platform/framework/PropertySheet.h"

namespace {

void addPageTemplates() {
  for (const char* text : {"dialog 59010\ncaption \"Name\"\nsize 150 60\ncontrol 101 edit \"\" 5 5 100 12\n",
                           "dialog 59011\ncaption \"Size\"\nsize 150 60\ncontrol 102 edit \"\" 5 5 100 12\n"}) {
    fw::res::DialogTemplate d;
    ASSERT_FALSE(fw::res::parseDialog(text, d));
    fw::addDialogTemplate(d);
  }
}

// A page whose entry is incomplete cannot be left; Finish stores all pages.
TEST(Wizard, PagesDecideWhetherTheyMayBeLeft) {
  addPageTemplates();
  zString name, size;
  fw::ScriptedResponder responder;
  responder.drive([](fw::Dialog& d) {
    auto& w = static_cast<fw::Wizard&>(d);
    fw::setControlText(w.page(0), 101, "Staff");
    fw::pressButton(&w, fw::kWizardNext);
    EXPECT_EQ(w.currentPage(), 1);
    fw::setControlText(w.page(1), 102, "1");
    fw::pressButton(&w, fw::kWizardFinish);
    EXPECT_FALSE(w.hasEnded()) << "two digits needed";
    fw::setControlText(w.page(1), 102, "12");
    fw::pressButton(&w, fw::kWizardFinish);
  });
  fw::Wizard wizard(nullptr, "New Badge Database");
  auto* first = new fw::SheetPage(59010);
  first->bindText(101, &name, "[a-zA-Z0-9](40)");
  auto* second = new fw::SheetPage(59011);
  second->bindText(102, &size, "99");
  wizard.addPage(first);
  wizard.addPage(second);
  EXPECT_EQ(wizard.run(), 1);
  EXPECT_EQ(name, "Staff");
  EXPECT_EQ(size, "12");
}

TEST(PropertySheet, OkStoresEveryPageCancelNone) {
  addPageTemplates();
  zString name = "old", size = "10";
  fw::ScriptedResponder responder;
  responder.drive([](fw::Dialog& d) {
    auto& s = static_cast<fw::PropertySheet&>(d);
    fw::setControlText(s.page(0), 101, "New");
    EXPECT_TRUE(s.selectPage(1));
    fw::setControlText(s.page(1), 102, "3");
    EXPECT_FALSE(s.selectPage(0)) << "an incomplete page keeps the focus";
    fw::pressButton(&s, fw::kSheetCancel);
  });
  fw::PropertySheet sheet(nullptr, "Program Set Up");
  auto* first = new fw::SheetPage(59010);
  first->bindText(101, &name);
  auto* second = new fw::SheetPage(59011);
  second->bindText(102, &size, "99");
  sheet.addPage(first);
  sheet.addPage(second);
  EXPECT_EQ(sheet.run(), 2);
  EXPECT_EQ(name, "old");
  EXPECT_EQ(size, "10");
}

}  // namespace

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

namespace {

void addTemplate(const char* text) {
  fw::res::DialogTemplate d;
  ASSERT_FALSE(fw::res::parseDialog(text, d)) << text;
  fw::addDialogTemplate(d);
}

void pressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// A drop-down combo's template height is its opened list: the closed box
// keeps its natural height, so the button below it stays free.
TEST(Dialog, DropDownComboTakesItsNaturalHeightAndListsTheRest) {
  addTemplate("dialog 59020\ncaption \"Level\"\nsize 120 60\ncontrol 103 combo \"\" 8 8 100 60\n"
              "control 1 defbutton \"OK\" 8 30 40 14\n");
  fw::Dialog dialog(nullptr, 59020);
  auto* combo = dialog.controlAs<QComboBox>(103);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->height(), combo->sizeHint().height());
  EXPECT_FALSE(combo->geometry().intersects(dialog.control(1)->geometry()));
  EXPECT_GE(combo->maxVisibleItems(), 3) << "the rest of the template height lists rows";
}

// Static texts show their caption as Windows does: "&&" is one ampersand,
// a single "&" marks a mnemonic and is not shown. Buttons keep Qt's own
// mnemonic handling.
TEST(Dialog, StaticTextsShowAmpersandsAsWindowsDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Passwords && Levels", "Passwords & Levels"},
      {"&Name:", "Name:"},
      {"Tom && &Jerry &&", "Tom & Jerry &"},
      {"no prefix", "no prefix"},
  };
  for (const auto& [caption, shown] : cases) {
    addTemplate((std::string("dialog 59021\ncaption \"T\"\nsize 200 40\ncontrol 101 static \"") + caption +
                 "\" 4 4 190 10\ncontrol 102 button \"" + caption + "\" 4 20 190 14\n")
                    .c_str());
    fw::Dialog dialog(nullptr, 59021);
    EXPECT_EQ(fw::controlText(&dialog, 101), shown) << caption;
    EXPECT_EQ(fw::controlText(&dialog, 102), caption) << "a button's text is Qt's mnemonic text";
  }
}

// Escape and the close box end a dialog with Cancel when it has one, as OK
// when OK is its only way out; otherwise the dialog stays.
TEST(Dialog, EscapeAndCloseBoxEndAsCancelOrOnlyOk) {
  struct Case {
    const char* buttons;
    int result;  // -1: stays open
  };
  const Case cases[] = {
      {"control 1 defbutton \"OK\" 4 20 40 14\n", 1},
      {"control 1 defbutton \"OK\" 4 20 40 14\ncontrol 9 button \"&Help\" 50 20 40 14\n", 1},
      {"control 1 defbutton \"OK\" 4 20 40 14\ncontrol 2 button \"Cancel\" 50 20 40 14\n", 2},
      {"control 6 defbutton \"&Yes\" 4 20 40 14\ncontrol 7 button \"&No\" 50 20 40 14\n", -1},
      {"control 1 defbutton \"OK\" 4 20 40 14 disabled\n", -1},
  };
  for (const Case& c : cases) {
    for (bool closeBox : {false, true}) {
      addTemplate((std::string("dialog 59022\ncaption \"T\"\nsize 100 40\n") + c.buttons).c_str());
      bool ended = false;
      fw::ScriptedResponder responder;
      responder.drive([&](fw::Dialog& d) {
        if (closeBox)
          d.close();
        else
          pressKey(&d, Qt::Key_Escape);
        ended = d.hasEnded();
      });
      fw::Dialog dialog(nullptr, 59022);
      const int result = dialog.run();
      EXPECT_EQ(ended ? result : -1, c.result) << c.buttons << (closeBox ? " close box" : " Escape");
    }
  }
}

// Keys typed in a page of a sheet reach the sheet: Escape in the page
// cancels the sheet.
TEST(PropertySheet, EscapeInAPageCancelsTheSheet) {
  addPageTemplates();
  zString name = "old";
  fw::ScriptedResponder responder;
  responder.drive([](fw::Dialog& d) {
    auto& s = static_cast<fw::PropertySheet&>(d);
    QWidget* edit = s.page(0)->control(101);
    fw::setControlText(s.page(0), 101, "New");
    pressKey(edit, Qt::Key_Escape);
  });
  fw::PropertySheet sheet(nullptr, "Sheet");
  auto* first = new fw::SheetPage(59010);
  first->bindText(101, &name);
  sheet.addPage(first);
  EXPECT_EQ(sheet.run(), 2);
  EXPECT_EQ(responder.unanswered(), 0);
  EXPECT_EQ(name, "old");
}

}  // namespace
