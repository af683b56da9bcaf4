#include "windows/view/DataEntryControlsDialog.h"

#include "database/dbData.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include <string>
#include <vector>

namespace {

using Dialog = DataEntryControlsDialog;
using Flags = std::vector<int32_t>;

constexpr int kBox[] = {Dialog::kAutoFillInBox, Dialog::kFieldLockBox};
constexpr int kButton[] = {Dialog::kAutoFillInButton, Dialog::kFieldLockButton};

class DataEntryControlsDialogTest : public ::testing::Test {
 protected:
  // Fields named F0, F1, ...; field `counter` (when given) is a counter.
  void makeFields(int32_t count, int32_t counter = -1) {
    db_.reset(count);
    changeFields(db_.descriptor(), [&](dbStruct& fields) {
      for (int32_t i = 0; i < count; ++i) {
        FieldDefinition& f = fields.fields[static_cast<std::size_t>(i)];
        f.name = "F" + std::to_string(i);
        if (i == counter) f.type = FieldDefinition::kCounter;
      }
    });
  }
  void setDefinitions(const Flags& autoFill, const Flags& lock) {
    changeFields(db_.descriptor(), [&](dbStruct& fields) {
      for (std::size_t i = 0; i < autoFill.size(); ++i) {
        fields.fields[i].autoFillIn = autoFill[i];
        fields.fields[i].fieldLock = lock[i];
      }
    });
  }
  Flags definitions(Dialog::Column column) const {
    Flags out;
    for (const FieldDefinition& f : db_.descriptor().fields().fields) out.push_back(column == Dialog::kAutoFillIn ? f.autoFillIn : f.fieldLock);
    return out;
  }
  // What the rows show of one column, top to bottom.
  static Flags shown(Dialog& d, Dialog::Column column, int rows) {
    Flags out;
    for (int row = 0; row < rows; ++row) out.push_back(fw::isChecked(&d, kBox[column] + row) ? 1 : 0);
    return out;
  }
  static zString rowLabel(Dialog& d, int row) {
    auto* label = d.findChild<QLabel*>(QStringLiteral("label%1").arg(row));
    return label ? fw::fromQt(label->text()) : zString("(none)");
  }

