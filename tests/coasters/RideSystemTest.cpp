/*
 * Drives RideSystem through a fake renderer, a 129-point terrain grid and a CoasterStore. Rides
 * are added or changed in the store, and the next tick builds or rebuilds their CoasterRuntime,
 * meshes and trains, keyed by store index and ride version. Tests then run the simulation in fixed
 * 1/60 s steps and check dispatch and laps, and rebuilds after terrain edits that are held back
 * when edits come close together. They also check the release of GPU meshes and buffers when rides
 * are deleted or the list shrinks, and the queries used for picking, gates, queue mazes and rider
 * seats. A few cases call buildTrains, appendGroundEdges and RideCamera::pickSeatSlot directly on
 * hand-built data.
 */
#include "coasters/RideSystem.h"

#include "coasters/RideCamera.h"

#include "coasters/render/QueueMeshes.h"
#include "coasters/render/VehicleMeshes.h"
#include "support/RendererFixture.h"
#include "support/RideRecords.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {
namespace {

// One fixed simulation step of 1/60 s; run() divides a duration by it.
constexpr float kTickRideSystem = 1.0f / 60.0f;

using test::ovalAt;
using test::rideOf;

// Station, chain lift, drop, two half turns back and a closing stretch.
Coaster circuitAtInRideSystem(glm::vec3 station) {
    // Pieces 1, 2 and 3 are flagged as chain lift.
    Coaster ride = rideOf({0, 2, 9, 13, 11, 13, 18, 1, 1, 18}, station);
    for (size_t i : {1, 2, 3}) ride.pieces[i].chainLift = 1;
    return ride;
}

// A level straight along +x from `start`, 4 samples per metre, flags by range.
TrackPath straightPath(glm::vec3 start, float length, uint8_t firstFlags = 0, float flaggedUpTo = 0.0f) {
    TrackPath path;
    // Samples every 0.25 m from 0 to length inclusive, so a 40 m straight has 161 samples, the
    // last at 40. Only samples below flaggedUpTo get firstFlags: kFlagStation with 6 flags
    // distances 0 to 5.75.
    for (int i = 0; i <= int(length * 4); ++i) {
        TrackSample s;
        s.distance = float(i) * 0.25f;
        s.position = start + glm::vec3(s.distance, 0.0f, 0.0f);
        s.forward = {1, 0, 0};
        s.right = {0, 0, 1};
        if (s.distance < flaggedUpTo) s.flags = firstFlags;
        path.samples.push_back(s);
    }
    return path;
}

// A ray pointing straight down from p, for picking from above.
render::Ray downFrom(glm::vec3 p) { return {p, {0.0f, -1.0f, 0.0f}}; }

struct RidePark {
    // The RideSystem is built from the renderer, store and terrain, which are declared before it
    // so they are initialised first.
    RidePark() : terrain(129, 1.0f), rides(*gpu.renderer, store, terrain) {}

    // Ticks for `seconds` of fixed steps.
    void run(float seconds) {
        // lround makes the step count exact: 10 s is 600 ticks and 0.2 s is 12.
        for (int i = 0; i < int(std::lround(seconds / kTickRideSystem)); ++i) rides.tick(kTickRideSystem);
    }

    test::RendererOnFake gpu;
    terrain::TerrainGrid terrain;
    CoasterStore store;
    RideSystem rides;
};

TEST(RideSystem, BuildsARideOnTheTickAfterItIsAddedAndRebuildsOnEveryNewVersion) {
    RidePark p;
    EXPECT_TRUE(p.rides.runtimes.empty());
    const uint64_t i = p.store.add(ovalAt({40, 5, 60}));
    EXPECT_EQ(p.rides.runtime(i), nullptr) << "no runtime before the next tick";

    // Building a ride must raise geometryRevision.
    const uint64_t revision = p.rides.geometryRevision;
    p.rides.tick(kTickRideSystem);
    const CoasterRuntime* R = p.rides.runtime(i);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->builtVersion, p.store.coasters[i].version);
    EXPECT_GT(p.rides.geometryRevision, revision);
    ASSERT_GT(R->path.samples.size(), 100u);
    EXPECT_EQ(R->path.closed, 1);
    EXPECT_EQ(R->running, 1);
    // Rails, ties, station deck and track supports are all created in the build tick.
    EXPECT_TRUE(R->railsMesh && R->tiesMesh && R->stationDeckMesh);
    EXPECT_TRUE(R->trackSupportsMesh) << "supports are built in the same tick";
    EXPECT_GT(R->stationEnd, 0.0f);
    ASSERT_FALSE(R->trains.empty());
    // A fresh build starts the first train Loading, with one sway entry per car.
    EXPECT_EQ(R->trains[0].state, Loading);
    EXPECT_EQ(R->trains[0].cars, 5u);
    EXPECT_EQ(R->trains[0].sway.size(), 5u);

    // A tick without a new version keeps the simulation going...
    p.run(10.0f);
    const float odometer = R->trains[0].odometer;
    EXPECT_GT(odometer, 0.0f);
    // ...a new version rebuilds: trains back in the station, new meshes.
    const render::MeshHandle oldRails = R->railsMesh;
    // Changing the record and calling markChanged gives it a new version, which the next tick
    // rebuilds.
    p.store.coasters[i].carsPerTrain = 3;
    p.store.markChanged(i);
    p.rides.tick(kTickRideSystem);
    EXPECT_EQ(R->builtVersion, p.store.coasters[i].version);
    EXPECT_EQ(R->trains[0].cars, 3u);
    EXPECT_LT(R->trains[0].odometer, odometer);
    EXPECT_NE(R->railsMesh, oldRails);
    // Riders are not blended from where the train was before the rebuild.
    EXPECT_EQ(R->trains[0].previousDistance, R->trains[0].distance);
    // Seat transforms at blend 0 and 1 land on the same spot because the rebuild set
    // previousDistance equal to distance.
    const auto before = p.rides.riderSeatTransform(i, 0, 0, 0.0f), after = p.rides.riderSeatTransform(i, 0, 0, 1.0f);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(glm::vec3((*before)[3]), glm::vec3((*after)[3]));
}

