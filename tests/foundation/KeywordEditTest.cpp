#include <gtest/gtest.h>

#include <QListWidget>
#include <map>

#include "foundation/KeywordEdit.h"
#include "foundation/MultiSelectList.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"

namespace {

constexpr int kFieldDialog = 59002;

void addFieldDialog() {
  fw::res::DialogTemplate d;
  ASSERT_FALSE(fw::res::parseDialog(R"(dialog 59002
caption "Field"
size 200 120
control 150 edit "" 10 10 100 12
control 103 multilist "" 10 30 100 50
control 1 defbutton "OK" 10 90 40 14
control 2 button "Cancel" 60 90 40 14
)", d));
  fw::addDialogTemplate(d);
}

// A word of the range is refused with the pattern naming the word as the
// table spells it; an empty entry that is not allowed calls back with null.
TEST(KeywordEdit, RefusesWordsOfTheRange) {
  addFieldDialog();
  ResourceStringCache::Scope scope;
  std::vector<std::string> told;
  zString name;
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    fw::pressButton(&d, 1);  // empty
    fw::setControlText(&d, 150, "master");
    fw::pressButton(&d, 1);
    EXPECT_FALSE(d.hasEnded());
    fw::setControlText(&d, 150, "Badge_No");
    fw::pressButton(&d, 1);
  });
  fw::Dialog dialog(nullptr, kFieldDialog);
  // the four level names are a small range of the table: 25022 BROWSE ... 25089
  new KeywordEdit(&dialog, 150, &name, "[a-zA-Z][a-zA-Z0-9_](15)", 25059, 31, 0,
                  [&](const char* text) { told.push_back(text ? text : "(null)"); },
                  ResourceStringCache::text(25327));
  EXPECT_EQ(dialog.run(), 1);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "(null)");
  EXPECT_EQ(told[1], "'MASTER' is a reserved word and cannot be used as a field name.  Please enter another.");
  EXPECT_EQ(name, "Badge_No");
}

TEST(MultiSelectList, StoresSelectedTextsInIndexOrder) {
  addFieldDialog();
  std::map<std::size_t, zString> chosen;  // indexed like a StringArray
  fw::ScriptedResponder responder;
  responder.drive([](fw::Dialog& d) {
    auto* list = d.controlAs<QListWidget>(103);
    list->addItems({"Vertical", "Horizontal", "CR100", "All Photo"});
    fw::selectRows(&d, 103, {3, 1});
    fw::pressButton(&d, 1);
  });
  fw::Dialog dialog(nullptr, kFieldDialog);
  bindMultiSelectList(dialog, 103, chosen);
  EXPECT_EQ(dialog.run(), 1);
  EXPECT_EQ(chosen, (std::map<std::size_t, zString>{{0, "Horizontal"}, {1, "All Photo"}}));
}

}  // namespace
