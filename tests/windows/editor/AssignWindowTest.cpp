// The Field Assignments windows on a badge database's descriptor: clicks
// choose the topmost text, bar-code or multi-bitmap rectangle, Save stores
// the design and the descriptor, Cancel and a failed save change nothing
// stored, the buttons follow the card's shape, and the creation guide's
// window reads its templates, names its designs and asks before it gives up.
#include "windows/editor/AssignWindow.h"

#include "database/dbData.h"
#include "design/Card.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Responder.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/database/DescriptorSetup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Wraps a field name in the characters 0xAB and 0xBB, the form in which a merge text refers to a
// field. Expected values have to be built with it, since a bare "LASTNAME" would not equal the
// stored text.
zString field(const zString& name) { return '\xAB' + name + '\xBB'; }

// Gives each test a saved descriptor with one field and two designs: design 0 has a text, a bar
// code and a photo, design 1 is an empty upright card. Index 2 stays free for the tests that
// import or create a design. Saving in SetUp gives later byte comparisons of the file a known
// starting state.
class AssignWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file name has to be set before save(), which takes no path of its own.
    database.descriptor().setOwnFile(dir.file("Staff.idc"));
    // The field list is resized in a call of its own, so that fields[0] exists when the next call
    // fills it.
    changeFields(database.descriptor(), [&](dbStruct& fields) { fields.resize(1); });
    changeFields(database.descriptor(), [&](dbStruct& fields) {
      fields.fields[0].name = "LASTNAME";
      // The alias differs from the name on purpose: a design that stored "Surname" instead of
      // "LASTNAME" would fail the comparisons with field("LASTNAME").
      fields.fields[0].alias = "Surname";
    });
    Card badge(kHorizontalCreditCard);
    auto* text = new DataRectangle(kKindText, StreamPoint{20, 20}, StreamPoint{150, 60}, 0, 10);
    text->mergeText = field("LASTNAME");
    badge.addRectangle(text);
    // Later in the list, so on top where the two meet.
    badge.addRectangle(new DataRectangle(kKindBarcode, StreamPoint{100, 40}, StreamPoint{200, 80}, 0, 10));
    // Stands clear of the other two, which end at x = 200, so a click at (250, 50) can only meet
    // the photo.
    badge.addRectangle(new DataRectangle(kKindPhoto, StreamPoint{220, 20}, StreamPoint{300, 120}, 0, 10));
    database.descriptor().setDesign(0, badge);
    database.descriptor().setDesignName("Staff", 0);
    database.descriptor().setDesign(1, Card(kVerticalCreditCard));
    database.descriptor().setDesignName("Visitors", 1);
    ASSERT_TRUE(database.descriptor().save());
    surroundings.dpi = 100;  // one pixel per design unit
    surroundings.showStatus = [this](const zString& text) { statusTexts.push_back(text); };
  }

  // Turns a design into the bytes of its template file, so that two designs compare by everything
  // the file keeps. Each call overwrites the same compare.ctm, and the write must be able to
  // succeed, so it cannot be used while a file size limit is in force.
  std::string designBytes(const Card& card) {
    const std::string path = dir.file("compare.ctm");
    EXPECT_TRUE(card.saveDesignFile(path));
    return readFileBytes(path);
  }
  // Sends a left press in viewport coordinates straight to the pane. sendEvent returns only after
  // the press is handled, so a dialog opened by the click takes its scripted answer and ends
  // before click returns. The window must be an AssignWindow, as the cast is not checked.
  static void click(fw::Dialog& window, int x, int y) {
    auto* pane = static_cast<AssignWindow&>(window).pane();
    ASSERT_NE(pane, nullptr);
    const QPointF at(x, y);
    QMouseEvent event(QEvent::MouseButtonPress, at, pane->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &event);
  }
  // The next field assignment dialog takes the first field as its text.
  void assignField() {
    // Button 105 empties the text, as clearText in a later test shows by pressing it alone; 103
    // then puts in the field and 1 accepts. Answers are used in order, so this call belongs after
    // the drive of the window whose click opens the dialog.
    responder.drive([](fw::Dialog& d) {
      EXPECT_EQ(d.templateId(), 3062);
      fw::pressButton(&d, 105);
      fw::pressButton(&d, 103);
      fw::pressButton(&d, 1);
    });
  }
  // The designs as the descriptor stores them.
  std::unique_ptr<dbData> stored() {
    // Reads the file into a fresh dbData, so the checks see what reached the disk and not what the
    // fixture's descriptor holds in memory.
    auto read = std::make_unique<dbData>();
    EXPECT_TRUE(read->descriptor().readFile(database.descriptor().ownFile()));
    EXPECT_EQ(read->descriptor().fileVersion(), BadgeDescriptor::kVersion);
    return read;
  }

  TempDir dir;
  dbData database;
  AssignSurroundings surroundings;
  std::vector<zString> statusTexts;
  fw::ScriptedResponder responder;
};

