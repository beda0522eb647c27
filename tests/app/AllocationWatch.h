#pragma once
// The largest single allocation of this test program since the last reset
// (operator new is replaced in ByteReaderTest.cpp).

#include <cstddef>

namespace zlvr::testing {
void resetLargestAllocation();
size_t largestAllocation();
} // namespace zlvr::testing
