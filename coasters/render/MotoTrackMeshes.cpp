/*
 * Turns a sampled track path into the circuit's three meshes. buildMotoTrackMeshes walks the
 * samples two at a time, and for each pair addSegment adds a band quad, an apron down each edge
 * and, where the path turns, a berm on the outer edge. addFinish then lays the finish squares,
 * posts and banner at the frame 0.6 m along the path. All geometry follows each sample's right, up
 * and forward axes, so a banked or sloping path carries the band with it.
 */
#include "coasters/render/MotoTrackMeshes.h"

#include "coasters/render/RideMeshParts.h"
#include "engine/render/MeshPrimitives.h"

#include <cmath>
#include <vector>

namespace zlvr::coasters {

namespace {

constexpr float kHalf = kMotoTrackHalfWidth;
// Over the 0.5 m of a segment: a curve tighter than about 125 m radius.
constexpr float kBermTurn = 0.004f;

void addSegment(MotoTrackMeshes& out, const TrackSample& a, const TrackSample& b) {
    const glm::vec3 la = a.position - kHalf * a.right, lb = b.position - kHalf * b.right;
    const glm::vec3 ra = a.position + kHalf * a.right, rb = b.position + kHalf * b.right;
    const float da = a.distance, db = b.distance;
    // u spans 0 to 6.8 across the band and v is the path distance, so the texture is laid out in
    // metres.
    render::addQuad(out.track, la, ra, rb, lb, (a.up + b.up) * 0.5f, {0, da}, {6.8f, da}, {6.8f, db}, {0, db});

    // With unit, nearly equal up vectors the aprons hang about 0.18 m, matching their 0.18 v
    // range.
    const glm::vec3 drop = -0.09f * (a.up + b.up);
    render::addQuad(out.berms, la, lb, lb + drop, la + drop, -a.right, {0, da}, {0, db}, {0.18f, db},
                    {0.18f, da});
    render::addQuad(out.berms, ra, rb, rb + drop, ra + drop, a.right, {0, da}, {0, db}, {0.18f, db},
                    {0.18f, da});

    const float turn = glm::dot(glm::cross(a.forward, b.forward), a.up);
    if (std::abs(turn) <= kBermTurn) return;
    // A left-hand curve (turn > 0) banks up its right edge, and the other way round.
    const float side = turn > 0.0f ? 1.0f : -1.0f;
    const glm::vec3 outward = side * a.right;
    const glm::vec3 lift = 0.275f * (a.up + b.up);
    const glm::vec3 ea = a.position + kHalf * side * a.right, eb = b.position + kHalf * side * b.right;
    // The berm crest lies 0.1575 m out from the edge and about 0.55 m up; its foot lies 0.45 m out
    // at band level.
    const glm::vec3 ta = ea + 0.1575f * outward + lift, tb = eb + 0.1575f * outward + lift;
    const glm::vec3 fa = ea + 0.45f * outward, fb = eb + 0.45f * outward;
    // The inner slope rises steeply away from the band, so it faces back over
    // the band (and up); the outer slope faces away from it.
    render::addQuad(out.berms, ea, eb, tb, ta, -outward + 0.3f * a.up, {0, da}, {0, db}, {0.55f, db}, {0.55f, da});
    render::addQuad(out.berms, ta, tb, fb, fa, outward, {0, da}, {0, db}, {0.55f, db}, {0.55f, da});
}

void addFinish(render::MeshData& mesh, const TrackFrame& f) {
    for (int c = 0; c < 8; c += 2) {
        // c = 0, 2, 4, 6 gives four squares 0.85 m wide, starting at -3.4, -1.7, 0 and 1.7 across
        // the band, with band-coloured gaps between them; they sit 0.03 m above the band.
        const float a0 = -kHalf + 0.85f * float(c), a1 = a0 + 0.85f;
        const glm::vec3 p0 = f.position + a0 * f.right + 0.03f * f.up;
        const glm::vec3 p1 = f.position + a1 * f.right + 0.03f * f.up;
        render::addQuad(mesh, p0, p1, p1 + 0.7f * f.forward, p0 + 0.7f * f.forward, f.up, {0, 0}, {1, 0}, {1, 1},
                        {0, 1});
    }
    for (float s : {-1.0f, 1.0f})
        render::addBox(mesh, f.position + 3.75f * s * f.right + 2.2f * f.up, f.right, f.up, f.forward,
                       {0.12f, 2.2f, 0.12f}, 1.0f, kBevel);
    render::addBox(mesh, f.position + 4.5f * f.up, f.right, f.up, f.forward, {3.9f, 0.22f, 0.12f}, 1.0f, kBevel);
}

} // namespace

MotoTrackMeshes buildMotoTrackMeshes(const TrackPath& path) {
    MotoTrackMeshes out;
    const std::vector<TrackSample>& samples = path.samples;
    if (samples.size() < 3) return out;
    // Seven samples give the segments 0–2, 2–4 and 4–6.
    for (size_t i = 0; i + 2 < samples.size(); i += 2) addSegment(out, samples[i], samples[i + 2]);
    addFinish(out.finish, path.frameAt(0.6f));
    return out;
}

} // namespace zlvr::coasters
