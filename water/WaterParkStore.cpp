/*
 * Holds the park's pools, fountains and rivers in vectors with an alive flag each, plus a revision
 * counter. Every add and assign raises the counter, and WaterMeshes compares it to decide when to
 * rebuild. Picking, carving and meshing share the same geometry: pools as a rectangle turned by
 * yaw, rivers through the Catmull-Rom path from smoothRiverPath. read and write move alive
 * features to and from a flat stream of u32 counts and floats, and read rejects oversized counts
 * and non-finite values.
 */
#include "water/WaterParkStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zlvr::water {

namespace {

// These are the largest counts read accepts; a bigger count throws before anything is reserved.
constexpr uint32_t kMaxPools = 100000;
constexpr uint32_t kMaxFountains = 100000;
constexpr uint32_t kMaxRivers = 10000;
constexpr uint32_t kMaxRiverPoints = 100000;

// Reads `count` floats and refuses the record when any is not finite: the
// carving, meshing and picking code divide and loop by these values.
template <size_t N>
std::array<float, N> readFinite(ByteReader& reader, size_t count, const char* damage) {
    // Entries past count stay 0; N only sizes the array.
    std::array<float, N> values{};
    for (size_t i = 0; i < count; ++i) {
        values[i] = reader.readFloat();
        if (!std::isfinite(values[i])) throw std::runtime_error(damage);
    }
    return values;
}

} // namespace

uint64_t WaterParkStore::addPool(const Pool& pool) {
    pools.push_back(pool);
    ++revision;
    // The returned value is the new entry's index in its vector.
    return pools.size() - 1;
}

uint64_t WaterParkStore::addFountain(const Fountain& fountain) {
    fountains.push_back(fountain);
    ++revision;
    return fountains.size() - 1;
}

uint64_t WaterParkStore::addRiver(const River& river) {
    rivers.push_back(river);
    ++revision;
    return rivers.size() - 1;
}

void WaterParkStore::assign(const WaterParkStore& other) {
    // The new revision is computed before copying, so assigning a store to itself still raises it.
    // max + 1 differs from both old values (5 and 9 give 10), so anything built for either store
    // sees a change.
    const uint64_t next = std::max(revision, other.revision) + 1;
    if (&other != this) {
        pools = other.pools;
        fountains = other.fountains;
        rivers = other.rivers;
    }
    revision = next;
}

std::optional<uint64_t> WaterParkStore::poolAt(glm::vec2 xz) const {
    for (size_t i = 0; i < pools.size(); ++i) {
        const Pool& p = pools[i];
        if (!p.alive) continue;
        const float c = std::cos(p.yaw), s = std::sin(p.yaw);
        const float dx = xz.x - p.centreX, dz = xz.y - p.centreZ;
        // The offset is turned into pool axes as in carvePool. Edges count as inside, and where
        // pools overlap the first alive one in index order wins.
        if (p.width * 0.5f >= std::fabs(dx * c - dz * s) && p.length * 0.5f >= std::fabs(dx * s + dz * c)) return i;
    }
    return std::nullopt;
}

std::optional<uint64_t> WaterParkStore::riverAt(glm::vec2 xz) const {
    for (size_t i = 0; i < rivers.size(); ++i) {
        const River& r = rivers[i];
        if (!r.alive) continue;
        float distance = 0.0f, height = 0.0f;
        // Each alive river is smoothed again on every call. A point exactly half the width from
        // the centre line counts as on the river.
        if (nearestOnPolyline(smoothRiverPath(r), xz, distance, height) && distance <= r.width * 0.5f) return i;
    }
    return std::nullopt;
}

