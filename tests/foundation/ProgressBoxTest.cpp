/*
 * Checks a progress box in its two forms. Given a step function, the constructor calls it at idle
 * time until the total is reached or it answers 0, and returns only then; without one, the caller
 * moves the bar with setPercent and the window appears only if the work proves slow. A fake tick
 * source sets the pace for the second form, and a scripted responder records what a box showed.
 */
#include <gtest/gtest.h>

#include "foundation/ProgressBox.h"
#include "platform/framework/Application.h"
#include "platform/framework/Idle.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"

#include <QWindow>

namespace {

// Replaces the framework's tick source for its own lifetime. The lambda holds this, so the clock
// must not be copied or moved while installed.
struct FakeClock {
  uint32_t now = 100000;
  FakeClock() {
    fw::setTickSource([this] { return now; });
  }
  ~FakeClock() { fw::setTickSource(nullptr); }
};

// The step function runs at idle time, once per pass, and the bar follows.
TEST(ProgressBox, StepsRunAtIdleTimeUntilTheTotal) {
  int calls = 0;
  long before = fw::idleCalls();
  ProgressBox box(
      nullptr,
      [&](QWidget*) {
        ++calls;
        return 1;
      },
      4, "Printing", nullptr);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(fw::idleCalls() - before, 4);
  EXPECT_EQ(box.stepsDone(), 4);
  EXPECT_EQ(box.percent(), 100);
  EXPECT_TRUE(box.shown());
  EXPECT_EQ(box.result(), IDOK);
}

TEST(ProgressBox, StepFunctionEndsTheBoxAndTotalZeroRunsOnce) {
  int calls = 0;
  // The second call answers 0 and is not counted as a step: 1 of 10 is 10 percent.
  ProgressBox stops(nullptr, [&](QWidget*) { return ++calls < 2 ? 1 : 0; }, 10, "Deleting", nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(stops.percent(), 10);

  int once = 0;
  // The answer is 1, which otherwise asks for another step, yet a total of 0 allows one call and
  // leaves the percentage at 0.
  ProgressBox zero(nullptr, [&](QWidget*) { return ++once; }, 0, nullptr, nullptr);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(zero.stepsDone(), 0);
  EXPECT_EQ(zero.percent(), 0);
}

TEST(ProgressBox, PlainFormShowsOnlyWhenSlow) {
  FakeClock clock;
  {
    ProgressBox quick(nullptr, "Loading", nullptr);
    clock.now += 1500;
    quick.setPercent(50);
    quick.setPercent(100);
    EXPECT_FALSE(quick.shown()) << "done within 2 s";
  }
  {
    ProgressBox nearlyDone(nullptr, "Loading", nullptr);
    // 85 percent is reached after 1000 ticks, so the box stays hidden even when 3000 have passed
    // at 90.
    clock.now += 1000;
    nearlyDone.setPercent(85);
    clock.now += 2000;
    nearlyDone.setPercent(90);
    EXPECT_FALSE(nearlyDone.shown()) << "80 % reached before 2 s";
  }
  {
    ProgressBox slow(nullptr, "Loading", nullptr);
    clock.now += 2001;
    slow.setPercent(30);
    EXPECT_TRUE(slow.shown());
    EXPECT_TRUE(slow.isVisible());
    // Shown in the middle of work that runs no event loop: the window must
    // be on the screen already, or nothing appears until the work ends.
    ASSERT_NE(slow.windowHandle(), nullptr);
    EXPECT_TRUE(slow.windowHandle()->isExposed());
  }
}

// Tests see a progress box through the scripted responder: its text, every
// percentage and its end.
TEST(ProgressBox, ResponderSeesThePercentagesAndTheEnd) {
  fw::ScriptedResponder responder;
  {
    std::unique_ptr<ProgressBox> box = openProgressBox(25181);
    box->setPercent(40);
    box->setPercent(90);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_FALSE(responder.messages()[0].closed);
  }
  const auto boxes = responder.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "modeless");
  EXPECT_EQ(boxes[0].headerId, 25181);
  // The leading 0 is recorded without a setPercent call from the test.
  EXPECT_EQ(boxes[0].percents, (std::vector<int>{0, 40, 90}));
  EXPECT_TRUE(boxes[0].closed);
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST(PercentBar, ValuesWrapAtAHundred) {
  PercentBar bar(nullptr);
  // Above 100 the hundreds drop away, but 200 shows 100 and not 0, so a full bar does not turn
  // into an empty one.
  const std::pair<int, int> cases[] = {{0, 0}, {42, 42}, {100, 100}, {150, 50}, {200, 100}, {99, 99}};
  for (auto [in, shown] : cases) {
    bar.setPercent(in);
    EXPECT_EQ(bar.percent(), shown) << in;
  }
}

}  // namespace
