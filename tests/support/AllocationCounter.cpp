/*
 * Replaces the global operator new and delete for the test program. Every allocation goes through
 * countedAllocation, which counts allocations per thread and keeps the largest size seen on any
 * thread.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> gLargestAllocation{0};
thread_local size_t tAllocations = 0;

void* countedAllocation(size_t bytes) noexcept {
    ++tAllocations;
    size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop ends once the stored value is at
    // least bytes.
    while (bytes > seen && !gLargestAllocation.compare_exchange_weak(seen, bytes)) {
    }
    // A zero-byte request gets one byte, so new still returns a distinct non-null pointer.
    return std::malloc(bytes ? bytes : 1);
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t bytes) {
    if (void* p = countedAllocation(bytes)) return p;
    throw std::bad_alloc();
}
// Array new forwards to the scalar form, so each array allocation is counted once.
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return countedAllocation(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return countedAllocation(bytes); }
// Every delete form frees with std::free, matching the malloc in countedAllocation.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zlvr::testing {
void resetLargestAllocation() { gLargestAllocation = 0; }
size_t largestAllocation() { return gLargestAllocation.load(); }
size_t allocationsOnThisThread() { return tAllocations; }
} // namespace zlvr::testing
