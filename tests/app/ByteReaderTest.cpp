/*
 * Checks ByteReader against the append helpers. It covers little-endian round trips, a throw for
 * each width when the data ends early, and the limits on string length and array count. It also
 * measures the largest allocation to confirm that a huge declared count is refused before memory
 * is reserved for it.
 */
#include "app/ByteReader.h"

#include "support/AllocationCounter.h"
#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace zlvr {
namespace {

// Builds an 8-byte length prefix, copied as the host stores it, followed by bytesPresent filler
// bytes. That count may differ from length to make exact or short bodies.
std::vector<uint8_t> stringPayload(uint64_t length, size_t bytesPresent) {
    std::vector<uint8_t> out(8 + bytesPresent, 'x');
    std::memcpy(out.data(), &length, 8);
    return out;
}

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
    std::vector<uint8_t> bytes;
    appendU8(bytes, 0xAB);
    appendU16(bytes, 0x1234);
    appendU32(bytes, 0xDEADBEEF);
    appendI32(bytes, -7);
    appendU64(bytes, 0x0102030405060708ull);
    appendFloat(bytes, -1.5f);
    appendString(bytes, std::string("a\0b", 3));
    EXPECT_EQ(bytes[1], 0x34); // low byte first on disk

    ByteReader r(bytes);
    EXPECT_EQ(r.readU8(), 0xAB);
    EXPECT_EQ(r.readU16(), 0x1234);
    EXPECT_EQ(r.readU32(), 0xDEADBEEFu);
    EXPECT_EQ(r.readI32(), -7);
    EXPECT_EQ(r.readU64(), 0x0102030405060708ull);
    EXPECT_EQ(r.readFloat(), -1.5f);
    // The embedded zero byte survives because the string is length-prefixed.
    EXPECT_EQ(r.readString(), std::string("a\0b", 3));
    EXPECT_FALSE(r.hasMore());
}

TEST(ByteReader, EveryWidthFailsWhenTheRangeEndsShort) {
    const std::vector<uint8_t> four(4, 0);
    ByteReader exact(four);
    exact.readU32();
    EXPECT_EQ(exact.remaining(), 0u);
    EXPECT_THROW_MESSAGE(exact.readU8(), "Datos incompletos");

    // With 0 to 7 bytes, every width wider than the data throws, and readU64 throws in every pass.
    for (size_t have = 0; have < 8; ++have) {
        const std::vector<uint8_t> bytes(have, 0);
        if (have < 1) { ByteReader r(bytes); EXPECT_THROW_MESSAGE(r.readU8(), "Datos incompletos"); }
        if (have < 2) { ByteReader r(bytes); EXPECT_THROW_MESSAGE(r.readU16(), "Datos incompletos"); }
        if (have < 4) {
            ByteReader a(bytes), b(bytes), c(bytes);
            EXPECT_THROW_MESSAGE(a.readU32(), "Datos incompletos");
            EXPECT_THROW_MESSAGE(b.readI32(), "Datos incompletos");
            EXPECT_THROW_MESSAGE(c.readFloat(), "Datos incompletos");
        }
        ByteReader r(bytes);
        EXPECT_THROW_MESSAGE(r.readU64(), "Datos incompletos");
    }
}

TEST(ByteReader, StringLengthLimits) {
    auto exact = stringPayload(ByteReader::kMaxStringBytes, ByteReader::kMaxStringBytes);
    ByteReader ok(exact);
    EXPECT_EQ(ok.readString().size(), ByteReader::kMaxStringBytes);
    EXPECT_EQ(ok.remaining(), 0u);

    // With a full body present, the only cause of failure is the length exceeding the limit.
    auto over = stringPayload(ByteReader::kMaxStringBytes + 1, ByteReader::kMaxStringBytes + 1);
    ByteReader tooLong(over);
    EXPECT_THROW_MESSAGE(tooLong.readString(), "Datos dañados: array demasiado grande");

    auto empty = stringPayload(0, 0);
    ByteReader none(empty);
    EXPECT_EQ(none.readString(), "");
    // Only the 8-byte length is consumed for an empty string.
    EXPECT_EQ(none.position, 8u);

    auto shortBody = stringPayload(5, 4);
    ByteReader cut(shortBody);
    EXPECT_THROW_MESSAGE(cut.readString(), "Datos incompletos");

    // Seven bytes cannot hold the length prefix itself.
    const std::vector<uint8_t> shortLength(7, 0);
    ByteReader noLength(shortLength);
    EXPECT_THROW_MESSAGE(noLength.readString(), "Datos incompletos");
}

TEST(ByteReader, ArrayCountsAreCheckedBeforeAllocating) {
    std::vector<uint8_t> bytes;
    appendU64(bytes, ByteReader::kMaxArrayCount);
    appendU64(bytes, 0);
    testing::resetLargestAllocation();
    ByteReader r(bytes);
    EXPECT_THROW_MESSAGE(r.readArray<uint64_t>(), "Datos incompletos");
    // The allocation check tells whether room for the declared count was reserved before the
    // missing bytes were noticed.
    EXPECT_LT(testing::largestAllocation(), size_t(1) << 20);

    std::vector<uint8_t> over;
    appendU64(over, ByteReader::kMaxArrayCount + 1);
    ByteReader tooMany(over);
    // Only the count is present, so the limit check must run before the check for missing element
    // bytes.
    EXPECT_THROW_MESSAGE(tooMany.readArray<uint8_t>(), "Datos dañados: array demasiado grande");
}

TEST(ByteReader, ArrayRoundTripsAndReportsRecordsLeft) {
    const std::vector<float> values{1.0f, -2.5f, 3.25f};
    std::vector<uint8_t> bytes;
    appendArray<float>(bytes, values);
    appendU8(bytes, 9);
    ByteReader r(bytes);
    EXPECT_EQ(r.readArray<float>(), values);
    // One byte is left after the array: it holds one 1-byte record and no whole 2-byte record.
    EXPECT_EQ(r.recordsLeft(1), 1u);
    EXPECT_EQ(r.recordsLeft(2), 0u);
}

} // namespace
} // namespace zlvr
