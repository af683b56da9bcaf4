/*
 * Drives a FieldSettingsSheet through its controls and checks what it shows, refuses and writes. A
 * test typically builds a sheet from a dbStruct, picks a field in a page's combo box, edits that
 * page's controls and presses Save. A refused Save leaves the sheet open on the field at fault,
 * which is read back from page, combo box and focus; an accepted one ends it. Edits reach the
 * caller's dbStruct through apply, called once the sheet has ended. A scripted responder records
 * the message boxes and supplies their answers.
 */
#include "windows/setup/FieldSettingsSheet.h"

#include "database/dbStruct.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <string>
#include <vector>

namespace {

using Sheet = FieldSettingsSheet;
namespace aliases = ids::ctl::FieldAliases;
namespace numbers = ids::ctl::FieldNumbers;

// 0 First (text), 1 Last (text, alias Surname), 2 Pay (numeric, 2
// decimals), 3 Badge (counter from 100 by 5), 4 Code (counter), 5 Rate
// (numeric, fixed length 6 filled with 0).
dbStruct staffFields() {
  dbStruct s;
  s.resize(6);
  auto& f = s.fields;
  f[0].name = "First";
  f[1].name = "Last";
  f[1].alias = "Surname";
  f[2].name = "Pay";
  f[2].type = FieldDefinition::kNumeric;
  f[2].length = 2;
  f[3].name = "Badge";
  f[3].type = FieldDefinition::kCounter;
  f[3].counterValue = 100;
  f[3].counterIncrement = 5;
  f[4].name = "Code";
  f[4].type = FieldDefinition::kCounter;
  f[4].counterValue = 1;
  f[4].counterIncrement = 1;
  f[5].name = "Rate";
  f[5].type = FieldDefinition::kNumeric;
  f[5].fixedLength = 6;
  f[5].fillCharacter = '0';
  return s;
}

int comboIndex(fw::SheetPage& page, int id) { return page.controlAs<QComboBox>(id)->currentIndex(); }

class FieldSettingsSheetTest : public ::testing::Test {
 protected:
  fw::ScriptedResponder responder_;
  dbStruct fields_ = staffFields();
};

TEST_F(FieldSettingsSheetTest, AliasesAreEditedPerFieldAndWrittenOnSave) {
  Sheet sheet(nullptr, fields_);
  // This variable hides the namespace alias of the same name, but a name in front of :: is looked
  // up only among namespaces, types and templates, so aliases::kAliasEdit still finds the control
  // id.
  fw::SheetPage& aliases = sheet.aliasPage();
  EXPECT_EQ(sheet.windowTitle(), "Field Settings");
  EXPECT_EQ(fw::controlText(&sheet, fw::kSheetOk), "&Save");
  ASSERT_NE(sheet.control(fw::kSheetHelp), nullptr);
  ASSERT_NE(sheet.control(fw::kSheetApply), nullptr);
  EXPECT_EQ(fw::controlText(&sheet, fw::kSheetApply), "Apply");
  EXPECT_FALSE(sheet.control(fw::kSheetApply)->isEnabled());
  EXPECT_EQ(fw::controlText(&aliases, aliases::kAliasLabel), "Alias for First");
  EXPECT_EQ(fw::controlText(&aliases, aliases::kAliasEdit), "");

  fw::setControlText(&aliases, aliases::kAliasEdit, "Given");
  // Nothing confirms the text typed for First; the sheet has to keep it when the selection moves
  // on, as the check of fields[0] at the end shows.
  fw::selectRows(&aliases, aliases::kFieldCombo, {1});
  EXPECT_EQ(fw::controlText(&aliases, aliases::kAliasLabel), "Alias for Last");
  EXPECT_EQ(fw::controlText(&aliases, aliases::kAliasEdit), "Surname");
  fw::pressButton(&aliases, aliases::kDeleteAlias);
  EXPECT_EQ(fw::controlText(&aliases, aliases::kAliasEdit), "");

  fw::pressButton(&sheet, fw::kSheetOk);
  ASSERT_TRUE(sheet.hasEnded());
  EXPECT_EQ(sheet.result(), fw::kSheetOk);
  sheet.apply(fields_);
  EXPECT_EQ(fields_.fields[0].alias, "Given");
  EXPECT_EQ(fields_.fields[1].alias, "");
  EXPECT_TRUE(responder_.messages().empty());
}

TEST_F(FieldSettingsSheetTest, DeleteAllAliasesEmptiesThemOnlyOnYes) {
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    fw::ScriptedResponder responder;
    responder.press(answer);
    // No pass calls apply, so fields_ keeps the alias Surname and the Yes pass starts from the
    // same fields as the No pass.
    Sheet sheet(nullptr, fields_);
    fw::pressButton(&sheet.aliasPage(), aliases::kDeleteAllAliases);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_EQ(responder.messages()[0].messageId, 25359);
    EXPECT_EQ(responder.messages()[0].headerId, 25123);
    EXPECT_EQ(sheet.aliases()[1], answer == IDYES ? "" : "Surname");
  }
}