WaterParkStore WaterParkStore::read(ByteReader& reader, bool withRivers) {
    WaterParkStore store;
    const uint32_t poolCount = reader.readU32();
    if (poolCount > kMaxPools) throw std::runtime_error("Piscinas dañadas");
    // The reserve is capped by reader.recordsLeft for 28-byte records (7 floats) or 24-byte
    // records (6 floats), so a huge count reserves no more than the remaining bytes allow.
    store.pools.reserve(std::min<uint64_t>(poolCount, reader.recordsLeft(withRivers ? 28 : 24)));
    for (uint32_t i = 0; i < poolCount; ++i) {
        const auto v = readFinite<7>(reader, withRivers ? 7 : 6, "Piscinas dañadas");
        // Floats come in the order write emits them. The layout without rivers has no yaw, which
        // becomes 0, and every feature read is alive.
        store.pools.push_back(Pool{v[0], v[1], v[2], v[3], v[4], v[5], withRivers ? v[6] : 0.0f, 1});
    }

    const uint32_t fountainCount = reader.readU32();
    if (fountainCount > kMaxFountains) throw std::runtime_error("Fuentes dañadas");
    store.fountains.reserve(std::min<uint64_t>(fountainCount, reader.recordsLeft(16)));
    for (uint32_t i = 0; i < fountainCount; ++i) {
        const auto v = readFinite<4>(reader, 4, "Fuentes dañadas");
        store.fountains.push_back(Fountain{v[0], v[1], v[2], v[3], 1});
    }

    // The river section exists only in the layout with rivers, and even then may be missing at the
    // end of the stream; in that case the store has no rivers.
    if (withRivers && reader.hasMore()) {
        const uint32_t riverCount = reader.readU32();
        if (riverCount > kMaxRivers) throw std::runtime_error("Ríos dañados");
        for (uint32_t i = 0; i < riverCount; ++i) {
            River river;
            const auto size = readFinite<2>(reader, 2, "Río dañado");
            river.width = size[0];
            river.depth = size[1];
            const uint32_t pointCount = reader.readU32();
            if (pointCount > kMaxRiverPoints) throw std::runtime_error("Río dañado");
            river.points.reserve(std::min<uint64_t>(pointCount, reader.recordsLeft(12)));
            for (uint32_t k = 0; k < pointCount; ++k) {
                const auto p = readFinite<3>(reader, 3, "Río dañado");
                river.points.emplace_back(p[0], p[1], p[2]);
            }
            store.rivers.push_back(std::move(river));
        }
    }
    // A store fresh from read is at revision 1, and assign then lifts the target above both
    // revisions.
    store.revision = 1;
    return store;
}

void WaterParkStore::write(std::vector<uint8_t>& out) const {
    // Only alive features are written, so indices close their gaps after a save and reload. Each
    // count is taken before the records it precedes.
    const auto alivePools = std::count_if(pools.begin(), pools.end(), [](const Pool& p) { return p.alive != 0; });
    appendU32(out, static_cast<uint32_t>(alivePools));
    for (const Pool& p : pools) {
        if (!p.alive) continue;
        for (float v : {p.centreX, p.centreZ, p.width, p.length, p.rimHeight, p.depth, p.yaw}) appendFloat(out, v);
    }

    const auto aliveFountains =
        std::count_if(fountains.begin(), fountains.end(), [](const Fountain& f) { return f.alive != 0; });
    appendU32(out, static_cast<uint32_t>(aliveFountains));
    for (const Fountain& f : fountains) {
        if (!f.alive) continue;
        for (float v : {f.x, f.y, f.z, f.size}) appendFloat(out, v);
    }

    // Dead rivers and rivers with fewer than two points are left out. The output always has yaw
    // and a river section, which is the layout read expects with withRivers true.
    auto shaped = [](const River& r) { return r.alive != 0 && r.points.size() >= 2; };
    appendU32(out, static_cast<uint32_t>(std::count_if(rivers.begin(), rivers.end(), shaped)));
    for (const River& r : rivers) {
        if (!shaped(r)) continue;
        appendFloat(out, r.width);
        appendFloat(out, r.depth);
        appendU32(out, static_cast<uint32_t>(r.points.size()));
        for (const glm::vec3& p : r.points) {
            appendFloat(out, p.x);
            appendFloat(out, p.y);
            appendFloat(out, p.z);
        }
    }
}

namespace {
constexpr float kMaxSamplesPerSegment = 4096.0f;
} // namespace

