// Counter values for a new record that no two workstations give out: the
// stored descriptor is the counters' one keeper, and a workstation reads
// and moves them on only while it holds its file's lock.
#pragma once

#include "database/BadgeDescriptor.h"

class DescriptorCounters {
 public:
  // How long a workstation waits for another that holds the counters.
  static constexpr int kWaitSeconds = 10;

  // Locks the descriptor's own file and reads the counters' stored values
  // into `descriptor` (a descriptor that has no file yet keeps its own).
  // Without a counter field nothing is locked.
  explicit DescriptorCounters(BadgeDescriptor& descriptor);
  ~DescriptorCounters();
  DescriptorCounters(const DescriptorCounters&) = delete;
  DescriptorCounters& operator=(const DescriptorCounters&) = delete;

  // False when the lock could not be had or the stored values read: the
  // record must not take a counter value then.
  bool taken() const { return taken_; }
  // Moves every counter on by its increment and stores the descriptor,
  // still under the lock; false when the descriptor could not be written.
  bool advance();
  // Why the stored values could not be read, or the descriptor written.
  const DescriptorProblem& problem() const { return problem_; }

 private:
  bool lock();
  bool readStored();

  BadgeDescriptor& descriptor_;
  int fd_ = -1;
  bool taken_ = false;
  DescriptorProblem problem_;
};