// Save refuses two fields that would show the same name, or an alias with
// the marks of list lines and merge markers; the field to mend is shown.
TEST_F(FieldSettingsSheetTest, SaveRefusesAliasesThatCannotTellFieldsApart) {
  // The first guillemet literal is split after \xAB because a hex escape takes in every hex digit
  // that follows, and the A would be one.
  const struct {
    const char* name;
    std::vector<std::pair<int, zString>> aliases;  // combo item, alias
    int messageId;                                 // 0: accepted
    int selected;
  } cases[] = {
      {"same alias twice", {{0, "Name"}, {2, "Name"}}, 25357, 2},
      {"alias is another field's name", {{3, "First"}}, 25357, 3},
      {"alias takes a name given up by an alias", {{0, "Surname"}, {1, "Family"}}, 0, -1},
      {"alias equal to its own field's name", {{0, "First"}}, 0, -1},
      {"guillemet", {{2, "Pay \xAB" "A\xBB"}}, 25061, 2},
      {"single guillemet", {{2, "\x8BP"}}, 25061, 2},
      {"curly quote", {{4, "x\x94"}}, 25061, 4},
      {"angle bracket", {{5, "<Rate>"}}, 25061, 5},
      {"case differs", {{0, "SURNAME"}}, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::ScriptedResponder responder;
    Sheet sheet(nullptr, fields_);
    fw::SheetPage& aliases = sheet.aliasPage();
    // The rule holds for the state at Save, not for each edit: with Surname typed for item 0, Last
    // still has that alias until Family replaces it, yet the case is accepted. When items 0 and 2
    // share an alias, the later one, 2, is reported.
    for (const auto& [item, alias] : c.aliases) {
      fw::selectRows(&aliases, aliases::kFieldCombo, {item});
      fw::setControlText(&aliases, aliases::kAliasEdit, alias);
    }
    // Going back to item 0 gives the check of the selected item its meaning: otherwise the last
    // edited item, such as 3 in the second case, would still be selected without Save having moved
    // there.
    fw::selectRows(&aliases, aliases::kFieldCombo, {0});
    fw::pressButton(&sheet, fw::kSheetOk);
    if (c.messageId == 0) {
      EXPECT_TRUE(sheet.hasEnded());
      EXPECT_TRUE(responder.messages().empty());
      continue;
    }
    EXPECT_FALSE(sheet.hasEnded());
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_EQ(responder.messages()[0].messageId, c.messageId);
    EXPECT_EQ(responder.messages()[0].headerId, 25045);
    EXPECT_EQ(sheet.currentPage(), 0);
    EXPECT_EQ(comboIndex(aliases, aliases::kFieldCombo), c.selected);
  }
}

TEST_F(FieldSettingsSheetTest, NumericPageFollowsTheChosenFieldAndKeepsItsValues) {
  Sheet sheet(nullptr, fields_);
  fw::SheetPage& page = sheet.numericPage();
  auto* combo = page.controlAs<QComboBox>(numbers::kNumericCombo);
  // Only numeric and counter fields are listed, so items 0 to 3 stand for fields 2 to 5 and an
  // item number is not a field index: Badge is field 3 but item 1.
  ASSERT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(1), "Badge");
  // Pay: numeric, decimals open, no fill without a length of 2 or more.
  EXPECT_TRUE(fw::isControlEnabled(&page, numbers::kDecimals));
  EXPECT_FALSE(fw::isControlEnabled(&page, numbers::kIncrement));
  EXPECT_FALSE(fw::isControlEnabled(&page, numbers::kFillCharacter));
  fw::setControlText(&page, numbers::kDecimals, "3");
  // The run ends with 0 so that Pay goes to Save without a fixed length; one without a fill
  // character can be refused, as the next test shows with length 4.
  for (const auto& [length, fillOpen] : {std::pair{"1", false}, std::pair{"2", true}, std::pair{"0", false}}) {
    page.controlAs<QLineEdit>(numbers::kFixedLength)->setText(length);
    // In Qt setText emits textChanged but not textEdited, which is kept for edits by the user, so
    // the signal is sent by hand.
    emit page.controlAs<QLineEdit>(numbers::kFixedLength)->textEdited(length);
    EXPECT_EQ(fw::isControlEnabled(&page, numbers::kFillCharacter), fillOpen) << length;
  }
  // Badge: a counter, its current value and increment open.
  fw::selectRows(&page, numbers::kNumericCombo, {1});
  EXPECT_FALSE(fw::isControlEnabled(&page, numbers::kDecimals));
  EXPECT_TRUE(fw::isControlEnabled(&page, numbers::kCounterValue));
  EXPECT_EQ(fw::controlText(&page, numbers::kCounterValue), "100");
  EXPECT_EQ(fw::controlText(&page, numbers::kIncrement), "5");
  fw::setControlText(&page, numbers::kCounterValue, "250");
  fw::selectRows(&page, numbers::kNumericCombo, {0});
  EXPECT_EQ(fw::controlText(&page, numbers::kDecimals), "3");

  // Pay is shown at this point, so Badge's 250 must come from what the page kept when the
  // selection left it.
  fw::pressButton(&sheet, fw::kSheetOk);
  ASSERT_TRUE(sheet.hasEnded());
  sheet.apply(fields_);
  // The decimals of a numeric field are stored in length, the member that holds the size of a text
  // field.
  EXPECT_EQ(fields_.fields[2].length, 3u);
  EXPECT_EQ(fields_.fields[3].counterValue, 250u);
  EXPECT_EQ(fields_.fields[3].counterIncrement, 5u);
  EXPECT_EQ(fields_.fields[5].fixedLength, 6u);
  EXPECT_EQ(fields_.fields[5].fillCharacter, '0');
  EXPECT_EQ(fields_.fields[0], staffFields().fields[0]) << "a text field keeps its settings";
}

