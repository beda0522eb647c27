/*
 * These tests check WaterParkStore: pool and river picking, river path smoothing and nearest-point
 * lookup, the terrain rectangles features touch, revision counting and assignment, and the binary
 * section read and write. Payload writes raw section bytes field by field so that the older
 * layout, count limits, truncation and non-finite values can be fed to read() directly. The byte
 * layout these tests imply is a pool count and 7 floats per pool, then a fountain count and 4
 * floats each, then a river count with, for each river, two floats, a point count and 3 floats per
 * point.
 */
#include "water/WaterParkStore.h"

#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zlvr::water {
namespace {

// Each test pool has its water at 2 m, is 1.5 m deep, and is alive.
Pool pool(float x, float z, float w, float l, float yaw = 0.0f) { return Pool{x, z, w, l, 2.0f, 1.5f, yaw, 1}; }

River river(std::vector<glm::vec3> points, float width = 4.0f) {
    River r;
    r.points = std::move(points);
    r.width = width;
    r.depth = 1.0f;
    return r;
}

// A "POO2" payload with the given counts, written field by field so that
// limits and truncation can be probed without building huge stores.
struct Payload {
    std::vector<uint8_t> bytes;
    // Each call appends one field and returns the payload, so chained calls produce fields in
    // exactly the order read() consumes them.
    Payload& u32(uint32_t v) { appendU32(bytes, v); return *this; }
    Payload& f(float v) { appendFloat(bytes, v); return *this; }
    Payload& floats(size_t n, float v = 1.0f) { for (size_t i = 0; i < n; ++i) f(v); return *this; }
};

// withRivers = false reads the older layout, whose pools have 6 floats with no yaw and which has
// no river section.
WaterParkStore readPayload(const std::vector<uint8_t>& bytes, bool withRivers = true) {
    ByteReader r(bytes);
    return WaterParkStore::read(r, withRivers);
}

TEST(WaterParkStore, PoolPicking) {
    WaterParkStore s;
    // Turned a quarter turn, the 10 by 20 pool reaches ±10 along x and ±5 along z. (9, 0) is
    // inside and (0, 9) is not.
    s.addPool(pool(0, 0, 10, 20, std::numbers::pi_v<float> / 2));
    EXPECT_EQ(s.poolAt({9, 0}), 0u);
    EXPECT_FALSE(s.poolAt({0, 9}));

    WaterParkStore overlap;
    overlap.addPool(pool(0, 0, 10, 10));
    overlap.addPool(pool(2, 0, 10, 10));
    overlap.addPool(pool(4, 0, 10, 10));
    // The pool spans -5..5, so (5, 5) is exactly its corner: edges count as inside.
    EXPECT_EQ(overlap.poolAt({5, 5}), 0u);   // on the first pool's corner: inside
    EXPECT_EQ(overlap.poolAt({1, 0}), 0u);   // lowest index wins
    overlap.pools[0].alive = 0;
    EXPECT_EQ(overlap.poolAt({1, 0}), 1u);   // dead pools never picked
    EXPECT_FALSE(WaterParkStore().poolAt({0, 0}));
}

TEST(WaterParkStore, RiverGeometryAndPicking) {
    const auto samples = smoothRiverPath(river({{0, 0, 0}, {3.9f, 0, 0}}));
    // The sample count is the length rounded down plus 1: 3.9 gives 4, 10.5 gives 11 and 2.5 gives
    // 3. The interior samples are not evenly spaced at 1.3 and 2.6, while the end point is kept
    // exactly.
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_NEAR(samples[1].x, 1.1556f, 1e-4f);
    EXPECT_NEAR(samples[2].x, 2.7444f, 1e-4f);
    EXPECT_EQ(samples[3], glm::vec3(3.9f, 0, 0));
    EXPECT_EQ(smoothRiverPath(river({{0, 0, 0}, {10.5f, 0, 0}})).size(), 11u);
    EXPECT_EQ(smoothRiverPath(river({{0, 0, 0}, {2.5f, 0, 0}})).size(), 3u);

    float d = 0, h = 0;
    // With fewer than two points it returns false and sets the distance to 1e9.
    EXPECT_FALSE(nearestOnPolyline({{1, 1, 1}}, {0, 0}, d, h));
    EXPECT_EQ(d, 1e9f);
    // The query (5, 3) is an x, z pair. It is 3 m from the segment's midpoint, where the
    // interpolated height is half of 2, that is 1.
    EXPECT_TRUE(nearestOnPolyline({{0, 0, 0}, {10, 2, 0}}, {5, 3}, d, h));
    EXPECT_FLOAT_EQ(d, 3.0f);
    EXPECT_FLOAT_EQ(h, 1.0f);

    WaterParkStore s;
    s.addRiver(river({{0, 0, 0}}, 100.0f)); // one point: never picked
    s.addRiver(river({{0, 0, 0}, {20, 0, 0}}, 4.0f));
    // Index 1 is picked because the one-point river at index 0 is skipped. With a 2 m half-width,
    // z 1.9 hits and z 2.1 misses.
    EXPECT_EQ(s.riverAt({10, 1.9f}), 1u);
    EXPECT_FALSE(s.riverAt({10, 2.1f}));
    s.rivers[1].alive = 0;
    EXPECT_FALSE(s.riverAt({10, 0}));
}

TEST(WaterParkStore, TerrainRectangles) {
    const terrain::TerrainGrid grid(129, 1.0f);
    const terrain::SampleRect p = poolTerrainRect(grid, pool(50, 60, 10, 4));
    // r = 9.2 · 1.42 = 13.064, giving x0 = floor(36.936) = 36 and z1 = ceil(73.064) = 74.
    const float r = (5.0f + 1.2f + 3.0f) * 1.42f; // covers 4.8 m around the pool at any yaw
    EXPECT_EQ(p.x0, int(std::floor(50 - r)));
    EXPECT_EQ(p.z1, int(std::ceil(60 + r)));

    EXPECT_TRUE(riverTerrainRect(grid, river({{10, 0, 10}})).empty());
    const terrain::SampleRect rr = riverTerrainRect(grid, river({{10, 0, 10}, {40, 0, 20}}, 4.0f));
    EXPECT_EQ(rr.x0, 3);  // 10 - (2 + 4 + 1)
    EXPECT_EQ(rr.z0, 3);
    // 40 + 7 = 47 and 20 + 7 = 27, using the same margin of 7.
    EXPECT_EQ(rr.x1, 47);
    EXPECT_EQ(rr.z1, 27);
    // Points off the grid add nothing; the rest still counts.
    const terrain::SampleRect edge = riverTerrainRect(grid, river({{-100, 0, 50}, {-90, 0, 50}, {5, 0, 50}}));
    EXPECT_EQ(edge.x0, 0);
    // Only the point at x = 5 is on the grid: 5 + 7 = 12, and x0 is clamped to 0.
    EXPECT_EQ(edge.x1, 12);
}

TEST(WaterParkStore, Revisions) {
    WaterParkStore s;
    s.addPool(pool(0, 0, 5, 5));
    s.addFountain(Fountain{});
    EXPECT_EQ(s.addRiver(river({{0, 0, 0}, {5, 0, 0}})), 0u);
    // A new store starts at revision 1, and each of the three adds raises it by one.
    EXPECT_EQ(s.revision, 4u);

    WaterParkStore other;
    other.revision = 9;
    s.assign(other);
    // After assigning from a store at 9, the revision is 10, which differs from both earlier
    // values, so a cache built at either one rebuilds.
    EXPECT_EQ(s.revision, 10u);
    EXPECT_TRUE(s.pools.empty());

    WaterParkStore self;
    self.addPool(pool(1, 2, 3, 4));
    self.assign(self);
    // Self-assignment keeps the contents but still raises the revision, from 2 to 3.
    EXPECT_EQ(self.revision, 3u);
    ASSERT_EQ(self.pools.size(), 1u);
    EXPECT_EQ(self.pools[0].width, 3.0f);
}

TEST(WaterParkStore, SectionRoundTripDropsDeadFeatures) {
    WaterParkStore s;
    s.addPool(pool(1, 1, 5, 5));
    s.addPool(pool(2, 2, 6, 7, 0.5f));
    s.addPool(pool(3, 3, 8, 9));
    s.pools[0].alive = 0;
    s.addFountain(Fountain{4, 5, 6, 3.5f, 1});
    s.addFountain(Fountain{7, 8, 9, 1.0f, 0});
    s.addRiver(river({{0, 1, 0}, {5, 0.5f, 5}, {10, 0, 0}}, 6.0f));
    s.addRiver(river({{0, 0, 0}}));                    // shapeless: not written
    s.addRiver(river({{0, 0, 0}, {1, 0, 0}}));
    s.rivers[2].alive = 0;

    std::vector<uint8_t> bytes;
    s.write(bytes);
    const WaterParkStore back = readPayload(bytes);
    ASSERT_EQ(back.pools.size(), 2u);
    EXPECT_EQ(back.pools[0].centreX, 2.0f);
    EXPECT_EQ(back.pools[0].yaw, 0.5f);
    EXPECT_EQ(back.pools[1].length, 9.0f);
    ASSERT_EQ(back.fountains.size(), 1u);
    EXPECT_EQ(back.fountains[0].size, 3.5f);
    ASSERT_EQ(back.rivers.size(), 1u);
    EXPECT_EQ(back.rivers[0].points, s.rivers[0].points);
    EXPECT_EQ(back.rivers[0].width, 6.0f);
    // A store read back starts at revision 1, and every feature read is alive.
    EXPECT_EQ(back.revision, 1u);
    for (const Pool& p : back.pools) EXPECT_EQ(p.alive, 1);
}

TEST(WaterParkStore, OlderSectionHasNoYawAndNoRivers) {
    Payload p;
    // Older layout: 6 pool floats (the sixth is depth), a fountain count of 1 with 4 floats, then
    // two u32 fields that read() never consumes.
    p.u32(1).f(1).f(2).f(3).f(4).f(5).f(6).u32(1).floats(4).u32(1).u32(0); // trailing bytes ignored
    const WaterParkStore old = readPayload(p.bytes, false);
    ASSERT_EQ(old.pools.size(), 1u);
    EXPECT_EQ(old.pools[0].depth, 6.0f);
    EXPECT_EQ(old.pools[0].yaw, 0.0f);
    EXPECT_EQ(old.fountains.size(), 1u);
    EXPECT_TRUE(old.rivers.empty());
}

TEST(WaterParkStore, SectionLimitsAndDamage) {
    auto empty = [] { return Payload().u32(0).u32(0); };
    // Payload ending right after the fountains has no rivers; 1..3 bytes more is short.
    EXPECT_TRUE(readPayload(empty().bytes).rivers.empty());
    for (size_t extra = 1; extra <= 3; ++extra) {
        auto bytes = empty().bytes;
        bytes.resize(bytes.size() + extra, 0);
        EXPECT_THROW_MESSAGE(readPayload(bytes), "Datos incompletos");
    }

    // Counts at the limit are accepted (their records are present).
    EXPECT_EQ(readPayload(Payload().u32(100000).floats(7 * 100000).u32(0).bytes).pools.size(), 100000u);
    EXPECT_EQ(readPayload(Payload().u32(0).u32(100000).floats(4 * 100000).bytes).fountains.size(), 100000u);
    {
        Payload rivers;
        rivers.u32(0).u32(0).u32(10000);
        for (int i = 0; i < 10000; ++i) rivers.f(2).f(1).u32(0);
        EXPECT_EQ(readPayload(rivers.bytes).rivers.size(), 10000u);
    }
    EXPECT_EQ(readPayload(Payload().u32(0).u32(0).u32(1).f(2).f(1).u32(100000).floats(3 * 100000).bytes)
                  .rivers[0].points.size(), 100000u);

    // One over any limit is rejected from the count alone, before any record is read. A count of 2
    // with only one pool's floats is truncation. A NaN or infinity in any field is rejected with
    // that section's message.
    const struct { std::vector<uint8_t> bytes; const char* message; } damaged[] = {
        {Payload().u32(100001).bytes, "Piscinas dañadas"},
        {Payload().u32(0).u32(100001).bytes, "Fuentes dañadas"},
        {Payload().u32(0).u32(0).u32(10001).bytes, "Ríos dañados"},
        {Payload().u32(0).u32(0).u32(1).f(2).f(1).u32(100001).bytes, "Río dañado"},
        {Payload().u32(2).floats(7).bytes, "Datos incompletos"},
        {Payload().u32(1).floats(3).f(NAN).floats(3).u32(0).bytes, "Piscinas dañadas"},
        {Payload().u32(1).floats(6).f(INFINITY).u32(0).bytes, "Piscinas dañadas"},
        {Payload().u32(0).u32(1).f(NAN).floats(3).bytes, "Fuentes dañadas"},
        {Payload().u32(0).u32(0).u32(1).f(NAN).f(1).u32(0).bytes, "Río dañado"},
        {Payload().u32(0).u32(0).u32(1).f(2).f(1).u32(2).floats(4).f(-INFINITY).floats(1).bytes, "Río dañado"},
    };
    for (const auto& c : damaged) EXPECT_THROW_MESSAGE(readPayload(c.bytes), c.message);
}

} // namespace
} // namespace zlvr::water
