/*
 * Writes terrain heights so the ground fits the paths, in two ways that share only the grid.
 * levelTerrainUnderSegment blends every sample near a planned segment toward a height just under
 * the straight line between its ends. It weights the blend fully near the centre line and with a
 * smoothstep falloff beyond, and works within the rectangle segmentTerrainRect predicts.
 * sinkTerrainUnderPaths scans the walkable triangles of the built path meshes and only lowers
 * samples that stand above a triangle's surface. It grows a rectangle around each sample it
 * lowers.
 */
#include "paths/TerrainUnderPaths.h"

#include <algorithm>
#include <cmath>

namespace zlvr::paths {

namespace {

// Joins the two end rectangles; the min/max result is the whole box spanning both, so it also
// covers the samples beside the middle of a long or diagonal segment.
terrain::SampleRect unite(const terrain::SampleRect& a, const terrain::SampleRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.z0, b.z0), std::max(a.x1, b.x1), std::max(a.z1, b.z1)};
}

// Widens the changed rectangle to one lowered sample; the first sample sets a one-by-one
// rectangle, because min/max against the empty (0, 0, -1, -1) would pull the corner to 0.
void grow(terrain::SampleRect& r, int32_t x, int32_t z) {
    if (r.empty()) {
        r = {x, z, x, z};
        return;
    }
    r.x0 = std::min(r.x0, x);
    r.z0 = std::min(r.z0, z);
    r.x1 = std::max(r.x1, x);
    r.z1 = std::max(r.z1, z);
}

} // namespace

terrain::SampleRect segmentTerrainRect(const terrain::TerrainGrid& grid, glm::vec3 a, glm::vec3 b, float width,
                                       float falloff) {
    // Half the width plus the fully levelled 0.75 m margin plus the falloff band: the same outer
    // radius levelTerrainUnderSegment tests against.
    const float r = width * 0.5f + 0.75f + falloff;
    return unite(grid.sampleRectAround(a.x, a.z, r), grid.sampleRectAround(b.x, b.z, r));
}

terrain::SampleRect levelTerrainUnderSegment(terrain::TerrainGrid& grid, glm::vec3 a, glm::vec3 b, float width,
                                             float falloff) {
    const float inner = width * 0.5f + 0.75f;
    const float outer = inner + falloff;
    const terrain::SampleRect rect = segmentTerrainRect(grid, a, b, width, falloff);
    const float c = grid.cellSize;
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float l2 = dx * dx + dz * dz;
    // Each sample sits at world (x * cellSize, z * cellSize); projecting it onto the segment in
    // plan gives t in [0, 1], used for both the nearest point and the height along the line.
    for (int32_t z = rect.z0; z <= rect.z1; ++z) {
        for (int32_t x = rect.x0; x <= rect.x1; ++x) {
            const float px = float(x) * c, pz = float(z) * c;
            float t = 0.0f;
            // A segment shorter than 1 mm in plan keeps t = 0, so distance and height come from a
            // alone and no division by a near-zero length happens.
            if (l2 > 1e-6f) t = std::clamp(((px - a.x) * dx + (pz - a.z) * dz) / l2, 0.0f, 1.0f);
            const float cx = a.x + t * dx, cz = a.z + t * dz;
            const float d = std::sqrt((px - cx) * (px - cx) + (pz - cz) * (pz - cz));
            if (d > outer) continue;
            float weight = 1.0f;
            if (d > inner) {
                // A zero falloff leaves nothing between inner and outer.
                const float s = std::clamp((d - inner) / falloff, 0.0f, 1.0f);
                // Example: width 4 and falloff 2 give inner 2.75 and outer 4.75; a sample 3.75 m
                // away has s = 0.5 and weight 1 - 0.25 * 2 = 0.5, halfway between old ground and
                // target.
                weight = 1.0f - s * s * (3.0f - 2.0f * s);
            }
            // With a.y = 0, b.y = 2 and t = 0.5 the target is 0.98, the line's height less 2 cm.
            const float target = a.y + t * (b.y - a.y) - 0.02f;
            const float old = grid.sampleHeight(x, z);
            grid.setHeight(x, z, (1.0f - weight) * old + weight * target);
        }
    }
    return rect;
}

terrain::SampleRect sinkTerrainUnderPaths(terrain::TerrainGrid& grid, const PathMeshes& meshes) {
    terrain::SampleRect changed;
    // An empty grid returns at once, before last = -1 could reach the loops.
    if (grid.size == 0) return changed;
    const float c = grid.cellSize;
    const int32_t last = int32_t(grid.size) - 1;
    for (const render::MeshData& mesh : meshes.surfaces) {
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const glm::vec3 p0 = mesh.vertices[mesh.indices[i]].position;
            const glm::vec3 p1 = mesh.vertices[mesh.indices[i + 1]].position;
            const glm::vec3 p2 = mesh.vertices[mesh.indices[i + 2]].position;
            // n.y equals -den below, so passing the walkability test also keeps the divisor
            // nonzero; ny >= half the normal's length means at most 60 degrees from level, and the
            // negated test drops NaN normals.
            const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
            const float ny = std::abs(n.y);
            if (!(ny >= 0.5f * glm::length(n) && ny >= 1e-6f)) continue;
            const float minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
            const float minZ = std::min({p0.z, p1.z, p2.z}), maxZ = std::max({p0.z, p1.z, p2.z});
            // Clamped in float first: a path far outside the grid must not
            // overflow the integer conversion, and a non-finite one gives an
            // empty range.
            const auto column = [&](float v) {
                if (!(v > -1.0f)) return -1;
                return v < float(last) + 1.0f ? int32_t(v) : last + 1;
            };
            // Example with cellSize 1 and last 256: minX -5.3 floors to -6, column gives -1 and x0
            // becomes 0; a triangle wholly below zero ends with x1 = -1 and is skipped.
            const int32_t x0 = std::max(0, column(std::floor(minX / c)));
            const int32_t x1 = std::min(column(std::ceil(maxX / c)), last);
            const int32_t z0 = std::max(0, column(std::floor(minZ / c)));
            const int32_t z1 = std::min(column(std::ceil(maxZ / c)), last);
            if (x1 < x0 || z1 < z0) continue;
            const float den = (p1.x - p0.x) * (p2.z - p0.z) - (p2.x - p0.x) * (p1.z - p0.z);
            for (int32_t z = z0; z <= z1; ++z) {
                for (int32_t x = x0; x <= x1; ++x) {
                    const float px = float(x) * c, pz = float(z) * c;
                    // Barycentric weights of the sample's plan position; the -0.15 margin also
                    // catches samples a little beyond a triangle edge.
                    const float w0 = ((p1.x - px) * (p2.z - pz) - (p1.z - pz) * (p2.x - px)) / den;
                    const float w1 = ((p0.z - pz) * (p2.x - px) - (p0.x - px) * (p2.z - pz)) / den;
                    const float w2 = 1.0f - w0 - w1;
                    if (!(w0 >= -0.15f && w1 >= -0.15f && w2 >= -0.15f)) continue;
                    const float target = w0 * p0.y + w1 * p1.y + w2 * p2.y - 0.099999994f;
                    // Only lowering: ground at or below the target stays, which is why a second
                    // run finds nothing above any target.
                    if (grid.sampleHeight(x, z) > target) {
                        grid.setHeight(x, z, target);
                        grow(changed, x, z);
                    }
                }
            }
        }
    }
    return changed;
}

} // namespace zlvr::paths
