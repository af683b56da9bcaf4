/*
 * Builds message boxes whose buttons are pressed by a script and checks what each one offers,
 * answers and records, then tests the word wrapping on bare text grids. A box with buttons runs to
 * its end inside its constructor, so the responder must hold its answers before the box is
 * created, and result() can be read right after. A box without buttons leaves the constructor
 * still open and lives until its scope ends.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWindow>
#include <QPushButton>

#include "foundation/MessageDialog.h"
#include "platform/framework/Application.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"

namespace {

struct StyleCase {
  int style;
  int helpId;
  std::vector<int> buttons;
  // 0 here, as in icon, means the box must have none.
  int defaultId;
  int icon;
};

TEST(MessageDialog, StyleWordChoosesButtonsDefaultAndIcon) {
  // The low hex digit picks the button set, the next one the icon and the third the default
  // button. 0x104 splits into 4 for Yes and No, no icon, and 1 for the second button, so IDNO;
  // 0x204 asks for a third button that this set lacks. A help id other than 0 adds Help at the
  // end.
  const StyleCase cases[] = {
      {0x00, 0, {IDOK}, IDOK, 0},
      {0x30, 10006, {IDOK, IDHELP}, IDOK, 0x30},
      {0x01, 0, {IDOK, IDCANCEL}, IDOK, 0},
      {0x12, 0, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, 0x10},
      {0x23, 0, {IDYES, IDNO, IDCANCEL}, IDYES, 0x20},
      {0x24, 0, {IDYES, IDNO}, IDYES, 0x20},           // 36
      {0x104, 0, {IDYES, IDNO}, IDNO, 0},              // second button is the default
      {0x204, 0, {IDYES, IDNO}, 0, 0},                 // no third button: no default
      {0x344, 0, {IDYES, IDNO}, 0, 0x40},              // other default bits: none
      {0x45, 0, {IDRETRY, IDCANCEL}, IDRETRY, 0x40},
      {0x50, 0, {IDOK}, IDOK, 0},                      // other icon bits: no icon
  };
  for (const StyleCase& c : cases) {
    fw::ScriptedResponder responder;
    responder.press(c.buttons.front());
    MessageDialog box(nullptr, "NOTICE:", "Text", c.helpId, MessageStyle::fromWord(c.style));
    EXPECT_EQ(box.buttonIds(), c.buttons) << "style " << c.style;
    EXPECT_EQ(box.defaultButtonId(), c.defaultId) << "style " << c.style;
    EXPECT_EQ(box.iconKind(), c.icon) << "style " << c.style;
    EXPECT_EQ(box.result(), c.buttons.front());
    EXPECT_EQ(box.windowTitle(), "INFORMATION");
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].style, c.style);
  }
}

// Help opens the help context and leaves the box open; No ends it.
TEST(MessageDialog, HelpNeverEndsTheBox) {
  std::vector<int> helpShown;
  // The handler refers to the local helpShown, so it is removed again before the test returns.
  fw::setHelpHandler([&](int id) { helpShown.push_back(id); });
  bool openAfterHelp = false;
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    fw::pressButton(&d, IDHELP);
    // Taken between the two presses: after No the box has ended and the effect of Help could no
    // longer be told.
    openAfterHelp = !d.hasEnded();
    fw::pressButton(&d, IDNO);
  });
  MessageDialog box(nullptr, "WARNING:", "Overwrite?", 10012, MessageStyle::kQuestionYesNo);
  fw::setHelpHandler(nullptr);
  EXPECT_TRUE(openAfterHelp);
  EXPECT_EQ(helpShown, std::vector<int>{10012});
  EXPECT_EQ(box.result(), IDNO);
}

TEST(MessageDialog, RecordsStringIdsOfFilledMessages) {
  fw::ScriptedResponder responder;
  responder.press(IDYES);
  // Only texts go in; the ids expected below are found from them, so the wording and the double
  // blank matter.
  MessageDialog box(nullptr, "WARNING:",
                    "Your program default century for years entered as 2 digits is 1900, but the current century is "
                    "2000.  Do you wish to change the default to 2000?",
                    0, MessageStyle::kQuestionYesNo);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, 25123);
  EXPECT_EQ(responder.messages()[0].messageId, 25369);
  EXPECT_EQ(responder.unanswered(), 0);
}

// How the rooms reach the user: the first text by string id or as given,
// the answer is the button pressed.
TEST(MessageDialog, ShowMessageAnswersTheButtonPressed) {
  fw::ScriptedResponder responder;
  responder.press(IDNO).press(IDOK);
  EXPECT_EQ(showMessage(25123, "Overwrite the file?", 10041, MessageStyle::kQuestionYesNo), IDNO);
  EXPECT_EQ(showMessageText("Can't open file", "/photos/ANNA.PCX", 0, MessageStyle::kPlainOk), IDOK);
  const auto messages = responder.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].header, "WARNING:");
  EXPECT_EQ(messages[0].message, "Overwrite the file?");
  EXPECT_EQ(messages[0].helpId, 10041);
  EXPECT_EQ(messages[0].style, 0x24);
  EXPECT_EQ(messages[1].header, "Can't open file");
  EXPECT_EQ(messages[1].message, "/photos/ANNA.PCX");
  EXPECT_EQ(responder.unanswered(), 0);
}

// A box without buttons returns at once, shows the wait cursor on the main
// window and gives the cursor back when deleted; a null first text takes
// the fallback string.
TEST(MessageDialog, ModelessBoxKeepsTheWaitCursorUntilDeleted) {
  QMainWindow main;
  fw::setMainWindow(&main);
  // A shape other than the default arrow, so that the check at the end can tell a restored cursor
  // from one merely reset.
  main.setCursor(Qt::CrossCursor);
  {
    MessageDialog box(&main, nullptr, nullptr, 10006, MessageStyle::kWarningWait);
    EXPECT_TRUE(box.buttonIds().empty()) << "no Help button alone";
    EXPECT_EQ(box.iconKind(), 0x30);
    EXPECT_TRUE(box.isVisible());
    // On the screen at once: the caller works on without an event loop.
    ASSERT_NE(box.windowHandle(), nullptr);
    EXPECT_TRUE(box.windowHandle()->isExposed());
    EXPECT_EQ(main.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(box.textLines().front(), "Undefined Error");
  }
  EXPECT_EQ(main.cursor().shape(), Qt::CrossCursor);
  // The main window is a local of this test, so the framework must not keep its address.
  fw::setMainWindow(nullptr);
}

// Ends each row with a bar, empty ones too: a grid of height 3 holding one word gives "short|||".
zString lines(const MessageDialog::TextGrid& g) {
  zString out;
  for (const zString& row : g.rows) out += row + "|";
  return out;
}

struct WrapCase {
  const char* name;
  int width, height;
  std::vector<const char*> texts;  // written one after the other
  const char* expected;            // rows joined with |
};

TEST(MessageDialog, WrapsWordsIntoTheTextPane) {
  // Width 4 shows when a long word is split at once. "cdefghijk" with nothing after it moves to a
  // fresh row and is cut there, while "cdefghij" before a blank starts in the last free cell: "ab
  // c", "defg", "hij".
  const WrapCase cases[] = {
      {"fits", 10, 3, {"short"}, "short|||"},
      {"breaks at blanks", 10, 3, {"one two three four"}, "one two|three four||"},
      {"second text after a blank", 10, 3, {"ERROR:", "disk full"}, "ERROR: |disk full||"},
      {"first text ends at the line's end", 6, 3, {"ERROR:", "x"}, "ERROR:| x||"},
      {"a word longer than a line is cut", 5, 3, {"abcdefghij"}, "abcde|fghij||"},
      {"a long word after a short one moves on", 6, 3, {"ab cdefgh"}, "ab|cdefgh||"},
      {"no blank after a short word keeps it", 4, 4, {"ab cdefghijk"}, "ab|cdef|ghij|k|"},
      {"a word reaching a whole line further is cut", 4, 4, {"ab cdefghij x"}, "ab c|defg|hij|x|"},
      {"cut at the last line", 5, 2, {"aaa bbb ccc ddd"}, "aaa|bbb|"},
  };
  for (const WrapCase& c : cases) {
    MessageDialog::TextGrid grid(c.width, c.height);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      // The grid keeps its writing position between calls. The joining blank wraps like other
      // text: after "ERROR:" has filled a row of 6 it opens the next one, giving " x".
      if (i > 0) MessageDialog::addWrappedText(grid, " ");
      MessageDialog::addWrappedText(grid, c.texts[i]);
    }
    EXPECT_EQ(lines(grid), c.expected) << c.name;
  }
}

}  // namespace
