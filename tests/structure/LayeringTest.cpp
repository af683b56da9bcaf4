// The rooms of the source tree keep their order: every room listed in
// MARQ_ROOMS (top CMakeLists.txt, bottom-up) has its folder; a room includes
// headers of its own and of the rooms below it, links only targets of the
// rooms below it, and links every room whose headers it includes through
// PUBLIC_LIBS, so that a target linking it gets what its headers need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// CMake text without its comments, so that a commented-out room or library
// does not count.
std::string withoutCMakeComments(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    out += line.substr(0, line.find('#'));
    out += '\n';
  }
  return out;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// The room list, bottom-up, as the top CMakeLists.txt sets MARQ_ROOMS.
std::vector<std::string> roomOrder(const fs::path& root) {
  std::string text = withoutCMakeComments(readText(root / "CMakeLists.txt"));
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(set\s*\(\s*MARQ_ROOMS\s+([^)]*)\))"))) return {};
  return words(m[1]);
}

struct RoomTarget {
  std::string name;
  std::set<std::string> publicLibs;
};

// The target a room's CMakeLists.txt makes with marq_room(), and its PUBLIC_LIBS.
std::optional<RoomTarget> roomTarget(const fs::path& roomFolder) {
  std::string text = withoutCMakeComments(readText(roomFolder / "CMakeLists.txt"));
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(marq_room\s*\(([^)]*)\))"))) return std::nullopt;
  std::vector<std::string> args = words(m[1]);
  if (args.empty()) return std::nullopt;
  RoomTarget target{args[0], {}};
  bool inPublic = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "PUBLIC_LIBS" || args[i] == "OPTIONAL_LIBS") {
      inPublic = args[i] == "PUBLIC_LIBS";
    } else if (inPublic) {
      target.publicLibs.insert(args[i]);
    }
  }
  return target;
}

// The targets a CMakeLists.txt makes, and the libraries its targets link
// (OPTIONAL_LIBS not counted: they are linked only when already made, which
// is so only for rooms below).
struct CMakeTargets {
  std::set<std::string> made, linked;
};

CMakeTargets cmakeTargets(const fs::path& cmakeLists) {
  std::string text = withoutCMakeComments(readText(cmakeLists));
  CMakeTargets out;
  static const std::regex call(R"((marq_room|add_library|add_executable|target_link_libraries)\s*\(([^)]*)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
    std::vector<std::string> args = words((*it)[2]);
    if (args.empty()) continue;
    const std::string command = (*it)[1];
    if (command != "target_link_libraries") out.made.insert(args[0]);
    if (command != "marq_room" && command != "target_link_libraries") continue;
    bool counted = command == "target_link_libraries";
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& word = args[i];
      if (word == "PUBLIC_LIBS" || word == "OPTIONAL_LIBS") counted = word == "PUBLIC_LIBS";
      else if (word != "PUBLIC" && word != "PRIVATE" && word != "INTERFACE" && counted) out.linked.insert(word);
    }
  }
  return out;
}

class Layering {
 public:
  explicit Layering(fs::path root) : root_(std::move(root)), rooms_(roomOrder(root_)) {
    for (const std::string& room : rooms_) {
      if (!fs::exists(root_ / room / "CMakeLists.txt")) continue;
      if (auto target = roomTarget(root_ / room)) targets_[room] = *target;
      cmake_[room] = cmakeTargets(root_ / room / "CMakeLists.txt");
      for (const std::string& made : cmake_[room].made) roomOfTarget_[made] = room;
    }
  }

  const std::vector<std::string>& rooms() const { return rooms_; }

  // Every room whose folder lies inside the folder of a room below it: read as
  // folders, such a tree shows a higher room beneath a lower one.
  std::vector<std::string> foldersUnderLowerRooms() const {
    std::vector<std::string> found;
    for (size_t high = 0; high < rooms_.size(); ++high)
      for (size_t low = 0; low < high; ++low)
        if (rooms_[high].starts_with(rooms_[low] + "/"))
          found.push_back("room " + rooms_[high] + " lies in the folder of room " + rooms_[low] + ", which is below it");
    return found;
  }

