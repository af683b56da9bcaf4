#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <vector>

#include "platform/framework/Idle.h"
#include "tests/support/QtApp.h"

namespace {

// Callbacks take turns, one call per pass of the loop; one that removes
// itself is not called again.
TEST(Idle, OneStepPerPassInTurn) {
  std::vector<char> order;
  int aLeft = 3;
  QEventLoop loop;
  fw::IdleId a = 0, b = 0;
  a = fw::addIdle([&] {
    order.push_back('a');
    if (--aLeft == 0) fw::removeIdle(a);
  });
  b = fw::addIdle([&] {
    order.push_back('b');
    if (order.size() >= 6) {
      fw::removeIdle(b);
      loop.quit();
    }
  });
  long before = fw::idleCalls();
  loop.exec();
  EXPECT_EQ((std::vector<char>{'a', 'b', 'a', 'b', 'a', 'b'}), order);
  EXPECT_EQ(fw::idleCalls() - before, 6);
}

}  // namespace