std::vector<glm::vec3> smoothRiverPath(const River& river) {
    const auto& P = river.points;
    std::vector<glm::vec3> out;
    const int n = static_cast<int>(P.size());
    if (n < 2) return out;
    for (int i = 0; i + 1 < n; ++i) {
        // This is a uniform Catmull-Rom spline through the points; at either end the missing
        // neighbour is the end point itself. At t = 0 the formula gives B, so each segment starts
        // on its control point.
        const glm::vec3 A = P[std::max(i - 1, 0)];
        const glm::vec3 B = P[i];
        const glm::vec3 C = P[i + 1];
        const glm::vec3 D = P[std::min(i + 2, n - 1)];
        const float L = std::hypot(C.x - B.x, C.z - B.z);
        // About one sample per metre. A park file may hold any finite
        // coordinates; far beyond any park the count stops growing, so that
        // a damaged file cannot ask for billions of samples (or overflow).
        const int k = std::max(2, static_cast<int>(L < kMaxSamplesPerSegment ? L : kMaxSamplesPerSegment));
        // k is the horizontal segment length truncated to an integer, with a minimum of 2: 7.9 m
        // gives 7 samples and 0.5 m gives 2.
        for (int j = 0; j < k; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(k);
            const float t2 = t * t, t3 = t2 * t;
            out.push_back(0.5f * (2.0f * B + (C - A) * t + (2.0f * A - 5.0f * B + 4.0f * C - D) * t2 +
                                  (-A + 3.0f * B - 3.0f * C + D) * t3));
        }
    }
    // t never reaches 1, so the last point is appended once; the path holds the sum of every k,
    // plus one.
    out.push_back(P.back());
    return out;
}

bool nearestOnPolyline(const std::vector<glm::vec3>& Q, glm::vec2 xz, float& distance, float& height) {
    // With fewer than two points the function returns false, leaving distance at 1e9 and height at
    // 0.
    distance = 1e9f;
    height = 0.0f;
    if (Q.size() < 2) return false;
    for (size_t i = 0; i + 1 < Q.size(); ++i) {
        const float ex = Q[i + 1].x - Q[i].x, ez = Q[i + 1].z - Q[i].z;
        const float len2 = ex * ex + ez * ez;
        float t = 0.0f;
        // The point is projected onto the segment in the horizontal plane and clamped to its ends;
        // a segment shorter than about 1 mm uses its start point.
        if (len2 > 1e-6f) t = std::clamp(((xz.x - Q[i].x) * ex + (xz.y - Q[i].z) * ez) / len2, 0.0f, 1.0f);
        const float d = std::hypot(xz.x - (Q[i].x + t * ex), xz.y - (Q[i].z + t * ez));
        // The strict less-than keeps the earlier segment on ties. height is the y value
        // interpolated at the nearest point.
        if (d < distance) {
            distance = d;
            height = (1.0f - t) * Q[i].y + t * Q[i + 1].y;
        }
    }
    return true;
}

terrain::SampleRect poolTerrainRect(const terrain::TerrainGrid& grid, const Pool& pool) {
    // The radius is half the longer side plus 1.2 m and a 3 m apron, times 1.42 (just above the
    // square root of 2) for any yaw. A 10 x 16 pool gives (8 + 4.2) * 1.42, about 17.3 m.
    const float r = ((std::max(pool.width, pool.length) * 0.5f + 1.2f) + 3.0f) * 1.42f;
    return grid.sampleRectAround(pool.centreX, pool.centreZ, r);
}

terrain::SampleRect riverTerrainRect(const terrain::TerrainGrid& grid, const River& river) {
    terrain::SampleRect all{0, 0, -1, -1};
    for (const glm::vec3& p : smoothRiverPath(river)) {
        // The radius around each sample is half the width, plus the 4 m bank and 1 m spare.
        const terrain::SampleRect r = grid.sampleRectAround(p.x, p.z, river.width * 0.5f + 4.0f + 1.0f);
        if (r.empty()) continue;
        // The union starts as {0, 0, -1, -1}. Empty sample rectangles are skipped, the first
        // non-empty one replaces the start value, and later ones widen it. With fewer than 2
        // points the path is empty and the start value is returned.
        if (all.empty()) {
            all = r;
            continue;
        }
        all.x0 = std::min(all.x0, r.x0);
        all.z0 = std::min(all.z0, r.z0);
        all.x1 = std::max(all.x1, r.x1);
        all.z1 = std::max(all.z1, r.z1);
    }
    return all;
}

} // namespace zlvr::water