TEST(RideSystem, TrainsLapAClosedCircuitOnlyWhileDispatchIsAllowedOrRiddenAlong) {
    RidePark p;
    const uint64_t a = p.store.add(circuitAtInRideSystem({20, 5, 120}));
    const uint64_t b = p.store.add(circuitAtInRideSystem({20, 5, 60}));
    // Ride a may not dispatch, but b is the ride-along ride and laps anyway.
    p.rides.dispatchAllowed = 0;
    p.rides.rideAlong = b;
    p.run(120.0f);
    EXPECT_EQ(p.rides.runtime(a)->trains[0].state, Loading) << "park closed: the train waits loaded";
    EXPECT_EQ(p.rides.runtime(a)->trains[0].odometer, 0.0f);
    const Train& ridden = p.rides.runtime(b)->trains[0];
    // The ridden train's odometer passes one full path length, and at least one lap is recorded.
    EXPECT_GT(ridden.odometer, p.rides.runtime(b)->path.length());
    EXPECT_GE(ridden.lastLap.laps, 1u);

    // After two more minutes with dispatch allowed, a has lapped and every train on it has a
    // distance inside [0, length).
    p.rides.dispatchAllowed = 1;
    p.rides.rideAlong.reset();
    p.run(120.0f);
    const CoasterRuntime& R = *p.rides.runtime(a);
    EXPECT_GE(R.trains[0].lastLap.laps, 1u);
    EXPECT_NE(R.trains[0].state, Stalled);
    for (const Train& t : R.trains) {
        EXPECT_GE(t.distance, 0.0f);
        EXPECT_LT(t.distance, R.path.length());
    }
}

TEST(RideSystem, TerrainEditsRebuildIdleRidesAtMostEveryHalfSecondAndLeaveRunningOnesAlone) {
    RidePark p;
    const uint64_t running = p.store.add(circuitAtInRideSystem({20, 5, 120}));
    const uint64_t idle = p.store.add(ovalAt({40, 5, 20}));
    p.rides.tick(kTickRideSystem);
    p.rides.setRunning(idle, false);
    // The first terrain revision is only taken half a second after the first tick; run(6) then
    // gives the quiet spell the later edit relies on.
    p.run(1.0f); // the first terrain revision is taken after half a second
    ASSERT_EQ(p.rides.lastTerrainRevision, p.terrain.revision);
    p.run(6.0f);

    // Marks that only a rebuild of the ride clears.
    const GroundEdge mark{-1, -1, -2, -2};
    auto markBoth = [&] {
        p.rides.runtimes[running].trackGroundEdges.push_back(mark);
        p.rides.runtimes[idle].trackGroundEdges.push_back(mark);
    };
    // A rebuild refills trackGroundEdges, so rebuilt() is true once the -1 mark is no longer the
    // last entry or the list is empty.
    auto rebuilt = [&](uint64_t i) { return p.rides.runtimes[i].trackGroundEdges.empty() ||
                                            p.rides.runtimes[i].trackGroundEdges.back().x0 != -1.0f; };
    markBoth();
    const float odometer = p.rides.runtime(running)->trains[0].odometer;
    ASSERT_GT(odometer, 0.0f);
    const render::MeshHandle supports = p.rides.runtime(running)->trackSupportsMesh;

    p.terrain.setHeight(3, 3, 1.0f); // after a quiet spell: taken at once
    p.rides.tick(kTickRideSystem);
    EXPECT_TRUE(rebuilt(idle));
    // The idle ride is rebuilt but keeps the stopped state set by setRunning.
    EXPECT_EQ(p.rides.runtime(idle)->running, 0) << "a stopped ride is not reopened by the rebuild";
    EXPECT_FALSE(rebuilt(running)) << "a running ride keeps its state";
    EXPECT_GT(p.rides.runtime(running)->trains[0].odometer, odometer);
    EXPECT_NE(p.rides.runtime(running)->trackSupportsMesh, supports) << "but its supports follow the ground";

    markBoth();
    p.run(0.2f);
    p.terrain.setHeight(4, 4, 1.0f); // 0.2 s later: waits
    p.rides.tick(kTickRideSystem);
    EXPECT_FALSE(rebuilt(idle));
    p.run(0.3f);
    // The second edit is taken after 0.2 + 0.3 s, half a second after the first.
    EXPECT_TRUE(rebuilt(idle)) << "taken once half a second has passed";
    EXPECT_EQ(p.rides.lastTerrainRevision, p.terrain.revision);
    EXPECT_FALSE(rebuilt(running));
}

