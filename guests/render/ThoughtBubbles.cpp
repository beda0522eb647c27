/*
 * Chooses a symbol for each guest, builds the symbol meshes and, each frame, fills the instance
 * lists for bubble discs and symbols. thoughtIconFor reads a guest's needs and current thought.
 * collectThoughtBubbles calls it for guests near the eye, filters them by the pose's distance and
 * view direction, sorts the survivors nearest first and keeps a spread-out subset. Each symbol
 * instance is placed from its disc's matrix, so the two share position, facing and bob. The icon
 * number that buildThoughtIconMesh takes is the same one that picks the per-icon instance list.
 */
#include "guests/render/ThoughtBubbles.h"

// [SECTION] Icon choice
// [SECTION] Icon meshes
// [SECTION] Bubbles of a frame

#include "engine/render/CameraView.h"
#include "engine/render/MeshPrimitives.h"
#include "guests/GuestPopulation.h"
#include "guests/GuestSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {
namespace {

constexpr glm::vec4 kOrange{0.95f, 0.55f, 0.2f, 1.0f};
constexpr glm::vec4 kGreen{0.3f, 0.75f, 0.45f, 1.0f};
constexpr glm::vec4 kRed{0.9f, 0.3f, 0.25f, 1.0f};
constexpr glm::vec4 kSick{0.55f, 0.75f, 0.25f, 1.0f};

constexpr glm::vec3 X{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 Y{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 Z{0.0f, 0.0f, 1.0f};

} // namespace

// [SECTION] Icon choice

std::optional<ThoughtIcon> thoughtIconFor(const Guest& guest) {
    // Each need maps to an icon and a level it must reach: tiredness needs 88, the others 72.
    struct NeedIcon { Need need; uint8_t icon; float threshold; };
    constexpr NeedIcon kNeedIcons[] = {{Toilet, 2, 72.0f}, {Hunger, 0, 72.0f}, {Thirst, 1, 72.0f},
                                       {Tiredness, 3, 88.0f}};
    std::optional<ThoughtIcon> chosen;
    float best = 0.0f;
    // The highest need that qualifies wins. The strict comparison keeps the earlier table entry on
    // a tie, so toilet at 80 beats hunger at 80.
    for (const NeedIcon& n : kNeedIcons) {
        const float value = guest.needs[n.need];
        if (value < n.threshold) continue;
        if (!chosen || value > best) {
            chosen = ThoughtIcon{n.icon, kOrange};
            best = value;
        }
    }
    // A live thought takes precedence over any need. A thought that is not listed falls through to
    // the need result.
    if (guest.thoughtTimer > 0.0f) {
        switch (guest.thought) {
        case ThinkHungry: return ThoughtIcon{0, kOrange};
        case ThinkThirsty: return ThoughtIcon{1, kOrange};
        case ThinkToilet: return ThoughtIcon{2, kOrange};
        case ThinkTired: return ThoughtIcon{3, kOrange};
        case ThinkGreatRide:
        case ThinkTasty:
        case ThinkSouvenir: return ThoughtIcon{7, kGreen};
        case ThinkTooExpensive: return ThoughtIcon{6, kRed};
        case ThinkQueueTooLong: return ThoughtIcon{5, kRed};
        case ThinkSick: return ThoughtIcon{8, kSick};
        default: break;
        }
    }
    return chosen;
}

// [SECTION] Icon meshes

namespace {

// The box uses the world axes by default. Passing other unit axes tilts it, as the straw and the Z
// stroke do.
void box(render::MeshData& m, glm::vec3 centre, glm::vec3 half, glm::vec3 ax = X, glm::vec3 ay = Y,
         glm::vec3 az = Z) {
    render::addBox(m, centre, ax, ay, az, half, 1.0f, 0.02f);
}

void boxMinMax(render::MeshData& m, glm::vec3 lo, glm::vec3 hi) { render::addBoxMinMax(m, lo, hi, 1.0f, 0.02f); }

// A sphere flattened along z and moved, for discs, eyes and coin faces.
void flatSphere(render::MeshData& m, float radius, uint32_t segments, float zScale, glm::vec3 at) {
    const glm::mat4 t = glm::translate(glm::mat4(1.0f), at) * glm::scale(glm::mat4(1.0f), {1.0f, 1.0f, zScale});
    render::appendTransformed(m, render::makeSphere(radius, segments, 8), t);
}

// One triangle seen from +z, then the same seen from -z.
void twoSidedTriangle(render::MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Example: the happy-face mouth a=(-0.17,0.04), b=(0.17,0.04), c=(0,-0.2) has cross z =
    // 0.34·(-0.24) = -0.0816. So for side +1, b and c are swapped, and for side -1 they are kept.
    // Each copy then winds towards the side its normal points to.
    for (const float side : {1.0f, -1.0f}) {
        const uint32_t first = uint32_t(m.vertices.size());
        const glm::vec3 n(0.0f, 0.0f, side);
        const glm::vec3 geometric = glm::cross(b - a, c - a);
        const bool keep = geometric.z * side > 0.0f;
        m.vertices.push_back({a, n, {0.0f, 0.0f}});
        m.vertices.push_back({keep ? b : c, n, {1.0f, 0.0f}});
        m.vertices.push_back({keep ? c : b, n, {0.5f, 1.0f}});
        for (uint32_t i = 0; i < 3; ++i) m.indices.push_back(first + i);
    }
}

} // namespace

render::MeshData buildThoughtIconMesh(uint8_t icon) {
    render::MeshData m;
    switch (icon) {
    case 0: // fork
        boxMinMax(m, {-0.03f, -0.22f, -0.03f}, {0.03f, 0.05f, 0.03f});
        for (int k = -1; k <= 1; ++k) box(m, {0.07f * float(k), 0.12f, 0.0f}, {0.02f, 0.08f, 0.03f});
        break;
    case 1: // cup and straw
        boxMinMax(m, {-0.11f, -0.18f, -0.03f}, {0.11f, 0.12f, 0.03f});
        // The axes (1,2,0) and (-2,1,0) are perpendicular, so the straw is a box rotated about z.
        box(m, {0.05f, 0.2f, 0.0f}, {0.11f, 0.02f, 0.03f}, glm::normalize(glm::vec3(1.0f, 2.0f, 0.0f)),
            glm::normalize(glm::vec3(-2.0f, 1.0f, 0.0f)));
        break;
    case 2: // toilet sign
        flatSphere(m, 0.12f, 12, 0.22f, {0.0f, -0.06f, 0.0f});
        box(m, {0.0f, 0.13f, 0.0f}, {0.045f, 0.12f, 0.03f});
        break;
    case 3: // Z
        boxMinMax(m, {-0.12f, 0.1f, -0.03f}, {0.12f, 0.15f, 0.03f});
        boxMinMax(m, {-0.12f, -0.15f, -0.03f}, {0.12f, -0.1f, 0.03f});
        box(m, glm::vec3(0.0f), {0.16f, 0.025f, 0.03f}, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f)),
            glm::normalize(glm::vec3(-1.0f, 1.0f, 0.0f)));
        break;
    case 4: // three dots
        for (int k = -1; k <= 1; ++k) box(m, {0.13f * float(k), 0.0f, 0.0f}, {0.045f, 0.045f, 0.03f});
        break;
    case 5: // clock
        flatSphere(m, 0.2f, 14, 0.12f, glm::vec3(0.0f));
        boxMinMax(m, {-0.02f, 0.0f, 0.02f}, {0.02f, 0.15f, 0.05f});
        box(m, {0.055f, 0.0f, 0.035f}, {0.055f, 0.02f, 0.015f});
        break;
    case 6: // coin
        flatSphere(m, 0.19f, 14, 0.12f, glm::vec3(0.0f));
        boxMinMax(m, {-0.03f, -0.16f, 0.02f}, {0.03f, 0.16f, 0.06f});
        break;
    case 7: // happy face
        flatSphere(m, 0.1f, 12, 0.25f, {-0.08f, 0.07f, 0.0f});
        flatSphere(m, 0.1f, 12, 0.25f, {0.08f, 0.07f, 0.0f});
        twoSidedTriangle(m, {-0.17f, 0.04f, 0.0f}, {0.17f, 0.04f, 0.0f}, {0.0f, -0.2f, 0.0f});
        break;
    case 8: // sick face
        // Four boxes 0.1 wide step to the right, alternating between y -0.09 and -0.03, to form a
        // zigzag mouth: i=0 spans x -0.15..-0.05 low, and i=1 spans -0.05..0.05 higher.
        for (int i = 0; i < 4; ++i) {
            const float y0 = i % 2 == 0 ? -0.09f : -0.03f;
            boxMinMax(m, {-0.15f + 0.1f * float(i), y0, -0.03f}, {-0.05f + 0.1f * float(i), y0 + 0.06f, 0.03f});
        }
        box(m, {-0.1f, 0.14f, 0.0f}, {0.03f, 0.04f, 0.03f});
        box(m, {0.1f, 0.14f, 0.0f}, {0.03f, 0.04f, 0.03f});
        break;
    default: break;
    }
    return m;
}

