#include "app/WalkController.h"

#include "engine/platform/SmallMath.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zlvr;

namespace {

struct WalkControllerRig {
    WalkController walker;
    InputState in;

    explicit WalkControllerRig(float yaw = 0.0f, glm::vec3 at = {100.0f, 0.0f, 100.0f}) { walker.start(at, yaw); }

    void hold(char key) { in.keys[keys::letter(key)] = 1; }
    void frame(float dt, const WalkController::HeightQuery& h = {}, const WalkController::FreeTest& f = {},
               bool uiMouse = false, bool uiKeys = false) {
        walker.update(in, uiMouse, uiKeys, h, dt, f);
    }
};

} // namespace

TEST(WalkController, StartPutsTheCameraBehindTheFigure) {
    for (float yaw : {0.0f, 0.7f, -2.0f, 3.0f}) {
        WalkControllerRig r(yaw);
        const glm::vec2 facing{std::sin(yaw), std::cos(yaw)};
        EXPECT_NEAR(glm::dot(r.walker.cameraForward(), facing), 1.0f, 1e-5f) << yaw;
        // The eye stands behind the figure, looking at its head.
        const glm::vec3 toFeet = r.walker.feet - r.walker.view.eye;
        EXPECT_GT(glm::dot(glm::vec2(toFeet.x, toFeet.z), facing), 6.0f) << yaw;
        EXPECT_EQ(r.walker.view.target, r.walker.feet + glm::vec3(0, 1.55f, 0));
        EXPECT_NEAR(r.walker.view.fovY, 1.0471976f, 1e-6f);
    }
}

TEST(WalkController, KeysMoveRelativeToTheCamera) {
    struct Case { float yaw; const char* keys; glm::vec2 dir; };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {0.0f, "W", {0, 1}},          // facing +z
        {0.0f, "S", {0, -1}},
        {0.0f, "D", {-1, 0}},         // looking along +z, right is -x
        {kPi / 2, "W", {1, 0}},       // facing +x
        {kPi / 2, "A", {0, -1}},      // looking along +x, right is +z
        {0.0f, "WD", {-h, h}},        // diagonal: same speed as one key
        {0.0f, "WS", {0, 0}},         // opposite keys cancel
    };
    for (const Case& c : cases) {
        WalkControllerRig r(c.yaw);
        for (const char* k = c.keys; *k; ++k) r.hold(*k);
        const glm::vec3 before = r.walker.feet;
        r.frame(0.1f);
        const glm::vec2 moved{r.walker.feet.x - before.x, r.walker.feet.z - before.z};
        EXPECT_NEAR(moved.x, c.dir.x * 0.19f, 1e-4f) << c.keys << " yaw " << c.yaw;
        EXPECT_NEAR(moved.y, c.dir.y * 0.19f, 1e-4f) << c.keys << " yaw " << c.yaw;
        EXPECT_EQ(r.walker.moving, c.dir != glm::vec2(0.0f)) << c.keys;
    }
}

TEST(WalkController, ShiftRunsAndLongFramesAreCapped) {
    WalkControllerRig r;
    r.hold('W');
    r.in.keys[keys::RShift] = 1;
    r.frame(0.5f);  // capped at 0.1 s
    EXPECT_NEAR(r.walker.feet.z - 100.0f, 0.5f, 1e-4f);
    EXPECT_EQ(r.walker.running, 1);

    r.in.keys[keys::RShift] = 0;
    r.in.keys[keys::letter('W')] = 0;
    r.frame(0.1f);
    EXPECT_EQ(r.walker.running, 0);
    EXPECT_EQ(r.walker.moving, 0);

    // Arrow keys count too, but nothing moves while the UI holds the keyboard.
    r.in.keys[keys::Up] = 1;
    const float z = r.walker.feet.z;
    r.frame(0.1f, {}, {}, false, true);
    EXPECT_EQ(r.walker.feet.z, z);
    r.frame(0.1f);
    EXPECT_NEAR(r.walker.feet.z - z, 0.19f, 1e-4f);
}

TEST(WalkController, BodyTurnsTheShortWayTowardTheStep) {
    WalkControllerRig r(0.0f);
    r.hold('D');  // the step points along -x: yaw -pi/2
    r.frame(0.05f);
    EXPECT_NEAR(r.walker.bodyYaw, -kPi / 4, 1e-4f) << "half the way at 10 x 0.05";
    r.frame(0.1f);
    EXPECT_NEAR(r.walker.bodyYaw, -kPi / 2, 1e-4f);

    // From 3.0 toward -3.0 the short way crosses pi instead of sweeping back.
    WalkControllerRig w(3.0f);
    w.walker.cameraYaw = std::atan2(std::sin(-3.0f), -std::cos(-3.0f));  // camera looks along yaw -3
    w.hold('W');
    w.frame(0.05f);
    EXPECT_NEAR(w.walker.bodyYaw, 3.0f + 0.5f * (2 * kPi - 6.0f), 1e-4f);
    EXPECT_NEAR(w.walker.walkPhase, 3.2f * 1.9f * 0.05f, 1e-5f);
}

