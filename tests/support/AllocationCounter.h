#pragma once
// What the test program allocates: operator new is replaced for every test
// program (AllocationCounter.cpp) so tests can check that a path allocates
// nothing, or nothing large, before a bad size is refused.

#include <cstddef>

namespace zlvr::testing {
// The largest single allocation since the last reset, on any thread.
void resetLargestAllocation();
size_t largestAllocation();
// Allocations made by the calling thread so far. Per thread, so a device
// thread running beside a test does not count.
size_t allocationsOnThisThread();
} // namespace zlvr::testing