TEST(RideSystem, RuntimeIsNullForMissingAndDeletedRidesAndADeletedRideIsReleasedOnce) {
    RidePark p;
    const uint64_t a = p.store.add(ovalAt({40, 5, 60}));
    const uint64_t b = p.store.add(ovalAt({40, 5, 20}));
    p.rides.tick(kTickRideSystem);
    // Two rides hold indices 0 and 1, so index 2 and ~0 are both out of range and give null.
    EXPECT_EQ(p.rides.runtime(2), nullptr);
    EXPECT_EQ(p.rides.runtime(~0ull), nullptr);
    ASSERT_NE(p.rides.runtime(b), nullptr);

    p.store.coasters[b].exists = 0;
    // A deleted ride is already null before any tick releases it.
    EXPECT_EQ(p.rides.runtime(b), nullptr);
    // The release tick frees the meshes and path but keeps the slot, so runtimes keeps one entry
    // per store record.
    p.rides.tick(kTickRideSystem);
    ASSERT_EQ(p.rides.runtimes.size(), 2u) << "the index stays taken";
    const CoasterRuntime& gone = p.rides.runtimes[b];
    EXPECT_EQ(gone.builtVersion, 0u);
    EXPECT_FALSE(gone.railsMesh || gone.stationDeckMesh || gone.trackSupportsMesh);
    EXPECT_TRUE(gone.path.samples.empty());
    const uint64_t revision = p.rides.geometryRevision;
    p.rides.tick(kTickRideSystem);
    // Another tick must not raise geometryRevision for a ride already released.
    EXPECT_EQ(p.rides.geometryRevision, revision) << "released once, not on every tick";
    EXPECT_NE(p.rides.runtime(a), nullptr);
    // A store holding fewer rides than runtimes (a smaller park loaded).
    p.store.coasters.resize(1);
    EXPECT_EQ(p.rides.runtime(b), nullptr);
    EXPECT_FALSE(p.rides.rideGates(b).valid);
    EXPECT_FALSE(p.rides.riderSeatTransform(b, 0, 0, 0.5f));
    p.rides.setRunning(b, true); // nothing happens
}

// Undoing a ride's creation or loading a smaller park shortens the list: the
// rides past its end give their GPU meshes back on the next tick, instead of
// holding them until some later ride takes their index.
TEST(RideSystem, RidesPastTheEndOfAShorterListReleaseTheirMeshes) {
    RidePark p;
    // Counts the fake device's live buffers, to check that released meshes also free their
    // buffers.
    auto liveBuffers = [&] {
        size_t n = 0;
        p.gpu.device.buffers.forEachAlive([&](auto, const auto&) { ++n; });
        return n;
    };
    // Baselines taken before any ride, to compare against once all rides are gone.
    const uint64_t meshesAtStart = p.gpu.renderer->liveMeshCount();
    const size_t buffersAtStart = liveBuffers();
    p.store.add(ovalAt({40, 5, 60}));
    p.rides.tick(kTickRideSystem);
    const uint64_t meshesWithOne = p.gpu.renderer->liveMeshCount();
    const size_t buffersWithOne = liveBuffers();
    ASSERT_GT(meshesWithOne, meshesAtStart);

    p.store.add(ovalAt({40, 5, 20}));
    p.store.add(test::flatRideRecord(FlatRideType::Carousel, {90, 2, 90}));
    p.rides.tick(kTickRideSystem);
    ASSERT_GT(p.gpu.renderer->liveMeshCount(), meshesWithOne);

    p.store.coasters.resize(1);  // the two later rides undone
    const uint64_t revision = p.rides.geometryRevision;
    p.rides.tick(kTickRideSystem);
    // The runtimes list is cut to the store's size, and the cut rides' meshes and buffers fall
    // back to the one-ride counts.
    EXPECT_EQ(p.rides.runtimes.size(), 1u);
    EXPECT_EQ(p.gpu.renderer->liveMeshCount(), meshesWithOne);
    EXPECT_EQ(liveBuffers(), buffersWithOne);
    EXPECT_GT(p.rides.geometryRevision, revision) << "walkers and supports forget the rides that went";
    EXPECT_NE(p.rides.runtime(0), nullptr);

    p.store.coasters.clear();  // a park without rides loaded
    p.rides.tick(kTickRideSystem);
    EXPECT_TRUE(p.rides.runtimes.empty());
    // With no rides left, mesh and buffer counts return to where they were before the first ride.
    EXPECT_EQ(p.gpu.renderer->liveMeshCount(), meshesAtStart);
    EXPECT_EQ(liveBuffers(), buffersAtStart);
}

TEST(RideSystem, TrainCountFollowsTheCircuitLengthAndTheRidesTrainCount) {
    RidePark p;
    CoasterRuntime R;
    Coaster C;
    C.carsPerTrain = 5;
    // A 300 m straight with station flags below 6 m, so the last station sample, and stationEnd,
    // is at 5.75 m.
    R.path = straightPath({0, 0, 0}, 300.0f, kFlagStation, 6.0f);
    R.path.closed = 1;
    struct Case {
        uint8_t trainCount;
        bool closed;
        size_t trains;
    };
    // On the 300 m closed path, 8 requested trains give 6, 2 give 2 and 0 still gives 1. An open
    // path gets 1 whatever is asked.
    for (const Case& c : {Case{8, true, 6}, Case{2, true, 2}, Case{0, true, 1}, Case{8, false, 1}}) {
        C.trainCount = c.trainCount;
        R.path.closed = c.closed;
        // Nine stale trains and a running dispatch timer show that buildTrains replaces both; the
        // timer is set to 1000000.
        R.trains.assign(9, Train{});
        R.dispatchTimer = 3.0f;
        p.rides.buildTrains(R, C);
        ASSERT_EQ(R.trains.size(), c.trains) << int(c.trainCount);
        EXPECT_EQ(R.dispatchTimer, 1000000.0f);
        EXPECT_FLOAT_EQ(R.stationEnd, 5.75f);
        EXPECT_EQ(R.trains[0].state, Loading);
        for (size_t k = 1; k < R.trains.size(); ++k) {
            EXPECT_EQ(R.trains[k].state, Running);
            // Trains after the loading one stand back from the end of the path, 18 m apart: train
            // 1 at 295 m, train 2 at 277 m, train 5 at 223 m.
            EXPECT_FLOAT_EQ(R.trains[k].distance, 300.0f - 5.0f - float(k - 1) * 18.0f);
        }
    }
}

