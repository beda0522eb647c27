/*
 * Turns a path network into one surface mesh per style, a curb mesh and a walk surface. Each
 * usable segment is registered at both of its nodes as an Edge, and each node's edges are sorted
 * by plan angle. Each node then either becomes a rounded bend (two edges with a moderate turn) or
 * gets corner points where neighbouring strips' side lines cross. The cuts these produce become
 * per-segment trims, which are limited and copied back before any geometry is emitted. Builder
 * then emits bends and pads, the straight strips fill the space between the trims, every outer
 * edge is recorded as a BorderRun, and the curbs are placed last, against the walk surface built
 * from the finished surfaces.
 */
#include "paths/PathMeshes.h"

// [SECTION] Small geometry helpers
// [SECTION] Straight pieces and skirts
// [SECTION] Edges, bends and corners
// [SECTION] Node pieces: rounded bends and junction pads
// [SECTION] buildPathMeshes
// [SECTION] Corner cuts for the guests
// [SECTION] Ear clipping

#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"
#include "paths/PathCurbs.h"
#include "paths/WalkSurface.h"

#include <algorithm>
#include <cmath>

namespace zlvr::paths {

namespace {

// [SECTION] Small geometry helpers

// Bends between these turns (0.5 and 100 degrees) may be rounded.
constexpr float kMinRoundedTurn = 0.008726646f;
constexpr float kMaxRoundedTurn = 1.7453293f;
// A gap between two edges this wide (pi - 0.05) gets an arc, never a corner.
constexpr float kMaxCornerGap = 3.0915928f;
constexpr float kBendStep = 0.10471976f; // 6 degrees
constexpr float kArcStep = 0.31415927f;  // 18 degrees

// The plan is the (x, z) ground plane, held as a vec2. at() puts a plan point back at the given
// height.
glm::vec2 plan(glm::vec3 p) { return {p.x, p.z}; }
glm::vec3 at(glm::vec2 p, float y) { return {p.x, y, p.y}; }
// Turns towards larger plan angles (atan2(z, x)).
glm::vec2 leftOf(glm::vec2 d) { return {-d.y, d.x}; }
// Positive when b lies counter-clockwise of a in the plan, which is the same sense that leftOf
// turns.
float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }
float angleOf(glm::vec2 d) { return std::atan2(d.y, d.x); }
glm::vec3 lifted(glm::vec3 p) { return {p.x, p.y + kPathLift, p.z}; }
// Example: a point at x 6, z -3 gets uv (2, -1).
glm::vec2 topUv(glm::vec3 p) { return {p.x / 3.0f, p.z / 3.0f}; }

// A flat triangle of a junction pad (positions already lifted), turned up.
void appendUpTriangle(render::MeshData& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2) {
    // The cross product's length is twice the triangle's area, so a flat or repeated-point
    // triangle is dropped before the division.
    glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
    const float length = glm::length(n);
    if (length < 1e-8f) return;
    n /= length;
    // Swapping two corners reverses the winding together with the normal, so the stored order
    // always matches an upward normal.
    if (n.y < 0.0f) {
        std::swap(p1, p2);
        n = -n;
    }
    // Every triangle gets three vertices of its own, appended after the existing ones, so base
    // indexes the first of them.
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (const glm::vec3& p : {p0, p1, p2}) mesh.vertices.push_back({p, n, topUv(p)});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
}

// [SECTION] Straight pieces and skirts

// A vertical quad hanging from a lifted edge, facing the hint.
void addSkirt(render::MeshData& mesh, glm::vec3 top0, glm::vec3 top1, glm::vec3 hint) {
    // The corners are the two top points and the same points kSkirtDepth lower; v runs from 0 at
    // the top to 0.2 at the bottom.
    const glm::vec3 drop(0.0f, kSkirtDepth, 0.0f);
    render::addQuad(mesh, top0, top1, top1 - drop, top0 - drop, hint, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.2f},
                    {0.0f, 0.2f});
}

