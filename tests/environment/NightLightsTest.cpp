/*
 * Tests how night point lights are gathered from a park. buildPieceLightEmitters turns catalogue
 * pieces into per-piece lamps, and gatherPointLights appends lights for placed objects, gates,
 * ride stations and track, flat rides, pools and fountains. NightPark sets up a small park with a
 * fake renderer and ride system. Its gather helper runs one gathering into an empty list at a
 * chosen night factor and camera. The expectations pin each source's position, range, colour and
 * intensity, the dusk threshold, the 450 m reach, and that a reused list is refilled without
 * allocating.
 */
#include "environment/NightLights.h"

#include "app/ParkState.h"
#include "coasters/RideSystem.h"
#include "environment/TimeOfDay.h"
#include "support/RendererFixture.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zlvr::environment {
namespace {

constexpr float kEpsNightLights = 1e-4f;
// Must stay below kBuiltInPieceCount, because catalog() sizes pieces to the built-in count and
// writes this slot directly.
constexpr buildings::PieceId kKiosk = 3;

// A box part of `size` centred on `centre`, eight corners only.
buildings::PiecePart part(uint8_t material, glm::vec3 centre, glm::vec3 size = glm::vec3(0.2f)) {
    buildings::PiecePart p;
    p.material = material;
    for (int i = 0; i < 8; ++i) {
        // Bit 0 picks the x side, bit 1 the y side and bit 2 the z side, so i = 5 gives (0.5,
        // -0.5, 0.5). Scaled by size and shifted by centre, the street lamp's glass at (0, 4.2, 0)
        // with size 0.2 spans y 4.1 to 4.3.
        const glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        p.mesh.vertices.push_back({centre + corner * size, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec2(0.0f)});
    }
    return p;
}

// The built-in slots: the street lamp with one lamp on its pole, a kiosk with
// a lamp at (1, 3, 0) between walls, and an empty glass part that makes no lamp.
buildings::PieceCatalog catalog() {
    buildings::PieceCatalog c;
    // Every built-in slot gets its own id, so a PieceId indexes straight into pieces; slots left
    // without parts end up with no lamps in the table test.
    c.pieces.resize(buildings::kBuiltInPieceCount);
    for (buildings::PieceId i = 0; i < buildings::kBuiltInPieceCount; ++i) c.pieces[i].id = i;
    // A material-2 pole plus a material-9 glass box on top; the table test expects exactly one
    // emitter, at that box's centre (0, 4.2, 0).
    c.pieces[buildings::kStreetLampPiece].parts = {part(2, {0, 2, 0}, {0.2f, 4, 0.2f}), part(9, {0, 4.2f, 0})};
    buildings::PiecePart emptyGlass;
    emptyGlass.material = 9;
    // Walls, lamp glass and a material-9 part with no vertices; the table test counts one kiosk
    // emitter, so the vertex-less part contributes nothing.
    c.pieces[kKiosk].parts = {part(1, {0, 1.5f, 0}, {3, 3, 3}), part(9, {1, 3, 0}, {0.4f, 0.6f, 1.0f}), emptyGlass};
    return c;
}

struct NightPark {
    // rides is built from gpu and park in the initialiser list, which works only because both
    // members are declared above it; moving rides ahead of them would hand it unconstructed
    // members.
    NightPark() : rides(*gpu.renderer, park.coasters, park.terrain) {}

    void place(buildings::PieceId piece, glm::vec3 at, float yaw = 0.0f) {
        buildings::PlacedObject o;
        o.piece = piece;
        o.x = at.x;
        o.y = at.y;
        o.z = at.z;
        o.yaw = yaw;
        park.objects.objects.push_back(o);
    }

    // Pushes the stored ride and its runtime together, so coasters[k] and runtimes[k] describe the
    // same ride; tests set the track path through the returned runtime.
    coasters::CoasterRuntime& addRide(coasters::RideKind kind, glm::vec3 station, uint8_t colour = 0) {
        coasters::Coaster record;
        record.kind = kind;
        record.station = station;
        record.mainColor = colour;
        park.coasters.coasters.push_back(record);
        coasters::CoasterRuntime& rt = rides.runtimes.emplace_back();
        rt.kind = kind;
        return rt;
    }