TEST_F(AssignWindows, SaveStoresTheTopmostRectanglesFieldInTheDescriptor) {
  responder.drive([](fw::Dialog& window) {
    EXPECT_EQ(fw::fromQt(window.windowTitle()), "Field Assignments[0 - Staff]");
    click(window, 250, 50);   // a photo prints no field: nothing opens
    click(window, 120, 50);   // text and bar code meet: the bar code is on top
    fw::pressButton(&window, AssignWindow::kSave);
  });
  assignField();
  // The constructor runs the window to its end, so the script has to be queued before it and
  // saved() can be read right after it. The click at (120, 50) lies in both the text (20..150,
  // 20..60) and the bar code (100..200, 40..80).
  TemplateAssignWindow window(surroundings, database.descriptor(), database.table(), database.merge(), false, 0);
  EXPECT_EQ(window.saved(), 1);
  // The two are the window itself and one field dialog; a dialog opened by the click on the photo
  // would make a third.
  ASSERT_EQ(responder.asked().size(), 2u);
  EXPECT_EQ(responder.unanswered(), 0);
  EXPECT_EQ(statusTexts.front(), "Click on a rectangle to assign data to it");

  const std::unique_ptr<dbData> read = stored();
  const Card* design = read->descriptor().designByIndex(0);
  ASSERT_NE(design, nullptr);
  // The text had this field from the start, so only rectangle 1 shows the assignment; this line
  // shows that its neighbour was left alone.
  EXPECT_EQ(design->rectangles[0]->mergeText, field("LASTNAME"));
  EXPECT_EQ(design->rectangles[1]->mergeText, field("LASTNAME")) << "stored by the field's name";
  EXPECT_EQ(database.descriptor().designByIndex(0)->rectangles[1]->mergeText, field("LASTNAME"));
}

TEST_F(AssignWindows, CancelAndAFailedSaveChangeNothingStored) {
  const std::string file = readFileBytes(database.descriptor().ownFile());
  const std::string design = designBytes(*database.descriptor().designByIndex(0));
  // Kept as a pointer as well as bytes: after the failed save the descriptor must still hold this
  // very Card, not an equal replacement.
  const Card* held = database.descriptor().designByIndex(0);
  auto clearText = [this] {
    responder.drive([](fw::Dialog& d) {
      fw::pressButton(&d, 105);
      fw::pressButton(&d, 1);
    });
  };

  responder.drive([](fw::Dialog& window) {
    click(window, 50, 30);
    fw::pressButton(&window, AssignWindow::kCancel);
  });
  clearText();
  EXPECT_EQ(TemplateAssignWindow(surroundings, database.descriptor(), database.table(), database.merge(), false, 0).saved(), 0);
  EXPECT_EQ(designBytes(*database.descriptor().designByIndex(0)), design);
  EXPECT_EQ(readFileBytes(database.descriptor().ownFile()), file);

  // A descriptor that cannot be written: the error shows, the window stays
  // with its work, and the database holds its old design.
  responder.drive([&](fw::Dialog& window) {
    click(window, 50, 30);
    {
      // The limit covers the Save alone. It has to be lifted before the designBytes call below,
      // which writes a file itself and would fail under it.
      const FileSizeLimit tiny(64);
      fw::pressButton(&window, AssignWindow::kSave);
    }
    EXPECT_FALSE(window.hasEnded());
    EXPECT_EQ(designBytes(*database.descriptor().designByIndex(0)), design);
    // The working copy still has the cleared text while the database holds the old one, so the
    // user could try to save again.
    EXPECT_EQ(static_cast<AssignWindow&>(window).pane()->card().rectangles[0]->mergeText, "");
    fw::pressButton(&window, AssignWindow::kCancel);
  });
  // The order of the queue follows the nesting: the window's drive first, then the field dialog
  // its click opens, then IDOK for the write error that Save shows.
  clearText();
  responder.press(IDOK);
  EXPECT_EQ(TemplateAssignWindow(surroundings, database.descriptor(), database.table(), database.merge(), false, 0).saved(), 0);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, 25041) << "the write error";
  EXPECT_EQ(responder.unanswered(), 0);
  EXPECT_EQ(database.descriptor().designByIndex(0), held) << "the database keeps its Card";
  EXPECT_EQ(designBytes(*database.descriptor().designByIndex(0)), design);
  EXPECT_EQ(readFileBytes(database.descriptor().ownFile()), file);
}