  dbData db_;
  fw::ScriptedResponder responder_;
};

// Field 1 is a counter: both its boxes are ticked and disabled whatever its
// definition says, and no step of a cycle unticks it.
TEST_F(DataEntryControlsDialogTest, ColumnButtonsClearSetAndResetTheirColumnOnly) {
  makeFields(4, 1);
  setDefinitions({1, 0, 0, 1}, {0, 0, 1, 1});
  const struct {
    Dialog::Column column;
    Flags loaded, other;
  } cases[] = {
      {Dialog::kAutoFillIn, {1, 1, 0, 1}, {0, 1, 1, 1}},
      {Dialog::kFieldLock, {0, 1, 1, 1}, {1, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    Dialog d(nullptr, db_.descriptor());
    EXPECT_EQ(d.windowTitle(), "Data Entry Control Settings");
    EXPECT_EQ(rowLabel(d, 2), "F2: ");
    EXPECT_EQ(d.scrollBar(), nullptr);
    EXPECT_EQ(d.control(kBox[c.column] + 4), nullptr) << "one row per field";
    for (int column : {0, 1}) EXPECT_FALSE(fw::isControlEnabled(&d, kBox[column] + 1));
    EXPECT_TRUE(fw::isControlEnabled(&d, kBox[c.column] + 0));
    EXPECT_EQ(shown(d, c.column, 4), c.loaded);

    const struct {
      const char* before;
      Flags after;
      const char* then;
    } steps[] = {
        {"Clear All", {0, 1, 0, 0}, "Set All"},
        {"Set All", {1, 1, 1, 1}, "Reset"},
        {"Reset", c.loaded, "Clear All"},
        {"Clear All", {0, 1, 0, 0}, "Set All"},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.before);
      EXPECT_EQ(fw::controlText(&d, kButton[c.column]), s.before);
      fw::pressButton(&d, kButton[c.column]);
      EXPECT_EQ(shown(d, c.column, 4), s.after);
      EXPECT_EQ(shown(d, Dialog::Column(1 - c.column), 4), c.other);
      EXPECT_EQ(fw::controlText(&d, kButton[c.column]), s.then);
    }
    EXPECT_EQ(fw::controlText(&d, kButton[1 - c.column]), "Clear All");
  }
}

// A tick of the other column not yet stored survives a column step, and a
// Reset goes back to the definitions, not to what was ticked before.
TEST_F(DataEntryControlsDialogTest, ColumnStepsKeepTheOtherColumnsTicksAndResetReadsTheDefinitions) {
  makeFields(3);
  Dialog d(nullptr, db_.descriptor());
  fw::setChecked(&d, Dialog::kFieldLockBox + 2, true);
  fw::setChecked(&d, Dialog::kAutoFillInBox + 0, true);
  for (int press = 0; press < 3; ++press) fw::pressButton(&d, Dialog::kAutoFillInButton);
  EXPECT_EQ(shown(d, Dialog::kAutoFillIn, 3), (Flags{0, 0, 0}));
  EXPECT_EQ(shown(d, Dialog::kFieldLock, 3), (Flags{0, 0, 1}));
  fw::pressButton(&d, 1);
  ASSERT_TRUE(d.hasEnded());
  d.apply();
  EXPECT_EQ(definitions(Dialog::kAutoFillIn), (Flags{0, 0, 0}));
  EXPECT_EQ(definitions(Dialog::kFieldLock), (Flags{0, 0, 1}));
}

// Ten rows over the fields; the scroll bar pages by ten and the rows are
// stored before they show other fields, so ticks out of view count for OK.
TEST_F(DataEntryControlsDialogTest, MoreThanTenFieldsScrollAndKeepTicksOutOfView) {
  const struct {
    int32_t fields;
    int maximum;
    int pageDown;  // where one page down from the top lands
  } cases[] = {{12, 2, 2}, {25, 15, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const int32_t counter = c.pageDown + 9;  // on the last row after a page down
    makeFields(c.fields, counter);
    Dialog d(nullptr, db_.descriptor());
    ASSERT_NE(d.scrollBar(), nullptr);
    EXPECT_EQ(d.scrollBar()->maximum(), c.maximum);
    EXPECT_EQ(d.scrollBar()->pageStep(), Dialog::kVisibleRows);
    EXPECT_NE(d.control(Dialog::kAutoFillInBox + 9), nullptr);
    EXPECT_EQ(d.control(Dialog::kAutoFillInBox + 10), nullptr);

    fw::setChecked(&d, Dialog::kAutoFillInBox + 0, true);  // F0
    d.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(d.firstVisible(), static_cast<std::size_t>(c.pageDown));
    EXPECT_EQ(rowLabel(d, 0), "F" + std::to_string(c.pageDown) + ": ");
    EXPECT_FALSE(fw::isChecked(&d, Dialog::kAutoFillInBox + 0));
    // The counter: ticked and disabled; the row above it is not.
    EXPECT_TRUE(fw::isChecked(&d, Dialog::kFieldLockBox + 9));
    EXPECT_FALSE(fw::isControlEnabled(&d, Dialog::kFieldLockBox + 9));
    EXPECT_TRUE(fw::isControlEnabled(&d, Dialog::kFieldLockBox + 8));
    fw::setChecked(&d, Dialog::kFieldLockBox + 8, true);  // the field before the counter
    d.scrollBar()->setValue(0);
    EXPECT_TRUE(fw::isChecked(&d, Dialog::kAutoFillInBox + 0)) << "stored before the rows moved";
    d.scrollBar()->setValue(c.pageDown);
    EXPECT_TRUE(fw::isChecked(&d, Dialog::kFieldLockBox + 8)) << "stored before the rows moved";
    fw::pressButton(&d, Dialog::kAutoFillInButton);  // Clear All from down here
    d.scrollBar()->setValue(0);
    EXPECT_FALSE(fw::isChecked(&d, Dialog::kAutoFillInBox + 0)) << "cleared out of view";
    fw::setChecked(&d, Dialog::kFieldLockBox + 1, true);  // F1, stored by OK alone
    fw::pressButton(&d, 1);
    ASSERT_TRUE(d.hasEnded());
    d.apply();
    const auto at = static_cast<std::size_t>(counter);
    Flags lock(static_cast<std::size_t>(c.fields), 0);
    lock[1] = lock[at - 1] = lock[at] = 1;
    Flags autoFill(static_cast<std::size_t>(c.fields), 0);
    autoFill[at] = 1;
    EXPECT_EQ(definitions(Dialog::kFieldLock), lock);
    EXPECT_EQ(definitions(Dialog::kAutoFillIn), autoFill);
  }
}

TEST_F(DataEntryControlsDialogTest, CancelAfterSetAllLeavesTheDefinitions) {
  makeFields(12);
  setDefinitions(Flags(12, 0), Flags{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  Dialog d(nullptr, db_.descriptor());
  responder_.drive([](fw::Dialog& shown) {
    fw::pressButton(&shown, Dialog::kAutoFillInButton);
    fw::pressButton(&shown, Dialog::kAutoFillInButton);
    fw::setChecked(&shown, Dialog::kFieldLockBox + 3, true);
    fw::pressButton(&shown, 2);
  });
  EXPECT_FALSE(d.runModal());
  EXPECT_EQ(responder_.asked().at(0).templateId, Dialog::kDialogId);
  EXPECT_EQ(definitions(Dialog::kAutoFillIn), Flags(12, 0));
  EXPECT_EQ(definitions(Dialog::kFieldLock), (Flags{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

}  // namespace
