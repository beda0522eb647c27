/*
 * Checks how RideSystem::draw submits rides to a recording renderer. Track, stations and queues go
 * out as single draws; cars, riders, gates and belts go out as instanced draws; water goes to a
 * water renderer when one is attached. The file also tests the free helpers for gate frames,
 * belts, head distances, element colours and bike wheels. DrawPark owns a fake device, flat
 * terrain, a ride store and the system. Tests add rides, tick with run so runtimes exist,
 * sometimes edit runtime state directly, and then call draw.
 */
#include "coasters/render/RideDrawing.h"

#include "buildings/PlacedObjectStore.h"
#include "coasters/render/VehicleMeshes.h"
#include "support/RendererFixture.h"
#include "support/RideRecords.h"
#include "support/ShaderFiles.h"
#include "terrain/TerrainGrid.h"
#include "water/WaterRenderer.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace zlvr::coasters {
namespace {

constexpr float kTick = 1.0f / 60.0f;

using test::ovalAt;
using test::rideOf;

Coaster ofKind(Coaster ride, RideKind kind) {
    ride.kind = kind;
    return ride;
}

Coaster flatRideAt(FlatRideType type, glm::vec3 at) {
    Coaster ride;
    ride.kind = FlatRide;
    ride.flatType = uint8_t(type);
    ride.station = at;
    return ride;
}

// A ride system over a flat terrain on the recording device; draw() starts
// from empty renderer queues.
struct DrawPark {
    // Members initialise in declaration order, so gpu, terrain and store exist before rides is
    // built on them.
    DrawPark() : terrain(129, 1.0f), rides(*gpu.renderer, store, terrain) {}

    void run(float seconds) {
        // Rounds to whole 60 Hz ticks: 0.5 s gives 30 and 0.1 s gives 6.
        for (int i = 0; i < int(std::lround(seconds / kTick)); ++i) rides.tick(kTick);
    }
    // Clearing the renderer's queues first means the lookups below see only this frame's
    // submissions.
    void draw(float alpha = 0.5f) {
        render::Renderer& r = *gpu.renderer;
        r.singleDraws.clear();
        r.instancedDraws.clear();
        r.instances.clear();
        rides.draw(alpha);
    }
    // A mesh can appear in several instanced draws, so this gathers all of them.
    std::vector<const render::InstancedDraw*> instancedOf(render::MeshHandle mesh) const {
        std::vector<const render::InstancedDraw*> out;
        for (const render::InstancedDraw& d : gpu.renderer->instancedDraws)
            if (d.mesh == mesh) out.push_back(&d);
        return out;
    }
    size_t instanceCount(render::MeshHandle mesh) const {
        size_t n = 0;
        for (const render::InstancedDraw* d : instancedOf(mesh)) n += d->instanceCount;
        return n;
    }
    // Returns the first single draw of the mesh, or nullptr if it was not drawn.
    const render::SingleDraw* singleOf(render::MeshHandle mesh) const {
        for (const render::SingleDraw& d : gpu.renderer->singleDraws)
            if (d.mesh == mesh) return &d;
        return nullptr;
    }
    // A draw's instances start at firstInstance in the renderer's shared instance array.
    const render::InstanceData& instance(const render::InstancedDraw* d, size_t k) const {
        return gpu.renderer->instances[d->firstInstance + k];
    }