TEST_F(AssignWindows, AnImportedTemplateIsAddedUnderItsNameOnlyWhenSaved) {
  Card guests(kVerticalCreditCard);
  guests.addRectangle(new DataRectangle(kKindText, StreamPoint{20, 20}, StreamPoint{150, 60}, 0, 10));
  const std::string path = dir.file("templates/Guests.ctm");
  std::filesystem::create_directories(dir.file("templates"));
  ASSERT_TRUE(guests.saveDesignFile(path));

  // A file that cannot be read ends the window before it shows.
  const std::string whole = readFileBytes(path);
  const std::string broken = dir.file("broken.ctm");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the window reads the file. Half of a valid template starts correctly and then breaks off.
  std::ofstream(broken, std::ios::binary) << whole.substr(0, whole.size() / 2);
  responder.choose(zString(broken)).press(IDOK);
  EXPECT_EQ(TemplateAssignWindow(surroundings, database.descriptor(), database.table(), database.merge(), true, 2).saved(), 0);
  // Only the file question and the error were asked; had the assignment window been shown, it
  // would be a third item.
  ASSERT_EQ(responder.asked().size(), 2u);
  EXPECT_EQ(responder.asked()[0].kind, "file-open");
  EXPECT_EQ(responder.asked()[0].header, "Select a Badge Template");
  EXPECT_EQ(responder.asked()[1].headerId, 26012);
  EXPECT_EQ(database.descriptor().designByIndex(2), nullptr);

  // An import asks in three steps: the file, the design's name in dialog 3052, then the assignment
  // window. The answer for the field dialog is queued last, because only the click inside that
  // window opens it.
  responder.choose(zString(path))
      .drive([](fw::Dialog& d) {
        EXPECT_EQ(d.templateId(), 3052);
        fw::setControlText(&d, 107, "Guests");
        fw::pressButton(&d, 1);
      })
      .drive([](fw::Dialog& window) {
        EXPECT_EQ(fw::fromQt(window.windowTitle()), "Field Assignments[2 - Guests]");
        click(window, 50, 30);
        fw::pressButton(&window, AssignWindow::kSave);
      });
  assignField();
  EXPECT_EQ(TemplateAssignWindow(surroundings, database.descriptor(), database.table(), database.merge(), true, 2).saved(), 1);
  EXPECT_EQ(TemplateAssignWindow::lastImportFolder(), dir.file("templates"));
  const std::unique_ptr<dbData> read = stored();
  ASSERT_NE(read->descriptor().designByIndex(2), nullptr);
  EXPECT_EQ(*read->descriptor().designName(2), "Guests");
  EXPECT_EQ(read->descriptor().designByIndex(2)->rectangles[0]->mergeText, field("LASTNAME"));
}

