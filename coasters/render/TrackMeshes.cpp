/*
 * Turns a ride's sampled centre line into the four track meshes. buildTrackMeshes gathers every
 * second sample into parallel lists of rail, spine, up and right vectors and passes each position
 * list to sweepRailTube, which appends a tube to the shared rails mesh. Two later passes walk the
 * samples by distance: one drops a tie, plus a chain strip or fin where flagged, and one drops
 * deck sections on station samples. The helpers place boxes in each sample's own right, up and
 * forward frame, so every piece follows banking and inversions.
 */
#include "coasters/render/TrackMeshes.h"

#include "coasters/render/RideMeshParts.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {

// Cross-section, metres along right and up from the centre line.
constexpr float kRailSide = 0.55f;
// The tie foot at kTieFoot lies inside the spine tube built later (centre at kSpineDrop, radius
// 0.2), so each tie bar runs into it.
constexpr float kRailDrop = 0.45f;
constexpr float kSpineDrop = 0.95f;
constexpr float kTieFoot = 0.85f;
constexpr float kChainDrop = 0.43f;
constexpr float kTieSpacing = 1.25f;
constexpr float kDeckSpacing = 2.0f;

void addFrameBox(render::MeshData& mesh, const TrackSample& s, glm::vec3 centre, glm::vec3 half) {
    render::addBox(mesh, centre, s.right, s.up, s.forward, half, 1.0f, kBevel);
}

// Each bar runs diagonally from a rail point down to the shared spine foot. With the constants
// above the span is (±0.55, −0.40) in the cross-section, about 0.68 m long, so the half length is
// 0.34. The bar's y axis is perpendicular to both the bar and forward.
void addTie(render::MeshData& mesh, const TrackSample& s) {
    const glm::vec3 spine = s.position - kTieFoot * s.up;
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 rail = s.position + kRailSide * side * s.right - kRailDrop * s.up;
        const glm::vec3 span = rail - spine;
        const float len = glm::length(span);
        const glm::vec3 x = span / len;
        const glm::vec3 y = glm::normalize(glm::cross(x, s.forward));
        render::addBox(mesh, (rail + spine) * 0.5f, x, y, s.forward, {len * 0.5f, 0.05f, 0.06f}, 1.0f,
                       kBevel);
    }
}

// Platforms reach 0.8 to 4.0 m out on each side, with a railing at 3.9 m. Posts span 0.3 to 3.5 m
// above b and meet the roof slab, whose underside is 3.48 m up. Each section is 2 m deep along
// forward, so sections kDeckSpacing apart join.
void addDeckSection(render::MeshData& mesh, const TrackSample& s) {
    const glm::vec3 b = s.position - 0.55f * s.up;
    for (float side : {-1.0f, 1.0f}) {
        addFrameBox(mesh, s, b + 2.4f * side * s.right, {1.6f, 0.3f, 1.0f});
        addFrameBox(mesh, s, b + 3.9f * side * s.right + 0.8f * s.up, {0.05f, 0.5f, 1.0f});
        addFrameBox(mesh, s, b + 3.9f * side * s.right + 1.9f * s.up, {0.08f, 1.6f, 0.08f});
    }
    addFrameBox(mesh, s, b + 3.6f * s.up, {4.3f, 0.12f, 1.02f});
}

} // namespace