TEST(WalkController, MouseTurnsAndWheelZoomsWithinLimits) {
    WalkControllerRig r;
    r.in.mouseButtons[2] = 1;
    r.in.mouseDelta = {100.0f, 1000.0f};
    const float yaw = r.walker.cameraYaw;
    r.frame(0.016f);
    EXPECT_NEAR(r.walker.cameraYaw, yaw + 0.6f, 1e-5f);
    EXPECT_EQ(r.walker.cameraPitch, 1.3f);
    r.in.mouseDelta = {0.0f, -1000.0f};
    r.frame(0.016f);
    EXPECT_EQ(r.walker.cameraPitch, -0.2f);

    r.in.mouseButtons[2] = 0;
    r.in.mouseDelta = {};
    r.in.wheel = 1.0f;
    r.frame(0.016f);
    EXPECT_NEAR(r.walker.cameraDistance, 7.0f * 0.88f, 1e-5f);
    r.in.wheel = 50.0f;
    r.frame(0.016f);
    EXPECT_EQ(r.walker.cameraDistance, 2.5f);
    r.in.wheel = -50.0f;
    r.frame(0.016f);
    EXPECT_EQ(r.walker.cameraDistance, 30.0f);

    // Over a UI window the mouse does nothing to the camera.
    r.in.wheel = 3.0f;
    r.in.mouseButtons[1] = 1;
    r.in.mouseDelta = {50.0f, 0.0f};
    const float turned = r.walker.cameraYaw;
    r.frame(0.016f, {}, {}, true);
    EXPECT_EQ(r.walker.cameraDistance, 30.0f);
    EXPECT_EQ(r.walker.cameraYaw, turned);
}

TEST(WalkController, SlidesAlongWallsAndStopsInCorners) {
    // A wall along x = 101 and one along z = 101.
    auto wallX = [](float x, float) { return x < 101.0f; };
    auto corner = [](float x, float z) { return x < 101.0f && z < 101.0f; };

    WalkControllerRig r(kPi / 4, {100.95f, 0.0f, 100.0f});  // heading diagonally into the x wall
    r.hold('W');
    r.frame(0.1f, {}, wallX);
    EXPECT_EQ(r.walker.feet.x, 100.95f);
    EXPECT_GT(r.walker.feet.z, 100.1f) << "only the free axis moves";
    EXPECT_EQ(r.walker.moving, 1);

    WalkControllerRig c(kPi / 4, {100.95f, 0.0f, 100.95f});  // the camera looks straight into the corner
    c.hold('W');
    c.walker.bodyYaw = 0.0f;
    c.frame(0.1f, {}, corner);
    EXPECT_EQ(c.walker.feet, glm::vec3(100.95f, 0.0f, 100.95f));
    EXPECT_EQ(c.walker.moving, 0);
    EXPECT_NEAR(c.walker.bodyYaw, kPi / 4, 1e-4f) << "the body still turns";

    // Standing inside blocked ground (a building placed on the walker) the
    // walker walks out freely.
    WalkControllerRig in(0.0f, {102.0f, 0.0f, 100.0f});
    in.hold('W');
    in.frame(0.1f, {}, wallX);
    EXPECT_NEAR(in.walker.feet.z, 100.19f, 1e-4f);
}

TEST(WalkController, StaysInsideThePark) {
    WalkControllerRig r(kPi, {1.05f, 0.0f, 1.05f});  // facing -z, right is +x
    r.hold('W');
    r.hold('A');
    r.frame(0.1f);
    EXPECT_EQ(r.walker.feet.x, 1.0f);
    EXPECT_EQ(r.walker.feet.z, 1.0f);

    WalkControllerRig far(0.0f, {1022.95f, 0.0f, 1022.95f});
    far.hold('W');
    far.frame(0.1f);
    EXPECT_EQ(far.walker.feet.z, 1023.0f);
}