// The same skirt appended directly, facing away from `centre` in plan.
void appendSkirtAwayFrom(render::MeshData& mesh, glm::vec3 top0, glm::vec3 top1, glm::vec2 centre) {
    const glm::vec3 drop(0.0f, kSkirtDepth, 0.0f);
    const glm::vec3 corners[4] = {top0, top1, top1 - drop, top0 - drop};
    // The skirt is vertical, so its normal is horizontal. When that normal points towards the
    // centre, it is negated and the winding is reversed with it.
    glm::vec3 n = glm::normalize(glm::cross(corners[1] - corners[0], corners[3] - corners[0]));
    const glm::vec2 middle = (plan(top0) + plan(top1)) * 0.5f;
    const bool flip = glm::dot(plan(n), middle - centre) < 0.0f;
    if (flip) n = -n;
    const glm::vec2 uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.2f}, {0.0f, 0.2f}};
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (int k = 0; k < 4; ++k) mesh.vertices.push_back({corners[k], n, uvs[k]});
    if (flip)
        mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    else
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// [SECTION] Edges, bends and corners

// One segment end at a node.
struct Edge {
    uint32_t segment = 0;
    glm::vec2 dir{0.0f};  // unit, from the node to the other end
    glm::vec2 side{0.0f}; // left perpendicular of dir
    float halfWidth = 0.0f;
    float angle = 0.0f;
    float length = 0.0f; // plan
    // These are the node's height and the other end's height; heightAt blends between them by plan
    // distance.
    float nearHeight = 0.0f, farHeight = 0.0f;
    float cut = 0.0f; // where the segment's straight strip begins

    // Example: length 10, near 0, far 2: s 2.5 gives 0.5, and s 12 is clamped to 2.
    float heightAt(float s) const { return nearHeight + (farHeight - nearHeight) * std::clamp(s / length, 0.0f, 1.0f); }
    // sigma +1 gives the left side line of the strip and -1 the right, s metres out from the node.
    glm::vec3 sidePoint(glm::vec2 node, float s, float sigma) const {
        return at(node + dir * s + side * (sigma * halfWidth), heightAt(s));
    }
};

// The point where the left side line of one edge meets the right side line of the next edge by
// angle.
struct Corner {
    bool valid = false;
    glm::vec3 point{0.0f};
};

// corners[i] belongs to the gap between edges[i] and edges[i + 1] (wrapping round), which lies on
// the left of edges[i].
struct NodeWork {
    std::vector<Edge> edges; // by angle
    std::vector<Corner> corners; // per edge, for the gap to the next edge
    float bend = 0.0f;           // turn of a rounded node, else 0
};

// The rounding distance of a two-edge node, or 0 when it stays a junction.
float roundingCut(glm::vec2 dir0, glm::vec2 dir1, float length0, float length1, float halfWidth0, float halfWidth1,
                  float* turnOut) {
    // The dirs point away from the node, so a straight run-through gives turn 0. Example: a right
    // angle gives acos 0 = pi/2, so the turn is pi/2, inside the rounded range.
    const float turn = kPi - std::acos(std::clamp(glm::dot(dir0, dir1), -1.0f, 1.0f));
    if (turnOut) *turnOut = turn;
    if (!(turn > kMinRoundedTurn && turn <= kMaxRoundedTurn)) return 0.0f;
    // The inner side lines of two strips meeting with this turn cross k * halfWidth from the node.
    // A curve must start beyond that point, with a 5 % margin, or its inner edge would fold back.
    // Example: a 90 degree turn on 10 m segments gives k = 1, u = min(8, 4.5, 4.5) = 4.5, which
    // passes for half-widths up to about 4.28.
    const float k = std::tan(turn * 0.5f);
    const float u = std::min({8.0f * k, 0.45f * length0, 0.45f * length1});
    if (u > 0.02f && u > k * std::max(halfWidth0, halfWidth1) * 1.05f) return u;
    return 0.0f;
}

