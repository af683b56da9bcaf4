/*
 * Tests a shared library from outside, with its path taken from the environment. One test reads
 * the symbol table through nm, and the others load the library with dlopen and call its functions
 * through one assumed signature. All of them check against the same list of names.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

constexpr std::array<const char*, 4> kExports = {
    "LOOPSCANExtractFromBMPFile", "LOOPSCANExtractFromBMPFileEx",
    "LOOPSCANExtractFromMemoryDIB", "LOOPSCANCompareFingerprintFiles"};

// getenv gives null for an unset variable, which a std::string must not be built from.
std::string libraryPath() {
  const char* path = std::getenv("LOOPMATCH_PATH");
  return path ? path : "";
}

TEST(Loopmatch, ExportsExactlyTheFourFunctions) {
  const std::string command = "nm -D --defined-only " + libraryPath();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char address[64], type[8], name[256];
    // Each scan width is one less than its buffer, which leaves room for the terminator. T marks a
    // global function and W a weak symbol; data symbols are passed over.
    if (std::sscanf(line, "%63s %7s %255s", address, type, name) == 3 &&
        (type[0] == 'T' || type[0] == 'W'))
      names.insert(name);
  }
  // pclose hands back the exit status of the command, so a failed nm ends the test before the
  // names are compared.
  ASSERT_EQ(pclose(pipe), 0);
  // Run-time support of the sanitizer build may add functions of its own;
  // every exported function of ours is one of the four, and all four are there.
  for (const char* name : kExports) EXPECT_TRUE(names.count(name)) << name;
  for (const std::string& name : names)
    if (name.rfind("LOOPSCAN", 0) == 0)
      EXPECT_NE(std::find(kExports.begin(), kExports.end(), name), kExports.end()) << name;
}

using Entry = int32_t (*)(int32_t, int32_t);

TEST(Loopmatch, EveryFunctionAnswersZeroOverRepeatedLoads) {
  for (int load = 0; load < 3; ++load) {
    void* library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (int round = 0; round < 3; ++round)
      for (const char* name : kExports) {
        auto entry = reinterpret_cast<Entry>(dlsym(library, name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry(0, 0), 0);
        EXPECT_EQ(entry(-1, 0x7FFFFFFF), 0);
        EXPECT_EQ(entry(round, load), 0);
      }
    // Closing in each pass lets the next dlopen start from a released handle.
    EXPECT_EQ(dlclose(library), 0);
  }
}

TEST(Loopmatch, LoadsInSeveralProcessesAtOnce) {
  std::array<pid_t, 4> children{};
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      void* library = dlopen(libraryPath().c_str(), RTLD_NOW);
      int failures = library ? 0 : 1;
      for (const char* name : kExports) {
        auto entry = library ? reinterpret_cast<Entry>(dlsym(library, name)) : nullptr;
        if (!entry || entry(1, 2) != 0) ++failures;
      }
      // The child reports through its exit status, at most 5 here: one for the load and four for
      // the functions. _exit keeps it from returning into the test runner and from running exit
      // handlers inherited from the parent.
      _exit(failures);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace
