// [SECTION] Display point: sideways offset and rounded bends
// [SECTION] Smoothing of the drawn pose
// [SECTION] Drawing pose and picking

#include "guests/GuestSystem.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "paths/PathNetwork.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zlvr::guests {

namespace {

// Plan length: the y component is ignored, so slopes do not stretch distances.
float planLength(glm::vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The point at `fraction` of a polyline's 3D length, with the direction of
// its segment; false when the line has fewer than two points.
bool pointAtFraction(const std::vector<glm::vec3>& line, float fraction, glm::vec3& point, float& angle) {
    if (line.size() < 2) return false;
    float total = 0.0f;
    for (size_t k = 0; k + 1 < line.size(); ++k) total += glm::distance(line[k], line[k + 1]);
    float want = std::clamp(fraction, 0.0f, 1.0f) * total;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const glm::vec3 a = line[k], b = line[k + 1];
        const float len = glm::distance(a, b);
        angle = std::atan2(b.x - a.x, b.z - a.z);
        // A zero-length segment is skipped but still leaves its end as the point, so a line whose
        // points all coincide yields its last point.
        if (len < 0.0001f) {
            point = b;
            continue;
        }
        // The last segment takes whatever length is left, and the min caps the factor at 1 against
        // rounding. For example, segments of 3 and 5 with fraction 0.5 want 4 m: the first segment
        // leaves 1 m, and the point stops 1 m into the second.
        if (want <= len || k + 2 == line.size()) {
            point = a + (b - a) * std::min(1.0f, want / len);
            return true;
        }
        want -= len;
    }
    // Reached only when the final segment is degenerate, and point then holds that segment's end.
    return true;
}

} // namespace

// [SECTION] Display point

float GuestSystem::cornerCut(int32_t node) const {
    // A node outside the cut table gets 0, which means no rounding at that bend.
    return node >= 0 && size_t(node) < cornerCuts.size() ? cornerCuts[size_t(node)] : 0.0f;
}

// Bends are rounded only for walking or leaving guests on an edge between two distinct, valid
// nodes. The end node B is checked before the start node A.
bool GuestSystem::cornerPoint(const Guest& g, glm::vec3& point, float& angle) const {
    if ((g.state != Walking && g.state != Leaving) || g.atDestination) return false;
    const int32_t A = g.fromNode, B = g.toNode;
    if (A < 0 || B < 0 || A == B || size_t(A) >= adjacency.size() || size_t(B) >= adjacency.size()) return false;
    // The control point is the corner node K. The curve's ends lie c metres in plan along the
    // edges towards P and Q, and never past those neighbours. As t runs from 0 to 1 the point
    // moves from the P side to the Q side, and the angle is updated only where the tangent is not
    // degenerate.
    auto curve = [&](int32_t K, int32_t P, int32_t Q, float c, float t) {
        const glm::vec3 k = paths->nodes[size_t(K)].position;
        const glm::vec3 p = paths->nodes[size_t(P)].position, q = paths->nodes[size_t(Q)].position;
        const glm::vec3 p0 = k + (p - k) * std::min(1.0f, c / std::max(0.001f, planLength(p - k)));
        const glm::vec3 p2 = k + (q - k) * std::min(1.0f, c / std::max(0.001f, planLength(q - k)));
        point = (1.0f - t) * (1.0f - t) * p0 + 2.0f * t * (1.0f - t) * k + t * t * p2;
        const glm::vec3 tangent = 2.0f * t * (p2 - k) + 2.0f * (1.0f - t) * (k - p0);
        if (planLength(tangent) > 0.001f) angle = std::atan2(tangent.x, tangent.z);
    };
    // Reads only the first two adjacency entries and returns whichever of them is not `not_`.
    auto otherOf = [&](int32_t node, int32_t not_) {
        const auto& n = adjacency[size_t(node)];
        return int32_t(n[0]) == not_ ? int32_t(n[1]) : int32_t(n[0]);
    };
    const float cb = cornerCut(B);
    if (cb > 0.0f) {
        const float d = planLength(g.position - paths->nodes[size_t(B)].position);
        const int32_t N = otherOf(B, A);
        // When B's other neighbour is A itself, the edge is a dead end and is not rounded.
        if (d < cb && N != A) {
            // Approaching B, a distance falling from cb to 0 maps t from 0 to 0.5, so the guest is
            // at the curve's midpoint on reaching the node. For example, cb 2 and d 1 give t 0.25.
            curve(B, A, N, cb, (1.0f - d / cb) * 0.5f);
            return true;
        }
    }
    const float ca = cornerCut(A);
    if (ca > 0.0f) {
        const float d = planLength(g.position - paths->nodes[size_t(A)].position);
        const int32_t M = otherOf(A, B);
        if (d < ca && M != B) {
            // Leaving A, a distance rising from 0 to ca maps t from 0.5 to 1, which continues the
            // same bend from its midpoint. The two halves therefore meet at the node.
            curve(A, M, B, ca, 0.5f + 0.5f * d / ca);
            return true;
        }
    }
    return false;
}

