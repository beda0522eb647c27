#pragma once
// Heap allocations made by the calling thread so far (operator new is
// replaced in AmbientSynthTest.cpp for the whole environment test program).
// Per thread, so an audio device thread running beside a test does not count.

#include <cstddef>

namespace zlvr::testing {
size_t allocationsOnThisThread();
} // namespace zlvr::testing
