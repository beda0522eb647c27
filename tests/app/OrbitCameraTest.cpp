/*
 * Tests OrbitCamera::update against raw input. It covers wheel zoom with clamps and keeping the
 * ground point under the mouse fixed, edge scrolling, keyboard panning, frame-time capping,
 * frame-rate-independent smoothing, the lookAt pitch rule and eye clearance above terrain. A Rig
 * poses the camera at (500, 0, 500) with yaw 0, pitch 0.6 and distance 120, with the mouse at the
 * centre of a 1600x900 viewport. Tests edit InputState, call update, and read either the goal
 * values the camera heads for or the smoothed current ones.
 */
#include "app/OrbitCamera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zlvr;

namespace {

struct Rig {
    OrbitCamera cam;
    InputState in;
    // The CameraInput points at the rig's own InputState, so edits to in show up on the next
    // update.
    CameraInput input() {
        CameraInput ci;
        ci.input = &in;
        ci.viewportWidth = 1600;
        ci.viewportHeight = 900;
        return ci;
    }
    Rig() {
        in.mouseInWindow = true;
        in.mousePos = {800, 450};
        cam.setPose({500, 0, 500}, 0.0f, 0.6f, 120.0f);
    }
};

} // namespace

TEST(OrbitCamera, WheelNotchZoomsByFactorAndClamps) {
    Rig r;
    r.in.wheel = 1.0f;
    r.cam.update(r.input(), 1.0f / 60);
    // One notch in zooms 120 to 102, a factor of 0.85.
    EXPECT_NEAR(r.cam.goalDistance, 102.0f, 1e-3f);

    r.cam.setPose({500, 0, 500}, 0.0f, 0.6f, 6.0f);
    int picks = 0;
    r.cam.groundPick = [&](const render::Ray&) { ++picks; return std::optional<glm::vec3>(glm::vec3(600, 0, 600)); };
    r.cam.update(r.input(), 1.0f / 60);
    // At 6 m the distance is clamped and cannot go lower. The ground pick still runs once, but
    // with nothing to zoom the target does not move toward it.
    EXPECT_EQ(r.cam.goalDistance, 6.0f);
    EXPECT_EQ(r.cam.goalTarget.x, 500.0f) << "fraction 0: the target stays";
    EXPECT_EQ(picks, 1);

    r.in.wheel = 0.0f;
    // setPose clamps every value: x -50 to 0, z 5000 to 1024, distance 9000 to 800, and pitch 0 up
    // to 12 degrees.
    r.cam.setPose({-50, 0, 5000}, 0.0f, 0.0f, 9000.0f);
    EXPECT_EQ(r.cam.goalTarget.x, 0.0f);
    EXPECT_EQ(r.cam.goalTarget.z, 1024.0f);
    EXPECT_EQ(r.cam.goalDistance, 800.0f);
    EXPECT_NEAR(r.cam.goalPitch, 12.0f * 0.017453292f, 1e-6f);
}

TEST(OrbitCamera, EdgeScrollingMargins) {
    struct Case { glm::vec2 mouse; bool rightHeld; float dx; };
    // The mouse at x 3 scrolls left and at x 1593 scrolls right, while 1592 and the centre do
    // nothing. Holding the right button stops edge scrolling altogether.
    const Case cases[] = {
        {{3, 450}, false, -1}, {{1593, 450}, false, +1}, {{1592, 450}, false, 0},
        {{800, 450}, false, 0}, {{3, 450}, true, 0},
    };
    for (const Case& c : cases) {
        Rig r;  // yaw 0: right is +x
        r.in.mousePos = c.mouse;
        r.in.mouseButtons[2] = c.rightHeld;
        // Setting the previous button state too makes this a held button rather than a fresh
        // press.
        r.in.prevMouseButtons[2] = c.rightHeld;
        const float before = r.cam.goalTarget.x;
        r.cam.update(r.input(), 0.05f);
        const float moved = r.cam.goalTarget.x - before;
        EXPECT_EQ(moved > 0 ? 1.0f : moved < 0 ? -1.0f : 0.0f, c.dx) << c.mouse.x;
    }
}

TEST(OrbitCamera, KeysCancelAndArrowsDoNotDouble) {
    Rig a, b;
    a.in.keys[keys::letter('W')] = 1;
    a.in.keys[keys::letter('S')] = 1;
    a.cam.update(a.input(), 0.05f);
    // W and S pull in opposite directions and cancel out, leaving z at 500.
    EXPECT_EQ(a.cam.goalTarget.z, 500.0f);

    b.in.keys[keys::letter('W')] = 1;
    b.in.keys[keys::Up] = 1;
    b.cam.update(b.input(), 0.05f);
    // Pan speed scales with distance: 120 × 1.1 × 0.05 gives 6.6 m toward -z at yaw 0. W and Up
    // together still move at single speed.
    EXPECT_NEAR(b.cam.goalTarget.z, 500.0f - 120.0f * 1.1f * 0.05f, 1e-3f) << "speed 1, not 2";
}

