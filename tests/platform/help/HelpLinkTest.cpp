#include "platform/help/HelpLink.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class HelpLinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "help-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
};

TEST_F(HelpLinkTest, NestedLinksKeepHelpUntilTheLastCloses) {
  EXPECT_FALSE(HelpLink::helpActive());
  {
    HelpLink frame;
    EXPECT_TRUE(HelpLink::helpActive());
    {
      HelpLink command(10057);  // a dialog's Help button
      EXPECT_EQ(HelpLink::openLinks(), 2);
    }
    EXPECT_TRUE(HelpLink::helpActive());
    EXPECT_EQ(HelpLink::shownPage(), "qrc:/help/10057.html");
    EXPECT_NE(HelpLink::shownText().find("Security"), std::string::npos);
    HelpLink::showContents();
    EXPECT_EQ(HelpLink::shownPage(), "qrc:/help/index.html");
  }
  EXPECT_FALSE(HelpLink::helpActive());
  EXPECT_EQ(HelpLink::openLinks(), 0);
  EXPECT_EQ(HelpLink::shownPage(), "");
}

TEST_F(HelpLinkTest, EveryContextHasAPage) {
  for (int id : {10043, 10044, 10045, 10046, 10047, 10048, 10057, 10058, 10067, 10071, 10123, 10065, 10133})
    EXPECT_TRUE(HelpLink::hasPage(id)) << id;
  HelpLink link(4242);
  EXPECT_NE(HelpLink::shownText().find("Topic not found"), std::string::npos);
}

TEST_F(HelpLinkTest, OnlyWebAddressesAreOpened) {
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "/bin/sh", "https://", "mailto:a@b.c"})
    EXPECT_FALSE(openWebAddress(address)) << address;
}

}  // namespace