TEST(WalkController, ClimbsAtOnceAndDescendsSmoothly) {
    float ground = 0.5f;
    auto height = [&](float, float) { return ground; };
    WalkControllerRig r;
    r.frame(0.05f, height);
    EXPECT_EQ(r.walker.feet.y, 0.5f) << "stepping up is immediate";

    ground = 0.0f;
    r.frame(0.05f, height);
    EXPECT_NEAR(r.walker.feet.y, 0.5f * 0.4f, 1e-5f) << "12 x 0.05 = 0.6 of the way down";
    r.frame(0.1f, height);
    EXPECT_EQ(r.walker.feet.y, 0.0f);

    // The eye keeps 0.4 m above a hill behind the walker.
    auto hill = [](float, float z) { return z < 99.0f ? 20.0f : 0.0f; };
    r.frame(0.016f, hill);
    EXPECT_GE(r.walker.view.eye.y, 20.4f);
}

TEST(WalkController, GroundHeightStepsOntoPathsWithinReach) {
    terrain::TerrainGrid terrain(65, 1.0f);
    for (int j = 0; j < 65; ++j)
        for (int i = 0; i < 65; ++i) terrain.setHeight(i, j, 1.0f);
    paths::PathNetwork paths;
    // A raised path (1.5) along z = 10, a bridge deck (3.0) along z = 20 and
    // a sunken path (0.5) along z = 30, each 3 m wide from x = 5 to x = 25.
    for (float y : {1.5f, 3.0f, 0.5f}) {
        const float z = y == 1.5f ? 10.0f : y == 3.0f ? 20.0f : 30.0f;
        paths.nodes.push_back({glm::vec3(5.0f, y, z)});
        paths.nodes.push_back({glm::vec3(25.0f, y, z)});
        paths::PathSegment segment;
        segment.nodeA = uint32_t(paths.nodes.size() - 2);
        segment.nodeB = uint32_t(paths.nodes.size() - 1);
        segment.width = 3.0f;
        paths.segments.push_back(segment);
    }
    struct Case { float x, z, reference, want; };
    const Case cases[] = {
        {15, 10, 1.0f, 1.56f},     // onto the path, 0.5 m up
        {15, 11.6f, 1.0f, 1.56f},  // within the 0.15 m margin of its edge
        {15, 11.7f, 1.0f, 1.0f},   // beyond it: terrain
        {15, 20, 1.0f, 1.0f},      // the bridge deck is out of reach from below
        {15, 20, 2.5f, 3.06f},     // but holds a walker already up there
        {15, 30, 1.0f, 1.0f},      // a path under the terrain is not stood on
        {-5, 10, 1.0f, 0.0f},      // off the terrain: 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(walkGroundHeight(terrain, paths, c.x, c.z, c.reference), c.want, 1e-5f)
            << c.x << "," << c.z << " ref " << c.reference;
}

TEST(WalkController, WalkingIntoAnEntranceBoardsOnceWhileFacingIt) {
    // An entrance at (10, 0, 10) whose outward direction is -z: walkers
    // board by heading +z into it.
    const EntranceCandidate entrance[] = {{{10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f}}};
    struct Case { glm::vec3 feet; float yaw; bool moving; uint8_t armed; int chosen; uint8_t armedAfter; };
    const Case cases[] = {
        {{10, 0, 9}, 0.0f, true, 1, 0, 0},           // walking in, facing it
        {{10, 0, 9}, kPi, true, 1, -1, 1},           // backing in
        {{10, 0, 9}, kPi / 2, true, 1, -1, 1},       // crossing sideways
        {{10, 0, 9}, 0.0f, false, 1, -1, 1},         // standing
        {{10, 0, 9}, 0.0f, true, 0, -1, 0},          // just left the ride: not until out of the area
        {{10, 0, 7}, 0.0f, true, 0, -1, 1},          // left the area: armed again
        {{10, 3, 9}, 0.0f, true, 1, -1, 1},          // 3 m higher: not near
    };
    for (const Case& c : cases) {
        uint8_t armed = c.armed;
        EXPECT_EQ(chooseEntranceToBoard(entrance, c.feet, c.yaw, c.moving, armed), c.chosen)
            << c.feet.z << " yaw " << c.yaw;
        EXPECT_EQ(armed, c.armedAfter) << c.feet.z << " yaw " << c.yaw;
    }
    // An entrance without a direction never boards, and still counts as near.
    const EntranceCandidate flat[] = {{{10.0f, 0.0f, 10.0f}, {0.0f, 1.0f, 0.0f}}};
    uint8_t armed = 1;
    EXPECT_EQ(chooseEntranceToBoard(flat, {10, 0, 9}, 0.0f, true, armed), -1);
    EXPECT_EQ(armed, 1);
}