    test::RendererOnFake gpu;
    terrain::TerrainGrid terrain;
    CoasterStore store;
    RideSystem rides;
};

// Hover highlighting shows up as a non-zero emissive.
bool tinted(const render::Material& m) { return m.emissive != glm::vec3(0.0f); }

TEST(RideDrawing, ADeletedRideDrawsNothingNotEvenItsGates) {
    DrawPark p;
    const uint64_t coaster = p.store.add(ovalAt({40, 0, 60}));
    const uint64_t wheel = p.store.add(flatRideAt(FlatRideType::FerrisWheel, {90, 0, 90}));
    p.run(2.0f);
    p.rides.setRiders(coaster, {{1, 2, 3, 4}});
    p.draw();
    ASSERT_FALSE(p.gpu.renderer->singleDraws.empty());
    ASSERT_FALSE(p.gpu.renderer->instancedDraws.empty());

    // Deleted but not yet ticked: the runtime still holds everything.
    p.store.coasters[coaster].exists = 0;
    p.store.coasters[wheel].exists = 0;
    p.draw();
    EXPECT_TRUE(p.gpu.renderer->singleDraws.empty());
    EXPECT_TRUE(p.gpu.renderer->instancedDraws.empty());
}

TEST(RideDrawing, AnOpenCircuitDrawsItsTrackButNoTrainsOrBoats) {
    struct Case {
        RideKind kind;
        bool closed;
    };
    for (const Case c : {Case{RollerCoaster, false}, Case{RollerCoaster, true}, Case{BoatRiver, false},
                         Case{BoatRiver, true}}) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " closed " << c.closed);
        DrawPark p;
        // Pieces {0, 1, 1} with false give an open circuit.
        const uint64_t i = p.store.add(ofKind(c.closed ? ovalAt({40, 0, 60}) : rideOf({0, 1, 1}, {40, 0, 60}, false),
                                              c.kind));
        p.run(0.5f);
        const CoasterRuntime& R = *p.rides.runtime(i);
        ASSERT_EQ(R.path.closed, c.closed ? 1 : 0);
        p.draw();
        const render::MeshHandle track = c.kind == BoatRiver ? R.boatChannelMesh : R.railsMesh;
        EXPECT_TRUE(track && p.singleOf(track));
        const render::MeshHandle vehicle = c.kind == BoatRiver ? p.rides.boatMeshes[0] : p.rides.carMeshes[0];
        // Vehicles are drawn only on closed circuits.
        EXPECT_EQ(p.instanceCount(vehicle) > 0, c.closed);
    }
}

TEST(RideDrawing, CarsOfEveryTrainWithOneNosePerTrain) {
    DrawPark p;
    const uint64_t i = p.store.add(ovalAt({40, 0, 60}));
    p.run(0.5f);
    CoasterRuntime& R = *p.rides.runtime(i);
    // Two trains of 1 and 3 cars. Setting both distances keeps the second train's blend at 20 m
    // for any alpha.
    R.trains.resize(1);
    R.trains[0].cars = 1;
    R.trains.push_back(R.trains[0]);
    R.trains[1].cars = 3;
    R.trains[1].distance = R.trains[1].previousDistance = 20.0f;
    p.draw();
    // Parts 0 to 3 are drawn once per car, 1 + 3 = 4 times, and part 4 once per train.
    for (int part = 0; part < 4; ++part) EXPECT_EQ(p.instanceCount(p.rides.carMeshes[part]), 4u) << part;
    EXPECT_EQ(p.instanceCount(p.rides.carMeshes[4]), 2u);
}