TEST(RideSystem, StartAndStopFollowTheKindOfRide) {
    RidePark p;
    const uint64_t coaster = p.store.add(ovalAt({40, 5, 60}));
    Coaster slide = rideOf({0, 1}, {80, 8, 80}, false);
    slide.kind = WaterSlide;
    const uint64_t shortSlide = p.store.add(slide);
    Coaster wheel;
    wheel.kind = FlatRide;
    wheel.flatType = uint8_t(FlatRideType::FerrisWheel);
    wheel.station = {20, 0, 100};
    const uint64_t flat = p.store.add(wheel);
    p.run(20.0f);

    // Two pieces are too few for a slide to run, so it starts stopped and setRunning(true) leaves
    // it stopped.
    EXPECT_EQ(p.rides.runtime(shortSlide)->running, 0);
    p.rides.setRunning(shortSlide, true);
    EXPECT_EQ(p.rides.runtime(shortSlide)->running, 0) << "two pieces are not a slide";

    CoasterRuntime& R = *p.rides.runtime(coaster);
    ASSERT_GT(R.trains[0].odometer, 0.0f);
    // Stopping a coaster returns its train to the station Loading and zeroes its odometer.
    p.rides.setRunning(coaster, false);
    EXPECT_EQ(R.running, 0);
    EXPECT_EQ(R.trains[0].state, Loading);
    EXPECT_EQ(R.trains[0].odometer, 0.0f);
    p.rides.setRunning(coaster, true);
    EXPECT_EQ(R.running, 1);

    CoasterRuntime& F = *p.rides.runtime(flat);
    // Twenty seconds of ticks have advanced the wheel's cycle clock.
    ASSERT_GT(F.flat.pose.clock, 0.0f);
    // Editing a flat ride without changing its type keeps its cycle.
    p.store.coasters[flat].name = "Noria grande";
    p.store.markChanged(flat);
    p.rides.tick(kTickRideSystem);
    // The clock has gone on past 1 s instead of restarting.
    EXPECT_GT(F.flat.pose.clock, 1.0f);
    p.rides.setRunning(flat, false);
    EXPECT_EQ(F.running, 0);
    // Stopping a flat ride resets its cycle clock to 0.
    EXPECT_EQ(F.flat.pose.clock, 0.0f);
    // A new type restarts it.
    p.store.coasters[flat].flatType = uint8_t(FlatRideType::Carousel);
    p.store.markChanged(flat);
    p.rides.tick(kTickRideSystem);
    EXPECT_EQ(F.running, 1);
    EXPECT_EQ(F.flat.type, uint8_t(FlatRideType::Carousel));
}

TEST(RideSystem, ABoatRiverTakesTheBoatConstantsOverWhatTheIndexHadBefore) {
    RidePark p;
    const uint64_t i = p.store.add(ovalAt({40, 5, 60}));
    p.rides.tick(kTickRideSystem);
    EXPECT_FLOAT_EQ(p.rides.runtime(i)->physics.carSpacing, 2.4f);
    // Changing the kind rebuilds the runtime with the boat constants instead of keeping the
    // coaster's 2.4 m car spacing.
    p.store.coasters[i].kind = BoatRiver;
    p.store.markChanged(i);
    p.rides.tick(kTickRideSystem);
    const CoasterRuntime& R = *p.rides.runtime(i);
    EXPECT_EQ(R.kind, BoatRiver);
    // The spacing reaches both the physics constants and the train built from them.
    EXPECT_FLOAT_EQ(R.physics.carSpacing, 4.3f);
    EXPECT_FLOAT_EQ(R.physics.currentSpeed, 3.2f);
    EXPECT_FLOAT_EQ(R.trains[0].carSpacing, 4.3f);
    EXPECT_FALSE(R.railsMesh);
    EXPECT_TRUE(R.boatChannelMesh && R.boatWaterMesh);
    EXPECT_TRUE(R.channelSupportsMesh && !R.trackSupportsMesh);
    EXPECT_TRUE(R.boardingPoints.empty()) << "station stairs are a roller-coaster thing";
}

TEST(RideSystem, SharedMeshesExistFromTheStartAndEverythingIsReleasedAtTheEnd) {
    test::RendererOnFake gpu;
    terrain::TerrainGrid terrain(129, 1.0f);
    CoasterStore store;
    const uint64_t meshesBefore = gpu.renderer->liveMeshCount();
    // Counts the fake device's live textures; the RideSystem adds four and must give them all
    // back.
    auto liveTextures = [&] {
        size_t n = 0;
        gpu.device.textures.forEachAlive([&](Handle<rhi::TextureTag>, const rhi::FakeDevice::Texture&) { ++n; });
        return n;
    };
    const size_t texturesBefore = liveTextures();
    {
        RideSystem rides(*gpu.renderer, store, terrain);
        EXPECT_TRUE(rides.runtimes.empty());
        // Car, boat and bike meshes are shared by all rides and exist before any ride is added.
        for (const render::MeshHandle h : rides.carMeshes) EXPECT_TRUE(h);
        for (const render::MeshHandle h : rides.boatMeshes) EXPECT_TRUE(h);
        for (const render::MeshHandle h : rides.bikeMeshes) EXPECT_TRUE(h);
        EXPECT_TRUE(rides.gateArchMesh && rides.gateSignMesh && rides.splashMesh && rides.swimmerMesh);
        EXPECT_TRUE(rides.flatRideMeshes[0][0]) << "every ride has a base";
        ASSERT_EQ(liveTextures(), texturesBefore + 4);
        bool named = false;
        gpu.device.textures.forEachAlive([&](Handle<rhi::TextureTag>, const rhi::FakeDevice::Texture& t) {
            if (t.name == "Motos: relieve de la tierra") {
                named = true;
                EXPECT_EQ(t.desc.format, rhi::Format::RGBA8Unorm);
                EXPECT_EQ(t.desc.mipLevels, 9u);
            }
        });
        EXPECT_TRUE(named);

        store.add(ovalAt({40, 5, 60}));
        Coaster slide = rideOf({0, 1, 11, 1}, {80, 8, 80}, false);
        slide.kind = WaterSlide;
        store.add(slide);
        rides.tick(kTickRideSystem);
        // One coaster and one slide add more than 20 meshes of their own.
        EXPECT_GT(gpu.renderer->liveMeshCount(), meshesBefore + 20);
    }
    EXPECT_EQ(gpu.renderer->liveMeshCount(), meshesBefore) << "the per-ride meshes go too";
    EXPECT_EQ(liveTextures(), texturesBefore);
}

