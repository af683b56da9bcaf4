/*
 * Drives an AddFieldDialog through scripted input and checks what it shows, refuses and yields. A
 * test passes run() a callback that fills in controls and presses button 1 to accept or 2 to
 * cancel. The fixture queues that callback and any message box answers before it calls ask(),
 * since ask() does not return until the dialog has ended. An accepted definition is turned into
 * its field-spec line, so one string comparison covers type, lengths, counter values and fill. The
 * refusal test builds its own responder and dialog for each case instead.
 */
#include "windows/setup/AddFieldDialog.h"

#include "windows/setup/FieldSpecText.h"
#include "foundation/MessageDialog.h"
#include "platform/codepage/Cp1252.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <functional>
#include <string>

namespace {

// kLength serves two meanings: a text length for alphanumeric fields and the decimal places for
// numeric ones, with kLengthLabel changing to match.
enum Id {
  kName = 150, kAlias = 162, kFormat = 161, kLengthLabel = 151, kLength = 221, kStart = 154, kIncrement = 156,
  kFixed = 158, kFill = 210, kAlphanumeric = 180, kNumeric = 181, kCounter = 182
};

// The second value caps the text length, so typing 999 gives 255. The last two are the lengths
// shown for format rows 2 and 3.
const AddFieldDialog::Limits kLimits{30, 255, 10, 8, 19};

// The line stays empty when the dialog was cancelled. The pointer does not own the dialog: the
// fixture does, and its next run() replaces it, leaving an earlier Outcome's pointer dangling.
struct Outcome {
  bool accepted = false;
  zString line;  // the field-spec line of the answer
  AddFieldDialog* dialog = nullptr;
};

// Runs the dialog, driven by `drive`; the scripted responder answers the
// message boxes it shows with the buttons queued by `answers`.
class AddFieldDialogTest : public ::testing::Test {
 protected:
  Outcome run(const std::function<void(fw::Dialog&)>& drive, std::initializer_list<int> answers = {},
              const AddFieldDialog::Limits& limits = kLimits) {
    responder.drive(drive);
    for (int button : answers) responder.press(button);
    dialog_ = std::make_unique<AddFieldDialog>(nullptr, limits);
    Outcome outcome;
    outcome.accepted = dialog_->ask();
    // The definition is read after acceptance alone; a cancelled dialog has no answer to format.
    if (outcome.accepted) outcome.line = FieldSpecText::build(dialog_->definition()).text();
    outcome.dialog = dialog_.get();
    return outcome;
  }
  std::vector<fw::AskedItem> messages() const { return responder.messages(); }

