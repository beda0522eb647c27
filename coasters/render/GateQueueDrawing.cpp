// Entrance and exit gates of all rides, and the queue mazes with the belts
// of their open stage. Called at the end of RideSystem::draw.

#include "coasters/render/RideDrawing.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace zlvr::coasters {

namespace {

const render::Material kArch = rideMaterial({0.25f, 0.25f, 0.27f}, 0.6f, 0.4f);
// The entrance and exit signs share gateSignMesh; only these two materials tell them apart, green
// for in and orange-red for out.
const render::Material kEntranceSign = rideMaterial({0.15f, 0.75f, 0.25f}, 0.0f, 0.5f, {0.1f, 0.9f, 0.2f});
const render::Material kExitSign = rideMaterial({0.9f, 0.3f, 0.12f}, 0.0f, 0.5f, {0.9f, 0.25f, 0.05f});

const render::Material kQueueFloor = rideMaterial({0.58f, 0.55f, 0.5f}, 0.0f, 0.9f);
const render::Material kGlass = rideMaterial({0.55f, 0.75f, 0.8f}, 0.3f, 0.08f);
const render::Material kQueueEntrance = rideMaterial({0.15f, 0.75f, 0.25f}, 0.0f, 0.7f, {0.1f, 0.9f, 0.2f});
const render::Material kBelt = rideMaterial({0.1f, 0.25f, 0.75f}, 0.0f, 0.6f);
const render::Material kBeltPost = rideMaterial({0.8f, 0.8f, 0.82f}, 1.0f, 0.25f);

// Posts and fences by fence style: metal, wood, posts with cord.
struct FenceLook {
    render::Material posts, fences;
};
// Indexed by QueueSettings::fenceStyle clamped to 2, in the same order as the fence styles of
// QueueMeshes.cpp: metal and wood use one material for posts and rails, while the cord style pairs
// metallic posts with red, non-metallic cords.
const FenceLook kFenceLooks[3] = {
    {rideMaterial({0.62f, 0.64f, 0.66f}, 0.9f, 0.35f), rideMaterial({0.62f, 0.64f, 0.66f}, 0.9f, 0.35f)},
    {rideMaterial({0.45f, 0.3f, 0.17f}, 0.0f, 0.85f), rideMaterial({0.45f, 0.3f, 0.17f}, 0.0f, 0.85f)},
    {rideMaterial({0.85f, 0.65f, 0.25f}, 1.0f, 0.3f), rideMaterial({0.55f, 0.08f, 0.1f}, 0.0f, 0.8f)},
};

} // namespace

// Builds a gate's model matrix: z is the direction flattened onto the ground and normalised, y is
// world up, x is up × z, and the origin is the point. A direction with almost no horizontal part
// (length ≤ 0.001, such as straight up) falls back to +z; for (2, 5, 0) the frame gets z = (1, 0,
// 0) and x = (0, 0, -1).
glm::mat4 gateFrame(glm::vec3 point, glm::vec3 direction) {
    glm::vec3 d(direction.x, 0.0f, direction.z);
    const float len = glm::length(d);
    d = len > 0.001f ? d / len : glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::mat4(glm::vec4(d.z, 0.0f, -d.x, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f), glm::vec4(d, 0.0f),
                     glm::vec4(point, 1.0f));
}