// Every numeric and counter field is checked at Save, also one that is not
// shown; the first failing one is shown.
TEST_F(FieldSettingsSheetTest, SaveChecksEveryNumericFieldNotOnlyTheShownOne) {
  const struct {
    const char* name;
    int field;                   // index in dbStruct
    uint32_t increment, fixed;   // its new settings
    uint8_t fill;
    int item, focus;             // shown afterwards, -1 when Save succeeds
  } cases[] = {
      {"counter with increment 0", 4, 0, 0, 0, 2, numbers::kIncrement},
      {"fixed length without fill", 5, 0, 4, 0, 3, numbers::kFillCharacter},
      {"numeric field's increment does not count", 2, 0, 0, 0, -1, 0},
      {"fixed length with fill", 2, 1, 4, '*', -1, 0},
  };
  // Each case overwrites all three settings of one field. Increment 0 stops Save for Code, a
  // counter, but not for Pay, which is numeric. Fixed length 4 needs a fill character: Rate with 0
  // is refused, Pay with '*' passes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dbStruct fields = staffFields();
    fields.fields[c.field].counterIncrement = c.increment;
    fields.fields[c.field].fixedLength = c.fixed;
    fields.fields[c.field].fillCharacter = c.fill;
    // The test selects nothing itself: the sheet opens on item 0, Pay, so items 2 and 3 are shown
    // afterwards only if Save moved there.
    Sheet sheet(nullptr, fields);
    fw::pressButton(&sheet, fw::kSheetOk);
    EXPECT_EQ(sheet.hasEnded(), c.item < 0);
    if (c.item < 0) continue;
    EXPECT_EQ(sheet.currentPage(), 1);
    EXPECT_EQ(comboIndex(sheet.numericPage(), numbers::kNumericCombo), c.item);
    // focusWidget gives the child that last took the focus within the sheet, so the check does not
    // need an active window.
    EXPECT_EQ(sheet.focusWidget(), sheet.numericPage().control(c.focus));
  }
}

TEST_F(FieldSettingsSheetTest, DatabaseWithoutNumbersDisablesTheNumericPage) {
  dbStruct texts;
  // A field is text until a type is set, so these two give the numeric page nothing to list.
  texts.resize(2);
  texts.fields[0].name = "A";
  texts.fields[1].name = "B";
  Sheet sheet(nullptr, texts);
  fw::SheetPage& page = sheet.numericPage();
  EXPECT_EQ(page.controlAs<QComboBox>(numbers::kNumericCombo)->itemText(0),
            "This database does not contain any numeric or counter fields.");
  for (int id : {numbers::kNumericCombo, numbers::kDecimals, numbers::kIncrement, numbers::kFillCharacter})
    EXPECT_FALSE(fw::isControlEnabled(&page, id));
  fw::pressButton(&sheet, fw::kSheetOk);
  EXPECT_TRUE(sheet.hasEnded());
}

}  // namespace