TEST(RideDrawing, HiddenSeatsAreSkippedOnlyInTheRiddenCarOfTheFirstTrain) {
    DrawPark p;
    const uint64_t i = p.store.add(ovalAt({40, 0, 60}));
    p.run(0.5f);
    CoasterRuntime& R = *p.rides.runtime(i);
    R.trains.resize(1);
    R.trains.push_back(R.trains[0]);
    R.trains[1].distance = R.trains[1].previousDistance = 20.0f;
    // Five cars of four seats give 20 seats per train, so each train seats 20 of its ids and 999
    // is dropped: 40 riders in all.
    ASSERT_EQ(R.trains[0].cars, 5u);
    std::vector<uint32_t> first, second;
    for (uint32_t s = 0; s < 20; ++s) {
        first.push_back(100 + s);
        second.push_back(200 + s);
    }
    // More ids than seats: the extra ones have no seat.
    second.push_back(999);
    p.rides.setRiders(i, {first, second});
    p.rides.recordPassengers = 1;

    auto recordedIds = [&] {
        std::set<uint32_t> ids;
        for (const SeatedRider& r : p.rides.recordedPassengers) ids.insert(r.personId);
        return ids;
    };
    // Hides two seats in the first train, ids 104 and 106, while 105, 107 and the second train's
    // seats stay, leaving 40 − 2 = 38.
    p.rides.hiddenSeat = SeatRecord{i, 1, 0, 2};
    p.draw();
    std::set<uint32_t> ids = recordedIds();
    EXPECT_EQ(ids.size(), 38u);
    EXPECT_FALSE(ids.count(104) || ids.count(106)) << "camera seat and the row in front of it";
    EXPECT_TRUE(ids.count(105) && ids.count(107) && ids.count(100));
    EXPECT_TRUE(ids.count(204) && ids.count(206)) << "the same seats of another train are drawn";
    EXPECT_FALSE(ids.count(999));

    p.rides.hiddenSeat = SeatRecord{i + 1, 1, 0, 2};
    p.draw();
    EXPECT_EQ(recordedIds().size(), 40u) << "another ride's camera hides nobody here";
    // While recording, riders go to recordedPassengers instead of becoming instances.
    EXPECT_TRUE(p.instancedOf(p.rides.passengerMeshes[0]).empty()) << "recorded passengers add no instances";

    p.rides.recordPassengers = 0;
    p.rides.hiddenSeat.reset();
    p.draw();
    EXPECT_TRUE(p.rides.recordedPassengers.empty());
    // With recording off, the list is emptied and all 40 riders become instances.
    EXPECT_EQ(p.instanceCount(p.rides.passengerMeshes[0]), 40u);
}

TEST(RideDrawing, HoverTintsTrackAndQueueButNotGatesAndIsResetAfterwards) {
    DrawPark p;
    const uint64_t other = p.store.add(ovalAt({40, 0, 30}));
    const uint64_t hovered = p.store.add(ovalAt({40, 0, 90}));
    p.run(0.5f);
    for (uint64_t i : {other, hovered}) {
        CoasterRuntime& R = *p.rides.runtime(i);
        // Both rides get a queue with a box as floor mesh, so each queue floor is drawn.
        R.queue.emplace();
        R.queueFloorMesh = p.gpu.renderer->createMesh(test::testBox(), "Cola: suelo");
    }
    p.rides.hoveredRide = hovered;
    p.draw();
    const CoasterRuntime& H = *p.rides.runtime(hovered);
    const CoasterRuntime& O = *p.rides.runtime(other);
    ASSERT_TRUE(p.singleOf(H.railsMesh) && p.singleOf(O.railsMesh));
    EXPECT_TRUE(tinted(p.singleOf(H.railsMesh)->material));
    EXPECT_TRUE(tinted(p.singleOf(H.stationDeckMesh)->material));
    EXPECT_FALSE(tinted(p.singleOf(O.railsMesh)->material));
    EXPECT_TRUE(tinted(p.singleOf(H.queueFloorMesh)->material));
    EXPECT_FALSE(tinted(p.singleOf(O.queueFloorMesh)->material));
    ASSERT_EQ(p.instancedOf(p.rides.gateArchMesh).size(), 1u);
    EXPECT_FALSE(tinted(p.instancedOf(p.rides.gateArchMesh)[0]->material));
    EXPECT_EQ(p.instancedOf(p.rides.gateSignMesh)[0]->material.emissive, glm::vec3(0.1f, 0.9f, 0.2f));
    // The renderer's global tint is back at zero after draw.
    EXPECT_EQ(p.gpu.renderer->highlightTint, glm::vec3(0.0f));

    // Cars are not tinted but the hovered coaster's are brighter.
    const auto bodies = p.instancedOf(p.rides.carMeshes[0]);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_FALSE(tinted(bodies[0]->material));
    // The palette is indexed by carColor modulo 10, and both ovals use the same car colour.
    const glm::vec3 car = buildings::colourPalette[p.store.coasters[hovered].carColor % 10];
    std::set<float> reds;
    for (uint32_t k = 0; k < bodies[0]->instanceCount; ++k) reds.insert(p.instance(bodies[0], k).params.r);
    // The other ride's cars keep the palette red, and the hovered ride's cars are 1.5 times
    // brighter.
    EXPECT_EQ(reds, (std::set<float>{car.r, 1.5f * car.r}));
}