// Indexes a segment's trim pair: 0 for the nodeA end, 1 for the nodeB end.
uint32_t endOf(const PathSegment& s, uint32_t node) { return s.nodeA == node ? 0u : 1u; }

bool segmentUsable(const PathNetwork& network, const PathSegment& s) {
    // Keeps every later node lookup in range. The nodes' alive flags are not checked here.
    return s.alive && s.nodeA < network.nodes.size() && s.nodeB < network.nodes.size();
}

// Style values above PathWood are drawn as PathWood, so the surfaces index stays in range.
uint8_t styleOf(const PathSegment& s) { return std::min<uint8_t>(s.style, PathWood); }

// [SECTION] Node pieces: rounded bends and junction pads

struct Builder {
    const PathNetwork& network;
    PathMeshes& meshes;
    std::vector<BorderRun>& runs;

    render::MeshData& surfaceOf(uint32_t segment) { return meshes.surfaces[styleOf(network.segments[segment])]; }

    // Follows a quadratic Bezier from the cut point on e0, through the node as control point, to
    // the cut point on e1. The half-width blends from e0's to e1's along the curve. Example: a 45
    // degree bend gives 0.785 / 0.105, which rounds up to 8 steps. Any count below four is raised
    // or lowered to three.
    void roundedBend(glm::vec3 node, const NodeWork& work) {
        const Edge& e0 = work.edges[0];
        const Edge& e1 = work.edges[1];
        const glm::vec2 centre = plan(node);
        const glm::vec3 p0 = at(centre + e0.dir * e0.cut, e0.heightAt(e0.cut));
        const glm::vec3 p2 = at(centre + e1.dir * e1.cut, e1.heightAt(e1.cut));
        int32_t steps = int32_t(std::ceil(work.bend / kBendStep));
        if (steps < 4) steps = 3;
        glm::vec3 prevLeft{0.0f}, prevRight{0.0f};
        for (int32_t m = 0; m <= steps; ++m) {
            const float h = float(m) / float(steps);
            const glm::vec3 b = (1.0f - h) * (1.0f - h) * p0 + 2.0f * h * (1.0f - h) * node + h * h * p2;
            glm::vec2 tangent = 2.0f * (1.0f - h) * (plan(node) - plan(p0)) + 2.0f * h * (plan(p2) - plan(node));
            // The derivative only vanishes when the cut points coincide with the node; the chord
            // then serves as the direction.
            if (glm::length(tangent) < 1e-4f) tangent = plan(p2) - plan(p0);
            const glm::vec2 across = leftOf(glm::normalize(tangent));
            const float w = (1.0f - h) * e0.halfWidth + h * e1.halfWidth;
            const glm::vec3 left = at(plan(b) + across * w, b.y);
            const glm::vec3 right = at(plan(b) - across * w, b.y);
            if (m >= 1) {
                const float middle = (float(m) - 0.5f) / float(steps);
                // Each quad is painted with the style of the segment whose half of the curve holds
                // its midpoint.
                render::MeshData& mesh = surfaceOf(middle < 0.5f ? e0.segment : e1.segment);
                const glm::vec3 l0 = lifted(prevLeft), l1 = lifted(left), r1 = lifted(right), r0 = lifted(prevRight);
                render::addQuad(mesh, l0, l1, r1, r0, {0.0f, 1.0f, 0.0f}, topUv(l0), topUv(l1), topUv(r1), topUv(r0));
                addSkirt(mesh, l0, l1, at(across, 0.0f));
                addSkirt(mesh, r0, r1, at(-across, 0.0f));
                // Runs stay at the network's heights, and their inward direction points opposite
                // to their skirt.
                runs.push_back({prevLeft, left, at(-across, 0.0f)});
                runs.push_back({prevRight, right, at(across, 0.0f)});
            }
            prevLeft = left;
            prevRight = right;
        }
    }