    std::vector<render::PointLight> gather(float night = 1.0f, glm::vec3 camera = glm::vec3(0.0f),
                                           bool withRides = true) {
        std::vector<render::PointLight> out;
        // A null ride system leaves only what the park's records give, such as station lamps;
        // since out starts empty, the returned count must equal its size.
        const uint64_t n = gatherPointLights(emitters, out, park, withRides ? &rides : nullptr, camera, night);
        EXPECT_EQ(n, out.size());
        return out;
    }

    ParkState park{2, 1.0f};
    test::RendererOnFake gpu;
    coasters::RideSystem rides;
    // Built from the same catalog() as the table test, so placed kiosks and street lamps find the
    // lamps checked there.
    PieceLightEmitters emitters = buildPieceLightEmitters(catalog());
};

void expectLight(const render::PointLight& l, glm::vec3 position, float range, glm::vec3 colour, float intensity) {
    // Position and colour are compared by distance, so one tolerance covers all three components;
    // the streamed coordinates show where a misplaced light ended up.
    EXPECT_NEAR(glm::distance(l.position, position), 0.0f, kEpsNightLights)
        << l.position.x << ", " << l.position.y << ", " << l.position.z;
    EXPECT_NEAR(l.range, range, kEpsNightLights);
    EXPECT_NEAR(glm::distance(l.colour, colour), 0.0f, kEpsNightLights);
    EXPECT_NEAR(l.intensity, intensity, kEpsNightLights);
}

// A straight track along +x from `start`, 4 samples per metre, banked so
// that "up" is +z: the track lights hang 0.4 m towards -z.
coasters::TrackPath bankedTrack(glm::vec3 start, float length) {
    coasters::TrackPath path;
    // Gives length * 4 + 1 samples 0.25 m apart, so a 25 m track has 101 samples and the last one
    // is at distance 25.
    for (int i = 0; i <= int(length * 4); ++i) {
        const float d = float(i) / 4.0f;
        coasters::TrackSample s;
        s.position = start + glm::vec3(d, 0.0f, 0.0f);
        s.forward = glm::vec3(1.0f, 0.0f, 0.0f);
        s.up = glm::vec3(0.0f, 0.0f, 1.0f);
        // forward × up = (1,0,0) × (0,0,1) = (0,-1,0).
        s.right = glm::cross(s.forward, s.up);
        s.distance = d;
        path.samples.push_back(s);
    }
    return path;
}

TEST(NightLights, PieceLampsComeFromTheirLampGlass) {
    const PieceLightEmitters table = buildPieceLightEmitters(catalog());
    // The table holds one emitter list per built-in slot, indexed by PieceId.
    ASSERT_EQ(table.size(), buildings::kBuiltInPieceCount);
    ASSERT_EQ(table[buildings::kStreetLampPiece].size(), 1u);
    const LightEmitter& lamp = table[buildings::kStreetLampPiece][0];
    EXPECT_NEAR(glm::distance(lamp.position, glm::vec3(0, 4.2f, 0)), 0.0f, kEpsNightLights);
    EXPECT_EQ(lamp.colour, kWarmLamp);
    EXPECT_EQ(lamp.range, 18.0f);
    EXPECT_EQ(lamp.intensity, 70.0f);

    ASSERT_EQ(table[kKiosk].size(), 1u);
    EXPECT_NEAR(glm::distance(table[kKiosk][0].position, glm::vec3(1, 3, 0)), 0.0f, kEpsNightLights);
    EXPECT_EQ(table[kKiosk][0].colour, glm::vec3(1.0f, 0.88f, 0.7f));
    EXPECT_EQ(table[kKiosk][0].range, 9.0f);
    EXPECT_EQ(table[kKiosk][0].intensity, 16.0f);

    size_t lamps = 0;
    for (const std::vector<LightEmitter>& piece : table) lamps += piece.size();
    // Only the street lamp's glass and the kiosk's glass make lamps; every other slot and the
    // vertex-less part add none.
    EXPECT_EQ(lamps, 2u);
}

TEST(NightLights, OnlyAfterDuskAndScaledByTheNightFactor) {
    NightPark p;
    p.place(buildings::kStreetLampPiece, {100, 0, 0});
    p.park.water.addFountain({0, 0, 20});

    std::vector<render::PointLight> out(3); // the caller's list is appended to, never cleared here
    // Noon's lightsFactor is below 0.01, and both it and exactly 0.01 produce nothing, so the
    // three placeholder entries stay the only ones.
    const float noon = lightingForHour(13.0f).lightsFactor;
    EXPECT_EQ(gatherPointLights(p.emitters, out, p.park, &p.rides, glm::vec3(0.0f), noon), 0u);
    EXPECT_EQ(gatherPointLights(p.emitters, out, p.park, &p.rides, glm::vec3(0.0f), 0.01f), 0u);
    EXPECT_EQ(out.size(), 3u);

    // At 0.011 both sources light and are appended at indices 3 and 4, with intensity scaled by
    // the factor: the lamp's 70 becomes 0.77 and the fountain's 18 becomes 0.198; the fountain's
    // light sits 0.6 m above its base.
    EXPECT_EQ(gatherPointLights(p.emitters, out, p.park, &p.rides, glm::vec3(0.0f), 0.011f), 2u);
    ASSERT_EQ(out.size(), 5u);
    expectLight(out[3], {100, 4.2f, 0}, 18, kWarmLamp, 70 * 0.011f);
    expectLight(out[4], {0, 0.6f, 20}, 8, kFountainWhite, 18 * 0.011f);

    const std::vector<render::PointLight> night = p.gather(1.0f);
    ASSERT_EQ(night.size(), 2u);
    // At full night the lamp's base intensity comes through unscaled.
    EXPECT_EQ(night[0].intensity, 70.0f);
}

TEST(NightLights, SourcesBeyondFourHundredFiftyMetresStayDark) {
    struct Case { float distance; size_t lights; };
    // The distances straddle the 450 m reach: 449.9 is lit, while 450.5 and beyond stay dark.
    const Case cases[] = {{100, 1}, {449.9f, 1}, {450.5f, 0}, {451, 0}, {5000, 0}};
    for (const Case& c : cases) {
        NightPark p;
        // The lamp itself hangs 4.2 m up: place the piece so the lamp is at the distance.
        p.place(buildings::kStreetLampPiece, {0, -4.2f, c.distance});
        EXPECT_EQ(p.gather(1.0f, glm::vec3(0.0f)).size(), c.lights) << c.distance;
    }
    // Calls the range check directly with a hand-filled LightGather that appends into out at full
    // night.
    LightGather edge;
    std::vector<render::PointLight> out;
    edge.out = &out;
    edge.nightFactor = 1.0f;
    addLightInRange(edge, {450, 0, 0}, kWarmLamp, 1, 1); // exactly at the reach counts
    // 450.01 m along -z is past the reach, so only the first call appends.
    addLightInRange(edge, {0, 0, -450.01f}, kWarmLamp, 1, 1);
    EXPECT_EQ(out.size(), 1u);
}

TEST(NightLights, PlacedObjectsCarryTheirLampsWithThem) {
    NightPark p;
    // A yaw of 90° carries the kiosk's local lamp (1, 3, 0) to (0, 3, -1), turning local +x into
    // -z.
    p.place(kKiosk, {10, 2, 10}, glm::radians(90.0f));
    p.place(kKiosk, {20, 0, 0});
    p.park.objects.objects.back().alive = 0;
    p.place(buildings::kStreetLampPiece + 500, {0, 0, 0}); // unknown piece
    p.place(7, {0, 0, 0});                                    // no lamps
    p.place(kKiosk, {-10, 0, 0});
    // tiltX of 90° turns local +y into +z, so the lamp offset (1, 3, 0) becomes (1, 0, 3).
    p.park.objects.objects.back().tiltX = glm::radians(90.0f);

    const std::vector<render::PointLight> lights = p.gather();
    // Of six placed objects only two light, in placement order; the dead kiosk, the unknown id and
    // piece 7 add nothing.
    ASSERT_EQ(lights.size(), 2u);
    expectLight(lights[0], glm::vec3(10, 2, 10) + glm::vec3(0, 3, -1), 9, kSoftLamp, 16);
    expectLight(lights[1], glm::vec3(-10, 0, 0) + glm::vec3(1, 0, 3), 9, kSoftLamp, 16); // tipped over onto +z
}

TEST(NightLights, GatesNeedALivePathNode) {
    NightPark p;
    p.park.paths.nodes = {{{5, 1, 5}}, {{9, 0, 9}}};
    p.park.paths.nodes[1].alive = 0;
    // Gate 0 points at the live node, gate 1 at the dead one, and 2 and 4000000000 are past the
    // end of the node list, so only the first gate makes a lamp.
    p.park.guests.gates = {{0}, {1}, {2}, {4000000000u}};
    const std::vector<render::PointLight> lights = p.gather();
    ASSERT_EQ(lights.size(), 1u);
    // The gate lamp hangs 7.5 m above its node: node y 1 gives y 8.5.
    expectLight(lights[0], {5, 8.5f, 5}, 22, kWarmLamp, 120);
}

TEST(NightLights, RideStationsAndTrackLights) {
    const glm::vec3 station(30, 2, 0);
    struct Case {
        const char* name;
        coasters::RideKind kind;
        float length;
        uint8_t colour;
        std::vector<float> at; // distances of the track lights
        glm::vec3 trackColour;
    };
    const glm::vec3 blue = buildings::colourPalette[6];
    // Coaster and motorbike tracks get a light every 10 m and water rides every 14 m, only at
    // multiples strictly inside the length. So 95 m and 100 m both stop at 90, 42 m stops at 28,
    // and a 0 m track gets none.
    const Case cases[] = {
        {"coaster 95 m", coasters::RollerCoaster, 95, 6, {10, 20, 30, 40, 50, 60, 70, 80, 90}, 0.65f * blue + 0.35f},
        {"coaster 100 m", coasters::RollerCoaster, 100, 16, {10, 20, 30, 40, 50, 60, 70, 80, 90}, 0.65f * blue + 0.35f},
        {"water slide", coasters::WaterSlide, 50, 6, {14, 28, 42}, kWaterBlue},
        {"boat river", coasters::BoatRiver, 42, 6, {14, 28}, kWaterBlue},
        {"motorbike circuit", coasters::MotorbikeCircuit, 25, 6, {10, 20}, 0.65f * blue + 0.35f},
        {"no track yet", coasters::RollerCoaster, 0, 6, {}, glm::vec3(0.0f)},
    };
    for (const Case& c : cases) {
        NightPark p;
        coasters::CoasterRuntime& rt = p.addRide(c.kind, station, c.colour);
        const glm::vec3 start(-200, 5, 40);
        rt.path = bankedTrack(start, c.length);
        // At night factor 0.5 the station lamp comes out at intensity 20 and each track light at
        // 5.
        const std::vector<render::PointLight> lights = p.gather(0.5f);
        ASSERT_EQ(lights.size(), 1 + c.at.size()) << c.name;
        expectLight(lights[0], station + glm::vec3(0, 3, 0), 14, kWarmLamp, 20);
        for (size_t k = 0; k < c.at.size(); ++k) {
            SCOPED_TRACE(c.name);
            // Each track light sits at its distance along the track, 0.4 m against the banked up
            // vector (+z). Its colour is the ride colour blended 65/35 towards white, or
            // kWaterBlue for water rides.
            expectLight(lights[1 + k], start + glm::vec3(c.at[k], 0, -0.4f), 6, c.trackColour, 5);
        }
        // Without the ride system only the station lamp is known.
        EXPECT_EQ(p.gather(0.5f, glm::vec3(0.0f), false).size(), 1u) << c.name;
    }

    // Track lights are gathered even when the station lamp is out of reach,
    // and a deleted ride shows nothing.
    NightPark p;
    coasters::CoasterRuntime& rt = p.addRide(coasters::RollerCoaster, {2000, 0, 0});
    rt.path = bankedTrack({-5, 0, 0}, 25);
    // The station at x 2000 is beyond the 450 m reach, but the 25 m track from x -5 still gives
    // lights at 10 and 20 m.
    EXPECT_EQ(p.gather().size(), 2u);
    // Clearing exists removes the station lamp and the track lights together.
    p.park.coasters.coasters[0].exists = 0;
    EXPECT_EQ(p.gather().size(), 0u);
}

TEST(NightLights, FlatRidesGetTwoLightsAndNoTrack) {
    NightPark p;
    const glm::vec3 station(0, 1, 30);
    coasters::CoasterRuntime& rt = p.addRide(coasters::FlatRide, station, 2);
    // flatType 3 selects the FlatRideInfo whose height and radius size both lights below.
    p.park.coasters.coasters[0].flatType = 3;
    // An 80 m track path is set so the expectation shows flat rides get no track lights from it.
    rt.path = bankedTrack({0, 0, 0}, 80);
    const coasters::FlatRideInfo& info = coasters::flatRideInfo(uint8_t(3));
    const std::vector<render::PointLight> lights = p.gather();
    ASSERT_EQ(lights.size(), 2u);
    // The upper light sits at 55% of the ride's height and reaches radius + 8 m. The lower one
    // sits 1.5 m up, in the ride colour blended 60/40 towards white, reaching radius + 3 m.
    expectLight(lights[0], station + glm::vec3(0, 0.55f * info.height, 0), info.radius + 8, kWarmLamp, 60);
    expectLight(lights[1], station + glm::vec3(0, 1.5f, 0), info.radius + 3,
                0.6f * buildings::colourPalette[2] + 0.4f, 25);
}

TEST(NightLights, PoolsAndFountainsLightTheirWater) {
    NightPark p;
    water::Pool pool;
    pool.centreX = 40;
    pool.centreZ = -20;
    pool.width = 10;
    pool.length = 30;
    pool.rimHeight = 5;
    pool.depth = 2;
    p.park.water.addPool(pool);
    p.park.water.addPool(pool);
    // The duplicate pool and the second fountain are marked dead, so only one of each lights.
    p.park.water.pools.back().alive = 0;
    p.park.water.addFountain({1, 2, 3});
    p.park.water.addFountain({7, 7, 7});
    p.park.water.fountains.back().alive = 0;
    const std::vector<render::PointLight> lights = p.gather();
    ASSERT_EQ(lights.size(), 2u);
    // The pool light sits over the pool centre; with rim 5 and depth 2 it comes out at y 3.3,
    // reaching 22 m.
    expectLight(lights[0], {40, 3.3f, -20}, 22, kPoolBlue, 60);
    expectLight(lights[1], {1, 2.6f, 3}, 8, kFountainWhite, 18);
}

// More lamps than the renderer takes: the gathering keeps every lamp within
// reach, the renderer's grid keeps the nearest of them.
TEST(NightLights, ManyLampsReachTheRendererNearestFirst) {
    NightPark p;
    // Fountains lie 0.2 m apart along x at y -0.6, so with the 0.6 m lift each light sits at y 0
    // and x = 0.2 i.
    for (int i = 0; i < 3000; ++i) p.park.water.addFountain({0.2f * float(i), -0.6f, 0});
    std::vector<render::PointLight> lights = p.gather(1.0f, glm::vec3(0.0f));
    // i = 0 to 2250 lie within 450 m inclusive, which gives 2251 lights; the other 749 are
    // dropped.
    EXPECT_EQ(lights.size(), 2251u); // 0 .. 450 m
    render::LightGrid grid;
    grid.build(lights, glm::vec3(0.0f));
    EXPECT_EQ(grid.lightCount, render::kMaxLights);
    float farthest = 0.0f;
    for (const render::PointLight& l : lights) farthest = std::max(farthest, l.position.x);
    // This reads lights after build, expecting the farthest remaining one to be nearer than 0.2 ×
    // 2048 = 409.6 m.
    EXPECT_LT(farthest, 0.2f * 2048.0f);

    // A steady park gathers into the reused list without allocating.
    std::vector<render::PointLight> reused;
    // The first gather grows reused to its working size; the five later frames clear and refill
    // it, and the thread's allocation count must not change.
    gatherPointLights(p.emitters, reused, p.park, &p.rides, glm::vec3(0.0f), 1.0f);
    const size_t before = testing::allocationsOnThisThread();
    for (int frame = 0; frame < 5; ++frame) {
        reused.clear();
        gatherPointLights(p.emitters, reused, p.park, &p.rides, glm::vec3(0.0f), 1.0f);
    }
    EXPECT_EQ(testing::allocationsOnThisThread(), before);
}

} // namespace
} // namespace zlvr::environment