TEST(RideDrawing, WaterGoesToTheWaterRendererOnlyWhenThereIsOne) {
    DrawPark p;
    Coaster slide = rideOf({0, 1, 11, 1}, {80, 8, 80}, false);
    slide.kind = WaterSlide;
    const uint64_t s = p.store.add(slide);
    const uint64_t boats = p.store.add(ofKind(ovalAt({40, 0, 40}), BoatRiver));
    p.run(0.5f);
    CoasterRuntime& B = *p.rides.runtime(boats);
    // A live splash timer makes the boats emit splash jets.
    B.splashTimer = 0.7f;
    B.splashStrength = 1.0f;
    ASSERT_TRUE(p.rides.runtime(s)->slideWaterMesh && B.boatWaterMesh);

    // Makes sure these shader files exist before the water renderer is built.
    test::ensureShaderFiles({"Water.vs.spv", "Water.ps.spv"});
    water::WaterRenderer water(*p.gpu.renderer);
    p.rides.water = &water;
    p.draw();
    size_t flowing = 0, jets = 0;
    // Each item is tallied as either flowing water or a jet.
    for (const water::WaterDrawItem& item : water.items) (item.kind == water::kFlowingWater ? flowing : jets) += 1;
    EXPECT_EQ(flowing, 2u) << "slide and boat channel";
    EXPECT_EQ(jets, 3u) << "the splash column and its two side sprays";

    water.clearItems();
    // Without a water renderer no water items are added, yet the boat channel still draws.
    p.rides.water = nullptr;
    p.draw();
    EXPECT_TRUE(water.items.empty());
    EXPECT_TRUE(p.singleOf(B.boatChannelMesh)) << "the rest of the ride is still drawn";
}

TEST(RideDrawing, AllGatesAreThreeInstancedDraws) {
    DrawPark p;
    p.store.add(ovalAt({40, 0, 30}));
    p.store.add(flatRideAt(FlatRideType::Carousel, {90, 0, 90}));
    Coaster slide = rideOf({0, 1, 11, 1}, {80, 8, 30}, false);
    slide.kind = WaterSlide;
    p.store.add(slide);
    // Only pieces {1, 1}, so the ride has no station and no gates.
    Coaster noStation = rideOf({1, 1}, {20, 0, 100}, false);
    p.store.add(noStation);
    p.run(0.5f);
    p.draw();
    const auto arches = p.instancedOf(p.rides.gateArchMesh);
    const auto signs = p.instancedOf(p.rides.gateSignMesh);
    ASSERT_EQ(arches.size(), 1u);
    ASSERT_EQ(signs.size(), 2u);
    EXPECT_EQ(arches[0]->instanceCount, 6u) << "entrance and exit of the three rides with gates";
    EXPECT_EQ(signs[0]->instanceCount, 3u);
    EXPECT_EQ(signs[1]->instanceCount, 3u);
    EXPECT_EQ(signs[1]->material.emissive, glm::vec3(0.9f, 0.25f, 0.05f)) << "exit signs second";
    EXPECT_TRUE(arches[0]->castsShadow && signs[0]->castsShadow && signs[1]->castsShadow);
    // Entrance of ride 0 first, then its exit.
    const RideGates g = p.rides.rideGates(0);
    // The arch's translation column equals the gate position.
    EXPECT_EQ(glm::vec3(p.instance(arches[0], 0).model[3]), g.entrance);
    EXPECT_EQ(glm::vec3(p.instance(arches[0], 1).model[3]), g.exit);

    // With every ride deleted, no arch or sign draw is submitted at all, not even an empty one.
    for (Coaster& c : p.store.coasters) c.exists = 0;
    p.draw();
    EXPECT_TRUE(p.instancedOf(p.rides.gateArchMesh).empty());
    EXPECT_TRUE(p.instancedOf(p.rides.gateSignMesh).empty());
}

