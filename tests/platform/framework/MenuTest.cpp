#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include "platform/framework/Menu.h"
#include "tests/support/QtApp.h"

namespace {

QAction* commandItem(QMenu* popup, int id) {
  QAction* a = popup->addAction(QString::number(id));
  a->setProperty("commandId", id);
  return a;
}

// Items are looked up in a table kept beside the menu: it follows items
// and popups added, removed or deleted after the first look-up.
TEST(MenuTest, LookUpsFollowItemsAddedAndRemovedAfterTheFirst) {
  QMenuBar bar;
  ASSERT_TRUE(fw::loadMenuBar(3002, &bar, {}));
  QAction* open = fw::findMenuItem(&bar, 102);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(fw::commandOf(open), 102);
  EXPECT_EQ(fw::findMenuItem(&bar, 9001), nullptr);

  auto* later = new QMenu("Later", &bar);
  bar.addMenu(later);
  QAction* first = commandItem(later, 9001);
  EXPECT_EQ(fw::findMenuItem(&bar, 9001), first) << "a popup added to the bar";
  QAction* second = commandItem(later, 9002);
  EXPECT_EQ(fw::findMenuItem(&bar, 9002), second) << "an item added to a popup";
  commandItem(later, 102);
  EXPECT_EQ(fw::findMenuItem(&bar, 102), open) << "the first item of an id in menu order";

  later->removeAction(first);
  EXPECT_EQ(fw::findMenuItem(&bar, 9001), nullptr) << "an item removed";
  delete second;
  EXPECT_EQ(fw::findMenuItem(&bar, 9002), nullptr) << "an item deleted";
  delete first;

  ASSERT_TRUE(fw::enableMenuItem(&bar, 102, false));
  EXPECT_FALSE(fw::isMenuItemEnabled(&bar, 102));
  EXPECT_FALSE(fw::chooseMenuItem(&bar, 102));
  // A popup seen through two menus, as the Window popup is.
  QMenu shared("Shared");
  QMenuBar other;
  bar.addMenu(&shared);
  other.addMenu(&shared);
  EXPECT_EQ(fw::findMenuItem(&other, 9003), nullptr);
  EXPECT_EQ(fw::findMenuItem(&bar, 9003), nullptr);
  QAction* both = commandItem(&shared, 9003);
  EXPECT_EQ(fw::findMenuItem(&other, 9003), both);
  EXPECT_EQ(fw::findMenuItem(&bar, 9003), both);
}

}  // namespace