  // Declared before dialog_ and so destroyed after it, which keeps the responder alive for as long
  // as the dialog exists.
  fw::ScriptedResponder responder;
  std::unique_ptr<AddFieldDialog> dialog_;
};

TEST_F(AddFieldDialogTest, StartsAsAnAlphanumericFieldOfTheDefaultLength) {
  // Proves that the callback ran; without it the expectations inside could be skipped and the test
  // would still pass.
  bool checked = false;
  run([&](fw::Dialog& d) {
        EXPECT_TRUE(fw::isChecked(&d, kAlphanumeric));
        EXPECT_EQ(fw::controlText(&d, kLengthLabel), "Field Length");
        EXPECT_EQ(fw::controlText(&d, kLength), "30");  // the smaller of 40 and the text limit
        EXPECT_TRUE(fw::isControlEnabled(&d, kLength));
        EXPECT_EQ(fw::controlText(&d, kFormat), "General");
        for (int id : {kStart, kIncrement, kFixed, kFill}) EXPECT_FALSE(fw::isControlEnabled(&d, id)) << id;
        checked = true;
        fw::pressButton(&d, 2);
      },
      {}, {30, 30, 10, 8, 19});
  EXPECT_TRUE(checked);
}

TEST_F(AddFieldDialogTest, AcceptedFieldsGiveTheirLines) {
  struct Case {
    const char* what;
    std::function<void(fw::Dialog&)> enter;
    std::string line;  // UTF-8
  };
  const Case cases[] = {
      {"text with alias",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Notes");
         fw::setControlText(&d, kAlias, "Remark");
         fw::setControlText(&d, kLength, "30");
       },
       "Notes ‹Remark› «A30»"},
      {"counter with fill",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Badge");
         // The counter takes no length, so that box shows 0 and is locked. The fill box opens once
         // a fixed length of 6 is entered. The line then lists start, increment, fixed length and
         // fill: 100/5/6/0.
         fw::setChecked(&d, kCounter, true);
         EXPECT_EQ(fw::controlText(&d, kLength), "0");
         EXPECT_FALSE(fw::isControlEnabled(&d, kLength));
         fw::setControlText(&d, kStart, "100");
         fw::setControlText(&d, kIncrement, "5");
         EXPECT_FALSE(fw::isControlEnabled(&d, kFill));
         fw::setControlText(&d, kFixed, "6");
         EXPECT_TRUE(fw::isControlEnabled(&d, kFill));
         fw::setControlText(&d, kFill, "0");
       },
       "Badge «C100/5/6/0»"},
      {"numeric without fixed length gets a blank fill",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Price");
         fw::setChecked(&d, kNumeric, true);
         EXPECT_EQ(fw::controlText(&d, kLengthLabel), "Decimal Places");
         EXPECT_FALSE(fw::isControlEnabled(&d, kFormat));
         fw::setControlText(&d, kLength, "2");
       },
       "Price «N2/0/ »"},
      {"fixed length 1 floats",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Seq");
         fw::setChecked(&d, kNumeric, true);
         // A fixed length of 1 is accepted without a message but written as 0, and the fill
         // becomes a blank, just as when no fixed length is given.
         fw::setControlText(&d, kFixed, "1");
       },
       "Seq «N0/0/ »"},
      {"time format",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Start");
         fw::selectRows(&d, kFormat, {2});
         EXPECT_EQ(fw::controlText(&d, kLength), "8");
         EXPECT_FALSE(fw::isControlEnabled(&d, kLength));
       },
       "Start «T»"},
      {"back to text after numeric",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Dept");
         fw::setControlText(&d, kLength, "12");
         fw::setChecked(&d, kNumeric, true);
         // The 3 typed here is a count of decimals and must not overwrite the text length; going
         // back to alphanumeric brings back the 12.
         fw::setControlText(&d, kLength, "3");
         fw::setChecked(&d, kAlphanumeric, true);
         EXPECT_EQ(fw::controlText(&d, kLength), "12");
       },
       "Dept «A12»"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = run([&](fw::Dialog& d) {
      c.enter(d);
      fw::pressButton(&d, 1);
    });
    ASSERT_TRUE(outcome.accepted);
    // The expected lines are UTF-8 in the source while the built line is in code page 1252, so the
    // bytes of the « » and ‹ › marks differ until converted.
    EXPECT_EQ(outcome.line, cp1252::fromUtf8(c.line));
    EXPECT_TRUE(messages().empty());
  }
}

TEST_F(AddFieldDialogTest, TextLengthIsKeptWithinTheLimit) {
  run([](fw::Dialog& d) {
    // The limits apply as soon as the text is set, before any button is pressed: 999 becomes 255
    // and 0 becomes 1.
    fw::setControlText(&d, kLength, "999");
    EXPECT_EQ(fw::controlText(&d, kLength), "255");
    fw::setControlText(&d, kLength, "0");
    EXPECT_EQ(fw::controlText(&d, kLength), "1");
    fw::setControlText(&d, kLength, "25");
    // Row 3 shows its own length of 19 without losing the typed 25, which returns with row 0.
    fw::selectRows(&d, kFormat, {3});
    EXPECT_EQ(fw::controlText(&d, kLength), "19");
    fw::selectRows(&d, kFormat, {0});
    EXPECT_EQ(fw::controlText(&d, kLength), "25");
    fw::pressButton(&d, 2);
  });
}

constexpr const char* kIncorrect =
    "The field where the cursor is located when you exit this message box has missing or incorrect data.";