TEST(RideDrawing, QueueBeltsCloseTheRowsBeyondTheOpenStage) {
    DrawPark p;
    Coaster withMaze = ovalAt({40, 0, 60});
    withMaze.queue.mazeEnabled = 1;
    withMaze.queue.capacity = 60;
    const uint64_t i = p.store.add(withMaze);
    const uint64_t plain = p.store.add(ovalAt({40, 0, 100}));
    p.run(0.1f);
    CoasterRuntime& R = *p.rides.runtime(i);
    ASSERT_TRUE(R.queue);
    ASSERT_EQ(R.queue->rows, 6);
    ASSERT_FALSE(p.rides.runtime(plain)->queue);

    struct Case {
        uint64_t stage;
        size_t belts;
    };
    // Stage 0: the closing belt of row 1 and the side belts of rows 3 and 5;
    // the full maze: the side belts of rows 1 and 3 only.
    for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{2, 2}, Case{7, 2}}) {
        R.openQueueStage = c.stage;
        p.draw();
        EXPECT_EQ(p.instanceCount(p.rides.beltMesh), c.belts) << "stage " << c.stage;
        EXPECT_EQ(p.instanceCount(p.rides.beltPostMesh), 2 * c.belts) << "stage " << c.stage;
        for (const render::InstancedDraw* d : p.instancedOf(p.rides.beltMesh)) EXPECT_FALSE(d->castsShadow);
    }
    // Only the ride with a maze draws maze meshes.
    size_t floors = 0;
    // The plain ride has no queue, so there is exactly one floor draw.
    for (const render::SingleDraw& d : p.gpu.renderer->singleDraws) floors += d.mesh == R.queueFloorMesh;
    EXPECT_EQ(floors, 1u);
}

TEST(RideDrawing, GateFramePointsItsZAlongTheLevelDirection) {
    struct Case {
        glm::vec3 direction, z;
    };
    // (0, 5, −2) drops its height and becomes (0, 0, −1). A zero or nearly vertical direction,
    // whose level part is too small, falls back to +z.
    for (const Case& c : {Case{{1, 0, 0}, {1, 0, 0}}, Case{{0, 5, -2}, {0, 0, -1}}, Case{{0, 0, 0}, {0, 0, 1}},
                          Case{{0.0005f, 1, 0}, {0, 0, 1}}}) {
        const glm::mat4 m = gateFrame({3, 4, 5}, c.direction);
        EXPECT_LT(glm::distance(glm::vec3(m[2]), c.z), 1e-6f);
        EXPECT_EQ(glm::vec3(m[1]), glm::vec3(0, 1, 0));
        // x across the gate, right-handed.
        EXPECT_LT(glm::distance(glm::vec3(m[0]), glm::cross(glm::vec3(m[1]), glm::vec3(m[2]))), 1e-6f);
        EXPECT_EQ(glm::vec3(m[3]), glm::vec3(3, 4, 5));
    }
}

TEST(RideDrawing, BeltsStretchLevelFromTheirFirstPoint) {
    std::vector<render::InstanceData> belts, posts;
    // The plan distance is 0.04 m, under the 5 cm limit.
    appendBelt(belts, posts, {1, 2, 1}, {1, 2.5f, 1.04f});
    EXPECT_TRUE(belts.empty() && posts.empty()) << "under 5 cm across";
    // The plan vector is (3, 0, 4), 5 m long, with direction (0.6, 0, 0.8).
    appendBelt(belts, posts, {1, 2, 1}, {4, 3, 5});
    ASSERT_EQ(belts.size(), 1u);
    ASSERT_EQ(posts.size(), 2u);
    const glm::mat4& m = belts[0].model;
    // The strip's far end (x = 1) reaches b in plan at a's height.
    EXPECT_LT(glm::distance(glm::vec3(m * glm::vec4(1, 0, 0, 1)), glm::vec3(4, 2, 5)), 1e-5f);
    // The strip's z is direction × up = (0.6, 0, 0.8) × (0, 1, 0) = (−0.8, 0, 0.6).
    EXPECT_LT(glm::distance(glm::vec3(m[2]), glm::vec3(-0.8f, 0, 0.6f)), 1e-6f);
    // Posts stand at each point's own height, unlike the level strip.
    EXPECT_EQ(glm::vec3(posts[0].model[3]), glm::vec3(1, 2, 1));
    EXPECT_EQ(glm::vec3(posts[1].model[3]), glm::vec3(4, 3, 5));
}