    // Builds the pad outline by going round the edges in angle order. For each edge it adds the
    // right and then the left side point at the cut, then either the corner point or an arc round
    // the node to the next edge's right side. The stretch across each strip's mouth is not outer,
    // so it gets neither a skirt nor a curb.
    void junctionPad(glm::vec3 node, const NodeWork& work) {
        struct OutlinePoint {
            glm::vec3 p;
            bool outer;
        };
        const glm::vec2 centre = plan(node);
        const size_t count = work.edges.size();
        std::vector<OutlinePoint> outline;
        for (size_t i = 0; i < count; ++i) {
            const Edge& ei = work.edges[i];
            const Edge& ej = work.edges[(i + 1) % count];
            outline.push_back({ei.sidePoint(centre, ei.cut, -1.0f), false});
            outline.push_back({ei.sidePoint(centre, ei.cut, +1.0f), true});
            if (work.corners[i].valid) {
                outline.push_back({work.corners[i].point, true});
                continue;
            }
            const float phi0 = angleOf(ei.side);
            float sweep = kPi;
            int32_t steps = 10; // a free end: semicircular cap
            if (count > 1) {
                // The arc runs from this edge's left side direction to the next edge's right side
                // direction. It is wrapped into (-pi, pi], and negative values become 0. With a
                // single edge, ej is ei itself and a sweep of pi goes round the back.
                sweep = angleOf(-ej.side) - phi0;
                while (sweep <= -kPi) sweep += kTwoPi;
                while (sweep > kPi) sweep -= kTwoPi;
                sweep = std::max(0.0f, sweep);
                // Example: a sweep of pi/2 gives 5 steps, so 4 inner arc points are added.
                steps = sweep == 0.0f ? 1 : std::max(2, int32_t(std::ceil(sweep / kArcStep)));
            }
            // When the strip starts away from the node, the arc starts with a point at radius
            // halfWidth beside the node itself.
            if (ei.cut > 0.01f) outline.push_back({at(centre + ei.side * ei.halfWidth, node.y), true});
            for (int32_t m = 1; m < steps; ++m) {
                const float f = float(m) / float(steps);
                const float a = phi0 + sweep * f;
                const float r = (1.0f - f) * ei.halfWidth + f * ej.halfWidth;
                outline.push_back({at(centre + glm::vec2(std::cos(a), std::sin(a)) * r, node.y), true});
            }
            if (ej.cut > 0.01f) outline.push_back({at(centre - ej.side * ej.halfWidth, node.y), true});
        }

        // The widest style meeting here paints the pad.
        float weights[kPathStyleCount] = {0.0f, 0.0f, 0.0f};
        // Example: one strip of style 0 with half-width 1 weighs 11, and two strips of style 2
        // with half-width 0.5 weigh 6 each, 12 in all, so style 2 paints the pad. Ties keep the
        // lower style.
        for (const Edge& e : work.edges) weights[styleOf(network.segments[e.segment])] += 10.0f * e.halfWidth + 1.0f;
        uint32_t style = 0;
        for (uint32_t s = 1; s < kPathStyleCount; ++s)
            if (weights[s] > weights[style]) style = s;
        render::MeshData& mesh = meshes.surfaces[style];

        std::vector<glm::vec2> points;
        points.reserve(outline.size());
        for (const OutlinePoint& o : outline) points.push_back(plan(o.p));
        const std::vector<uint32_t> triangles = triangulatePolygon(points);
        const size_t n = outline.size();
        if (!triangles.empty()) {
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
                appendUpTriangle(mesh, lifted(outline[triangles[t]].p), lifted(outline[triangles[t + 1]].p),
                                 lifted(outline[triangles[t + 2]].p));
        } else {
            // This runs only when ear clipping gave nothing. It fans from the node centre and
            // keeps only the outline steps that turn counter-clockwise round it.
            for (size_t k = 0; k < n; ++k) {
                const glm::vec3 a = outline[k].p, b = outline[(k + 1) % n].p;
                if (cross2(plan(a) - centre, plan(b) - centre) > 1e-5f)
                    appendUpTriangle(mesh, lifted(node), lifted(a), lifted(b));
            }
        }

        for (size_t k = 0; k < n; ++k) {
            const glm::vec3 a = outline[k].p, b = outline[(k + 1) % n].p;
            // Only outer steps longer than 1 cm get a skirt and a border run, and inward is chosen
            // to point towards the node side.
            if (!outline[k].outer || horizontalDistance(a, b) < 0.01f) continue;
            appendSkirtAwayFrom(mesh, lifted(a), lifted(b), centre);
            const glm::vec2 middle = (plan(a) + plan(b)) * 0.5f;
            const glm::vec2 perpendicular = leftOf(glm::normalize(plan(b) - plan(a)));
            const glm::vec2 inward = glm::dot(perpendicular, centre - middle) >= 0.0f ? perpendicular : -perpendicular;
            runs.push_back({a, b, at(inward, 0.0f)});
        }
    }
};

} // namespace