TEST_F(AssignWindows, ButtonsStandBesideATallCardAndBelowAWideOne) {
  // Makes the windows offer Flip and add the side to their titles, which the checks below need.
  surroundings.doubleSided = 1;
  for (const int32_t n : {0, 1}) {
    SCOPED_TRACE(n);
    responder.drive([n](fw::Dialog& window) {
      // Design 0 is the wide card and design 1 the tall one, so n also selects which layout is
      // expected. The geometry is compared with the pane's, not with fixed pixels.
      auto* pane = static_cast<AssignWindow&>(window).pane();
      const QRect save = window.controlAs<QPushButton>(AssignWindow::kSave)->geometry();
      const QRect help = window.controlAs<QPushButton>(AssignWindow::kHelp)->geometry();
      ASSERT_NE(window.control(AssignWindow::kFlip), nullptr) << "double-sided: Flip";
      if (n == 0) {
        EXPECT_GE(save.top(), pane->geometry().bottom()) << "a row below";
        EXPECT_EQ(save.top(), help.top());
      } else {
        EXPECT_GE(save.left(), pane->geometry().right()) << "a column at the right";
        EXPECT_EQ(save.left(), help.left());
      }
      EXPECT_TRUE(fw::fromQt(window.windowTitle()).ends_with(" (Front)"));
      fw::pressButton(&window, AssignWindow::kFlip);
      EXPECT_TRUE(fw::fromQt(window.windowTitle()).ends_with(" (Back)"));
      EXPECT_EQ(pane->card().showBack, 1);
    });
    TemplateAssignWindow window(surroundings, database.descriptor(), database.table(), database.merge(), false, n);
    EXPECT_EQ(database.descriptor().designByIndex(n)->showBack, 0) << "the working copy flipped";
  }
}

TEST_F(AssignWindows, TheGuideReadsATemplateNamesTheDesignAndAsksBeforeGivingUp) {
  Card templateCard(kHorizontalCreditCard);
  auto* text = new DataRectangle(kKindText, StreamPoint{20, 20}, StreamPoint{150, 60}, 0, 10);
  text->mergeText = field("OLDFIELD");
  templateCard.addRectangle(text);
  // The design's name is the template's path without ".ctm"; the guide's window finds the file
  // from that name, so the two must differ by the extension only.
  const std::string templatePath = dir.file("Guests");
  ASSERT_TRUE(templateCard.saveDesignFile(templatePath + ".ctm"));
  database.descriptor().setDesignName(templatePath, 2);

  // Cancel answered No keeps the window with its assignments; Yes ends it.
  responder.drive([](fw::Dialog& window) {
    click(window, 50, 30);
    fw::pressButton(&window, AssignWindow::kCancel);
    EXPECT_FALSE(window.hasEnded());
    EXPECT_EQ(static_cast<AssignWindow&>(window).pane()->card().rectangles[0]->mergeText, field("LASTNAME"));
    fw::pressButton(&window, AssignWindow::kCancel);
  });
  assignField();
  // Answers the two Cancel presses in turn, after the field dialog's answer. IDNO leaves the
  // window open for the check of its text, and IDYES lets the second Cancel end it.
  responder.press(IDNO).press(IDYES);
  EXPECT_EQ(GuideAssignWindow(surroundings, database.descriptor(), database.table(), database.merge(), 2).saved(), 0);
  ASSERT_GE(responder.messages().size(), 2u);
  EXPECT_EQ(responder.messages()[0].message, "Are you sure you want to discard the new database?");
  EXPECT_EQ(responder.messages()[0].style, 52);
  ASSERT_NE(database.descriptor().designByIndex(2), nullptr) << "read from the template its name gives";
  // Unlike the template window, which works on a copy, this one changes the descriptor's own Card,
  // so the assignment remains even though saved() is 0.
  EXPECT_EQ(database.descriptor().designByIndex(2)->rectangles[0]->mergeText, field("LASTNAME")) << "edited in place";

  // Save asks the design's name.
  responder.press(AssignWindow::kSave).drive([](fw::Dialog& d) {
    EXPECT_EQ(d.templateId(), 3052);
    fw::setControlText(&d, 107, "Guests");
    fw::pressButton(&d, 1);
  });
  EXPECT_EQ(GuideAssignWindow(surroundings, database.descriptor(), database.table(), database.merge(), 2).saved(), 1);
  EXPECT_EQ(*database.descriptor().designName(2), "Guests");
}

}  // namespace