  // Every include of a higher room's header, and every include of another
  // room that the including room does not reach through PUBLIC_LIBS.
  std::vector<std::string> violations() const {
    std::vector<std::string> found;
    for (const std::string& room : rooms_) {
      fs::path folder = root_ / room;
      if (!fs::is_directory(folder)) {
        found.push_back("room " + room + " is listed in MARQ_ROOMS but has no folder");
        continue;
      }
      if (auto it = cmake_.find(room); it != cmake_.end()) {
        for (const std::string& lib : it->second.linked) {
          auto other = roomOfTarget_.find(lib);
          if (other != roomOfTarget_.end() && position(other->second) > position(room))
            found.push_back(room + "/CMakeLists.txt links " + lib + ": room " + other->second + " is above room " +
                            room);
        }
      }
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        std::string file = fs::relative(entry.path(), root_).generic_string();
        if (roomOf(file) != room) continue;  // a sub-room's file is checked as its own room's
        checkFile(file, room, found);
      }
    }
    return found;
  }

 private:
  static bool isSource(const fs::path& path) {
    std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".c" || ext == ".in";
  }

  // The room a source-relative path lies in: the longest room folder that holds it.
  std::string roomOf(const std::string& path) const {
    std::string best;
    for (const std::string& room : rooms_) {
      if (path.size() > room.size() && path.compare(0, room.size(), room) == 0 &&
          path[room.size()] == '/' && room.size() > best.size())
        best = room;
    }
    return best;
  }

  int position(const std::string& room) const {
    return static_cast<int>(std::find(rooms_.begin(), rooms_.end(), room) - rooms_.begin());
  }

  // The targets a room's target reaches through PUBLIC_LIBS, itself included.
  std::set<std::string> reachable(const std::string& target) const {
    std::set<std::string> seen{target};
    std::vector<std::string> todo{target};
    while (!todo.empty()) {
      std::string next = todo.back();
      todo.pop_back();
      for (const auto& [room, t] : targets_) {
        if (t.name != next) continue;
        for (const std::string& lib : t.publicLibs)
          if (seen.insert(lib).second) todo.push_back(lib);
      }
    }
    return seen;
  }

  void checkFile(const std::string& file, const std::string& room, std::vector<std::string>& found) const {
    static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::istringstream lines(readText(root_ / file));
    std::string line;
    int number = 0;
    fs::path folder = fs::path(file).parent_path();
    while (std::getline(lines, line)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      std::string named = m[2];
      // A quoted name is first looked for beside the including file.
      std::string resolved = named;
      if (m[1] == "\"" && fs::exists(root_ / folder / named))
        resolved = (folder / named).lexically_normal().generic_string();
      std::string other = roomOf(resolved);
      if (other.empty() || other == room) continue;
      std::string where = file + ":" + std::to_string(number) + " includes " + resolved;
      if (position(other) > position(room)) {
        found.push_back(where + ": room " + other + " is above room " + room);
        continue;
      }
      auto own = targets_.find(room);
      auto theirs = targets_.find(other);
      if (own == targets_.end() || theirs == targets_.end()) continue;
      if (!reachable(own->second.name).count(theirs->second.name))
        found.push_back(where + ": target " + own->second.name + " does not link " + theirs->second.name +
                        " in PUBLIC_LIBS");
    }
  }

  fs::path root_;
  std::vector<std::string> rooms_;
  std::map<std::string, RoomTarget> targets_;
  std::map<std::string, CMakeTargets> cmake_;        // by room
  std::map<std::string, std::string> roomOfTarget_;  // every target a room makes
};

