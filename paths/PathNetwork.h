#pragma once
// The park's footpaths: nodes joined by segments, with a change counter.
//
// Stand-in until the path subsystem lands: it holds the lists and the
// revision that the park state and the park file move around, and its "PATH"
// section is empty. A node's index is its identity; bit 0 of `flags` is the
// alive flag. `revision` rises with every change.

#include "app/ByteReader.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::paths {

struct PathNode {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8_t flags = 1; // bit 0: alive
};

struct PathSegment {
    uint32_t a = 0, b = 0;  // node indices
    float width = 3.0f;     // metres
    uint8_t style = 0;      // 0 stone, 1 asphalt, 2 wood
    uint8_t alive = 1;
};

// The closest point of a segment to a query point, in plan.
struct SegmentHit {
    uint32_t segment = 0;
    float t = 0.0f;               // 0 at node a, 1 at node b
    glm::vec3 point{0.0f};        // y interpolated between the node heights
    float distance = 0.0f;        // horizontal, from the query point
};

struct PathNetwork {
    std::vector<PathNode> nodes;
    std::vector<PathSegment> segments;
    uint64_t revision = 1;

    uint64_t liveSegmentCount() const;

    // The alive node nearest to the point in plan (its y ignored) within
    // `radius`; among equal distances the highest index. -1 when there is none.
    int32_t nearestNode(glm::vec3 point, float radius) const;

    // The alive segment closest to the point in plan (its y ignored) among
    // those whose distance is at most half their width plus the margin;
    // among equal distances the lowest index. Empty when there is none.
    std::optional<SegmentHit> nearestSegment(glm::vec3 point, float margin) const;

    // Appends the "PATH" payload (empty for now).
    void writeSection(std::vector<uint8_t>& out) const;
};

// A network with revision 1 from a "PATH" payload. Throws std::runtime_error
// with a Spanish message on bad data.
PathNetwork readPathSection(ByteReader& reader);

} // namespace zlvr::paths