// [SECTION] Straight pieces (public)

void addPathQuad(render::MeshData& mesh, glm::vec3 from, glm::vec3 to, float width) {
    const glm::vec2 d = glm::normalize(plan(to) - plan(from));
    const glm::vec2 o2 = leftOf(d) * (width * 0.5f);
    const glm::vec3 o = at(o2, 0.0f);
    const glm::vec3 a = lifted(from), b = lifted(to);
    // c1 and c2 lie on the left side of the path and c0 and c3 on the right. Each skirt's hint is
    // its own side offset, so both face outwards.
    const glm::vec3 c0 = a - o, c1 = a + o, c2 = b + o, c3 = b - o;
    render::addQuad(mesh, c0, c1, c2, c3, {0.0f, 1.0f, 0.0f}, topUv(c0), topUv(c1), topUv(c2), topUv(c3));
    addSkirt(mesh, a + o, b + o, o);
    addSkirt(mesh, a - o, b - o, -o);
}

// [SECTION] buildPathMeshes

PathMeshes buildPathMeshes(const PathNetwork& network) {
    // The walk surface is built and then dropped.
    WalkSurface surface;
    return buildPathMeshes(network, surface);
}

PathMeshes buildPathMeshes(const PathNetwork& network, WalkSurface& walkSurface) {
    PathMeshes meshes;
    rebuildPathMeshes(network, meshes, walkSurface);
    return meshes;
}