render::Material thoughtBubbleMaterial() {
    render::Material m;
    m.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    m.metallic = 0.0f;
    m.roughness = 0.6f;
    m.emissive = glm::vec3(0.35f);
    return m;
}

// [SECTION] Bubbles of a frame

void collectThoughtBubbles(const GuestPopulation& population, const GuestSystem& system,
                           const render::CameraView& camera, double time, ThoughtBubbleLists& out) {
    // Both lists are emptied first, so a frame with no candidates draws no bubbles.
    out.bubbleInstances.clear();
    for (auto& list : out.iconInstances) list.clear();

    const glm::vec3 eye = camera.eye;
    const glm::vec3 forward = camera.viewBasis().forward;
    std::vector<ThoughtBubble> candidates;
    for (uint32_t i = 0; i < population.guests.size(); ++i) {
        const Guest& g = population.guests[i];
        if (!g.alive || g.state == OnRide) continue;
        const glm::vec3 toGuest = g.position - eye;
        // A cheap pre-filter on the stored position (23 m, squared) runs before the icon and pose
        // lookups. The exact 4 to 20 m test below uses the pose position.
        if (glm::dot(toGuest, toGuest) > 529.0f) continue;
        const std::optional<ThoughtIcon> icon = thoughtIconFor(g);
        if (!icon) continue;
        const GuestPose pose = system.guestPose(i);
        if (!pose.visible) continue;
        const glm::vec3 toPose = pose.position - eye;
        const float d2 = glm::dot(toPose, toPose);
        if (d2 < 16.0f || d2 > 400.0f) continue;
        // Requires the direction to the guest to lie within about 63 degrees of the view direction
        // (cosine 0.45).
        if (glm::dot(forward, toPose / std::sqrt(d2)) < 0.45f) continue;
        // The bubble sits 2.15 above the pose position.
        candidates.push_back({d2, pose.position + glm::vec3(0.0f, 2.15f, 0.0f), icon->icon, icon->colour, g.seed});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const ThoughtBubble& a, const ThoughtBubble& b) { return a.distance2 < b.distance2; });

    // Wrapping the time at an hour keeps the float phase precise over long sessions. The bob jumps
    // once at each wrap.
    const float clock = float(std::fmod(time, 3600.0));
    std::array<glm::vec3, kMaxThoughtBubbles> taken{};
    uint32_t count = 0;
    // A greedy pass in distance order: a candidate within 2.5 m of a bubble already kept is
    // dropped, so a nearer guest always beats a farther neighbour. The pass stops once six are
    // kept.
    for (const ThoughtBubble& c : candidates) {
        if (count == kMaxThoughtBubbles) break;
        bool crowded = false;
        for (uint32_t k = 0; k < count && !crowded; ++k) {
            const glm::vec3 d = c.position - taken[k];
            crowded = glm::dot(d, d) <= 2.5f * 2.5f;
        }
        if (crowded) continue;
        taken[count++] = c.position;

        glm::vec3 p = c.position;
        // The yaw about y turns local +z horizontally towards the eye, so the disc faces the
        // camera without tilting.
        const float yaw = std::atan2(eye.x - p.x, eye.z - p.z);
        // seed % 100 times 0.0628 spreads each guest's phase over about one full turn (99·0.0628 ≈
        // 6.2 rad). The bob amplitude is 0.05 m.
        p.y += 0.05f * std::sin(float(c.seed % 100) * 0.0628f + clock * 2.2f);
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), p) * glm::rotate(glm::mat4(1.0f), yaw, Y);
        out.bubbleInstances.push_back({m, c.colour});
        glm::mat4 symbol = m;
        // Column 2 is the disc's rotated +z, so the symbol is pushed 0.04 m towards the viewer and
        // then shrunk to 70 %.
        symbol[3] += m[2] * 0.04f;
        symbol = symbol * glm::scale(glm::mat4(1.0f), glm::vec3(0.7f));
        // The bound check keeps an icon number past the table from indexing beyond the lists.
        if (c.icon < kThoughtIconCount) out.iconInstances[c.icon].push_back({symbol, glm::vec4(1.0f)});
    }
}

} // namespace zlvr::guests