// Each entry keeps the dialog open with a message until it is mended.
TEST_F(AddFieldDialogTest, RefusedEntriesKeepTheDialogOpen) {
  struct Case {
    const char* what;
    std::function<void(fw::Dialog&)> enter;
    const char* message;  // empty: refused with the warning sound only
    int focus;
  };
  const Case cases[] = {
      {"reserved word", [](fw::Dialog& d) { fw::setControlText(&d, kName, "select"); },
       "'SELECT' is a reserved word and cannot be used as a field name.  Please enter another.", kName},
      {"alias with a type delimiter",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Notes");
         fw::setControlText(&d, kAlias, cp1252::fromUtf8("A«B"));
       },
       kIncorrect, kAlias},
      {"alias with a merge bracket",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Notes");
         fw::setControlText(&d, kAlias, "<Dept>");
       },
       kIncorrect, kAlias},
      {"fill character that is a delimiter",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Badge");
         fw::setChecked(&d, kCounter, true);
         // A fixed length comes first because the fill box is disabled without one.
         fw::setControlText(&d, kFixed, "6");
         fw::setControlText(&d, kFill, cp1252::fromUtf8("»"));
       },
       kIncorrect, kFill},
      {"fixed length without a fill character",
       [](fw::Dialog& d) {
         fw::setControlText(&d, kName, "Price");
         fw::setChecked(&d, kNumeric, true);
         fw::setControlText(&d, kFixed, "6");
       },
       "", kFill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A responder for each case keeps the message count below to that case.
    fw::ScriptedResponder scoped;
    bool stayed = false;
    scoped.drive([&](fw::Dialog& d) {
      c.enter(d);
      fw::pressButton(&d, 1);
      // Read before button 2 is pressed, because cancelling ends the dialog as well and would hide
      // whether button 1 had already closed it.
      stayed = !d.hasEnded();
      EXPECT_EQ(d.focusWidget(), fw::findControl(&d, c.focus));
      fw::pressButton(&d, 2);
    });
    // An answer is queued just for the cases that show a box; the missing fill character is
    // refused without one.
    if (*c.message) scoped.press(IDOK);
    AddFieldDialog dialog(nullptr, kLimits);
    EXPECT_FALSE(dialog.ask());
    EXPECT_TRUE(stayed);
    const auto shown = scoped.messages();
    // Must stop the test on a mismatch, since shown[0] is read next.
    ASSERT_EQ(shown.size(), *c.message ? 1u : 0u);
    if (*c.message) {
      EXPECT_EQ(shown[0].message, c.message);
      EXPECT_EQ(shown[0].headerId, 25061);
    }
  }
}

TEST_F(AddFieldDialogTest, ZeroIncrementIsAskedAbout) {
  auto enterCounter = [](fw::Dialog& d) {
    fw::setControlText(&d, kName, "Badge");
    fw::setChecked(&d, kCounter, true);
    fw::setControlText(&d, kIncrement, "0");
  };
  // No: back to the increment, which can then be mended.
  Outcome outcome = run(
      [&](fw::Dialog& d) {
        enterCounter(d);
        // Answering No leaves the dialog open with the focus on the increment. The second press,
        // after 2 is entered, passes without a question, giving C1/2/0 with the untouched start of
        // 1.
        fw::pressButton(&d, 1);
        EXPECT_FALSE(d.hasEnded());
        EXPECT_EQ(d.focusWidget(), fw::findControl(&d, kIncrement));
        fw::setControlText(&d, kIncrement, "2");
        fw::pressButton(&d, 1);
      },
      {IDNO});
  EXPECT_EQ(outcome.line, cp1252::fromUtf8("Badge «C1/2/0/ »"));
  // Counted before the second run, which asks the question again.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].messageId, 25266);
  EXPECT_EQ(messages()[0].headerId, 25123);
  EXPECT_EQ(messages()[0].style, 36);

  // Yes keeps the zero.
  outcome = run(
      [&](fw::Dialog& d) {
        enterCounter(d);
        fw::pressButton(&d, 1);
      },
      {IDYES});
  EXPECT_TRUE(outcome.accepted);
  EXPECT_EQ(outcome.line, cp1252::fromUtf8("Badge «C1/0/0/ »"));
}

}  // namespace
