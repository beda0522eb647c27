#pragma once
// The park's footpaths: nodes at points of the landscape joined by straight
// segments of a width and a surface style, with a change counter.
//
// A plain value held in the park state. Indices are u32 and stable: nothing is
// erased or compacted, removal only clears `alive`, and dead records stay in
// place (they are saved and loaded too). kNoIndex (all bits set) stands for
// "none" wherever an index is returned. Every query and count skips dead
// records. Every change raises `revision`; consumers keep the revision they
// built from and rebuild when it differs.
//
// The network knows nothing of the terrain: heights are whatever the editing
// tools put into the node positions, and no geometric rule (length, slope,
// width) is enforced here. Copies are whole and member by member; to put a
// copy back use restoreFrom, which moves the revision past both values.
//
// "In plan" means in the x-z plane. Main thread only; nothing here throws
// except readPathSection.

#include "app/ByteReader.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::paths {

inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// Surface styles; the value is also the index of the style's mesh and texture.
enum PathStyle : uint8_t {
    PathStone = 0,   // "Piedra"
    PathAsphalt = 1, // "Asfalto"
    PathWood = 2,    // "Madera"
};
inline constexpr uint32_t kPathStyleCount = 3;

// The Spanish name of a style; styles above 2 read as wood, as the file does.
const char* pathStyleName(uint8_t style);

struct PathNode {
    glm::vec3 position{0.0f}; // metres, world space, y up
    uint8_t alive = 1;
    uint8_t reserved = 0;     // kept through the park file, changed by no edit
};

struct PathSegment {
    uint32_t nodeA = kNoIndex; // the order of the ends is the direction it was added in
    uint32_t nodeB = kNoIndex;
    float width = 4.0f;        // full width, metres
    uint8_t style = PathStone; // PathStyle
    uint8_t alive = 1;
};

// The closest point of a segment to a query point, in plan.
struct SegmentHit {
    uint32_t segment = 0;
    float t = 0.0f;        // 0 at nodeA, 1 at nodeB
    glm::vec3 point{0.0f}; // y interpolated between the node heights at t
    float distance = 0.0f; // in plan, from the query point
};

// Where a planned stretch meets the network: exactly one of `segment` and
// `node` is set, the other is -1.
struct PathCrossing {
    float t = 0.0f;        // along the planned stretch, 0 at its start, 1 at its end
    glm::vec3 point{0.0f};
    int32_t segment = -1;
    int32_t node = -1;
};

struct PathNetwork {
    std::vector<PathNode> nodes;
    std::vector<PathSegment> segments;
    uint64_t revision = 1;

    // [Edits] Each raises the revision.
    // Appends an alive node; never fails.
    uint32_t addNode(glm::vec3 position);
    // Appends an alive segment. kNoIndex and no change when the ends are equal,
    // out of range or dead, or when an alive segment already joins them in
    // either direction.
    uint32_t addSegment(uint32_t nodeA, uint32_t nodeB, float width, uint8_t style);
    // Puts a new node exactly at `position` (not projected onto the segment),
    // kills the segment and joins its ends to the new node with two halves of
    // its width and style that keep its direction (the two next indices).
    // Raises the revision by 4 in all. kNoIndex and no change for an index out
    // of range or a dead segment.
    uint32_t splitSegment(uint32_t segment, glm::vec3 position);
    // Kills the segment, and each end node that no alive segment touches any
    // more. Nothing at all (revision included) for an index out of range or a
    // dead segment.
    void removeSegment(uint32_t segment);
    // Puts a copy's records back (undo, redo, loading) and sets the revision to
    // one more than the larger of the live and the copy's.
    void restoreFrom(const PathNetwork& copy);

    // [Queries]
    // Alive segments with the node as one end, ascending; the node itself is
    // not tested.
    std::vector<uint32_t> segmentsAtNode(uint32_t node) const;
    // nodeB when `node` is nodeA, else nodeA (also for a node that is neither
    // end); kNoIndex for an index out of range or a dead segment.
    uint32_t otherEnd(uint32_t segment, uint32_t node) const;
    uint64_t liveNodeCount() const;
    uint64_t liveSegmentCount() const;
    // Null for an index out of range or a dead node.
    const PathNode* findNode(uint32_t node) const;
    PathNode* findNode(uint32_t node);
    // The alive segment closest to the point in plan (its y ignored) among
    // those whose distance is at most half their width plus the margin; among
    // equal distances the lowest index. Empty when there is none.
    std::optional<SegmentHit> nearestSegment(glm::vec3 point, float margin) const;
    // The alive node closest to the point in plan within `radius`; among equal
    // distances the highest index. kNoIndex when there is none.
    uint32_t nearestNode(glm::vec3 point, float radius) const;
    // Where a straight stretch from `from` to `to` of the given width would
    // meet the network, sorted by t; nothing within 0.8 m of either end
    // counts, a crossing within 1 m of a segment's end becomes that node, and
    // of entries closer than 0.5 m along the stretch (or naming one node) the
    // first is kept. Segments touching skipNodeA or skipNodeB, the segment
    // skipSegment and those two nodes are left out (pass kNoIndex when not
    // needed); so is whatever passes more than maxHeightGap over or under.
    std::vector<PathCrossing> findCrossings(glm::vec3 from, glm::vec3 to, float width, uint32_t skipNodeA,
                                            uint32_t skipNodeB, uint32_t skipSegment, float maxHeightGap) const;
    // The shortest walk along alive segments (costs are 3D lengths), both ends
    // included, in walking order; [start] when start equals goal; empty when
    // an end is out of range or dead or no way exists. Builds its working
    // data afresh on every call: for planning, not for every frame.
    std::vector<uint32_t> shortestPath(uint32_t start, uint32_t goal) const;

    // [Park file] Appends the "PATH" payload: every node and segment in index
    // order, dead ones included. Cannot fail.
    void writeSection(std::vector<uint8_t>& out) const;
};

// A network with revision 1 from a "PATH" payload. Throws std::runtime_error
// "Caminos dañados" (a count above 10,000,000), "Caminos dañados (tramo con
// nodo inexistente)" (an alive segment naming a node past the end) or "Datos
// incompletos"; nothing of a half-read network survives.
PathNetwork readPathSection(ByteReader& reader);

// Distance of two points in plan.
float horizontalDistance(glm::vec3 a, glm::vec3 b);
// |rise| over the plan distance; 0 when the plan distance is 1e-4 m or less.
float slopeBetween(glm::vec3 a, glm::vec3 b);

} // namespace zlvr::paths