std::string listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(Layering, SourceTreeKeepsItsRoomOrderAndLinks) {
  const char* root = std::getenv("MARQ_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  Layering layering{fs::path(root)};
  ASSERT_GT(layering.rooms().size(), 5u) << "MARQ_ROOMS not found in the top CMakeLists.txt";
  std::vector<std::string> found = layering.violations();
  EXPECT_TRUE(found.empty()) << listed(found);
}

TEST(Layering, NoRoomLiesInTheFolderOfARoomBelowIt) {
  const char* root = std::getenv("MARQ_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::vector<std::string> found = Layering{fs::path(root)}.foldersUnderLowerRooms();
  EXPECT_TRUE(found.empty()) << listed(found);
}

TEST(Layering, FoldersFollowTheRoomOrder) {
  struct Case {
    const char* rooms;     // MARQ_ROOMS, bottom-up
    const char* expected;  // the one finding, or "" for none
  };
  for (const Case& c : {Case{"low\n    low/inner\n    high", "room low/inner lies in the folder of room low"},
                        Case{"base/inner\n    base\n    high", ""},
                        Case{"low\n    lower\n    high", ""},
                        Case{"models\n    windows/view\n    windows/editor", ""}}) {
    TempDir dir;
    std::ofstream(dir.path() / "CMakeLists.txt") << "set(MARQ_ROOMS\n    " << c.rooms << ")\n";
    std::vector<std::string> found = Layering(dir.path()).foldersUnderLowerRooms();
    if (*c.expected == '\0') {
      EXPECT_TRUE(found.empty()) << c.rooms << "\n" << listed(found);
    } else {
      ASSERT_EQ(found.size(), 1u) << c.rooms << "\n" << listed(found);
      EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
    }
  }
}

// A small tree: rooms low, mid, mid/sub and high, each linking the one below
// except where a case says otherwise.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct TreeCase {
  const char* what;
  const char* file;
  const char* text;
  const char* expected;  // part of the one violation reported, or "" for none
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.what; }

class LayeringTree : public testing::TestWithParam<TreeCase> {};

TEST_P(LayeringTree, ReportsWhatBreaksTheOrder) {
  TempDir dir;
  const fs::path& root = dir.path();
  write(root / "CMakeLists.txt",
        "set(MARQ_ROOMS\n    low\n    mid\n#    high\n    mid/sub\n    high)\n");
  write(root / "low/CMakeLists.txt", "marq_room(low_lib PUBLIC_LIBS Qt6::Core)\n");
  write(root / "mid/CMakeLists.txt", "marq_room(mid_lib\n  PUBLIC_LIBS low_lib\n  OPTIONAL_LIBS high_lib)\n");
  write(root / "mid/sub/CMakeLists.txt", "marq_room(sub_lib PUBLIC_LIBS mid_lib) # low_lib comes with mid_lib\n");
  write(root / "high/CMakeLists.txt", "marq_room(high_lib OPTIONAL_LIBS mid_lib)\nadd_executable(high_tool t.cpp)\n");
  write(root / "low/Low.h", "#pragma once\n");
  write(root / "mid/Mid.h", "#pragma once\n#include \"low/Low.h\"\n");
  write(root / "mid/sub/Sub.h", "#pragma once\n");
  write(root / "high/High.h", "#pragma once\n");
  const TreeCase& c = GetParam();
  write(root / c.file, c.text);

  std::vector<std::string> found = Layering(root).violations();
  if (*c.expected == '\0') {
    EXPECT_TRUE(found.empty()) << listed(found);
  } else {
    ASSERT_EQ(found.size(), 1u) << listed(found);
    EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayeringTree,
    testing::Values(
        TreeCase{"lower room, linked", "mid/A.cpp", "#include \"low/Low.h\"\n#include <vector>\n", ""},
        TreeCase{"beside the file", "mid/B.cpp", "#include \"Mid.h\"\n", ""},
        TreeCase{"sub-room reaches through its parent's links", "mid/sub/C.cpp", "#include <low/Low.h>\n", ""},
        TreeCase{"higher room", "low/D.cpp", "#include \"mid/Mid.h\"\n", "mid/Mid.h: room mid is above room low"},
        TreeCase{"sub-room above its parent", "mid/E.h", "  #  include \"mid/sub/Sub.h\"\n",
                 "mid/E.h:1 includes mid/sub/Sub.h: room mid/sub is above room mid"},
        TreeCase{"higher room through a relative path", "low/F.cpp", "#include \"../high/High.h\"\n",
                 "room high is above room low"},
        TreeCase{"generated header of a higher room", "low/G.cpp", "\n#include \"high/Version.h\"\n",
                 "low/G.cpp:2 includes high/Version.h: room high is above"},
        TreeCase{"optional link does not count", "high/H.cpp", "#include \"mid/Mid.h\"\n",
                 "target high_lib does not link mid_lib in PUBLIC_LIBS"},
        TreeCase{"commented-out include", "low/I.cpp", "// #include \"high/High.h\"\n", ""},
        TreeCase{"link to a higher room", "low/CMakeLists.txt",
                 "marq_room(low_lib PUBLIC_LIBS Qt6::Core high_lib)\n",
                 "low/CMakeLists.txt links high_lib: room high is above room low"},
        TreeCase{"higher room's tool linked", "mid/CMakeLists.txt",
                 "marq_room(mid_lib PUBLIC_LIBS low_lib)\nadd_executable(tool t.cpp)\n"
                 "target_link_libraries(tool PRIVATE mid_lib high_tool)\n",
                 "links high_tool: room high is above room mid"},
        TreeCase{"room without a folder", "CMakeLists.txt",
                 "set(MARQ_ROOMS\n    low\n    gone\n    mid\n    mid/sub\n    high)\n",
                 "room gone is listed in MARQ_ROOMS but has no folder"}),
    [](const testing::TestParamInfo<TreeCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
