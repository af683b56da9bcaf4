// The dialogs that tie rectangles to the database: token-wise editing of a
// merge text, fields shown by their aliases and stored by their names, the
// length limit on the stored form, the multi-bitmap field and values, and
// the name a design is stored under.
#include "windows/editor/FieldAssignDialog.h"

#include "database/dbData.h"
#include "design/DataRectangle.h"
#include "windows/editor/DesignDialogs.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"
#include "tests/database/DescriptorSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Each marker is a single byte, so a wrapped field name is two bytes longer than the bare name.
// The length-limit test counts on that.
constexpr char kOpen = '\xAB', kClose = '\xBB';

zString field(const zString& name) { return kOpen + name + kClose; }

// sendEvent delivers the key synchronously, so the edit has handled it by the time this returns,
// and the event can live on the stack. No modifier is set and no key release follows.
void press(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &event);
}

class FieldAssignment : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fields are resized first because the next change indexes entries 0 to 2. DEPT gets no
    // alias, so the tests cover both a field shown by its alias and one shown by its plain name.
    changeFields(database.descriptor(), [&](dbStruct& fields) { fields.resize(3); });
    changeFields(database.descriptor(), [&](dbStruct& fields) {
      fields.fields[0].name = "LASTNAME";
      fields.fields[0].alias = "Surname";
      fields.fields[1].name = "DEPT";
      fields.fields[2].name = "EMPLOYEE_NUMBER_OF_RECORD";
      fields.fields[2].alias = "No";
    });
    // The column is copied, renamed and set back. Its name then appears in the field list behind
    // the three ordinary fields.
    SpecialColumn key = database.descriptor().specialColumns()[0];
    key.name = "DataKey";
    database.descriptor().setSpecialColumn(0, key);
  }

  dbData database;
  // It plays the user in dialogs that run modally inside a call. Tests that build a
  // FieldAssignDialog themselves press its controls directly and do not need it.
  fw::ScriptedResponder responder;
};

// One keystroke on a text with a selection (model positions): the text and
// caret that follow.
struct KeyCase {
  const char* what;
  zString text;
  // Positions lie between characters, and equal ends mean a bare caret. In "ab" followed by the
  // six-character token for Name, {1, 4} covers b, the opening marker and N; the token reaches to
  // 8, so 1 to 8 is deleted and "a" remains.
  TextSpan selection;
  int key;
  const char* typed;
  zString expected;
  int caret;
};

// A caret strictly inside a token stands for the whole token: in "A" plus the Name token, which
// spans 1 to 7, x typed at 3 replaces it and leaves "Ax" with the caret at 2. An opening marker
// with no closing one makes a token up to the end of the text, so typing there replaces it, while
// typing behind a closed token appends. CR LF goes as a pair, but in "a\r\r\nb" Backspace at 4
// takes just positions 2 to 4 and keeps the first CR.
TEST_F(FieldAssignment, KeysTakeWholeTokensAndLineEndsAsTheyAre) {
  const zString name = field("Name");
  const KeyCase cases[] = {
      {"typing inside a token replaces it", "A" + name, {3, 3}, Qt::Key_X, "x", "Ax", 2},
      {"typing at the end appends", name, {6, 6}, Qt::Key_X, "x", name + "x", 7},
      {"typing at the end of an open token", "ab" + zString(1, kOpen) + "Na", {5, 5}, Qt::Key_X, "x", "abx", 3},
      {"typing before a token inserts", name, {0, 0}, Qt::Key_X, "x", "x" + name, 1},
      {"Delete at the end deletes nothing", "ab" + name, {8, 8}, Qt::Key_Delete, "", "ab" + name, 8},
      {"Delete before a token takes it", "a" + name, {1, 1}, Qt::Key_Delete, "", "a", 1},
      {"Backspace after a token takes it", "a" + name, {7, 7}, Qt::Key_Backspace, "", "a", 1},
      {"Backspace at the start does nothing", name, {0, 0}, Qt::Key_Backspace, "", name, 0},
      {"a selection cutting a token widens", "ab" + name, {1, 4}, Qt::Key_Delete, "", "a", 1},
      {"a text tag is a token", "x<b>y", {2, 2}, Qt::Key_Backspace, "", "xy", 1},
      {"a user-information token", "\x8B" "City\x9B!", {0, 0}, Qt::Key_Delete, "", "!", 0},
      {"Delete before CR LF takes both", "ab\r\ncd", {2, 2}, Qt::Key_Delete, "", "abcd", 2},
      {"Backspace after CR LF takes both", "ab\r\ncd", {4, 4}, Qt::Key_Backspace, "", "abcd", 2},
      {"Delete on a lone CR takes one", "ab\rcd", {2, 2}, Qt::Key_Delete, "", "abcd", 2},
      {"Delete on a lone LF takes one", "ab\ncd", {2, 2}, Qt::Key_Delete, "", "abcd", 2},
      {"Backspace after a lone LF takes one", "a\r\r\nb\nc", {6, 6}, Qt::Key_Backspace, "", "a\r\r\nbc", 5},
      {"Backspace after CR LF after a lone CR", "a\r\r\nb", {4, 4}, Qt::Key_Backspace, "", "a\rb", 2},
      {"Backspace after a lone CR takes one", "ab\rcd", {3, 3}, Qt::Key_Backspace, "", "abcd", 2},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case starts the beep count at zero and carries no selection over.
    FieldAssignDialog dialog(nullptr, database.descriptor(), database.merge(), {}, "X");
    AssignmentEdit* edit = dialog.edit();
    // The text goes in before the selection, because the positions refer to the new text.
    edit->setText(c.text);
    edit->setSelection(c.selection);
    press(edit, c.key, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text(), c.expected);
    EXPECT_EQ(edit->selection(), (TextSpan{c.caret, c.caret}));
    // A Delete or Backspace with nothing to take is silent too; beeps are for refused input.
    EXPECT_EQ(edit->beeps(), 0);
  }
}

