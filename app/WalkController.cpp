/*
 * Moves a figure and its following camera for walking around the park. start places the walker and
 * camera. Each update turns and zooms the camera, reads the movement keys, steps the feet and
 * slides them along blocked ground using the caller's free test, turns the body, settles the feet
 * onto the caller's height query, and ends in updateView. walkGroundHeight supplies a ground
 * height that includes paths. chooseEntranceToBoard picks an entrance using an armed flag that the
 * caller keeps between frames.
 */
#include "app/WalkController.h"

#include "engine/platform/SmallMath.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

namespace zlvr {

namespace {

// walkPhase grows by the length of the attempted step, so it still advances while the walker is
// fully blocked.
constexpr float kPhasePerMetre = 3.2f;
// The feet stay within [1, 1023] in x and z whatever the terrain's extent is.
constexpr float kMinFeet = 1.0f, kMaxFeet = 1023.0f;

bool eitherDown(const InputState& in, Key a, Key b) { return in.down(a) || in.down(b); }

} // namespace

// With yaw 0, forward is (0, -1) and right is (1, 0), so right is forward turned a quarter turn
// clockwise seen from above.
glm::vec2 WalkController::cameraForward() const { return {std::sin(cameraYaw), -std::cos(cameraYaw)}; }

glm::vec2 WalkController::cameraRight() const { return {std::cos(cameraYaw), std::sin(cameraYaw)}; }

void WalkController::start(glm::vec3 position, float yaw) {
    feet = position;
    bodyYaw = yaw;
    active = 1;
    moving = 0;
    running = 0;
    // This maps the body yaw to the camera yaw whose forward matches the body's facing. Example:
    // body yaw 0 faces +z, and atan2(0, -1) = π gives camera forward (0, 1).
    cameraYaw = std::atan2(std::sin(yaw), -std::cos(yaw));
    cameraPitch = 0.35f;
    cameraDistance = 7.0f;
    // With an empty height query the eye is not lifted above the ground on this first frame.
    updateView({});
}

void WalkController::update(const InputState& in, bool uiWantsMouse, bool uiWantsKeyboard, const HeightQuery& height,
                            float dt, const FreeTest& free) {
    if (!active) return;

    if (!uiWantsMouse) {
        if (in.buttonDown(2) || in.buttonDown(1)) {
            cameraYaw += in.mouseDelta.x * 0.006f;
            cameraPitch = std::clamp(cameraPitch + in.mouseDelta.y * 0.004f, kMinPitch, kMaxPitch);
        }
        if (in.wheel != 0.0f)
            cameraDistance = std::clamp(cameraDistance * std::pow(0.88f, in.wheel), kMinDistance, kMaxDistance);
    }

    float forward = 0.0f, right = 0.0f;
    if (!uiWantsKeyboard) {
        if (eitherDown(in, keys::letter('W'), keys::Up)) forward = 1.0f;
        // The first key of each pair assigns and the opposite key subtracts, so holding W and S
        // together gives 0 and no movement.
        if (eitherDown(in, keys::letter('S'), keys::Down)) forward -= 1.0f;
        if (eitherDown(in, keys::letter('D'), keys::Right)) right = 1.0f;
        if (eitherDown(in, keys::letter('A'), keys::Left)) right -= 1.0f;
    }
    moving = forward != 0.0f || right != 0.0f;
    // With dt capped at 0.1, a long frame moves at most 0.19 m walking or 0.5 m running.
    const float stepDt = std::min(dt, 0.1f);
    running = moving && eitherDown(in, keys::LShift, keys::RShift);

    if (moving) {
        const float step = stepDt * (running ? kRunSpeed : kWalkSpeed);
        // Normalising keeps diagonal steps at the same speed as straight ones.
        const glm::vec2 dir = glm::normalize(right * cameraRight() + forward * cameraForward());
        const float dx = dir.x * step, dz = dir.y * step;
        // The full step is taken when there is no test, or when the walker already stands on
        // blocked ground, which lets it walk out. Otherwise the code tries the full step, then x
        // alone, then z alone, and stops if none is free.
        if (!free || !free(feet.x, feet.z) || free(feet.x + dx, feet.z + dz)) {
            feet.x += dx;
            feet.z += dz;
        } else if (free(feet.x + dx, feet.z)) {
            feet.x += dx;
        } else if (free(feet.x, feet.z + dz)) {
            feet.z += dz;
        } else {
            moving = 0;
        }
        // The body turns toward the wanted direction even when blocked, so
        // a walker facing a wall shows where it tries to go.
        const float targetYaw = std::atan2(dir.x, dir.y);
        // remainder wraps the difference into [-π, π] so the body turns the short way. At dt 0.016
        // it covers 16% of the remaining angle each frame.
        bodyYaw += std::remainder(targetYaw - bodyYaw, kTwoPi) * std::min(10.0f * stepDt, 1.0f);
        walkPhase += kPhasePerMetre * step;
    }
    if (!moving) running = 0;

    // The clamp comes after the free test and can override its result at the edges.
    feet.x = std::clamp(feet.x, kMinFeet, kMaxFeet);
    feet.z = std::clamp(feet.z, kMinFeet, kMaxFeet);

    if (height) {
        const float g = height(feet.x, feet.z);
        // Climbing is immediate (no sinking into a kerb), descending smoothed.
        if (g > feet.y) feet.y = g;
        else feet.y += (g - feet.y) * std::min(12.0f * stepDt, 1.0f);
    }
    updateView(height);
}

void WalkController::updateView(const HeightQuery& height) {
    const float cp = std::cos(cameraPitch);
    // Example: with camera yaw π, pitch 0 and distance 7, the eye sits at feet z - 7, behind a
    // walker facing +z.
    glm::vec3 eye{feet.x - std::sin(cameraYaw) * cp * cameraDistance,
                  feet.y + kEyeAboveFeet + std::sin(cameraPitch) * cameraDistance,
                  feet.z + std::cos(cameraYaw) * cp * cameraDistance};
    // The eye stays at least 0.4 m above the ground under it, so the camera does not sink into
    // hills.
    if (height) eye.y = std::max(eye.y, height(eye.x, eye.z) + 0.4f);
    view.eye = eye;
    view.target = feet + glm::vec3(0.0f, kEyeAboveFeet, 0.0f);
    view.up = {0.0f, 1.0f, 0.0f};
    // The vertical field of view is π/3 radians, the same as the default view.
    view.fovY = 1.0471976f;
    view.nearPlane = 0.1f;
}

float walkGroundHeight(const terrain::TerrainGrid& terrain, const paths::PathNetwork& paths, float x, float z,
                       float reference) {
    const float extent = terrain.extent();
    // Outside the terrain the ground is taken as height 0.
    const float t = (x >= 0.0f && z >= 0.0f && x <= extent && z <= extent) ? terrain.heightAt(x, z) : 0.0f;
    if (auto hit = paths.nearestSegment({x, reference, z}, 0.15f)) {
        const float p = hit->point.y + 0.06f;
        // Example: for feet at 2.0, a kerb surface at 2.3 gives 2.36 and is stepped onto, while a
        // bridge deck at 5.0 gives 5.06, which is more than 3.2, so the terrain height is
        // returned.
        if (p <= reference + 1.2f && p > t) return p;
    }
    return t;
}

int chooseEntranceToBoard(std::span<const EntranceCandidate> entrances, glm::vec3 feet, float bodyYaw, bool moving,
                          uint8_t& armed) {
    const glm::vec2 facing{std::sin(bodyYaw), std::cos(bodyYaw)};
    bool anyNear = false;
    int chosen = -1;
    for (size_t i = 0; i < entrances.size(); ++i) {
        const EntranceCandidate& e = entrances[i];
        const float dx = e.point.x - feet.x, dz = e.point.z - feet.z;
        if (std::sqrt(dx * dx + dz * dz) > 1.6f || std::abs(e.point.y - feet.y) > 2.5f) continue;
        anyNear = true;
        // Nearness is recorded before these checks, so a walker that is disarmed or standing still
        // near an entrance keeps boarding disarmed.
        if (chosen >= 0 || !armed || !moving) continue;
        const glm::vec2 inward{-e.direction.x, -e.direction.z};
        const float len = std::sqrt(inward.x * inward.x + inward.y * inward.y);
        // An entrance with no horizontal direction can never be chosen.
        if (len <= 0.001f) continue;
        if (glm::dot(inward / len, facing) > 0.3f) chosen = int(i);
    }
    // When an entrance is near but not chosen, armed keeps its value.
    if (chosen >= 0) armed = 0;
    else if (!anyNear) armed = 1;
    return chosen;
}

} // namespace zlvr
