// Counter values taken by several processes at once from one descriptor
// file, each starting from a copy read before the others moved on.
#include "database/BadgeDescriptor.h"
#include "database/DescriptorCounters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t kStart = 100, kStep = 3;

// Makes two fields of which only the second is a counter, so that the test can also see whether
// the first survives the updates.
void makeDescriptor(const std::string& path) {
  BadgeDescriptor d;
  dbStruct fields = d.fields();
  fields.resize(2);
  fields.fields[0].name = "Name";
  FieldDefinition& badge = fields.fields[1];
  badge.name = "Badge";
  badge.type = FieldDefinition::kCounter;
  badge.counterValue = kStart;
  badge.counterIncrement = kStep;
  d.setFields(fields);
  ASSERT_TRUE(d.save(path));
}

// A workstation: its own copy of the descriptor, read once, then `takes`
// counter values written to `out` one a line.
int takeValues(const std::string& path, int takes, int out) {
  // The return values 2 to 5 become the child's exit status and tell which step failed.
  BadgeDescriptor copy;
  if (!copy.readFile(path)) return 2;
  for (int i = 0; i < takes; ++i) {
    DescriptorCounters counters(copy);
    if (!counters.taken()) return 3;
    // The number is read after the counters are taken, because the copy made at the start may by
    // then be behind the file. advance() then moves the stored value on.
    const std::string line = std::to_string(copy.fields().fields[1].counterValue) + "\n";
    // A pipe keeps writes this short whole, so lines of different processes do not mix.
    if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
    if (!counters.advance()) return 5;
  }
  return 0;
}

TEST(DescriptorCounters, ProcessesTakingAtOnceNeverShareAValue) {
  TempDir dir;
  const std::string path = dir.file("Staff.idc");
  makeDescriptor(path);
  constexpr int kProcesses = 3, kTakes = 40;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      // _exit leaves without running the rest of the tests or GoogleTest's own ending in the
      // child.
      _exit(takeValues(path, kTakes, pipeEnds[1]));
    }
    children.push_back(child);
  }
  // While the parent holds a write end open, the read loop below would never see the end of the
  // pipe.
  close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  // The children are waited for after the pipe is drained, so none can be stuck on a full pipe.
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // A multiset keeps duplicates, so its size is the 120 takes and a smaller plain set reveals a
  // shared value.
  std::multiset<uint32_t> values;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    values.insert(static_cast<uint32_t>(std::stoul(text.substr(at, end - at))));
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kProcesses * kTakes));
  EXPECT_EQ(std::set<uint32_t>(values.begin(), values.end()).size(), values.size()) << "no value twice";
  EXPECT_EQ(*values.begin(), kStart);
  // 120 values in steps of 3 from 100 end at 100 + 3 * 119 = 457. The file then holds the next
  // one, 460.
  EXPECT_EQ(*values.rbegin(), kStart + kStep * (kProcesses * kTakes - 1)) << "and none skipped";
  BadgeDescriptor stored;
  ASSERT_TRUE(stored.readFile(path));
  EXPECT_EQ(stored.fields().fields[1].counterValue, kStart + kStep * kProcesses * kTakes);
  EXPECT_EQ(stored.fields().fields[0].name, "Name") << "the rest of the file as it was";
}

}  // namespace