TEST_F(FieldAssignment, TabEnterAndCharactersOutsideTheMaskOnlyBeep) {
  FieldAssignDialog dialog(nullptr, database.descriptor(), database.merge(), "12", "[0-9]");
  AssignmentEdit* edit = dialog.edit();
  press(edit, Qt::Key_Tab, "\t");
  press(edit, Qt::Key_Return, "\r");
  press(edit, Qt::Key_A, "a");
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(edit->beeps(), 3);
  EXPECT_FALSE(dialog.hasEnded()) << "Enter in the edit is no OK";
  // The digit lands behind "12", which shows that the caret stands at the end of the initial text
  // and that the refused keys did not move it.
  press(edit, Qt::Key_5, "5");
  EXPECT_EQ(edit->text(), "125");
}

TEST_F(FieldAssignment, FieldsShowByAliasInsertWholeAndReturnByName) {
  FieldAssignDialog dialog(nullptr, database.descriptor(), database.merge(), field("LASTNAME") + ", " + field("DEPT"), "X");
  AssignmentEdit* edit = dialog.edit();
  EXPECT_EQ(edit->text(), field("Surname") + ", " + field("DEPT"));

  auto* list = dialog.controlAs<QComboBox>(102);
  ASSERT_NE(list, nullptr);
  std::vector<zString> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(fw::fromQt(list->itemText(i)));
  // The list offers the alias where a field has one and its name otherwise, in field order, with
  // the special column last.
  EXPECT_EQ(entries, (std::vector<zString>{"Surname", "DEPT", "No", "DataKey"}));
  EXPECT_EQ(fw::controlText(&dialog, 106), "Company");

  // The caret inside the first token: choosing a field replaces it, Add
  // puts it in once more, and the user information has its own markers.
  edit->setSelection({3, 3});
  fw::setControlText(&dialog, 102, "No");
  fw::pressButton(&dialog, 103);
  // This button puts in the line break, which is the CR LF between the second field and City in
  // the expected text.
  fw::pressButton(&dialog, 108);
  fw::setControlText(&dialog, 106, "City");
  // The literal is split before City because a hex escape takes in the hex digits that follow it,
  // and C is one.
  EXPECT_EQ(edit->text(), field("No") + field("No") + "\r\n\x8B" "City\x9B, " + field("DEPT"));
  fw::pressButton(&dialog, 1);
  ASSERT_TRUE(dialog.hasEnded());
  const zString stored = field("EMPLOYEE_NUMBER_OF_RECORD");
  EXPECT_EQ(dialog.assignmentText(), stored + stored + "\r\n\x8B" "City\x9B, " + field("DEPT"));
}

// The length that counts is that of the text after aliases are turned back into names. With 229 x
// and the field No, the edit shows 233 characters but 229 + 27 = 256 are stored, so one more typed
// character is refused.
TEST_F(FieldAssignment, TheLimitHoldsForTheStoredTextAndNeverCutsAToken) {
  // 230 characters shown; the field "No" is stored by its 25-character name.
  FieldAssignDialog dialog(nullptr, database.descriptor(), database.merge(), zString(230, 'x'), "X");
  AssignmentEdit* edit = dialog.edit();
  // Choosing an entry inserts it at once. The insertion is refused as a whole with one beep, yet
  // the entry stays chosen, so the Add button below can use it.
  fw::setControlText(&dialog, 102, "No");
  EXPECT_EQ(edit->text(), zString(230, 'x')) << "230 + 27 stored would be 257";
  EXPECT_EQ(edit->beeps(), 1);
  edit->setSelection({0, 1});
  press(edit, Qt::Key_Delete);
  // Deleting the first character left the caret at the start; it has to go back to the end for the
  // field to be appended.
  edit->setSelection({229, 229});
  fw::pressButton(&dialog, 103);
  EXPECT_EQ(edit->text(), zString(229, 'x') + field("No")) << "exactly 256 stored";
  press(edit, Qt::Key_Y, "y");
  EXPECT_EQ(edit->text(), zString(229, 'x') + field("No"));
  EXPECT_EQ(edit->beeps(), 2);

  // A text stored too long can still be shortened.
  edit->setText(zString(300, 'x'));
  press(edit, Qt::Key_Backspace);
  // The result is still over 256, but an edit that shortens the text is let through without a
  // beep.
  EXPECT_EQ(edit->text(), zString(299, 'x'));
  EXPECT_EQ(edit->beeps(), 2);
}