TEST(RideDrawing, TrainsCrossingTheCircuitEndTakeTheShortWay) {
    struct Case {
        float previous, current, alpha, head;
    };
    // Length 100. The previous distance moves by a whole circuit when the step is over half of it,
    // and the result is not wrapped. 99 → 1 runs −1 → 1, half way 0; 1 → 99 runs 101 → 99, half
    // way 100; 10 → 20 at 0.25 gives 12.5.
    for (const Case& c : {Case{10, 20, 0.25f, 12.5f}, Case{99, 1, 0.5f, 0}, Case{1, 99, 0.5f, 100},
                          Case{99, 1, 1.0f, 1}}) {
        EXPECT_FLOAT_EQ(blendedHeadDistance(c.previous, c.current, 100.0f, c.alpha), c.head)
            << c.previous << " -> " << c.current;
    }
}

TEST(RideDrawing, SwimmersLieOnTheChannelWallAtTheirLean) {
    DrawPark p;
    Coaster slide = rideOf({0, 1, 11, 1}, {80, 8, 80}, false);
    slide.kind = WaterSlide;
    const uint64_t i = p.store.add(slide);
    p.run(0.1f);
    CoasterRuntime& R = *p.rides.runtime(i);
    // Two sliders at 6 m, one flat and one leaning π/2.
    R.slide.sliders.assign(2, Slider{});
    R.slide.sliders[0].distance = R.slide.sliders[1].distance = 6.0f;
    R.slide.sliders[1].lean = glm::half_pi<float>();
    p.draw();
    const auto rings = p.instancedOf(p.rides.swimmerRingMesh);
    ASSERT_EQ(rings.size(), 1u);
    ASSERT_EQ(rings[0]->instanceCount, 2u);
    const TrackFrame F = R.path.frameAt(6.0f);
    const glm::mat4 flat = p.instance(rings[0], 0).model, leaning = p.instance(rings[0], 1).model;
    // The ring sits 0.73 m from the centre line: below it at lean 0, and turned that far towards
    // right at lean π/2.
    EXPECT_LT(glm::distance(glm::vec3(flat[3]), F.position - 0.73f * F.up), 1e-4f) << "bottom of the channel";
    EXPECT_LT(glm::distance(glm::vec3(flat[1]), F.up), 1e-4f);
    EXPECT_LT(glm::distance(glm::vec3(leaning[3]), F.position + 0.73f * F.right), 1e-4f);
    EXPECT_EQ(p.instanceCount(p.rides.swimmerMesh), 2u);
}

TEST(RideDrawing, ElementColoursSumColourBytesWiderThanAByte) {
    struct Case {
        FlatRideType type;
        uint8_t car;
        uint32_t element, palette;
    };
    // Carousel colour 6 gives 6, 9, 2, 6 over elements 0 to 3, adding 0, 3, 6 and repeating,
    // modulo 10. For colour 255, element 1 sums to 258 and picks 8, where a byte sum would wrap
    // and pick 2. Teacups and swings use their own steps.
    for (const Case& c : {Case{FlatRideType::Carousel, 6, 0, 6}, Case{FlatRideType::Carousel, 6, 1, 9},
                          Case{FlatRideType::Carousel, 6, 2, 2}, Case{FlatRideType::Carousel, 6, 3, 6},
                          Case{FlatRideType::Carousel, 255, 1, 8}, Case{FlatRideType::Carousel, 250, 2, 6},
                          Case{FlatRideType::Teacups, 255, 1, 7}, Case{FlatRideType::Teacups, 255, 2, 5},
                          Case{FlatRideType::SwingRide, 255, 7, 5}}) {
        EXPECT_EQ(flatRideElementColour(c.type, c.car, c.element), buildings::colourPalette[c.palette])
            << int(c.type) << " colour " << int(c.car) << " element " << c.element;
    }
}

