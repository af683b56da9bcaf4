/*
 * Reserves counter values for a new record under an exclusive lock on the descriptor's file. The
 * constructor locks and reads the stored values; the caller checks taken(), uses the values and
 * calls advance() while the object still lives, since its destructor gives up the lock.
 */
#include "database/DescriptorCounters.h"

#include "database/BadgeDescriptor.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool hasCounter(const BadgeDescriptor& descriptor) {
  for (const FieldDefinition& f : descriptor.fields().fields)
    if (f.type == FieldDefinition::kCounter) return true;
  return false;
}

}  // namespace

DescriptorCounters::DescriptorCounters(BadgeDescriptor& descriptor) : descriptor_(descriptor) {
  // With no counter or no file name there is nothing to share, so the values count as taken
  // without a lock.
  if (!hasCounter(descriptor_) || descriptor_.ownFile().empty()) {
    taken_ = true;
    return;
  }
  taken_ = lock() && readStored();
}

DescriptorCounters::~DescriptorCounters() {
  if (fd_ >= 0) close(fd_);
}

bool DescriptorCounters::lock() {
  const std::string& path = descriptor_.ownFile();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
  for (;;) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Not written yet: this workstation made the database and is its only user.
    if (fd_ < 0) return errno == ENOENT;
    // The lock is tried without blocking, every 10 ms, so that the wait can end at the deadline.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      // A save replaces the file by a new one: the lock counts only on the
      // file that the name still gives.
      struct stat held {}, named {};
      if (fstat(fd_, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev)
        return true;
    }
    close(fd_);
    fd_ = -1;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool DescriptorCounters::readStored() {
  if (fd_ < 0) return true;
  BadgeDescriptor stored;
  if (!stored.readFile(descriptor_.ownFile(), &problem_)) return false;
  const std::vector<FieldDefinition>& fields = descriptor_.fields().fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type != FieldDefinition::kCounter) continue;
    // Counters are matched by name, not position; one that the stored descriptor lacks keeps its
    // present value.
    for (const FieldDefinition& s : stored.fields().fields)
      if (s.type == FieldDefinition::kCounter && s.name == fields[i].name) descriptor_.setNextCounterValue(i, s.counterValue);
  }
  return true;
}

bool DescriptorCounters::advance() {
  bool any = false;
  const std::vector<FieldDefinition>& fields = descriptor_.fields().fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type != FieldDefinition::kCounter) continue;
    descriptor_.setNextCounterValue(i, fields[i].counterValue + fields[i].counterIncrement);
    any = true;
  }
  // Without counters nothing is written and the answer is true. Otherwise a counter at 41 with
  // increment 1 is stored as 42.
  return !any || descriptor_.save({}, true, &problem_);
}