// Gives the point to draw before any smoothing: the bend-rounded point, pushed sideways by
// lateralOffset at right angles to the heading in plan.
glm::vec3 GuestSystem::undelayedDisplayPoint(const Guest& g, float* angleOut, HeadingTurn* turn) const {
    glm::vec3 p = g.position;
    float angle = g.yaw;
    if (g.state == Walking || g.state == Leaving) {
        cornerPoint(g, p, angle);
        // An angle whose sine and cosine are known is not turned again.
        if (turn && std::bit_cast<uint32_t>(turn->yaw) != std::bit_cast<uint32_t>(angle))
            *turn = {angle, std::sin(angle), std::cos(angle)};
        const float c = turn ? turn->cos : std::cos(angle), s = turn ? turn->sin : std::sin(angle);
        p += g.lateralOffset * glm::vec3(c, 0.0f, -s);
    }
    if (angleOut) *angleOut = angle;
    return p;
}

glm::vec3 GuestSystem::displayPosition(const Guest& g) const {
    // Once a smoothed pose exists it is used; otherwise the raw point is.
    return g.drawnValid ? g.drawnPosition : undelayedDisplayPoint(g);
}

// [SECTION] Smoothing

void GuestSystem::smoothDrawPose(uint32_t guest, float dt) {
    Guest& g = population->guests[guest];
    float angle = 0.0f;
    // Grown to the guest count so that indexing by guest stays in range after new arrivals.
    if (headingTurns.size() < population->guests.size()) headingTurns.resize(population->guests.size());
    const glm::vec3 target = undelayedDisplayPoint(g, &angle, &headingTurns[guest]);
    // Riders and first frames snap to the target. Riders keep drawnValid at 0, so the first frame
    // after a ride snaps as well.
    if (g.state == OnRide || !g.drawnValid) {
        g.drawOffset = glm::vec3(0.0f);
        g.drawnPosition = target;
        g.drawnYaw = angle;
        g.drawnValid = g.state == OnRide ? 0 : 1;
        g.drawnMoving = 0;
        return;
    }
    const float mismatch = planLength(target + g.drawOffset - g.drawnPosition);
    // A target that jumps more than 12 m is snapped to. A smaller jump is absorbed into the
    // offset, so the drawn point stays where it was and then glides.
    if (mismatch > 12.0f) g.drawOffset = glm::vec3(0.0f);
    else if (mismatch > 0.01f) g.drawOffset = g.drawnPosition - target;
    const float u = planLength(g.drawOffset);
    // The offset's length shrinks by 2 m per second and never past zero. For example, an offset of
    // 1 m with dt 0.1 becomes 0.8 m.
    if (u > 0.0001f) g.drawOffset *= (u - std::min(2.0f * dt, u)) / u;
    const glm::vec3 before = g.drawnPosition;
    g.drawnPosition = target + g.drawOffset;
    const glm::vec3 moved = g.drawnPosition - before;
    const float speed = planLength(moved) / std::max(dt, 0.0001f);
    g.drawnMoving = speed > 0.12f;
    // Above 0.2 m/s the yaw follows the drawn motion; below it, it follows the path angle.
    const float heading = speed > 0.2f ? headingOf(moved.x, moved.z) : angle;
    // Eases by the wrapped difference, so the turn takes the short way round. The factor is capped
    // at 1, so it never overshoots.
    g.drawnYaw += wrapAngle(heading - g.drawnYaw) * std::min(7.0f * dt, 1.0f);
}