TEST(RideDrawing, FlatRidesLightTheirBulbsOnlyWhileRunning) {
    DrawPark p;
    // One ride of each type, 14 m apart, so each ride index equals its type.
    for (uint32_t t = 0; t < kFlatRideTypeCount; ++t)
        p.store.add(flatRideAt(FlatRideType(t), {20.0f + 14.0f * float(t), 0, 60}));
    p.run(3.0f);
    p.draw();
    for (uint32_t t = 0; t < kFlatRideTypeCount; ++t) {
        SCOPED_TRACE(flatRideInfo(uint8_t(t)).name);
        const auto& parts = p.rides.flatRideMeshes[t];
        ASSERT_TRUE(parts[0] && p.singleOf(parts[0]));
        // Part 4, where the type has one, carries the bulbs and is lit warm while running; part 5
        // is instanced once per element.
        if (parts[4]) EXPECT_EQ(p.singleOf(parts[4])->material.emissive, glm::vec3(6.0f, 4.6f, 2.4f));
        EXPECT_EQ(p.instanceCount(parts[5]), flatRideInfo(uint8_t(t)).elements);
    }
    // Ride indices match types because the rides were added in type order.
    for (uint64_t i = 0; i < kFlatRideTypeCount; ++i) p.rides.setRunning(i, false);
    p.draw();
    for (uint32_t t = 0; t < kFlatRideTypeCount; ++t)
        if (const auto bulbs = p.rides.flatRideMeshes[t][4]) EXPECT_FALSE(tinted(p.singleOf(bulbs)->material)) << t;
}

TEST(RideDrawing, PirateShipRidersRaiseTheirArmsOnlyOnHighSwingsWithEvenIds) {
    DrawPark p;
    const uint64_t i = p.store.add(flatRideAt(FlatRideType::PirateShip, {60, 0, 60}));
    p.run(0.1f);
    CoasterRuntime& R = *p.rides.runtime(i);
    p.rides.setRiders(i, {{10, 11, 12}});
    p.rides.recordPassengers = 1;
    // Setting both poses fixes the blended swing for any alpha. 0.5 counts as low, and ±0.7 counts
    // as high in either direction.
    for (float swing : {0.5f, 0.7f, -0.7f}) {
        R.flat.pose.swing = R.flat.previousPose.swing = swing;
        p.draw();
        ASSERT_EQ(p.rides.recordedPassengers.size(), 3u) << "fewer ids than seats leave the rest empty";
        const bool high = std::fabs(swing) > 0.6f;
        // Even ids 10 and 12 raise their arms on high swings, and odd id 11 never does.
        EXPECT_EQ(p.rides.recordedPassengers[0].pose, high ? 1 : 0) << swing;
        EXPECT_EQ(p.rides.recordedPassengers[1].pose, 0) << swing;
        EXPECT_EQ(p.rides.recordedPassengers[2].pose, high ? 1 : 0) << swing;
    }
}

