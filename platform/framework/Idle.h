// Idle callbacks: work done one step per pass of the message loop (printing
// pages, progress-box steps, deleting selected records), driven by a 0 ms
// timer rather than a nested processEvents loop.
#pragma once

#include <functional>

namespace fw {

using IdleId = int;

// Adds a callback; the callbacks take turns, one call per pass of the loop.
IdleId addIdle(std::function<void()> step);
// Safe to call from inside the callback itself.
void removeIdle(IdleId id);
// Number of callback calls made so far (tests count steps with it).
long idleCalls();

}  // namespace fw