void rebuildPathMeshes(const PathNetwork& network, PathMeshes& meshes, WalkSurface& walkSurface) {
    // clear() keeps the capacity, so the appends below reuse the existing memory.
    for (render::MeshData& mesh : meshes.surfaces) {
        mesh.vertices.clear();
        mesh.indices.clear();
    }
    meshes.curbs.vertices.clear();
    meshes.curbs.indices.clear();
    const size_t nodeCount = network.nodes.size();
    const size_t segmentCount = network.segments.size();

    // Edges: every usable segment at both of its nodes, sorted by angle.
    std::vector<std::vector<uint32_t>> registered(nodeCount);
    for (uint32_t s = 0; s < segmentCount; ++s) {
        const PathSegment& seg = network.segments[s];
        if (!segmentUsable(network, seg)) continue;
        // Written so that a non-finite position (a damaged file) is left out
        // too: its NaN angle would break the sort of the node's edges.
        if (!(horizontalDistance(network.nodes[seg.nodeA].position, network.nodes[seg.nodeB].position) > 0.01f)) continue;
        registered[seg.nodeA].push_back(s);
        registered[seg.nodeB].push_back(s);
    }
    std::vector<NodeWork> work(nodeCount);
    for (uint32_t n = 0; n < nodeCount; ++n) {
        // A node skipped here gets no bend or pad, but strips of segments that end at it are still
        // drawn.
        if (!network.nodes[n].alive || registered[n].empty()) continue;
        const glm::vec3 p = network.nodes[n].position;
        for (const uint32_t s : registered[n]) {
            const PathSegment& seg = network.segments[s];
            const glm::vec3 other = network.nodes[seg.nodeA == n ? seg.nodeB : seg.nodeA].position;
            Edge e;
            e.segment = s;
            e.length = horizontalDistance(p, other);
            // Registration required a plan length above 0.01, so this division is finite.
            e.dir = (plan(other) - plan(p)) / e.length;
            e.side = leftOf(e.dir);
            e.halfWidth = seg.width * 0.5f;
            e.angle = angleOf(e.dir);
            e.nearHeight = p.y;
            e.farHeight = other.y;
            work[n].edges.push_back(e);
        }
        // The gap test below relies on this ascending order, wrapping from the last edge to the
        // first.
        std::sort(work[n].edges.begin(), work[n].edges.end(),
                  [](const Edge& a, const Edge& b) { return a.angle < b.angle; });
        work[n].corners.assign(work[n].edges.size(), Corner{});
    }

    // Rounded bends and corners; each edge's cut becomes its segment's trim.
    std::vector<std::array<float, 2>> trims(segmentCount, {0.0f, 0.0f});
    for (uint32_t n = 0; n < nodeCount; ++n) {
        NodeWork& w = work[n];
        std::vector<Edge>& edges = w.edges;
        // A node with one edge keeps cut 0 and gets a cap.
        if (edges.size() < 2) continue;
        const glm::vec2 centre = plan(network.nodes[n].position);
        if (edges.size() == 2) {
            float turn = 0.0f;
            const float u = roundingCut(edges[0].dir, edges[1].dir, edges[0].length, edges[1].length,
                                        edges[0].halfWidth, edges[1].halfWidth, &turn);
            // Both ends take the same cut and the node skips the corner search.
            if (u > 0.0f) {
                w.bend = turn;
                for (Edge& e : edges) {
                    e.cut = u;
                    trims[e.segment][endOf(network.segments[e.segment], n)] = u;
                }
                continue;
            }
        }
        const size_t count = edges.size();
        for (size_t i = 0; i < count; ++i) {
            Edge& ei = edges[i];
            Edge& ej = edges[(i + 1) % count];
            // Example: angles 3.0 and then -3.0 (last to first) give -6 + 2pi, about 0.28.
            float gap = ej.angle - ei.angle;
            if (gap <= 0.0f) gap += kTwoPi;
            if (gap >= kMaxCornerGap) continue;
            const float det = ej.dir.x * ei.dir.y - ej.dir.y * ei.dir.x;
            // Nearly parallel edges have no usable crossing.
            if (std::abs(det) < 1e-4f) continue;
            const glm::vec2 r = -(ei.side * ei.halfWidth + ej.side * ej.halfWidth);
            const float a = (ej.dir.x * r.y - ej.dir.y * r.x) / det;
            const float b = (ei.dir.x * r.y - ei.dir.y * r.x) / det;
            const float reach = 4.0f * std::max(ei.halfWidth, ej.halfWidth);
            // A corner is kept only when it lies ahead on both edges and within four of the wider
            // half-widths; otherwise the gap gets an arc.
            if (a < 0.0f || b < 0.0f || a > reach || b > reach) continue;
            w.corners[i].valid = true;
            w.corners[i].point = at(centre + ei.dir * a + ei.side * ei.halfWidth,
                                    (ei.heightAt(a) + ej.heightAt(b)) * 0.5f);
            // Each edge's cut grows to its farthest corner, so the strip starts beyond the corners
            // on both of its sides.
            ei.cut = std::max(ei.cut, a);
            ej.cut = std::max(ej.cut, b);
        }
        for (const Edge& e : edges) trims[e.segment][endOf(network.segments[e.segment], n)] = e.cut;
    }

    // Trim limits: 2 % of every strip remains, and a rounded bend starts at the
    // same distance on both of its segments.
    for (uint32_t s = 0; s < segmentCount; ++s) {
        const PathSegment& seg = network.segments[s];
        if (!segmentUsable(network, seg)) continue;
        const float length = horizontalDistance(network.nodes[seg.nodeA].position, network.nodes[seg.nodeB].position);
        const float sum = trims[s][0] + trims[s][1];
        // Example: a 2 m segment with trims 1.5 and 1.0 sums to 2.5, above 1.96. The scale is
        // 0.784, giving trims of 1.176 and 0.784.
        if (sum > 0.98f * length && sum > 0.0f) {
            const float scale = 0.98f * length / sum;
            trims[s][0] *= scale;
            trims[s][1] *= scale;
        }
    }
    // Scaling can leave a bend's two ends unequal, so both take the smaller value to keep the
    // curve matching roundedBend's equal cuts.
    for (uint32_t n = 0; n < nodeCount; ++n) {
        if (work[n].bend <= 0.0f) continue;
        const Edge& e0 = work[n].edges[0];
        const Edge& e1 = work[n].edges[1];
        float& t0 = trims[e0.segment][endOf(network.segments[e0.segment], n)];
        float& t1 = trims[e1.segment][endOf(network.segments[e1.segment], n)];
        t0 = t1 = std::min(t0, t1);
    }
    // The node pieces read these final cuts, so they meet the strips exactly.
    for (uint32_t n = 0; n < nodeCount; ++n)
        for (Edge& e : work[n].edges) e.cut = trims[e.segment][endOf(network.segments[e.segment], n)];

    std::vector<BorderRun> runs;
    Builder builder{network, meshes, runs};
    for (uint32_t n = 0; n < nodeCount; ++n) {
        if (work[n].edges.empty()) continue;
        if (work[n].bend > 0.0f)
            builder.roundedBend(network.nodes[n].position, work[n]);
        else
            builder.junctionPad(network.nodes[n].position, work[n]);
    }

    // Straight strips between the trims.
    for (uint32_t s = 0; s < segmentCount; ++s) {
        const PathSegment& seg = network.segments[s];
        if (!segmentUsable(network, seg)) continue;
        const glm::vec3 a = network.nodes[seg.nodeA].position;
        const glm::vec3 b = network.nodes[seg.nodeB].position;
        const float length = horizontalDistance(a, b);
        // The first test also rejects a NaN length. A strip is skipped when the trims leave under
        // 1 cm of it.
        if (!(length >= 0.01f) || trims[s][0] + trims[s][1] >= length - 0.01f) continue;
        const glm::vec3 start = a + (b - a) * (trims[s][0] / length);
        const glm::vec3 end = b + (a - b) * (trims[s][1] / length);
        addPathQuad(meshes.surfaces[styleOf(seg)], start, end, seg.width);
        const glm::vec2 side = leftOf((plan(b) - plan(a)) / length);
        for (const float sigma : {-1.0f, 1.0f}) {
            const glm::vec3 offset = at(side * (sigma * seg.width * 0.5f), 0.0f);
            // With sigma -1 the run lies on the right edge and points left into the strip, and
            // with +1 the reverse.
            runs.push_back({start + offset, end + offset, at(-sigma * side, 0.0f)});
        }
    }

    // The walk surface must come from the finished surfaces before the curbs, since addCurbs tests
    // samples against it.
    walkSurface = buildWalkSurface(meshes);
    addCurbs(meshes.curbs, runs, walkSurface);
}

