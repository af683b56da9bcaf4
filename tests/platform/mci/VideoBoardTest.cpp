// The MCI command texts of the video-board controller, through a recording
// controller, and how it behaves when the board answers errors.
#include "platform/mci/VideoBoard.h"
#include "tests/platform/mci/RecordingController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Commands = std::vector<std::string>;

// Ties a board to a script the test keeps hold of: the recorder inside the board writes its
// commands there, and the test may add answers or errors between calls. The settle time is 0
// unless given, so most tests do not wait.
struct Board {
  explicit Board(int type, int subMode = 0, std::string device = "vcap", int settle = 0)
      : script(std::make_shared<BoardScript>()),
        board(std::make_unique<RecordingController>(script), std::move(device), type, subMode, settle) {}
  // Must stay declared above the board, because members are built in this order and the board's
  // recorder copies this pointer.
  std::shared_ptr<BoardScript> script;
  mci::VideoBoard board;
};

TEST(VideoBoardTest, EveryCommandTextByBoardType) {
  // The handle shows twice: once in the command text and once in the brackets the recorder
  // appends. A rectangle goes in as two corners and out as position and size, so {1, 2, 11, 22}
  // becomes "1 2 10 20"; an empty one drops the "at" part.
  const Commands common = {"window vcap handle 18446744073709551615 [18446744073709551615]", "put vcap source",
                           "put vcap source at 1 2 10 20", "put vcap frame", "put vcap frame at 1 2 10 20",
                           "put vcap destination at 1 2 10 20"};
  // Only the path with a space is quoted.
  const Commands tail = {"freeze vcap", "unfreeze vcap", "save vcap \"/tmp/a b/F.BMP\" at 0 0 320 240",
                         "save vcap /tmp/F.BMP at 0 0 320 240"};
  struct Case {
    int type;
    // A call the board type has no command for sends nothing, so the lists differ in length: type
    // 0 ignores the flash and iris calls, type 2 the input calls. Spacing counts, even the double
    // space before the input number. On type 2 an iris of 5000 is cut to 4096.
    Commands middle;  // video on and off, input 2, the current input, flash, iris 5000
  } cases[] = {
      {0, {"set vcap video on", "set vcap video off", "set vcap source number to  2"}},
      {1, {"put vcap destination at 0 0 0 0 ", "setvideo vcap source to  2"}},
      {2, {"set vcap video on", "set vcap video off", "status vcap FLASHTYPE", "set vcap FLASHTYPE 3",
           "set vcap IRIS 4096"}},
      {3, {"set vcap video on", "set vcap video off", "set vcap source to  2", "status vcap video source"}},
  };
  for (const Case& c : cases) {
    Board b(c.type);
    ASSERT_TRUE(b.board.ready());
    b.board.setIrisControl(true);
    b.board.attachWindow({UINT64_MAX});
    b.board.putSource({});
    b.board.putSource({1, 2, 11, 22});
    b.board.putFrame({});
    b.board.putFrame({1, 2, 11, 22});
    b.board.putDestination({1, 2, 11, 22});
    b.board.setVideo(true);
    b.board.setVideo(false);
    b.board.selectInput(2);
    b.board.currentInput();
    b.board.readFlashType();
    b.board.setFlashType(3);
    b.board.setIris(5000);
    b.board.freeze();
    b.board.unfreeze();
    // Keeps the recorder from writing real pictures, one of them into a directory that need not
    // exist.
    b.script->writeFrames = false;
    b.board.saveFrame("/tmp/a b/F.BMP", {0, 0, 320, 240});
    b.board.saveFrame("/tmp/F.BMP", {0, 0, 320, 240});
    Commands expected = common;
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    // Comparing whole lists also catches an extra, missing or misplaced command.
    EXPECT_EQ(b.script->commands, expected) << "board type " << c.type;
  }
}

TEST(VideoBoardTest, AnswersAreReadAsNumbers) {
  Board three(3);
  three.script->answers["status vcap video source"] = "4";
  EXPECT_EQ(three.board.currentInput(), 4);
  // Text that is no number reads as input -1.
  three.script->answers["status vcap video source"] = "none";
  EXPECT_EQ(three.board.currentInput(), -1);
  Board two(2);
  two.script->answers["status vcap FLASHTYPE"] = "7";
  EXPECT_EQ(two.board.readFlashType(), 7);
  // The recorder still fills in the answer "7" before it returns the error, so this shows that the
  // error code outweighs the answer.
  two.script->errors["status vcap FLASHTYPE"] = 275;
  EXPECT_EQ(two.board.readFlashType(), std::nullopt);
  EXPECT_EQ(two.board.lastErrorText(), "Board error 275");
}

