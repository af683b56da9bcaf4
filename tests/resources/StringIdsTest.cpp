#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "app/MainToolBar.h"
#include "platform/framework/Resources.h"

namespace {

namespace fs = std::filesystem;

// Every string id the code asks for by number exists in the table: calls of
// loadString(n), ResourceStringCache::text(n) and userString(n) in the
// system's sources. Calls by name need no check (the names are made from the
// table), but they show that the scan read the sources.
TEST(StringIds, EveryRequestedIdExists) {
  const char* root = std::getenv("MARQ_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::regex call(R"((?:loadString|ResourceStringCache::text|userString)\(\s*(\d+)\s*\))");
  const std::regex byName(R"((?:loadString|ResourceStringCache::text|userString)\(\s*(?:ids::str::)?k[A-Z]\w*)");
  std::set<std::string> missing;
  int found = 0;
  for (const char* room : {"app", "foundation", "design", "database", "photo", "print", "platform"}) {
    fs::path folder = fs::path(root) / room;
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), {});
      found += static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), byName), {}));
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        ++found;
        int id = std::stoi((*it)[1]);
        if (!fw::hasString(id)) missing.insert(entry.path().filename().string() + ": " + std::to_string(id));
      }
    }
  }
  EXPECT_GT(found, 0);
  EXPECT_TRUE(missing.empty()) << [&] {
    std::string list;
    for (const std::string& m : missing) list += m + "\n";
    return list;
  }();
}

void collectCommands(const std::vector<fw::res::MenuItemTemplate>& items, std::set<int>& ids) {
  for (const auto& item : items) {
    if (item.kind == fw::res::MenuItemTemplate::Item) ids.insert(item.id);
    collectCommands(item.children, ids);
  }
}

// The status bar shows the string whose id is the command id of a menu item
// or button: every command has one. So do the box's fixed texts.
TEST(StringIds, CommandsAndBoxTextsHaveTheirStrings) {
  std::set<int> ids;
  for (int menu : {3002, 3008, 3009, 3010}) {
    const fw::res::MenuTemplate* t = fw::menuTemplate(menu);
    ASSERT_NE(t, nullptr) << menu;
    collectCommands(t->items, ids);
  }
  for (const MainToolBar::Button& b : MainToolBar::kButtons)
    if ((MainToolBar::kMainMask >> b.bit) & 1) ids.insert(b.command);
  for (int id : {107, 118, 121, 122, 123, 133, 135, 136, 140, 141, 142, 164, 170, 910, 911, 912, 913, 914, 915, 924,
                 40014, 40015})
    ids.insert(id);
  for (int id = 25131; id <= 25138; ++id) ids.insert(id);
  for (int id : {25002, 25155, 25156, 25075, 25123, 25045, 25068}) ids.insert(id);
  for (int id : ids) EXPECT_TRUE(fw::hasString(id)) << id;
}

}  // namespace