// Stretches the 1 m belt mesh over a segment: the x column is the unnormalised horizontal span and
// z its unit normal. For a = (0,0,0) and b = (3,1,4) the strip runs 5 m along x = (3,0,4) with z =
// (-0.8,0,0.6); the belt stays at a's height, since the span has no y part.
void appendBelt(std::vector<render::InstanceData>& belts, std::vector<render::InstanceData>& posts, glm::vec3 a,
                glm::vec3 b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    // Segments under 0.05 m are dropped before l divides anything.
    if (l < 0.05f) return;
    const glm::mat4 strip(glm::vec4(dx, 0.0f, dz, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                          glm::vec4(-dz / l, 0.0f, dx / l, 0.0f), glm::vec4(a, 1.0f));
    belts.push_back({strip, glm::vec4(1.0f)});
    glm::mat4 post(1.0f);
    post[3] = glm::vec4(a, 1.0f);
    // Each belt puts a post at both ends, so a post shared by two belts is drawn twice.
    posts.push_back({post, glm::vec4(1.0f)});
    post[3] = glm::vec4(b, 1.0f);
    posts.push_back({post, glm::vec4(1.0f)});
}

// Collects the gates of every existing ride that has valid gates into three instance lists and
// sends them as three instanced draws; each ride adds two arches, one entrance sign and one exit
// sign.
void RideSystem::drawGates() {
    std::vector<render::InstanceData> arches, entrances, exits;
    for (uint64_t i = 0; i < runtimes.size(); ++i) {
        const CoasterRuntime& R = runtimes[i];
        if (!coasters->find(i) || !R.gates.valid) continue;
        const glm::mat4 in = gateFrame(R.gates.entrance, R.gates.entranceDir);
        const glm::mat4 out = gateFrame(R.gates.exit, R.gates.exitDir);
        arches.push_back({in, glm::vec4(1.0f)});
        arches.push_back({out, glm::vec4(1.0f)});
        entrances.push_back({in, glm::vec4(1.0f)});
        exits.push_back({out, glm::vec4(1.0f)});
    }
    if (arches.empty()) return;
    renderer->drawInstanced(gateArchMesh, arches, kArch, true);
    renderer->drawInstanced(gateSignMesh, entrances, kEntranceSign, true);
    renderer->drawInstanced(gateSignMesh, exits, kExitSign, true);
}

// Draws the queue meshes ride by ride, so the hover tint set for each ride also covers its belts;
// the belt lists are refilled for each ride and sent as that ride's own instanced draws. The tint
// is reset at the end so later draws are not tinted.
void RideSystem::drawQueues() {
    std::vector<render::InstanceData> belts, posts;
    for (uint64_t i = 0; i < runtimes.size(); ++i) {
        const Coaster* C = coasters->find(i);
        const CoasterRuntime& R = runtimes[i];
        if (!C || !R.queue) continue;
        renderer->highlightTint = hoveredRide && *hoveredRide == i ? kHoverTint : glm::vec3(0.0f);
        const FenceLook& look = kFenceLooks[std::min<uint32_t>(C->queue.fenceStyle, 2)];
        const glm::vec3 main = ridePalette(C->mainColor);
        drawIfSet(*renderer, R.queueFloorMesh, kQueueFloor);
        drawIfSet(*renderer, R.queuePostsMesh, look.posts);
        drawIfSet(*renderer, R.queueFencesMesh, look.fences);
        drawIfSet(*renderer, R.queueBoothsMesh, rideMaterial(main, 0.0f, 0.5f));
        drawIfSet(*renderer, R.queueGlassMesh, kGlass);
        // The awning is the main colour blended 75:25 with white, so (0.2, 0.4, 0.8) becomes (0.4,
        // 0.55, 0.85).
        drawIfSet(*renderer, R.queueAwningMesh, rideMaterial(0.75f * main + 0.25f, 0.0f, 0.8f));
        drawIfSet(*renderer, R.queueEntranceMesh, kQueueEntrance);
        // Belts close off the rows beyond the open stage.
        belts.clear();
        posts.clear();
        for (const QueueSegment& s : visibleBeltSegments(*R.queue, R.openQueueStage))
            appendBelt(belts, posts, s.from, s.to);
        renderer->drawInstanced(beltMesh, belts, kBelt, false);
        renderer->drawInstanced(beltPostMesh, posts, kBeltPost, false);
    }
    renderer->highlightTint = glm::vec3(0.0f);
}

} // namespace zlvr::coasters