TEST(OrbitCamera, LongFramesMoveLikeATenthOfASecond) {
    Rig a, b;
    for (Rig* r : {&a, &b}) {
        r->in.keys[keys::letter('D')] = 1;
    }
    // A 0.5 s frame moves the goal and the smoothed target exactly like a 0.1 s frame, so frame
    // time is capped at a tenth of a second.
    a.cam.update(a.input(), 0.5f);
    b.cam.update(b.input(), 0.1f);
    EXPECT_EQ(a.cam.goalTarget, b.cam.goalTarget);
    EXPECT_EQ(a.cam.target, b.cam.target);
}

TEST(OrbitCamera, SmoothingConvergesAlikeAtAnyFrameRate) {
    Rig fast, slow;
    fast.cam.lookAt({600, 0, 600}, 60.0f);
    slow.cam.lookAt({600, 0, 600}, 60.0f);
    // Both rigs simulate one second, so exponential smoothing must land within 1 cm whatever the
    // step size.
    for (int i = 0; i < 120; ++i) fast.cam.update(fast.input(), 1.0f / 120);
    for (int i = 0; i < 30; ++i) slow.cam.update(slow.input(), 1.0f / 30);
    EXPECT_NEAR(fast.cam.target.x, slow.cam.target.x, 1e-2f);
    EXPECT_NEAR(fast.cam.distance, slow.cam.distance, 1e-2f);
}

TEST(OrbitCamera, LookAtRaisesLowPitchAndEyeStaysAboveGround) {
    Rig r;
    r.cam.goalPitch = 0.3f;
    r.cam.lookAt({500, 0, 500}, 50.0f);
    // lookAt lifts a pitch of 0.3 to 0.45 but leaves a steeper pitch of 0.8 as it is.
    EXPECT_EQ(r.cam.goalPitch, 0.45f);
    r.cam.goalPitch = 0.8f;
    r.cam.lookAt({500, 0, 500}, 50.0f);
    EXPECT_EQ(r.cam.goalPitch, 0.8f);

    // A steep hill behind the target: the eye rises to 2.5 m above it.
    r.cam.setTerrainQueries([](float, float z) { return z > 520 ? 300.0f : 0.0f; }, nullptr, {0, 0}, {1024, 1024});
    r.cam.setPose({500, 0, 500}, 0.0f, 0.3f, 100.0f);
    EXPECT_NEAR(r.cam.view().eye.y, 302.5f, 1e-3f);
    EXPECT_TRUE(std::isfinite(r.cam.view().eye.x));
}

TEST(OrbitCamera, WheelKeepsTheGroundPointUnderTheMouse) {
    Rig r;
    // The pick hits the plane y = 0. Rays pointing level or upward miss.
    auto plane = [](const render::Ray& ray) -> std::optional<glm::vec3> {
        if (ray.direction.y >= 0.0f) return std::nullopt;
        return ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
    };
    r.cam.setTerrainQueries([](float, float) { return 0.0f; }, plane, {0, 0}, {1024, 1024});
    r.cam.setPose({500, 0, 500}, 0.3f, 0.6f, 120.0f);
    r.in.mousePos = {1250, 260};
    const glm::vec2 viewport{1600, 900};
    const glm::vec3 before = *plane(r.cam.view().screenRay(r.in.mousePos, viewport));
    for (float notches : {1.0f, 2.0f, -1.0f}) {
        r.in.wheel = notches;
        r.cam.update(r.input(), 1.0f / 60);
        r.in.wheel = 0.0f;
        // 400 frames let the smoothing settle before the point under the mouse is measured again.
        for (int i = 0; i < 400; ++i) r.cam.update(r.input(), 1.0f / 60);
        const glm::vec3 after = *plane(r.cam.view().screenRay(r.in.mousePos, viewport));
        EXPECT_NEAR(after.x, before.x, 0.05f) << notches;
        EXPECT_NEAR(after.z, before.z, 0.05f) << notches;
    }
}

TEST(OrbitCamera, CameraKeysRestWhileCtrlIsHeld) {
    // With either Ctrl held, the pan and rotate keys are ignored, leaving combinations like Ctrl+S
    // to the shortcuts.
    for (Key ctrl : {keys::LCtrl, keys::RCtrl}) {
        Rig r;
        r.in.keys[ctrl] = 1;
        for (char c : {'S', 'W', 'A', 'D', 'Q', 'E'}) r.in.keys[keys::letter(c)] = 1;
        r.cam.update(r.input(), 0.05f);
        EXPECT_EQ(r.cam.goalTarget, glm::vec3(500, 0, 500));
        EXPECT_EQ(r.cam.goalYaw, 0.0f);
    }
}