void sweepRailTube(render::MeshData& mesh, const std::vector<glm::vec3>& centres,
                   const std::vector<glm::vec3>& ups, const std::vector<glm::vec3>& rights, float radius,
                   uint32_t sides) {
    const size_t rings = std::min({centres.size(), ups.size(), rights.size()});
    if (rings < 2 || sides == 0) return;
    // Indices are offset by the current vertex count, so several tubes can share one mesh.
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    const uint32_t perRing = sides + 1;
    mesh.vertices.reserve(mesh.vertices.size() + rings * perRing);
    for (size_t i = 0; i < rings; ++i) {
        for (uint32_t j = 0; j <= sides; ++j) {
            // Vertex j lies at angle 2π·j/sides from right towards up, so 8 sides give 45° steps.
            // The extra vertex at j = sides repeats j = 0 so the seam can carry u = 1.
            const float a = kTwoPi * float(j) / float(sides);
            const glm::vec3 n = ups[i] * std::sin(a) + rights[i] * std::cos(a);
            mesh.vertices.push_back({centres[i] + radius * n, n, {float(j) / float(sides), 0.25f * float(i)}});
        }
    }
    mesh.indices.reserve(mesh.indices.size() + (rings - 1) * sides * 6);
    for (uint32_t h = 0; h + 1 < rings; ++h) {
        for (uint32_t j = 0; j < sides; ++j) {
            const uint32_t v = base + h * perRing + j;
            const uint32_t w = base + (h + 1) * perRing + j;
            mesh.indices.insert(mesh.indices.end(), {v, w, v + 1, v + 1, w, w + 1});
        }
    }
}

TrackMeshes buildTrackMeshes(const TrackPath& path) {
    TrackMeshes out;
    const std::vector<TrackSample>& samples = path.samples;
    const size_t n = samples.size();
    if (n < 2) return out;

    // Rings every second sample (0.5 m apart) halve the rail vertices.
    std::vector<glm::vec3> left, right, spine, ups, rights;
    const size_t ringCount = n / 2 + 2;
    for (auto* list : {&left, &right, &spine, &ups, &rights}) list->reserve(ringCount);
    auto addRing = [&](const TrackSample& s) {
        left.push_back(s.position - kRailSide * s.right - kRailDrop * s.up);
        right.push_back(s.position + kRailSide * s.right - kRailDrop * s.up);
        spine.push_back(s.position - kSpineDrop * s.up);
        ups.push_back(s.up);
        rights.push_back(s.right);
    };
    // For an odd count the last sample already gets a ring (n = 7: samples 0, 2, 4, 6). For an
    // even count it is added below (n = 6: 0, 2, 4, then 5). A closed path instead repeats its
    // first ring.
    for (size_t i = 0; i < n; i += 2) addRing(samples[i]);
    if (path.closed) {
        for (auto* list : {&left, &right, &spine, &ups, &rights}) list->push_back(list->front());
    } else if (n % 2 == 0) {
        addRing(samples[n - 1]);
    }
    sweepRailTube(out.rails, left, ups, rights, 0.075f, 8);
    sweepRailTube(out.rails, right, ups, rights, 0.075f, 8);
    sweepRailTube(out.rails, spine, ups, rights, 0.2f, 10);

    // Ties, and at the same places the chain strips and fins (0.9 of the tie
    // spacing long, so consecutive strips leave small gaps).
    float tieThreshold = 0.0f;
    // A tie goes on the first sample at or past the threshold, so the real gap is at least
    // kTieSpacing, rounded up to the next sample.
    for (const TrackSample& s : samples) {
        if (s.distance < tieThreshold) continue;
        tieThreshold = s.distance + kTieSpacing;
        addTie(out.ties, s);
        // A chain flag wins over brakes or boosters: a chain gets a flat, wide strip, the others a
        // thin, tall fin.
        if (s.flags & (kFlagChain | kFlagBrakes | kFlagBooster)) {
            const glm::vec3 half = (s.flags & kFlagChain) ? glm::vec3(0.12f, 0.04f, 0.5625f)
                                                          : glm::vec3(0.05f, 0.18f, 0.5625f);
            addFrameBox(out.chain, s, s.position - kChainDrop * s.up, half);
        }
    }

    float deckThreshold = 0.0f;
    for (const TrackSample& s : samples) {
        if (!(s.flags & kFlagStation) || s.distance < deckThreshold) continue;
        deckThreshold = s.distance + kDeckSpacing;
        addDeckSection(out.stationDeck, s);
    }
    return out;
}

} // namespace zlvr::coasters