TEST_F(FieldAssignment, CancelLeavesTheRectangleAndOkStoresByName) {
  DataRectangle rect(kKindBarcode, StreamPoint{10, 10}, StreamPoint{90, 40}, 0, 10);
  rect.mergeText = field("DEPT");
  // The steps are queued before the call because the dialog runs modally inside it. Button 105
  // empties the text and 2 cancels, so the rectangle must keep its old field.
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, 105);
    fw::pressButton(&d, 2);
  });
  EXPECT_FALSE(editRectangleAssignment(nullptr, database.descriptor(), database.merge(), rect));
  EXPECT_EQ(rect.mergeText, field("DEPT"));
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, 105);
    // Nothing was chosen in the list, so Add takes its first entry, Surname. The emptied text then
    // holds that one field, which OK stores as LASTNAME.
    fw::pressButton(&d, 103);
    fw::pressButton(&d, 1);
  });
  EXPECT_TRUE(editRectangleAssignment(nullptr, database.descriptor(), database.merge(), rect));
  EXPECT_EQ(rect.mergeText, field("LASTNAME"));
  ASSERT_EQ(responder.asked().size(), 2u);
  EXPECT_EQ(responder.asked()[0].templateId, 3062);
}

TEST_F(FieldAssignment, MultiBitmapValuesFollowTheFilesAndOnlyListedFieldsAreTaken) {
  DataRectangle rect(kKindMultiBitmap, StreamPoint{10, 10}, StreamPoint{90, 40}, 0, 10);
  rect.mergeText = field("LASTNAME");
  rect.multiFiles[0] = "/pictures/red.bmp";
  rect.multiFiles[1] = "/pictures/green.pcx";
  rect.multiFiles[2] = "/pictures/blue.bmp";
  rect.multiValues[0] = "R";
  // Fewer values than files: every file still gets one to edit.
  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(d.templateId(), 3767);
    EXPECT_EQ(fw::controlText(&d, 1013), "Surname");
    EXPECT_EQ(fw::controlText(&d, 1009), "red.bmp");
    EXPECT_EQ(fw::controlText(&d, 1014), "R");
    // Control 1014 shows the value of the file selected in 1009. What is typed there has to
    // survive the move to another row: B is entered for row 2 and still stored after the selection
    // returns to row 0.
    fw::selectRows(&d, 1009, {2});
    EXPECT_EQ(fw::controlText(&d, 1014), "");
    fw::setControlText(&d, 1014, "B");
    fw::selectRows(&d, 1009, {0});
    EXPECT_EQ(fw::controlText(&d, 1014), "R");
    fw::setControlText(&d, 1013, "Colour");
    fw::pressButton(&d, 1);
    EXPECT_FALSE(d.hasEnded()) << "a field the database does not have";
    fw::setControlText(&d, 1013, "No");
    fw::pressButton(&d, 1);
  });
  ASSERT_TRUE(editRectangleAssignment(nullptr, database.descriptor(), database.merge(), rect));
  EXPECT_EQ(rect.mergeText, field("EMPLOYEE_NUMBER_OF_RECORD"));
  // There were three files and one value, so OK fills the list up to three; the row that was not
  // visited gets an empty value.
  EXPECT_EQ(rect.multiValues.count(), 3u);
  EXPECT_EQ(rect.multiValues.at(0), "R");
  EXPECT_EQ(rect.multiValues.at(1), "");
  EXPECT_EQ(rect.multiValues.at(2), "B");

  // No field: no merge text at all, and values beyond the files stay.
  rect.multiValues[5] = "spare";
  responder.drive([](fw::Dialog& d) {
    // An empty field name is accepted, unlike the unknown name "Colour" above, which kept the
    // dialog open.
    fw::setControlText(&d, 1013, "");
    fw::pressButton(&d, 1);
  });
  ASSERT_TRUE(editRectangleAssignment(nullptr, database.descriptor(), database.merge(), rect));
  EXPECT_EQ(rect.mergeText, "");
  EXPECT_EQ(rect.multiValues.at(5), "spare");
}

TEST_F(FieldAssignment, ADesignNameMustNotBeBlank) {
  responder.drive([](fw::Dialog& d) {
    EXPECT_FALSE(fw::isControlEnabled(&d, 1));
    fw::setControlText(&d, 107, "   ");
    EXPECT_FALSE(fw::isControlEnabled(&d, 1));
    static_cast<QDialog&>(d).reject();  // Escape and the close box wait for a name as well
    EXPECT_FALSE(d.hasEnded());
    fw::setControlText(&d, 107, "Visitors");
    EXPECT_TRUE(fw::isControlEnabled(&d, 1));
    fw::pressButton(&d, 1);
  });
  // ask() runs the dialog with the queued steps inside it and returns the name that OK accepted.
  EXPECT_EQ(TemplateNameDialog(nullptr).ask(), "Visitors");
}

}  // namespace