TEST(VideoBoardTest, FreezingSetsTheIrisAndTheFlagFollowsTheBoard) {
  Board b(2);
  b.board.setIrisControl(true);
  b.board.setIrisValue(900);
  b.board.setIrisSettings({100, 200, 300}, 50);
  // The result tells which way the toggle went, not whether it worked: false for this freeze, true
  // for the refused thaw below.
  EXPECT_FALSE(b.board.toggleFreeze());
  EXPECT_TRUE(b.board.frozen());
  // The iris goes to 900 before the freeze and to 50 after it.
  EXPECT_EQ(b.script->commands, (Commands{"set vcap IRIS 900", "freeze vcap", "set vcap IRIS 50"}));

  // A thaw the board refuses leaves the picture frozen and keeps its text.
  b.script->commands.clear();
  b.script->errors["unfreeze vcap"] = 263;
  EXPECT_TRUE(b.board.toggleFreeze());
  EXPECT_TRUE(b.board.frozen());
  EXPECT_EQ(b.board.lastErrorText(), "Board error 263");
  // The iris is set even after the refusal, and that later success does not wipe the text of error
  // 263.
  EXPECT_EQ(b.script->commands, (Commands{"unfreeze vcap", "set vcap IRIS 50"}));

  Board refused(0);
  refused.script->errors["freeze vcap"] = 261;
  refused.board.toggleFreeze();
  EXPECT_FALSE(refused.board.frozen());
  EXPECT_EQ(refused.board.lastError(), 261u);
}

TEST(VideoBoardTest, TheFlashIsSwitchedBackOnlyWhenItsTypeWasRead) {
  Board read(2);
  read.script->answers["status vcap FLASHTYPE"] = "5";
  EXPECT_TRUE(read.board.stop(true, true));
  // The type read first, 5, is what comes back after the freeze; 0 holds only while the picture is
  // taken.
  EXPECT_EQ(read.script->commands,
            (Commands{"status vcap FLASHTYPE", "set vcap FLASHTYPE 0", "freeze vcap", "set vcap FLASHTYPE 5"}));

  Board unread(2);
  unread.script->errors["status vcap FLASHTYPE"] = 275;
  EXPECT_TRUE(unread.board.stop(true, true));
  // With no type to restore, the flash is not touched at all, but the freeze still goes out.
  EXPECT_EQ(unread.script->commands, (Commands{"status vcap FLASHTYPE", "freeze vcap"}));

  // Other boards stay live when asked to; a frozen board is left alone.
  Board live(0);
  EXPECT_FALSE(live.board.stop(true, true));
  EXPECT_TRUE(live.script->commands.empty());
  EXPECT_TRUE(live.board.stop(false, false));
  EXPECT_TRUE(live.board.stop(false, false));
  // Two stops give one command: the second finds the board frozen, sends nothing and still returns
  // true.
  EXPECT_EQ(live.script->commands, (Commands{"freeze vcap"}));
}

TEST(VideoBoardTest, UnsafeNamesAreRefusedBeforeAnythingIsSent) {
  Board b(0);
  // A quote inside the path would end the quoted part of the command early.
  EXPECT_EQ(b.board.saveFrame("/tmp/a\"b.BMP", {0, 0, 10, 10}), mci::VideoBoard::kRefused);
  EXPECT_NE(b.board.lastErrorText().find("/tmp/a\"b.BMP"), std::string::npos);
  EXPECT_TRUE(b.script->commands.empty());

  // The device name stands unquoted in the commands, so an empty name, a space, a quote or a line
  // break would change how they are read.
  for (const char* device : {"", "vcap x", "vcap\"", "v\ncap"}) {
    Board bad(0, 0, device);
    EXPECT_FALSE(bad.board.ready()) << device;
    bad.board.attachWindow({1});
    bad.board.toggleFreeze();
    EXPECT_FALSE(bad.board.frozen());
    EXPECT_TRUE(bad.script->commands.empty()) << device;
  }
}

TEST(VideoBoardTest, TheIrisSettlesWhileEventsGoOn) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // Timers need an application object, and Qt requires argc and argv to outlive it.
  QCoreApplication app(argc, argv);
  Board b(2, 0, "vcap", 300);
  b.board.setIrisControl(true);
  bool ticked = false;
  // Due at 20 ms, well inside the 300 ms wait, so it fires only if the wait handles events.
  QTimer::singleShot(20, [&] { ticked = true; });
  QElapsedTimer clock;
  clock.start();
  b.board.toggleFreeze();
  // Leaves 10 ms of slack for a timer that fires a little early.
  EXPECT_GE(clock.elapsed(), 290);
  EXPECT_TRUE(ticked);  // the window was not frozen by a busy loop
  EXPECT_TRUE(b.board.frozen());
}

}  // namespace
