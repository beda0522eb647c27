/*
 * Computes the guest-follow camera for each frame. pickGuestToFollow chooses a guest index.
 * followPoseOnFoot gives the FollowPose of a guest on foot. followWantedEye places the eye behind
 * that pose's head, and advanceFollowView eases the view toward that eye and head. Memory between
 * frames lives in the caller's variables, reached through the references in FollowViewState.
 */
#include "app/FollowCamera.h"

#include "guests/GuestPopulation.h"
#include "guests/GuestSystem.h"
#include "terrain/OccupancyGrid.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace zlvr {

std::optional<uint32_t> pickGuestToFollow(const std::vector<guests::Guest>& guests, double clock) {
    std::vector<uint32_t> all, busy;
    for (uint32_t i = 0; i < guests.size(); ++i) {
        const guests::Guest& g = guests[i];
        if (!g.alive || g.state == guests::Leaving) continue;
        all.push_back(i);
        // Busy means not walking, or walking with a destination index of 0 or more; a negative
        // destination counts as none.
        if (g.state != guests::Walking || g.destination >= 0) busy.push_back(i);
    }
    const std::vector<uint32_t>& pool = busy.empty() ? all : busy;
    if (pool.empty()) return std::nullopt;
    // A zero or negative clock picks index 0; e.g. clock 12.3456 gives 12345 ms, and a pool of 7
    // picks pool[12345 % 7] = pool[4].
    const uint64_t ms = clock > 0.0 ? uint64_t(clock * 1000.0) : 0;
    return pool[size_t(ms % pool.size())];
}

FollowPose followPoseOnFoot(const guests::GuestPose& pose, const guests::Destination* destination) {
    FollowPose out;
    out.position = pose.position;
    out.forward = {std::sin(pose.yaw), 0.0f, std::cos(pose.yaw)};
    // Only shops have a counter; a ride's destination leaves its service
    // point at the origin, which must not pull the camera there.
    if (pose.walking || !destination || destination->kind != 0) return out;
    // At a shop the camera subject moves to the counter and faces from it toward the shop's
    // position, flattened to the ground plane.
    out.position = destination->servicePoint;
    const glm::vec2 toShop{destination->position.x - destination->servicePoint.x,
                           destination->position.z - destination->servicePoint.z};
    const float len = std::sqrt(toShop.x * toShop.x + toShop.y * toShop.y);
    // A counter at the shop's own position gives no direction, so the forward from the drawn yaw
    // is kept.
    if (len > 1e-4f) out.forward = {toShop.x / len, 0.0f, toShop.y / len};
    return out;
}

glm::vec3 followHead(const FollowPose& pose) { return pose.position + kFollowHeadHeight * pose.up; }

glm::vec3 followWantedEye(const FollowPose& pose, const std::function<std::optional<float>(float, float)>& terrainHeight,
                          const OccupancyGrid& occupancy) {
    const glm::vec3 head = followHead(pose);
    // Seated riders get 6 m behind and 2 m above along the seat's own axes, with no terrain or
    // obstacle checks.
    if (pose.seated) return head - 6.0f * pose.forward + 2.0f * pose.up;

    const glm::vec3 across = glm::cross(pose.up, pose.forward);
    const float acrossLen = glm::length(across);
    // If up and forward are parallel their cross product is zero, so the eye gets no sideways
    // offset.
    const glm::vec3 side = acrossLen > 0.0f ? across / acrossLen : glm::vec3(0.0f);
    glm::vec3 eye = head - 4.5f * pose.forward + 1.6f * pose.up + 0.8f * side;
    if (terrainHeight) {
        // Keeps the eye at least 1.2 m above the ground wherever the terrain answers a height.
        if (auto ground = terrainHeight(eye.x, eye.z)) eye.y = std::max(eye.y, *ground + 1.2f);
    }
    const float d = glm::length(eye - head);
    if (d > 0.1f) {
        // Pull the eye in out of walls and trees, 0.4 m at a time.
        const glm::vec3 dir = (eye - head) / d;
        float dist = d;
        // E.g. with d = 5 the loop tests 5, 4.6, 4.2 and so on, stopping at the first free point;
        // if every point is blocked, dist ends near 1.0 and the max below puts the eye at 1.2 m.
        while (dist > 1.2f) {
            const glm::vec3 p = head + dir * dist;
            if (!occupancy.isBlocked({p.x, p.z}, 0.4f)) break;
            dist -= 0.4f;
        }
        eye = head + dir * std::max(dist, 1.2f);
    }
    return eye;
}

void advanceFollowView(FollowViewState s, const FollowPose& pose, glm::vec3 wantedEye, float frameSeconds) {
    const glm::vec3 head = followHead(pose);
    // A switch between seated and on foot starts a 0.6 s hold, and the view glides during it
    // instead of snapping.
    if (pose.seated != bool(s.seatedLastFrame)) s.seatSwitchHold = 0.6f;
    s.seatedLastFrame = pose.seated;
    s.seatSwitchHold = std::max(0.0f, s.seatSwitchHold - frameSeconds);
    // Once the hold runs out, a seated view snaps to the wanted eye every frame, so it tracks the
    // seat through loops without lag.
    const bool snap = pose.seated && s.seatSwitchHold <= 0.0f;

    // Exponential easing: at 60 fps (dt ≈ 0.0167) k ≈ 0.064, and the share of the gap left after t
    // seconds is e^(-4t) whatever the frame rate.
    const float k = 1.0f - std::exp(-4.0f * frameSeconds);
    if (!s.valid || snap || glm::length(head - s.view.target) > 25.0f) {
        s.view.eye = wantedEye;
        s.view.target = head;
    } else {
        s.view.eye += k * (wantedEye - s.view.eye);
        s.view.target += k * (head - s.view.target);
    }
    // Up stays world-vertical even when the seat banks; only the eye's position follows the seat's
    // axes.
    s.view.up = {0.0f, 1.0f, 0.0f};
    s.view.fovY = kFollowFovY;
    s.view.nearPlane = 0.1f;
    s.valid = 1;
}

} // namespace zlvr