// [SECTION] Queries

TEST(RideSystem, PickRideTakesTheNearestCountingPointAlongTheRay) {
    RidePark p;
    const uint64_t a = p.store.add(ovalAt({40, 5, 60}));
    const uint64_t b = p.store.add(ovalAt({40, 5, 20}));
    Coaster wheel;
    wheel.kind = FlatRide;
    wheel.flatType = uint8_t(FlatRideType::FerrisWheel);
    wheel.station = {100, 0, 100};
    const uint64_t flat = p.store.add(wheel);
    p.rides.tick(kTickRideSystem);
    // Level straights: 0-4 m are station samples.
    p.rides.runtime(a)->path = straightPath({0, 0, 0}, 40.0f, kFlagStation, 4.0f);
    p.rides.runtime(b)->path = straightPath({0, 10, 0}, 40.0f);

    struct Case {
        glm::vec3 from;
        float radius;
        std::optional<uint64_t> ride;
    };
    // Every ray points straight down, so the nearer of two tracks under it is the higher one.
    const Case cases[] = {
        {{20, 40, 2}, 3.0f, b},             // above both: the upper track is nearer the eye
        {{1, 20, 5}, 4.0f, a},              // 5 m beside a station sample counts (6 m there)
        {{30, 5, 5}, 4.0f, std::nullopt},   // 5 m beside ordinary samples does not
        {{100.5f, 60, 100}, 3.0f, flat},    // the wheel answers within 6 m whatever the radius
        {{106.5f, 60, 100}, 3.0f, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(p.rides.pickRide(downFrom(c.from), c.radius), c.ride) << c.from.x;
    // Points behind the eye never count.
    EXPECT_EQ(p.rides.pickRide({{20, -5, 0}, {0, -1, 0}}, 3.0f), std::nullopt);
    // Swapping the heights swaps the answer: nearness, not index order.
    p.rides.runtime(a)->path = straightPath({0, 20, 0}, 40.0f);
    EXPECT_EQ(p.rides.pickRide(downFrom({20, 40, 2}), 3.0f), a);
}

TEST(RideSystem, PickTrackPieceSkipsTheClosingSectionAndUnknownPieces) {
    RidePark p;
    const uint64_t a = p.store.add(ovalAt({40, 5, 60}));
    p.rides.tick(kTickRideSystem);
    const CoasterRuntime& R = *p.rides.runtime(a);
    // A sample from the middle of the built oval should pick back as its own ride and piece.
    const TrackSample& s = R.path.samples[R.path.samples.size() / 2];
    const auto hit = p.rides.pickTrackPiece(downFrom(s.position + glm::vec3(0, 40, 0)), 3.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, a);
    EXPECT_EQ(hit->second, s.piece);

    TrackPath path = straightPath({0, 0, 0}, 40.0f, kFlagClosing, 20.0f);
    // Samples below 20 m are closing section on piece 1; the rest name piece 6, past the oval's
    // pieces.
    for (TrackSample& t : path.samples) t.piece = t.distance < 20.0f ? 1 : 6;  // 6 pieces: 0..5
    p.rides.runtime(a)->path = path;
    EXPECT_FALSE(p.rides.pickTrackPiece(downFrom({10, 40, 0}), 3.0f)) << "closing section";
    EXPECT_FALSE(p.rides.pickTrackPiece(downFrom({30, 40, 0}), 3.0f)) << "piece beyond the ride's pieces";
    EXPECT_FALSE(p.rides.pickTrackPiece(downFrom({10, 40, 0}), 3.0f));
}

// A slide 17 m up that drops further than its tower is high runs its last part
// below ground, under whatever paths and stalls stand beside it.
// Picking through the ground there would grab the slide far from where it is
// seen.
TEST(RideSystem, TrackBelowTheGroundIsNotPicked) {
    RidePark p;
    // This piece list, starting 17 m up at the station, builds a slide the runtime marks
    // belowTerrain.
    Coaster slide = rideOf({0, 11, 13, 4, 12, 13, 7, 11, 13, 1}, {100, 17, 124}, false);
    slide.kind = WaterSlide;
    const uint64_t i = p.store.add(slide);
    p.rides.tick(kTickRideSystem);
    const CoasterRuntime& R = *p.rides.runtime(i);
    ASSERT_EQ(R.belowTerrain, 1);
    const TrackSample* buried = nullptr;
    const TrackSample* inAir = nullptr;
    for (const TrackSample& s : R.path.samples) {
        // Samples off the grid are skipped. Buried means more than 8 m under the ground; in air
        // means more than 8 m above it.
        if (!p.terrain.contains(s.position.x, s.position.z)) continue;
        const float depth = p.terrain.heightAt(s.position.x, s.position.z) - s.position.y;
        if (depth > 8.0f && !buried) buried = &s;
        if (depth < -8.0f && !inAir) inAir = &s;
    }
    ASSERT_TRUE(buried && inAir);

    // Straight down, and slanting down as the game's camera looks.
    for (const glm::vec3 dir : {glm::vec3(0, -1, 0), glm::normalize(glm::vec3(0.3f, -0.6f, 1.0f))}) {
        // Each ray starts 60 m back along its direction, so it meets the ground before a buried
        // sample.
        const auto rayTo = [&](glm::vec3 p) { return render::Ray{p - 60.0f * dir, dir}; };
        EXPECT_EQ(p.rides.pickRide(rayTo(buried->position), 3.0f), std::nullopt) << "through the ground";
        EXPECT_EQ(p.rides.pickTrackPiece(rayTo(buried->position), 3.0f), std::nullopt) << "through the ground";
        EXPECT_EQ(p.rides.pickRide(rayTo(inAir->position), 3.0f), i);
        const auto piece = p.rides.pickTrackPiece(rayTo(inAir->position), 3.0f);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->second, inAir->piece);
    }
}

TEST(RideSystem, GatesSitBesideTheStationAndGatePointsListLiveRidesOnly) {
    RidePark p;
    // Flat ground at 2 m lets the test check that gates sit on the terrain, not at the station's y
    // of 0.
    std::fill(p.terrain.heightsForWrite().begin(), p.terrain.heightsForWrite().end(), 2.0f);
    const uint64_t coaster = p.store.add(rideOf({0, 0, 1, 18, 1, 18}, {10, 0, 50}));
    const uint64_t noStation = p.store.add(rideOf({1, 18, 1, 18}, {60, 5, 20}));
    Coaster wheel;
    wheel.kind = FlatRide;
    wheel.flatType = uint8_t(FlatRideType::FerrisWheel);
    wheel.station = {100, 0, 100};
    wheel.stationYaw = 0.5f;
    const uint64_t flat = p.store.add(wheel);
    const uint64_t deleted = p.store.add(ovalAt({60, 5, 100}));
    p.rides.tick(kTickRideSystem);
    p.store.coasters[deleted].exists = 0;
    p.rides.tick(kTickRideSystem);

    const RideGates g = p.rides.rideGates(coaster);
    ASSERT_TRUE(g.valid);
    // Entrance and exit sit 5.3 m either side of the station at (10, 0, 50) along x and 4 m toward
    // -z: (15.3, 2, 46) and (4.7, 2, 46).
    EXPECT_NEAR(glm::distance(g.entrance, glm::vec3(15.3f, 2.0f, 46.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(g.exit, glm::vec3(4.7f, 2.0f, 46.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(g.entranceDir, glm::vec3(1, 0, 0));
    EXPECT_EQ(g.exitDir, glm::vec3(-1, 0, 0));
    EXPECT_FALSE(p.rides.runtime(coaster)->queue) << "no maze without mazeEnabled";
    const CoasterRuntime& station = *p.rides.runtime(coaster);
    EXPECT_TRUE(station.stationStairsMesh);
    EXPECT_FALSE(station.boardingPoints.empty());
    EXPECT_EQ(station.stairPoints.size(), 2u);
    EXPECT_FALSE(p.rides.runtime(flat)->stationStairsMesh || p.rides.runtime(flat)->trackSupportsMesh ||
                 p.rides.runtime(flat)->channelSupportsMesh) << "a flat ride has no station stairs or supports";
    // A track without station pieces gets no gates.
    EXPECT_FALSE(p.rides.rideGates(noStation).valid);

    const glm::mat4 B = flatRideBaseTransform(wheel.station, wheel.stationYaw);
    const RideGates w = p.rides.rideGates(flat);
    ASSERT_TRUE(w.valid);
    // A flat ride's gates are 4.9 m either side along its base's x axis, turned by the 0.5 yaw and
    // lifted to the 2 m ground.
    const glm::vec3 entrance = glm::vec3(B * glm::vec4(4.9f, 0, 0, 1)), exit = glm::vec3(B * glm::vec4(-4.9f, 0, 0, 1));
    EXPECT_NEAR(glm::distance(w.entrance, entrance + glm::vec3(0, 2, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(w.exit, exit + glm::vec3(0, 2, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(w.entranceDir, glm::vec3(B[0])), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(w.exitDir, glm::vec3(B[0])), -1.0f, 1e-5f);

    // Live rides only, in index order, entrance before exit. The ride without a station and the
    // deleted one add nothing, which leaves four points.
    const std::vector<glm::vec3> points = p.rides.gatePoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], g.entrance);
    EXPECT_EQ(points[1], g.exit);
    EXPECT_EQ(points[2], w.entrance);
    EXPECT_EQ(points[3], w.exit);
    // A queue maze moves the entrance point to the queue's own entrance.
    p.rides.runtime(coaster)->queue.emplace().entrance = {1, 2, 3};
    EXPECT_EQ(p.rides.gatePoints()[0], glm::vec3(1, 2, 3));
}

TEST(RideSystem, AQueueMazeIsLaidOutFromTheEntranceGateWithItsOwnMeshes) {
    RidePark p;
    Coaster ride = rideOf({0, 0, 1, 18, 1, 18}, {40, 0, 60});
    ride.queue.mazeEnabled = 1;
    ride.queue.waitingCabins = 2;
    ride.queue.awning = 1;
    ride.queue.fenceStyle = FenceCord;
    const uint64_t i = p.store.add(ride);
    p.rides.tick(kTickRideSystem);
    const CoasterRuntime& R = *p.rides.runtime(i);
    ASSERT_TRUE(R.gates.valid && R.queue);
    EXPECT_EQ(R.queue->stagePaths.front().front(), R.gates.entrance) << "the walking lines start at the gate";
    // The maze is split into three stages.
    EXPECT_EQ(R.queue->stageCapacities.size(), 3u);
    for (const render::MeshHandle h : {R.queueFloorMesh, R.queuePostsMesh, R.queueFencesMesh, R.queueBoothsMesh,
                                       R.queueGlassMesh, R.queueAwningMesh, R.queueEntranceMesh})
        EXPECT_TRUE(h);
    EXPECT_TRUE(p.rides.beltMesh && p.rides.beltPostMesh);
    std::vector<std::string> names;
    p.gpu.device.buffers.forEachAlive(
        [&](Handle<rhi::BufferTag>, const rhi::FakeDevice::Buffer& b) { names.push_back(b.name); });
    // Each maze mesh is backed by a buffer whose name contains its label.
    for (const char* name : {"Cola: suelo", "Cola: postes", "Cola: vallas", "Cola: cabinas", "Cola: cristales",
                             "Cola: toldo", "Cola: entrada", "Cola: cinta", "Cola: poste de cinta"})
        EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                [&](const std::string& n) { return n.find(name) != std::string::npos; }))
            << name;

    // Without booths and awning those parts stay null; switching the maze
    // off drops the layout and every maze mesh but keeps the gates.
    const uint64_t meshesWithMaze = p.gpu.renderer->liveMeshCount();
    p.store.coasters[i].queue.waitingCabins = 0;
    p.store.coasters[i].queue.awning = 0;
    p.store.markChanged(i);
    p.rides.tick(kTickRideSystem);
    EXPECT_TRUE(p.rides.runtime(i)->queueFloorMesh && p.rides.runtime(i)->queueEntranceMesh);
    EXPECT_FALSE(p.rides.runtime(i)->queueBoothsMesh || p.rides.runtime(i)->queueGlassMesh ||
                 p.rides.runtime(i)->queueAwningMesh);
    // Booths, glass and awning are the three meshes released.
    EXPECT_EQ(p.gpu.renderer->liveMeshCount(), meshesWithMaze - 3);
    p.store.coasters[i].queue.mazeEnabled = 0;
    p.store.markChanged(i);
    p.rides.tick(kTickRideSystem);
    EXPECT_TRUE(p.rides.runtime(i)->gates.valid);
    EXPECT_FALSE(p.rides.runtime(i)->queue);
    EXPECT_FALSE(p.rides.runtime(i)->queueFloorMesh || p.rides.runtime(i)->queueEntranceMesh);
    // Seven fewer than with the full maze: the four maze meshes left after the last step go too.
    EXPECT_EQ(p.gpu.renderer->liveMeshCount(), meshesWithMaze - 7);
}

TEST(RideSystem, SeatsBlendAcrossTheLapsEndAndFollowTheCarsAnchors) {
    RidePark p;
    const uint64_t i = p.store.add(ovalAt({40, 5, 60}));
    p.rides.tick(kTickRideSystem);
    CoasterRuntime& R = *p.rides.runtime(i);
    const float L = R.path.length();
    Train& T = R.trains[0];
    // The train crossed the lap's end between ticks, from L - 1 to 1. Blend 0.5 must land at
    // distance 0 across the seam, not at L / 2 from averaging the two.
    T.previousDistance = L - 1.0f;
    T.distance = 1.0f;
    const auto m = p.rides.riderSeatTransform(i, 0, 1, 0.5f);
    ASSERT_TRUE(m);
    const glm::mat4 expected = glm::translate(poseToMatrix(R.path.frameAt(0.0f)), carSeatAnchors[1]);
    EXPECT_NEAR(glm::distance(glm::vec3((*m)[3]), glm::vec3(expected[3])), 0.0f, 1e-3f);
    // Seat 6 is car 1, slot 2, one car spacing behind.
    const auto rear = p.rides.riderSeatTransform(i, 0, 6, 1.0f);
    ASSERT_TRUE(rear);
    // With four anchors per car, seat 6 is car 6 / 4 = 1, slot 6 % 4 = 2; at blend 1 it sits at
    // distance 1 - carSpacing.
    const glm::mat4 car1 = glm::translate(poseToMatrix(R.path.frameAt(1.0f - T.carSpacing)), carSeatAnchors[2]);
    EXPECT_NEAR(glm::distance(glm::vec3((*rear)[3]), glm::vec3(car1[3])), 0.0f, 1e-3f);
    // 4 * cars is one past the last seat.
    EXPECT_FALSE(p.rides.riderSeatTransform(i, 0, 4 * T.cars, 0.5f)) << "no such car";
    EXPECT_FALSE(p.rides.riderSeatTransform(i, R.trains.size(), 0, 0.5f)) << "no such train";
}

TEST(RideSystem, SlideGatesAndSwimmerSeats) {
    RidePark p;
    Coaster slide = rideOf({0, 1, 11, 1}, {80, 8, 80}, false);
    slide.kind = WaterSlide;
    const uint64_t i = p.store.add(slide);
    p.rides.tick(kTickRideSystem);
    CoasterRuntime& R = *p.rides.runtime(i);
    EXPECT_EQ(R.running, 1);
    EXPECT_TRUE(R.slideChannelMesh && R.slideWaterMesh);
    EXPECT_TRUE(R.channelSupportsMesh) << "a slide stands on channel supports";
    EXPECT_FALSE(R.trackSupportsMesh);
    const RideGates g = p.rides.rideGates(i);
    ASSERT_TRUE(g.valid);
    // With the station at (80, 8, 80), the entrance sits 4.2 m along +z at y 0 and faces +z. The
    // exit is 4 m toward -z from the last sample and faces -z.
    EXPECT_NEAR(glm::distance(g.entrance, glm::vec3(80.0f, 0.0f, 84.2f)), 0.0f, 1e-4f);
    EXPECT_EQ(g.entranceDir, glm::vec3(0, 0, 1));
    const TrackSample& last = R.path.samples.back();
    EXPECT_NEAR(glm::distance(g.exitDir, glm::vec3(0, 0, -1)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(g.exit, glm::vec3(last.position.x, 0.0f, last.position.z - 4.0f)), 0.0f, 1e-3f);

    R.slide.sliders.clear();
    EXPECT_FALSE(p.rides.riderSeatTransform(i, 0, 0, 0.5f, 7)) << "nobody on the slide";
    // Slider 7 moved from 8 to 10 since the last tick, so at blend 0.5 it is at 9. Id 99 is not on
    // the slide and gets the pose at 4 m, where slider 3 sits.
    R.slide.sliders.push_back({.distance = 4.0f, .id = 3, .previousDistance = 4.0f});
    R.slide.sliders.push_back({.distance = 10.0f, .id = 7, .previousDistance = 8.0f});
    struct Case {
        uint32_t id;
        float distance;
    };
    for (const Case& c : {Case{7, 9.0f}, Case{99, 4.0f}}) {
        const auto m = p.rides.riderSeatTransform(i, 0, 0, 0.5f, c.id);
        ASSERT_TRUE(m);
        const TrackFrame F = R.path.frameAt(c.distance);
        // The swimmer lies 0.3 m above the track along its up vector, with the matrix's z axis
        // pointing against the direction of travel.
        EXPECT_NEAR(glm::distance(glm::vec3((*m)[3]), F.position + 0.3f * F.up), 0.0f, 1e-4f) << c.id;
        EXPECT_NEAR(glm::dot(glm::vec3((*m)[2]), -F.forward), 1.0f, 1e-4f);
    }
}

TEST(RideCamera, PicksTheFrontOrRearLeftSeat) {
    // carSeatAnchors give slot 0 for the front seat and 2 for the rear; boatSeatAnchors also give
    // 2 for the rear.
    EXPECT_EQ(RideCamera::pickSeatSlot(carSeatAnchors, false), 0u);
    EXPECT_EQ(RideCamera::pickSeatSlot(carSeatAnchors, true), 2u);
    EXPECT_EQ(RideCamera::pickSeatSlot(boatSeatAnchors, true), 2u);
    // A right-hand first point gives way to any left one.
    const std::array<glm::vec3, 4> mirrored = {glm::vec3(0.3f, 0, -0.4f), glm::vec3(0.3f, 0, 0.5f),
                                               glm::vec3(-0.3f, 0, 0.5f), glm::vec3(-0.3f, 0, -0.4f)};
    // Slot 0 lies at positive x, so the left-hand points 2 and 3 are used: 3, at z -0.4, for the
    // front, and 2, at z 0.5, for the rear.
    EXPECT_EQ(RideCamera::pickSeatSlot(mirrored, false), 3u);
    EXPECT_EQ(RideCamera::pickSeatSlot(mirrored, true), 2u);
}

TEST(RideSystem, SetRidersGrowsTheListAndTakesTheCallersLists) {
    RidePark p;
    // Setting ride 1 grows riders to two entries; setting ride 5 grows it to six, leaving the
    // skipped entries empty.
    p.rides.setRiders(1, {{1, 2}});
    ASSERT_EQ(p.rides.riders.size(), 2u);
    std::vector<std::vector<uint32_t>> lists{{7, 8, 9}, {10}};
    p.rides.setRiders(5, std::move(lists));
    ASSERT_EQ(p.rides.riders.size(), 6u);
    for (size_t k : {0, 2, 3, 4}) EXPECT_TRUE(p.rides.riders[k].empty());
    EXPECT_EQ(p.rides.riders[5], (std::vector<std::vector<uint32_t>>{{7, 8, 9}, {10}}));
    // The caller's lists were moved in, and the test expects the vector passed to be left empty.
    EXPECT_TRUE(lists.empty());
}

TEST(RideSystem, GroundEdgesComeFromTrianglesThatBlockWalkers) {
    terrain::TerrainGrid ground(65, 1.0f);
    std::fill(ground.heightsForWrite().begin(), ground.heightsForWrite().end(), 1.0f);
    // One triangle spanning 1 m along x at the given x, with per-vertex heights over ground that
    // is 1 m high everywhere.
    auto triangle = [](float y0, float y1, float y2, float x = 10.0f) {
        render::MeshData m;
        for (auto [dx, y] : {std::pair{0.0f, y0}, std::pair{1.0f, y1}, std::pair{0.0f, y2}})
            m.vertices.push_back({glm::vec3(x + dx, y, 10.0f + (y == y2 && dx == 0.0f ? 1.0f : 0.0f))});
        m.indices = {0, 1, 2};
        return m;
    };
    struct Case {
        const char* what;
        render::MeshData mesh;
        size_t edges;
    };
    // Only the triangle rising from the ground to 5 m above it gives edges, three of them. Low,
    // raised and off-grid triangles give none.
    Case cases[] = {
        {"flat on the ground", triangle(1.1f, 1.1f, 1.2f), 0},
        {"roof above head height", triangle(3.0f, 3.1f, 3.2f), 0},
        {"column from the ground to 5 m", triangle(1.0f, 6.0f, 1.0f), 3},
        {"off the terrain", triangle(1.0f, 6.0f, 1.0f, -20.0f), 0},
    };
    for (const Case& c : cases) {
        std::vector<GroundEdge> edges;
        appendGroundEdges(edges, c.mesh, ground);
        EXPECT_EQ(edges.size(), c.edges) << c.what;
    }
    render::MeshData partial = triangle(1.0f, 6.0f, 1.0f);
    partial.indices.push_back(0); // trailing incomplete triangle
    std::vector<GroundEdge> edges;
    appendGroundEdges(edges, partial, ground);
    // The leftover index is ignored: the edges are the same three, and the first runs from x 10 to
    // 11.
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].x0, 10.0f);
    EXPECT_EQ(edges[0].x1, 11.0f);
}

} // namespace
} // namespace zlvr::coasters
