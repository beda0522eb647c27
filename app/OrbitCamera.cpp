/*
 * Keeps an orbit camera circling a ground target at a yaw, pitch and distance. Keyboard,
 * screen-edge, drag and wheel input in update only move the goal pose. clampGoal then keeps that
 * goal inside the terrain bounds and the distance and pitch limits, and sets its height to the
 * ground. The current pose eases toward the goal, and updateEye turns it into the view. setPose
 * and setTerrainQueries snap instead of easing.
 */
#include "app/OrbitCamera.h"

#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

namespace zlvr {

namespace {
}

OrbitCamera::OrbitCamera() { updateEye(); }

void OrbitCamera::setTerrainQueries(HeightQuery height, GroundPick pick, glm::vec2 bMin, glm::vec2 bMax) {
    heightQuery = std::move(height);
    groundPick = std::move(pick);
    boundsMin = bMin;
    boundsMax = bMax;
    // Snapping after the clamp stops the camera from gliding in from a pose set before the terrain
    // was known.
    clampGoal();
    snapToGoal();
    updateEye();
}

void OrbitCamera::setPose(glm::vec3 t, float y, float p, float d) {
    goalTarget = t;
    goalYaw = y;
    goalPitch = p;
    goalDistance = d;
    clampGoal();
    snapToGoal();
    updateEye();
}

void OrbitCamera::lookAt(glm::vec3 t, float d) {
    goalTarget = t;
    goalDistance = d;
    // This only raises pitch; clampGoal still caps it at maxPitchDegrees. There is no snap, so
    // update glides to the new pose.
    goalPitch = std::max(goalPitch, 0.45f);
    clampGoal();
}

void OrbitCamera::snapToGoal() {
    target = goalTarget;
    yaw = goalYaw;
    pitch = goalPitch;
    distance = goalDistance;
}

void OrbitCamera::clampGoal() {
    goalTarget.x = std::clamp(goalTarget.x, boundsMin.x, boundsMax.x);
    goalTarget.z = std::clamp(goalTarget.z, boundsMin.y, boundsMax.y);
    // The target always rests on the ground; with no heightQuery that is 0.
    goalTarget.y = groundAt(goalTarget.x, goalTarget.z);
    goalDistance = std::clamp(goalDistance, minDistance, maxDistance);
    goalPitch = std::clamp(goalPitch, minPitchDegrees * kDegree, maxPitchDegrees * kDegree);
}

void OrbitCamera::updateEye() {
    glm::vec3 eye;
    // Yaw 0 puts the eye on the +z side. Distance 120 and pitch 0.6 give about 99 units across and
    // 68 up.
    eye.x = target.x + distance * std::sin(yaw) * std::cos(pitch);
    eye.z = target.z + distance * std::cos(yaw) * std::cos(pitch);
    // The height is checked against the ground under the eye, not under the target, so hills
    // between them still lift it.
    eye.y = std::max(target.y + distance * std::sin(pitch), groundAt(eye.x, eye.z) + minEyeHeight);
    view_.eye = eye;
    view_.target = target;
    // This is 1% of the distance, clamped: 6 gives 0.1 and 120 gives 1.0.
    view_.nearPlane = std::clamp(distance * 0.01f, 0.1f, 1.0f);
}

void OrbitCamera::update(const CameraInput& ci, float dt) {
    const InputState& in = *ci.input;
    // Capping dt stops a long stall from turning into one big jump.
    dt = std::min(dt, 0.1f);

    float forward = 0.0f, right = 0.0f;
    // Taken before Q/E change goalYaw, so this frame's key panning uses the previous heading.
    const float panYaw = goalYaw;
    // Ctrl+S, Ctrl+Z and the other shortcuts share letters with the camera keys.
    const bool ctrl = in.down(keys::LCtrl) || in.down(keys::RCtrl);
    if (!ci.uiWantsKeys && !ctrl) {
        const bool arrows = ci.arrowKeysFree;
        if (in.down(keys::letter('W')) || (arrows && in.down(keys::Up))) forward = 1.0f;
        if (in.down(keys::letter('S')) || (arrows && in.down(keys::Down))) forward -= 1.0f;
        if (in.down(keys::letter('D')) || (arrows && in.down(keys::Right))) right = 1.0f;
        if (in.down(keys::letter('A')) || (arrows && in.down(keys::Left))) right -= 1.0f;
        if (in.down(keys::letter('Q'))) goalYaw += dt * turnSpeed;
        if (in.down(keys::letter('E'))) goalYaw -= dt * turnSpeed;
    }

    const glm::vec2 m = in.mousePos;
    const float w = ci.viewportWidth, h = ci.viewportHeight;
    if (edgeScrolling && m.x >= 0 && m.x < w && m.y >= 0 && m.y < h && in.mouseInWindow && in.hasFocus &&
        !ci.uiWantsMouse && !in.buttonDown(2) && !in.buttonDown(1)) {
        if (m.x <= edgeMargin) right -= 1.0f;
        if (m.x >= w - 1.0f - edgeMargin) right += 1.0f;
        if (m.y <= edgeMargin) forward += 1.0f;
        if (m.y >= h - 1.0f - edgeMargin) forward -= 1.0f;
    }

    const glm::vec2 fwdDir(-std::sin(panYaw), -std::cos(panYaw));
    const glm::vec2 rightDir(std::cos(panYaw), -std::sin(panYaw));
    // Normalizing keeps diagonal and edge-plus-key movement at the same speed as one direction.
    const float len = std::sqrt(right * right + forward * forward);
    if (len > 0.0f) {
        const bool shift = in.down(keys::LShift) || in.down(keys::RShift);
        // Speed grows with zoom: at distance 120, 1.1 gives 132 units per second.
        const float speed = goalDistance * panSpeed * (shift ? fastFactor : 1.0f);
        const glm::vec2 move = (forward / len * fwdDir + right / len * rightDir) * speed * dt;
        goalTarget.x += move.x;
        goalTarget.z += move.y;
    }

    if (in.buttonPressed(2)) rotating = !ci.uiWantsMouse;
    if (in.buttonPressed(1)) panning = !ci.uiWantsMouse;
    if (!in.buttonDown(2)) rotating = 0;
    if (!in.buttonDown(1)) panning = 0;

    if (rotating) {
        goalYaw -= in.mouseDelta.x * dragYawRate;
        goalPitch += in.mouseDelta.y * dragPitchRate;
    }
    if (panning) {
        const glm::vec2 curFwd(-std::sin(goalYaw), -std::cos(goalYaw));
        const glm::vec2 curRight(std::cos(goalYaw), -std::sin(goalYaw));
        // World units per pixel at the goal distance, so the ground follows the dragged mouse.
        const float s = std::tan(view_.fovY / 2.0f) * goalDistance * 2.0f / h;
        const glm::vec2 move = -(in.mouseDelta.x * s) * curRight + (in.mouseDelta.y * s) * curFwd;
        goalTarget.x += move.x;
        goalTarget.z += move.y;
    }

    if (!ci.uiWantsMouse && ci.wheelFree && in.wheel != 0.0f) {
        const float d2 = std::clamp(goalDistance * std::pow(wheelFactor, in.wheel), minDistance, maxDistance);
        if (groundPick) {
            if (auto hit = groundPick(view_.screenRay(m, {w, h}))) {
                // Going from 120 to 102 gives f = 0.15, so the target moves 15% toward the picked
                // point and the spot under the cursor stays roughly in place.
                const float f = 1.0f - d2 / goalDistance;
                goalTarget.x += (hit->x - goalTarget.x) * f;
                goalTarget.z += (hit->z - goalTarget.z) * f;
            }
        }
        goalDistance = d2;
    }

    clampGoal();

    // At dt = 1/60, k is about 0.21, and the easing keeps the same pace at any frame rate.
    const float k = 1.0f - std::exp(-smoothingRate * dt);
    target += k * (goalTarget - target);
    yaw += k * (goalYaw - yaw);
    pitch += k * (goalPitch - pitch);
    distance += k * (goalDistance - distance);
    updateEye();
}

} // namespace zlvr
