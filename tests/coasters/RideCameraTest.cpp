/*
 * Tests RideCamera, which sits the player on a ride run by the ride system: the refusals of
 * enterRide, per-frame update of the eye and orientation, the view modes and their input, the HUD
 * info and the seat reported for hiding. CameraPark wires one camera to the park's rides and
 * store. Each test enters a ride, usually calls update to fill view, and compares the result
 * against path frames or seat poses it works out on its own. Changes to the store reach the camera
 * on its next update, which then returns false if it can no longer ride.
 */
#include "coasters/RideCamera.h"

#include "coasters/render/VehicleMeshes.h"
#include "support/RidePark.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::coasters {
namespace {

using RideCameraP = PieceType;
using test::kRideTick;

// A closed oval by default. Passing closed as false gives the open track that the refusal test
// needs, and other kinds reuse the same layout.
Coaster ovalAtInRideCamera(glm::vec3 station, RideKind kind = RollerCoaster, bool closed = true) {
    return test::rideRecord(kind, {RideCameraP::Station, RideCameraP::Straight, RideCameraP::LeftHalfTurn, RideCameraP::Straight, RideCameraP::ShortStraight,
                                   RideCameraP::LeftHalfTurn},
                            station, closed);
}

// The default four pieces clear the three-piece minimum that shorter slides are refused for.
Coaster slideAt(glm::vec3 station, std::initializer_list<RideCameraP> pieces = {RideCameraP::Station, RideCameraP::GentleDown, RideCameraP::Level,
                                                                        RideCameraP::Straight}) {
    Coaster ride = test::rideRecord(WaterSlide, pieces, station, false);
    ride.name = "Tobogán";
    return ride;
}

// The base park is built before its members, so rides and store already exist when the camera is
// constructed from them.
struct CameraPark : test::RidePark {
    CameraPark() : camera(rides, store) {}
    // A pressed key is set only in the current keys, so it reads as a new press. A held key is set
    // in both current and previous keys, so it reads as held and not as a press.
    InputState keys(std::initializer_list<Key> pressed, std::initializer_list<Key> held = {}) {
        InputState in;
        for (Key k : pressed) in.keys[k] = 1;
        for (Key k : held) in.keys[k] = in.prevKeys[k] = 1;
        return in;
    }
    RideCamera camera;
};

glm::vec3 lookDirection(const render::CameraView& v) { return glm::normalize(v.target - v.eye); }

TEST(RideCamera, RefusesRidesItCannotSitOnInItsOrderAndChangesNothing) {
    CameraPark p;
    const uint64_t gone = p.add(ovalAtInRideCamera({20, 5, 20}));
    p.store.coasters[gone].exists = 0;
    const uint64_t bare = p.add(test::rideRecord(RollerCoaster, {}, {40, 5, 20}, true));
    const uint64_t open = p.add(ovalAtInRideCamera({60, 5, 20}, RollerCoaster, false));
    const uint64_t river = p.add(ovalAtInRideCamera({80, 5, 20}, BoatRiver, false));
    const uint64_t shortSlide = p.add(slideAt({20, 15, 80}, {RideCameraP::Station, RideCameraP::GentleDown}));
    const uint64_t circuit = p.add(test::rideRecord(MotorbikeCircuit, {RideCameraP::Station, RideCameraP::Straight}, {60, 5, 80}, false));
    const uint64_t unbuilt = p.store.add(ovalAtInRideCamera({100, 5, 80}));  // no tick yet: no runtime

    struct Case {
        uint64_t ride;
        const char* refusal;
    };
    // Missing track is checked before closure, and closure before the kind-specific rules, so each
    // ride hits only the first refusal that applies.
    const Case cases[] = {
        {gone, "Esa atracción todavía no tiene vía"},
        {bare, "Esa atracción todavía no tiene vía"},
        {99, "Esa atracción todavía no tiene vía"},
        {unbuilt, "Esa atracción todavía no tiene vía"},
        {open, "Primero cierra el circuito de la montaña rusa"},
        {river, "Primero cierra el circuito del río de barcas"},
        {shortSlide, "El tobogán necesita al menos 3 piezas"},
        {circuit, "El circuito de motos se recorre en moto: ve paseando hasta la moto y pulsa E"},
    };
    for (const Case& c : cases) {
        // Records the running flag so the test can show that a refusal neither starts nor stops a
        // ride; rides without a runtime read as 0.
        const uint8_t wasRunning = p.rides.runtime(c.ride) ? p.rides.runtime(c.ride)->running : 0;
        EXPECT_EQ(p.camera.enterRide(c.ride), c.refusal) << c.ride;
        EXPECT_FALSE(p.camera.riding());
        if (p.rides.runtime(c.ride)) EXPECT_EQ(p.rides.runtime(c.ride)->running, wasRunning);
    }
    // With nothing ridden, update returns false and the HUD falls back to an empty name and 1 g.
    EXPECT_FALSE(p.camera.update(1.0f, kRideTick));
    const RideCameraInfo info = p.camera.hudInfo();
    EXPECT_TRUE(info.rideName.empty());
    EXPECT_EQ(info.verticalG, 1.0f);
}

TEST(RideCamera, AStoppedFlatRideStartsWhenEnteredAndKeepsGoingAfterLeaving) {
    CameraPark p;
    Coaster wheel = test::flatRideRecord(FlatRideType::FerrisWheel, {60, 0, 60});
    wheel.name = "Noria";
    const uint64_t i = p.add(wheel);
    // The wheel is stopped first so the test can show that entering starts it.
    p.rides.setRunning(i, false);
    ASSERT_EQ(p.rides.runtime(i)->running, 0);

    EXPECT_EQ(p.camera.enterRide(i), "");
    EXPECT_TRUE(p.camera.riding());
    EXPECT_EQ(p.rides.runtime(i)->running, 1);
    EXPECT_TRUE(p.camera.update(0.0f, kRideTick));
    // Seat pose 0 at time 0 is the one the default view mode uses.
    const std::optional<SeatPose> seat = p.rides.flatRideSeatPose(i, 0.0f, 0);
    ASSERT_TRUE(seat);
    EXPECT_EQ(p.camera.view.eye, seat->position);
    EXPECT_FALSE(p.camera.seat()) << "flat-ride seats are not car seats";

    RideCameraInfo info = p.camera.hudInfo();
    EXPECT_EQ(info.rideName, "Noria");
    EXPECT_EQ(info.onFlatRide, 1);
    EXPECT_EQ(info.seatText, "en la cabina");
    // rfind with position 0 tests only for a prefix, because the status goes on with a changing
    // time.
    EXPECT_EQ(info.status.rfind("Subiendo pasajeros: empieza en ", 0), 0u) << info.status;

    p.run(12.0f);  // past the 10 s of loading
    info = p.camera.hudInfo();
    EXPECT_EQ(info.status.rfind("En marcha (", 0), 0u) << info.status;
    EXPECT_GT(p.camera.currentSpeed(), 0.1f) << "the cabin moves";
    // The HUD speed is the camera speed in m/s times 3.6.
    EXPECT_FLOAT_EQ(info.speedKmh, p.camera.currentSpeed() * 3.6f);

    // The other seat sits across the wheel: 12 cabins, seat 7.
    p.camera.setViewMode(1);
    // Mode 1 takes the seat from the other side of the wheel.
    ASSERT_TRUE(p.camera.update(0.0f, kRideTick));
    EXPECT_EQ(p.camera.view.eye, p.rides.flatRideSeatPose(i, 0.0f, 7)->position);

    p.camera.leave();
    EXPECT_FALSE(p.camera.riding());
    EXPECT_EQ(p.rides.runtime(i)->running, 1);
    EXPECT_EQ(p.camera.viewMode, 1) << "the view mode survives leaving";
}

TEST(RideCamera, ViewKeysActOnThePressAndResetTheLookOnlyWhenTheModeChanges) {
    CameraPark p;
    const uint64_t coaster = p.add(ovalAtInRideCamera({40, 5, 60}));
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    // Sets a look with pitch at half the yaw and clears snap, so a later reset or snap can be told
    // apart from it.
    auto look = [&](float yaw) {
        p.camera.lookYaw = yaw;
        p.camera.lookPitch = yaw / 2.0f;
        p.camera.snap = 0;
    };

    look(1.0f);
    // Key 1 picks mode 0, which is already set, so the look stays.
    p.camera.handleInput(p.keys({keys::digit(1)}), false, false);
    EXPECT_EQ(p.camera.lookYaw, 1.0f) << "key 1 in mode 0 keeps the look";
    // The third argument says the interface holds the keyboard, so the key is ignored.
    p.camera.handleInput(p.keys({keys::digit(2)}), false, true);
    EXPECT_EQ(p.camera.viewMode, 0) << "the keys belong to the interface";

    // A real mode change clears the look and sets snap.
    p.camera.handleInput(p.keys({keys::digit(2)}), false, false);
    EXPECT_EQ(p.camera.viewMode, 1);
    EXPECT_EQ(p.camera.lookYaw, 0.0f);
    EXPECT_EQ(p.camera.lookPitch, 0.0f);
    EXPECT_EQ(p.camera.snap, 1);

    look(1.0f);
    p.camera.handleInput(p.keys({}, {keys::digit(3)}), false, false);
    EXPECT_EQ(p.camera.viewMode, 1) << "a held key is not a press";
    p.camera.handleInput(p.keys({keys::digit(3)}), false, false);
    EXPECT_EQ(p.camera.viewMode, 2);

    look(0.8f);
    // R clears the look without setting snap.
    p.camera.handleInput(p.keys({keys::letter('R')}), false, false);
    EXPECT_EQ(p.camera.lookYaw, 0.0f);
    EXPECT_EQ(p.camera.lookPitch, 0.0f);
    EXPECT_EQ(p.camera.snap, 0) << "centring the look does not snap";

    // On a water slide key 2 has no seat to go to, and entering one turns
    // the back view into the float view.
    const uint64_t slide = p.add(slideAt({80, 20, 100}));
    // Mode 1 is chosen before entering so the test can show entering the slide turns it into mode
    // 0.
    p.camera.setViewMode(1);
    ASSERT_EQ(p.camera.enterRide(slide), "");
    EXPECT_EQ(p.camera.viewMode, 0);
    p.camera.handleInput(p.keys({keys::digit(2)}), false, false);
    EXPECT_EQ(p.camera.viewMode, 0);
}

TEST(RideCamera, TheWheelZoomsWithinItsLimitsAndTheRightButtonLooks) {
    CameraPark p;
    const uint64_t coaster = p.add(ovalAtInRideCamera({40, 5, 60}));
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    InputState in;
    in.wheel = 3.0f;
    // The wheel narrows the field of view: three notches from the default give 68, and one notch
    // from 52 gives 50.
    p.camera.handleInput(in, false, false);
    EXPECT_EQ(p.camera.fovDegrees, 68.0f);
    p.camera.fovDegrees = 52.0f;
    in.wheel = 1.0f;
    p.camera.handleInput(in, false, false);
    EXPECT_EQ(p.camera.fovDegrees, 50.0f);
    // The second argument says the interface holds the mouse, so the wheel does nothing.
    p.camera.handleInput(in, true, false);
    EXPECT_EQ(p.camera.fovDegrees, 50.0f) << "the interface has the mouse";

    in.wheel = 0.0f;
    in.mouseDelta = {100.0f, -40.0f};
    p.camera.handleInput(in, false, false);
    EXPECT_EQ(p.camera.lookYaw, 0.0f) << "only while the right button is down";
    // Mouse button 2 is the one this camera uses for looking.
    in.mouseButtons[2] = 1;
    p.camera.handleInput(in, false, false);
    // A move of 100 by -40 gives yaw -0.5 and pitch 0.2, so each unit turns 0.005 rad with both
    // signs reversed.
    EXPECT_FLOAT_EQ(p.camera.lookYaw, -0.5f);
    EXPECT_FLOAT_EQ(p.camera.lookPitch, 0.2f);
    in.mouseDelta = {-5000.0f, 5000.0f};
    p.camera.handleInput(in, false, false);
    // A move of 5000 would turn about 25 rad, so the look is clamped at yaw 2.2 and pitch -1.2.
    EXPECT_EQ(p.camera.lookYaw, 2.2f);
    EXPECT_EQ(p.camera.lookPitch, -1.2f);
}

TEST(RideCamera, TheSeatOrientationIsTakenAtOnceThenFollowedWithTheFrameTime) {
    CameraPark p;
    const uint64_t coaster = p.add(ovalAtInRideCamera({40, 5, 60}));
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    // The first update after entering takes the seat orientation at once.
    ASSERT_TRUE(p.camera.update(1.0f, kRideTick));
    const glm::quat seated = p.camera.orientation;
    // On the level station the front seat looks along the track (-Z).
    EXPECT_GT(glm::dot(lookDirection(p.camera.view), glm::vec3(0.0f, 0.0f, -1.0f)), 0.999f);

    // Turning the camera to look along +X gives a known starting point for the easing checks
    // below.
    const glm::quat turned = lookRotation({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    p.camera.orientation = turned;
    ASSERT_TRUE(p.camera.update(1.0f, 0.0f));
    EXPECT_NEAR(std::abs(glm::dot(p.camera.orientation, turned)), 1.0f, 1e-6f) << "no time, no turn";
    ASSERT_TRUE(p.camera.update(1.0f, 0.02f));
    // The absolute dot product measures how close two rotations are, since q and -q turn the same
    // way. After 0.02 s the camera is part of the way back to the seat.
    const float partial = std::abs(glm::dot(p.camera.orientation, seated));
    EXPECT_LT(partial, 0.9999f);
    EXPECT_GT(partial, std::abs(glm::dot(turned, seated)));
    // Five seconds is enough to close the gap entirely.
    ASSERT_TRUE(p.camera.update(1.0f, 5.0f));
    EXPECT_NEAR(std::abs(glm::dot(p.camera.orientation, seated)), 1.0f, 1e-6f);

    // The look offsets turn the view on top of the seat.
    p.camera.lookYaw = 0.5f;
    ASSERT_TRUE(p.camera.update(1.0f, 0.0f));
    const glm::vec3 d = lookDirection(p.camera.view);
    // A yaw of 0.5 turns the -Z look toward -X by sin 0.5.
    EXPECT_NEAR(d.x, -std::sin(0.5f), 1e-4f);
    // The seat view uses 80 degrees, taken to radians.
    EXPECT_FLOAT_EQ(p.camera.view.fovY, 80.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(p.camera.view.nearPlane, 0.08f);
}

TEST(RideCamera, QuaternionHelpersTakeTheShortArcAndStayFinite) {
    const glm::quat a = lookRotation({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(a.w, 1.0f, 1e-6f) << "looking down -Z is no rotation";
    // Straight up and straight down lie along the up vector and must still give a unit quaternion
    // that looks the right way.
    for (glm::vec3 dir : {glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0.3f, -0.8f, 0.2f), glm::vec3(0, -1, 0),
                          glm::vec3(0, 1, 0)}) {
        const glm::quat q = lookRotation(dir, {0.0f, 1.0f, 0.0f});
        const glm::vec3 looked = q * glm::vec3(0.0f, 0.0f, -1.0f);
        EXPECT_NEAR(glm::distance(looked, glm::normalize(dir)), 0.0f, 1e-5f) << dir.x << " " << dir.y << " " << dir.z;
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    }

    const glm::quat b = lookRotation({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // Negating b gives the same rotation, so the short arc halfway from -Z to +X must be the 45
    // degree direction between them.
    const glm::quat half = slerpShorter(a, -b, 0.5f);
    const glm::vec3 between = half * glm::vec3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(glm::distance(between, glm::normalize(glm::vec3(1.0f, 0.0f, -1.0f))), 0.0f, 1e-5f)
        << "the negated end is the same rotation, reached the short way";
    EXPECT_NEAR(glm::dot(slerpShorter(a, a, 0.3f), a), 1.0f, 1e-6f);
    // Two zero quaternions give the identity rather than an undefined result.
    const glm::quat zero = slerpShorter(glm::quat(0, 0, 0, 0), glm::quat(0, 0, 0, 0), 0.5f);
    EXPECT_EQ(zero.w, 1.0f);
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(RideCamera, TheOutsideViewLooksAtTheMiddleOfTheTrainFromBehindAndAbove) {
    CameraPark p;
    const uint64_t coaster = p.add(ovalAtInRideCamera({40, 5, 60}));
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    // Thirty seconds lets the train leave the station and get moving.
    p.run(30.0f);
    const CoasterRuntime& R = *p.rides.runtime(coaster);
    const Train& T = R.trains[0];
    ASSERT_EQ(T.cars, 5u);
    // The 100 degrees is set to show that the outside view keeps its own 60 degrees.
    p.camera.fovDegrees = 100.0f;
    p.camera.setViewMode(2);
    ASSERT_TRUE(p.camera.update(1.0f, kRideTick));
    // With five cars 2.4 m apart, the last car is 9.6 m behind the front; the eye is 12 m further
    // back and 5 m up, looking at the middle car 4.8 m behind the front.
    const glm::vec3 behind = R.path.frameAt(T.distance - 4.0f * 2.4f - 12.0f).position + glm::vec3(0.0f, 5.0f, 0.0f);
    const glm::vec3 middle = R.path.frameAt(T.distance - 2.0f * 2.4f).position;
    EXPECT_NEAR(glm::distance(p.camera.view.eye, behind), 0.0f, 1e-4f);
    EXPECT_GT(glm::dot(lookDirection(p.camera.view), glm::normalize(middle - behind)), 0.9999f);
    EXPECT_FLOAT_EQ(p.camera.view.fovY, 60.0f * 0.017453292f);
}

TEST(RideCamera, ATrainCrossingTheEndOfTheCircuitIsBlendedAcrossTheWrap) {
    CameraPark p;
    const uint64_t coaster = p.add(ovalAtInRideCamera({40, 5, 60}));
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    CoasterRuntime& R = *p.rides.runtime(coaster);
    const float L = R.path.length();
    R.trains[0].previousDistance = L - 1.0f;
    R.trains[0].distance = 1.0f;
    // Blending halfway between L-1 and 1 across the wrap must land near 0, not halfway round the
    // lap.
    ASSERT_TRUE(p.camera.update(0.5f, kRideTick));
    // Front-left seat: 0.4 m ahead of the car's centre, at the start of the lap.
    EXPECT_LT(glm::distance(p.camera.view.eye, R.path.frameAt(0.4f).position), 1.5f);
}

TEST(RideCamera, TheSlideCameraWaitsAtTheTopThenRidesWithEachNewSwimmer) {
    CameraPark p;
    const uint64_t slide = p.add(slideAt({80, 20, 100}));
    CoasterRuntime& R = *p.rides.runtime(slide);
    auto swimmer = [](uint32_t id, float at, float speed) {
        Slider s;
        s.id = id;
        s.distance = s.previousDistance = at;
        s.speed = speed;
        return s;
    };
    // Swimmers 4 and 5 are already on the slide when the camera arrives.
    R.slide.sliders = {swimmer(4, 30.0f, 6.0f), swimmer(5, 10.0f, 4.0f)};
    ASSERT_EQ(p.camera.enterRide(slide), "");
    // Entering records 5 as the last rider, so the camera waits for someone newer.
    EXPECT_EQ(p.camera.lastRider, 5u);

    ASSERT_TRUE(p.camera.update(1.0f, kRideTick));
    const TrackFrame top = R.path.frameAt(0.5f);
    // While waiting, the eye stands 1.5 m behind the frame at 0.5 m and 1.6 m above it, and
    // reports no speed and no seat.
    EXPECT_NEAR(glm::distance(p.camera.view.eye, top.position - 1.5f * top.forward + glm::vec3(0, 1.6f, 0)), 0.0f,
                1e-4f);
    EXPECT_EQ(p.camera.hudInfo().status, "Esperando tu turno en la torre...");
    EXPECT_EQ(p.camera.currentSpeed(), 0.0f);
    EXPECT_FALSE(p.camera.seat());

    R.slide.sliders.push_back(swimmer(6, 2.0f, 3.0f));
    R.slide.sliders.push_back(swimmer(7, 0.5f, 1.0f));
    // Of the two newcomers the camera follows 6 and reports its speed of 3.
    ASSERT_TRUE(p.camera.update(1.0f, kRideTick));
    EXPECT_EQ(p.camera.followedRider, 6u);
    EXPECT_EQ(p.camera.hudInfo().status, "Bajando por el tobogán");
    EXPECT_EQ(p.camera.hudInfo().onSlide, 1);
    EXPECT_EQ(p.camera.currentSpeed(), 3.0f);

    // Swimmer 6 leaves: the same frame rides with 7, without easing over.
    R.slide.sliders.erase(R.slide.sliders.begin() + 2);
    // The orientation is turned to +Z so that looking along the track after only 0.001 s shows a
    // snap rather than easing.
    p.camera.orientation = lookRotation({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(p.camera.update(1.0f, 0.001f));
    EXPECT_EQ(p.camera.followedRider, 7u);
    const TrackFrame at = R.path.frameAt(0.5f);
    // Riding on the swimmer puts the eye 0.75 m along the up vector of swimmer 7's frame.
    EXPECT_NEAR(glm::distance(p.camera.view.eye, at.position + 0.75f * at.up), 0.0f, 1e-4f);
    EXPECT_GT(glm::dot(lookDirection(p.camera.view), at.forward), 0.9999f);
}

TEST(RideCamera, TheRiddenSeatAndTheOneInFrontAreHidden) {
    CameraPark p;
    const uint64_t coaster = p.add(ovalAtInRideCamera({40, 5, 60}));
    const uint64_t river = p.add(ovalAtInRideCamera({40, 5, 100}, BoatRiver));
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    std::optional<CameraSeat> seat = p.camera.seat();
    ASSERT_TRUE(seat);
    EXPECT_EQ(seat->ride, coaster);
    EXPECT_EQ(seat->car, 0u);
    EXPECT_EQ(seat->seat, 0u);
    // All bits set means there is no extra seat to hide.
    EXPECT_EQ(seat->extraSeat, ~uint64_t(0));

    p.camera.setViewMode(1);
    seat = p.camera.seat();
    ASSERT_TRUE(seat);
    // In the back view the camera sits in seat 2 of the last car, and seat 0 is hidden as well.
    EXPECT_EQ(seat->car, 4u) << "the last of 5 cars";
    EXPECT_EQ(seat->seat, 2u);
    EXPECT_EQ(seat->extraSeat, 0u);
    ASSERT_TRUE(p.camera.update(1.0f, kRideTick));
    // Sitting in the back row of the last car.
    const CoasterRuntime& R = *p.rides.runtime(coaster);
    // The seat lies four car spacings behind the train and back by the seat anchor's z.
    const TrackFrame F = R.path.frameAt(R.trains[0].distance - 4.0f * 2.4f - carSeatAnchors[2].z);
    EXPECT_LT(glm::distance(p.camera.view.eye, F.position), 1.2f);

    p.camera.setViewMode(2);
    // The outside view has no seat to hide.
    EXPECT_FALSE(p.camera.seat());

    p.camera.setViewMode(1);
    // Mode 1 on a boat river gives the same seat and extra seat as on the coaster.
    ASSERT_EQ(p.camera.enterRide(river), "");
    seat = p.camera.seat();
    ASSERT_TRUE(seat);
    EXPECT_EQ(seat->seat, 2u);
    EXPECT_EQ(seat->extraSeat, 0u);
}

TEST(RideCamera, GetsOffWhenTheRideIsOpenedOrDeleted) {
    CameraPark p;
    const uint64_t coaster = p.add(ovalAtInRideCamera({40, 5, 60}));
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    EXPECT_EQ(p.camera.hudInfo().status, "Subiendo pasajeros: el tren sale enseguida");
    ASSERT_TRUE(p.camera.update(1.0f, kRideTick));
    // Opening the ride makes the next update return false and get off.
    p.store.coasters[coaster].closed = 0;
    EXPECT_FALSE(p.camera.update(1.0f, kRideTick));
    EXPECT_FALSE(p.camera.riding());

    p.store.coasters[coaster].closed = 1;
    ASSERT_EQ(p.camera.enterRide(coaster), "");
    // Deleting the ride does the same, and the speed then reads 0.
    p.store.coasters[coaster].exists = 0;
    EXPECT_FALSE(p.camera.update(1.0f, kRideTick));
    EXPECT_FALSE(p.camera.riding());
    EXPECT_EQ(p.camera.currentSpeed(), 0.0f);
}

} // namespace
} // namespace zlvr::coasters
