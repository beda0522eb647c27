// The bytes saved for a fixed park never change: a faster writer (or a faster
// guest tick feeding it) must give the very same file. The park is built from
// the generated terrain, the edits a player makes, a path network with shops
// and guests who walked it for a while, so every chunk carries real content.

#include "app/ParkFile.h"

#include "support/GuestPark.h"
#include "support/ParkFixtures.h"

#include "terrain/TerrainGeneration.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <zstd.h>

#include <cstring>

namespace zlvr {
namespace {

uint64_t fnv1a(std::span<const uint8_t> bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

void buildFixedPark(ParkState& park) {
    testing::GuestPark walked;
    const auto a = walked.line({{20, 0, 20}, {60, 0, 20}, {60, 0, 60}, {20, 0, 60}, {20, 0, 20}}, 4.0f);
    walked.line({{60, 0, 20}, {100, 0, 40}}, 3.0f);
    walked.place(13, {40, 0, 24});
    walked.place(14, {64, 0, 40});
    walked.place(11, {24, 0, 40});
    walked.population.defaultGateNode = int32_t(a[0]);
    walked.population.maxGuests = 40;
    for (int i = 0; i < 40; ++i) walked.system->spawnGuest();
    for (int i = 0; i < 900; ++i) walked.system->update(1.0f / 60.0f);

    terrain::generateTerrain(park.terrain, terrain::TerrainGenParams{});
    testing::editPark(park);
    park.paths = walked.paths;
    park.objects = walked.objects;
    park.guests = walked.population;
    park.management = walked.management;
}

TEST(ParkFileChecksum, FixedParkSavesTheSameBytes) {
    ParkState park;
    buildFixedPark(park);
    const std::vector<uint8_t> file = serializePark(park);
    ASSERT_GT(file.size(), kParkFileHeaderBytes);
    uint64_t rawSize = 0;
    std::memcpy(&rawSize, file.data() + 8, 8);
    std::vector<uint8_t> raw(rawSize);
    ASSERT_EQ(ZSTD_decompress(raw.data(), raw.size(), file.data() + kParkFileHeaderBytes,
                              file.size() - kParkFileHeaderBytes),
              rawSize);
    // The chunk stream first (it does not depend on the compressor), then the file.
    EXPECT_EQ(fmt::format("{:016x}", fnv1a(raw)), "f50369c7df984979");
    EXPECT_EQ(fmt::format("{:016x}", fnv1a(file)), "062059f82d0cbb25");
    EXPECT_GT(park.guests.guests.size(), 0u);
}

} // namespace
} // namespace zlvr
