/*
 * Tests the motorbike-circuit side of the ride system through a test park: who may get on a bike,
 * how riding hands the bike's motion from the tick to driveBike and back, when a circuit runs, how
 * idle bikes are found near a point, and where the chase camera and the drawn meshes end up. Each
 * test adds rides with p.add, which leaves a runtime ready to fetch, then calls the public methods
 * in order and checks CoasterRuntime fields directly.
 */
#include "coasters/RideSystem.h"

#include "engine/render/Renderer.h"
#include "support/RidePark.h"

#include <gtest/gtest.h>

namespace zlvr::coasters {
namespace {

using test::kRideTick;
using P = PieceType;

// Builds an open motorbike circuit at the given station. The default three pieces give a path with
// at least two samples, which the riding tests need.
Coaster circuitAt(glm::vec3 station, std::initializer_list<P> pieces = {P::Station, P::Straight, P::Straight}) {
    Coaster ride = test::rideRecord(MotorbikeCircuit, pieces, station, false);
    ride.name = "Circuito de prueba";
    return ride;
}

// Input with full throttle and every other field at its default, used to push a ridden bike
// forward one tick at a time.
BikeInput fullThrottle() {
    BikeInput in;
    in.throttle = 1.0f;
    return in;
}

// A roller coaster, a circuit whose exists flag is cleared and an id that was never added all
// share one refusal, while an empty circuit gets its own.
TEST(RideBikes, RefusalsToGetOnLeaveTheBikeAsItWas) {
    test::RidePark p;
    Coaster oval = test::rideRecord(RollerCoaster, {P::Station, P::Straight, P::LeftHalfTurn, P::Straight,
                                                    P::ShortStraight, P::LeftHalfTurn},
                                    {40, 5, 60}, true);
    const uint64_t coaster = p.add(oval);
    const uint64_t bare = p.add(circuitAt({70, 5, 60}, {}));
    const uint64_t gone = p.add(circuitAt({90, 5, 60}));
    p.store.coasters[gone].exists = 0;
    p.rides.tick(kRideTick);

    CoasterRuntime& R = *p.rides.runtime(bare);
    // Values other than the defaults let the test notice if a refused call resets the bike.
    R.bike.distance = 3.0f;
    R.bike.speed = 2.0f;
    struct Case {
        uint64_t ride;
        const char* refusal;
    };
    for (const Case& c : {Case{coaster, "Esto no es un circuito de motos"}, Case{gone, "Esto no es un circuito de motos"},
                          Case{77, "Esto no es un circuito de motos"},
                          Case{bare, "El circuito todavía no tiene recorrido"}})
        EXPECT_EQ(p.rides.startBikeRide(c.ride), c.refusal) << c.ride;
    // None of the refusals may touch the bike's distance, speed or ridden flag.
    EXPECT_EQ(R.bike.distance, 3.0f);
    EXPECT_EQ(R.bike.speed, 2.0f);
    EXPECT_EQ(R.bikeRidden, 0);
    // The empty circuit has no path, so it has no bike position, and a roller coaster gives no
    // chase camera.
    EXPECT_FALSE(p.rides.bikePosition(bare));
    EXPECT_FALSE(p.rides.bikeChaseCamera(coaster));
    EXPECT_FALSE(p.rides.bikePosition(gone));
}

TEST(RideBikes, TheRiderDrivesTheBikeAndTheTickOnlyMovesItOnceLeftAlone) {
    test::RidePark p;
    const uint64_t i = p.add(circuitAt({40, 5, 60}));
    CoasterRuntime& R = *p.rides.runtime(i);
    ASSERT_GE(R.path.samples.size(), 2u);
    EXPECT_EQ(R.running, 1) << "an open circuit of two pieces or more runs";

    // Crashes are set beforehand so the test can show that getting on keeps them.
    R.bike.crashes = 2;
    ASSERT_EQ(p.rides.startBikeRide(i), "");
    EXPECT_EQ(R.bikeRidden, 1);
    // Getting on puts the bike 0.5 m along the path.
    EXPECT_EQ(R.bike.distance, 0.5f);
    EXPECT_EQ(R.bike.crashes, 2u) << "getting on keeps the counts";

    // At 5 m/s, half a second of ticking would add 2.5 m, so an unchanged 0.5 shows that the tick
    // skips a ridden bike.
    R.bike.speed = 5.0f;
    p.run(0.5f);
    EXPECT_EQ(R.bike.distance, 0.5f) << "the tick leaves a ridden bike alone";
    // Thirty full-throttle ticks must carry the bike past 3 m.
    for (int k = 0; k < 30; ++k) p.rides.driveBike(i, fullThrottle(), kRideTick);
    const float driven = R.bike.distance;
    EXPECT_GT(driven, 3.0f);

    p.rides.stopBikeRide(i);
    EXPECT_EQ(R.bikeRidden, 0);
    p.rides.driveBike(i, fullThrottle(), kRideTick);
    EXPECT_EQ(R.bike.distance, driven) << "nobody drives a bike that was left";
    // Once the rider has left, the tick moves the bike on with the speed it kept.
    p.rides.tick(kRideTick);
    EXPECT_GT(R.bike.distance, driven) << "it rolls on under the tick";

    // A rebuild stands the bike back at the start with the course's width.
    ASSERT_EQ(p.rides.startBikeRide(i), "");
    // The width is set to 1 so that the 3.4 checked after the rebuild can only come from the
    // course.
    R.bike.halfWidth = 1.0f;
    // Marking the ride changed makes the next tick rebuild it, which drops the rider and zeroes
    // distance and speed.
    p.store.markChanged(i);
    p.rides.tick(kRideTick);
    EXPECT_EQ(R.bikeRidden, 0);
    EXPECT_EQ(R.bike.distance, 0.0f);
    EXPECT_EQ(R.bike.speed, 0.0f);
    EXPECT_EQ(R.bike.halfWidth, 3.4f);
}

TEST(RideBikes, CircuitsStartFromTwoPiecesWhetherClosedOrNot) {
    test::RidePark p;
    const uint64_t open = p.add(circuitAt({40, 5, 60}, {P::Station, P::Straight}));
    const uint64_t single = p.add(circuitAt({70, 5, 60}, {P::Station}));
    EXPECT_EQ(p.rides.runtime(open)->running, 1);
    EXPECT_EQ(p.rides.runtime(single)->running, 0);

    p.rides.setRunning(open, false);
    EXPECT_EQ(p.rides.runtime(open)->running, 0);
    p.rides.setRunning(open, true);
    EXPECT_EQ(p.rides.runtime(open)->running, 1);
    // A one-piece circuit cannot be started by hand either.
    p.rides.setRunning(single, true);
    EXPECT_EQ(p.rides.runtime(single)->running, 0);
}

TEST(RideBikes, NearestIdleBikeSkipsBikesFarAboveOrBelowRiddenBikesAndTheRadius) {
    test::RidePark p;
    const uint64_t a = p.add(circuitAt({40, 5, 60}));
    const uint64_t b = p.add(circuitAt({60, 5, 60}));
    const glm::vec3 bikeA = *p.rides.bikePosition(a);
    // The two stations lie 20 m apart along x, and so do their bikes.
    EXPECT_NEAR(glm::distance(bikeA, *p.rides.bikePosition(b)), 20.0f, 1e-3f);

    const glm::vec3 beside = bikeA + glm::vec3(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.rides.nearestIdleBike(beside, 4.0f), a);
    // At exactly 3 m with a radius of 3 the bike is refused, so the radius test is strict.
    EXPECT_FALSE(p.rides.nearestIdleBike(beside, 3.0f)) << "strictly inside the radius";
    EXPECT_FALSE(p.rides.nearestIdleBike(beside + glm::vec3(0.0f, -4.0f, 0.0f), 4.0f)) << "4 m below the bike";
    // With 3.9 m of height the straight-line distance is about 4.9 m, beyond the 4 m radius, yet
    // the bike is found. The radius is therefore measured across the ground, while a height gap of
    // 4 m is refused.
    EXPECT_EQ(p.rides.nearestIdleBike(beside + glm::vec3(0.0f, 3.9f, 0.0f), 4.0f), a);
    // With a radius of 100, bike b at about 20 m is also in reach, but a at 3 m is nearer.
    EXPECT_EQ(p.rides.nearestIdleBike(beside, 100.0f), a);
    ASSERT_EQ(p.rides.startBikeRide(a), "");
    EXPECT_EQ(p.rides.nearestIdleBike(beside, 100.0f), b) << "a ridden bike is not idle";
}

TEST(RideBikes, TheChaseCameraSitsBehindAndAboveTheBike) {
    test::RidePark p;
    const uint64_t i = p.add(circuitAt({40, 5, 60}));
    ASSERT_EQ(p.rides.startBikeRide(i), "");
    const glm::vec3 bike = *p.rides.bikePosition(i);
    const std::optional<render::CameraView> view = p.rides.bikeChaseCamera(i);
    ASSERT_TRUE(view);
    // A station with yaw 0 runs along -Z on level ground.
    EXPECT_NEAR(glm::distance(view->eye, bike + glm::vec3(0.0f, 2.6f, 6.5f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(view->target, bike + glm::vec3(0.0f, 0.8f, -6.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(view->up, glm::vec3(0.0f, 1.0f, 0.0f));
    // 1.2566371 rad is 72 degrees.
    EXPECT_FLOAT_EQ(view->fovY, 1.2566371f);
    EXPECT_FLOAT_EQ(view->nearPlane, 0.08f);

    // With the nose up the camera tilts only a third as much.
    p.rides.runtime(i)->bike.pitch = 0.6f;
    const render::CameraView pitched = *p.rides.bikeChaseCamera(i);
    const glm::vec3 look = glm::normalize(pitched.target - pitched.eye);
    EXPECT_GT(look.y, 0.0f);
    // The level look drops 1.8 m over 12.5 m, about -0.14 rad. A positive y shows the pitch took
    // effect, and staying under 0.3 rad shows the camera did not follow the full 0.6.
    EXPECT_LT(std::asin(look.y), 0.3f);
}

TEST(RideBikes, TheBikeIsDrawnWhereItIsWithTheRiderOnItOrLyingBesideIt) {
    test::RidePark p;
    const uint64_t i = p.add(circuitAt({40, 5, 60}));
    ASSERT_EQ(p.rides.startBikeRide(i), "");
    // Sixty ticks move the bike well away from the start, so a transform taken at the wrong place
    // would not match.
    for (int k = 0; k < 60; ++k) p.rides.driveBike(i, fullThrottle(), kRideTick);
    const CoasterRuntime& R = *p.rides.runtime(i);
    ASSERT_GT(R.bike.distance, 5.0f);

    // Returns the model matrix of the first single draw that uses the given mesh, or nothing if no
    // draw used it.
    auto drawnAt = [&](render::MeshHandle mesh) -> std::optional<glm::mat4> {
        for (const render::SingleDraw& d : p.gpu.renderer->singleDraws)
            if (d.mesh == mesh) return d.model;
        return std::nullopt;
    };
    // Clearing the draws first makes only this draw call count.
    p.gpu.renderer->singleDraws.clear();
    p.rides.draw(1.0f);
    // The bodywork is mesh 0 and the rider is mesh 3; both must use the bike's own transform on
    // the path.
    const glm::mat4 M = R.bike.transform(R.path);
    EXPECT_EQ(drawnAt(p.rides.bikeMeshes[0]), M) << "bodywork";
    EXPECT_EQ(drawnAt(p.rides.bikeMeshes[3]), M) << "rider";

    // A crashed bike is still drawn where it is, but the rider mesh is no longer drawn on it.
    p.rides.runtime(i)->bike.mode = BikeState::Crashed;
    p.gpu.renderer->singleDraws.clear();
    p.rides.draw(1.0f);
    EXPECT_EQ(drawnAt(p.rides.bikeMeshes[0]), R.bike.transform(R.path));
    EXPECT_FALSE(drawnAt(p.rides.bikeMeshes[3])) << "the rider lies beside the bike instead";
}

} // namespace
} // namespace zlvr::coasters