// [SECTION] Corner cuts for the guests

std::vector<float> computeCornerCuts(const PathNetwork& network) {
    const size_t nodeCount = network.nodes.size();
    std::vector<std::vector<uint32_t>> registered(nodeCount);
    // Unlike rebuildPathMeshes, this registers segments without the 0.01 m length test, so a
    // zero-length segment falls back to direction (1, 0).
    for (uint32_t s = 0; s < network.segments.size(); ++s) {
        const PathSegment& seg = network.segments[s];
        if (!segmentUsable(network, seg)) continue;
        registered[seg.nodeA].push_back(s);
        registered[seg.nodeB].push_back(s);
    }
    std::vector<float> cuts(nodeCount, 0.0f);
    for (uint32_t n = 0; n < nodeCount; ++n) {
        if (!network.nodes[n].alive || registered[n].size() != 2) continue;
        const glm::vec3 p = network.nodes[n].position;
        glm::vec2 dirs[2];
        float lengths[2], halfWidths[2];
        for (int k = 0; k < 2; ++k) {
            const PathSegment& seg = network.segments[registered[n][size_t(k)]];
            const glm::vec3 other = network.nodes[seg.nodeA == n ? seg.nodeB : seg.nodeA].position;
            const glm::vec2 d = plan(other) - plan(p);
            lengths[k] = glm::length(d);
            dirs[k] = lengths[k] > 1e-4f ? d / lengths[k] : glm::vec2(1.0f, 0.0f);
            halfWidths[k] = seg.width * 0.5f;
        }
        cuts[n] = roundingCut(dirs[0], dirs[1], lengths[0], lengths[1], halfWidths[0], halfWidths[1], nullptr);
    }
    return cuts;
}