TEST(RideDrawing, MotorbikeWheelsRollAlongTheBike) {
    // A bike heading along +x (its -z) standing on level ground.
    const glm::mat4 bike(glm::vec4(0, 0, 1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(5, 1, 7, 1));
    const glm::vec3 offset(0.0f, 0.36f, -0.72f);
    const glm::mat4 still = bikeWheelMatrix(bike, offset, 0.0f);
    // The mesh's axle (its z) lies across the bike.
    EXPECT_LT(std::fabs(std::fabs(glm::dot(glm::vec3(still[2]), glm::vec3(bike[0]))) - 1.0f), 1e-6f);
    const glm::vec3 hub = glm::vec3(bike * glm::vec4(offset, 1.0f));
    EXPECT_LT(glm::distance(glm::vec3(still[3]), hub), 1e-6f);
    // A quarter turn forward brings the wheel's lowest point round to the back.
    const glm::vec4 lowest(0.0f, -0.36f, 0.0f, 1.0f);
    // Rolling π/2 × 0.36 m is a quarter turn of a 0.36 m wheel, which moves its lowest point to
    // the rear, along the bike's +z.
    const glm::vec3 rolled = glm::vec3(bikeWheelMatrix(bike, offset, glm::half_pi<float>() * 0.36f) * lowest);
    EXPECT_LT(glm::distance(rolled, hub + 0.36f * glm::vec3(bike[2])), 1e-5f);
}

TEST(RideDrawing, TheBikeStandsWhereItsStateSaysAndAFallenRiderLiesBesideIt) {
    DrawPark p;
    const uint64_t i = p.store.add(ofKind(ovalAt({40, 0, 60}), MotorbikeCircuit));
    p.run(0.1f);
    CoasterRuntime& R = *p.rides.runtime(i);
    // Places the bike at 12 m with 3 m on the odometer and a suspension compression of 0.2.
    R.bike.reset(12.0f);
    R.bike.odometer = 3.0f;
    R.bike.compression = 0.2f;
    p.draw();
    const glm::mat4 M = R.bike.transform(R.path);
    ASSERT_TRUE(p.singleOf(p.rides.bikeMeshes[0]));
    EXPECT_EQ(p.singleOf(p.rides.bikeMeshes[0])->model, M);
    // The compressed suspension lowers the body, not the wheels.
    std::vector<glm::mat4> wheels;
    for (const render::SingleDraw& d : p.gpu.renderer->singleDraws)
        if (d.mesh == p.rides.bikeMeshes[2]) wheels.push_back(d.model);
    // Front and rear hubs sit 0.56 up in the body frame, both rolled by the odometer.
    EXPECT_EQ(wheels, (std::vector<glm::mat4>{bikeWheelMatrix(M, {0, 0.56f, -0.72f}, 3.0f),
                                               bikeWheelMatrix(M, {0, 0.56f, 0.62f}, 3.0f)}));
    const TrackFrame at = R.path.frameAt(12.0f);
    // With compression 0.2 the body sits lower, so the hub at 0.56 ends 0.36 above the course, the
    // wheel radius.
    EXPECT_NEAR(glm::dot(glm::vec3(wheels[0][3]) - at.position, at.up), 0.36f, 1e-4f) << "on the course";
    EXPECT_TRUE(p.singleOf(p.rides.bikeMeshes[5])) << "helmet";
    EXPECT_FALSE(p.singleOf(p.rides.swimmerMesh));

    // A crash hides meshes 3 to 5 and draws the rider with the swimmer mesh instead.
    R.bike.mode = BikeState::Crashed;
    p.draw();
    EXPECT_FALSE(p.singleOf(p.rides.bikeMeshes[3]) || p.singleOf(p.rides.bikeMeshes[4]) ||
                 p.singleOf(p.rides.bikeMeshes[5]));
    ASSERT_TRUE(p.singleOf(p.rides.swimmerMesh)) << "the rider lies on the ground";
    const TrackFrame F = R.path.frameAt(R.bike.distance);
    const glm::vec3 beside =
        glm::vec3(p.singleOf(p.rides.swimmerMesh)->model[3]) - glm::vec3(p.singleOf(p.rides.bikeMeshes[0])->model[3]);
    // The rider lies 0.8 m to the right of the bike, measured in the track frame at the bike's
    // distance.
    EXPECT_NEAR(glm::dot(beside, F.right), 0.8f, 1e-4f);
}

} // namespace
} // namespace zlvr::coasters