// [SECTION] Drawing pose and picking

GuestPose GuestSystem::guestPose(uint32_t guest) const {
    GuestPose pose;
    // An out-of-range index returns a default-constructed pose.
    if (guest >= population->guests.size()) return pose;
    const Guest& g = population->guests[guest];
    pose.position = displayPosition(g);
    pose.yaw = g.drawnValid ? g.drawnYaw : g.yaw;
    pose.animPhase = g.animPhase;
    pose.walking = g.drawnValid ? g.drawnMoving : uint8_t(g.state == Walking || g.state == Leaving);
    pose.visible = 1;
    // Only a guest shopping at a valid destination of kind 0 gets the shop visit animation.
    if (g.state != Shopping || !validDestination(g.destination)) return pose;
    const Destination& d = destinations[size_t(g.destination)];
    if (d.kind != 0) return pose;
    // shopKind 3 is treated as a toilet: a 12 s visit, standing at the service point and hidden
    // while inside.
    const bool toilet = d.shopKind == 3;
    const float D = toilet ? 12.0f : 8.0f;
    // e grows as stateTimer falls and is clamped to [0, D], so it measures how far the visit has
    // gone.
    const float e = std::clamp(D - g.stateTimer, 0.0f, D);
    const glm::vec3 slot =
        d.servicePoint + d.sideAxis * (toilet ? 0.0f : (float(g.seed % 5) - 2.0f) * 0.6f);
    pose.animPhase = g.animPhase + 3.2f * 1.3f * e;
    std::vector<glm::vec3> walk{g.position};
    for (const glm::vec3& p : d.approachPath) walk.push_back({p.x, g.position.y, p.z});
    walk.push_back(slot);
    auto along = [&](float f, float& angle) {
        glm::vec3 p = slot;
        angle = g.yaw;
        pointAtFraction(walk, f, p, angle);
        return p;
    };
    float angle = 0.0f;
    // During the first 2.5 s the guest walks in along the approach with a smoothstep ease. For
    // example, e 1.25 gives f 0.5 and fraction 0.5.
    if (e < 2.5f) {
        const float f = e / 2.5f;
        pose.position = along(f * f * (3.0f - 2.0f * f), angle);
        pose.yaw = angle;
        pose.walking = 1;
    } else if (e < D - 2.5f) {
        pose.position = toilet ? d.innerPoint : slot;
        // Faces the translation column of the shop's transform.
        const glm::vec3 origin(d.transform[3]);
        pose.yaw = std::atan2(origin.x - slot.x, origin.z - slot.z);
        pose.walking = 0;
        pose.visible = toilet ? 0 : 1;
    } else {
        // The last 2.5 s replay the walk in reverse, with the yaw turned half a circle.
        const float f = (e - (D - 2.5f)) / 2.5f;
        pose.position = along(1.0f - f * f * (3.0f - 2.0f * f), angle);
        pose.yaw = angle + 3.14159265f;
        pose.walking = 1;
    }
    return pose;
}

std::optional<uint32_t> GuestSystem::pickGuest(const render::Ray& ray, float radius) const {
    std::optional<uint32_t> best;
    float bestT = 0.0f;
    const std::vector<Guest>& guests = population->guests;
    for (uint32_t i = 0; i < guests.size(); ++i) {
        const Guest& g = guests[i];
        if (!g.alive || g.state == OnRide) continue;
        // Guests are tested at a point 0.9 m above their drawn position.
        const glm::vec3 p = displayPosition(g) + glm::vec3(0.0f, 0.9f, 0.0f);
        const float t = glm::dot(ray.direction, p - ray.origin);
        // Keeps the nearest hit in front of the origin; on equal t the lower index wins.
        if (t <= 0.0f || (best && t >= bestT)) continue;
        if (glm::distance(p, ray.origin + t * ray.direction) >= radius) continue;
        best = i;
        bestT = t;
    }
    return best;
}

} // namespace zlvr::guests