// [SECTION] Ear clipping

std::vector<uint32_t> triangulatePolygon(const std::vector<glm::vec2>& points) {
    std::vector<uint32_t> out;
    const size_t n = points.size();
    if (n < 3) return out;
    // This is twice the signed (shoelace) area. A negative value means a clockwise order, which is
    // reversed so that the list always runs counter-clockwise.
    float area = 0.0f;
    for (size_t k = 0; k < n; ++k) area += cross2(points[k], points[(k + 1) % n]);
    std::vector<uint32_t> list(n);
    for (size_t k = 0; k < n; ++k) list[k] = uint32_t(area >= 0.0f ? k : n - 1 - k);

    while (list.size() > 3) {
        bool clipped = false;
        const size_t size = list.size();
        for (size_t l = 0; l < size; ++l) {
            const uint32_t prev = list[(l + size - 1) % size], cur = list[l], next = list[(l + 1) % size];
            const glm::vec2 a = points[prev], b = points[cur], c = points[next];
            const float w = cross2(b - a, c - b);
            // A nearly flat corner (w within 1e-7) still counts as an ear. Its vertex is removed
            // without emitting a triangle.
            if (w < -1e-7f) continue; // reflex
            bool blocked = false;
            for (const uint32_t e : list) {
                if (e == prev || e == cur || e == next) continue;
                const glm::vec2 p = points[e];
                // Only points strictly inside the candidate triangle block it; points on its edges
                // do not.
                if (cross2(b - a, p - a) > 1e-7f && cross2(c - b, p - b) > 1e-7f && cross2(a - c, p - c) > 1e-7f) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) continue;
            if (w > 1e-7f) out.insert(out.end(), {prev, cur, next});
            list.erase(list.begin() + std::ptrdiff_t(l));
            clipped = true;
            break;
        }
        // When a full scan finds no ear, the partial result is discarded and an empty list is
        // returned.
        if (!clipped) return {};
    }
    const glm::vec2 a = points[list[0]], b = points[list[1]], c = points[list[2]];
    // The last three points give a triangle only when they turn counter-clockwise.
    if (cross2(b - a, c - b) > 1e-7f) out.insert(out.end(), {list[0], list[1], list[2]});
    return out;
}

} // namespace zlvr::paths
