/*
 * Tests the generational Handle and HandlePool. A handle is one 64-bit value with a 32-bit slot
 * index in the low half and a 32-bit generation in the high half, and generation 0 always means
 * null. The pool hands out slots, bumps a slot's generation when it is released, and reuses the
 * most recently freed slot first. get and release must reject stale, null and out-of-range handles
 * without disturbing live objects. Some tests reach into pool.slots and pool.freeList directly, to
 * force a generation wrap and to check that a slot is never pushed twice.
 */
#include "engine/rhi/HandlePool.h"

#include <gtest/gtest.h>

#include <string>

namespace zlvr {
namespace {

// An empty tag type that makes TestHandle a distinct handle type.
struct TestTag {};
using TestHandle = Handle<TestTag>;

TEST(Handle, PacksIndexLowAndGenerationHigh) {
    // The expected value is 0x9ABCDEF0 shifted up 32 bits, ORed with 0x12345678.
    const TestHandle h = TestHandle::make(0x12345678u, 0x9ABCDEF0u);
    EXPECT_EQ(h.value, 0x9ABCDEF012345678ull);
    EXPECT_EQ(h.index(), 0x12345678u);
    EXPECT_EQ(h.generation(), 0x9ABCDEF0u);
    EXPECT_TRUE(h);

    const TestHandle null;
    EXPECT_EQ(null.value, 0u);
    EXPECT_TRUE(null.isNull());
    // Generation 0 is null whatever the index says.
    EXPECT_TRUE(TestHandle::make(7, 0).isNull());
}

TEST(Handle, GenerationWrapsToOneNeverZero) {
    EXPECT_EQ(nextGeneration(0), 1u);
    EXPECT_EQ(nextGeneration(1), 2u);
    // Generation 0 is null, so the counter skips it and wraps from 0xFFFFFFFF straight to 1.
    EXPECT_EQ(nextGeneration(0xFFFFFFFFu), 1u);

    HandlePool<TestTag, int> pool;
    const TestHandle first = pool.allocate(1);
    // Forces the slot to the last generation, so that releasing and reallocating it must wrap.
    pool.slots[first.index()].generation = 0xFFFFFFFFu;
    pool.release(TestHandle::make(first.index(), 0xFFFFFFFFu));
    // The slot is reused with generation 1, not 0, which would read as a null handle.
    const TestHandle reused = pool.allocate(2);
    EXPECT_EQ(reused.index(), first.index());
    EXPECT_EQ(reused.generation(), 1u);
}

TEST(HandlePool, ReusesLastReleasedSlotWithNextGeneration) {
    HandlePool<TestTag, std::string> pool;
    const TestHandle a = pool.allocate("a");
    const TestHandle b = pool.allocate("b");
    const TestHandle c = pool.allocate("c");
    EXPECT_EQ(a.generation(), 1u);
    EXPECT_EQ(c.index(), 2u);

    // Releasing a and then c leaves only b live.
    ASSERT_TRUE(pool.release(a));
    ASSERT_TRUE(pool.release(c));
    EXPECT_EQ(pool.liveCount, 1u);

    const TestHandle d = pool.allocate("d"); // takes c's slot: released last
    EXPECT_EQ(d.index(), c.index());
    EXPECT_EQ(d.generation(), 2u);
    // e then gets a's slot, the one released earlier, so the free list behaves as a stack.
    const TestHandle e = pool.allocate("e");
    EXPECT_EQ(e.index(), a.index());

    // The old handles stay stale; the new objects are untouched by them.
    EXPECT_EQ(pool.get(c), nullptr);
    // Releasing c again fails because its generation no longer matches the slot's.
    EXPECT_FALSE(pool.release(c));
    ASSERT_NE(pool.get(d), nullptr);
    EXPECT_EQ(*pool.get(d), "d");
    EXPECT_EQ(*pool.get(b), "b");
    EXPECT_EQ(pool.liveCount, 3u);
}

TEST(HandlePool, RejectsNullForeignAndReleasedHandles) {
    HandlePool<TestTag, int> pool;
    const TestHandle h = pool.allocate(5);
    EXPECT_EQ(pool.get(TestHandle()), nullptr);
    // Generation 0 is null even when the index points at a live slot.
    EXPECT_EQ(pool.get(TestHandle::make(h.index(), 0)), nullptr);
    EXPECT_EQ(pool.get(TestHandle::make(99, 1)), nullptr);           // outside the pool
    // The live generation is 1, so a handle with generation 2 does not match either.
    EXPECT_EQ(pool.get(TestHandle::make(h.index(), 2)), nullptr);    // future generation
    EXPECT_FALSE(pool.release(TestHandle()));
    ASSERT_TRUE(pool.release(h));
    EXPECT_EQ(pool.get(h), nullptr);
    // A failed second release leaves exactly one free-list entry and a live count of 0.
    EXPECT_FALSE(pool.release(h)); // a second release must not push the slot twice
    EXPECT_EQ(pool.freeList.size(), 1u);
    EXPECT_EQ(pool.liveCount, 0u);
}

} // namespace
} // namespace zlvr
