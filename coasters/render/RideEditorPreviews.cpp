// The ride editor's previews: the track being built, the planned closing
// section, the selected stretch, the queue maze being placed and the ghost of
// a flat ride. Solid bright materials, drawn like any other mesh of the
// frame. The first three rebuild only when the sample count or their key
// sample moves, so the tool can call them every frame.

#include "coasters/RideSystem.h"

#include "coasters/FlatRide.h"
#include "coasters/QueueLayout.h"
#include "coasters/render/QueueMeshes.h"
#include "coasters/render/TrackMeshes.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {

namespace {

// An opaque, non-metallic material; only the colour, roughness and glow differ between the
// previews.
render::Material previewMaterial(glm::vec3 colour, float roughness, glm::vec3 emissive) {
    render::Material m;
    m.colour = glm::vec4(colour, 1.0f);
    m.metallic = 0.0f;
    m.roughness = roughness;
    m.emissive = emissive;
    return m;
}

// Green marks a piece, queue or ghost that fits or is valid; red marks one that does not. Both are
// shared by every preview below.
const glm::vec3 kFitColour(0.4f, 1.0f, 0.5f);
const glm::vec3 kBadColour(1.0f, 0.3f, 0.25f);

// True (and the key taken) when the cache must be rebuilt for this key.
bool needsRebuild(EditorPreviewCache& cache, size_t count, glm::vec3 key) {
    // This returns false only when a mesh exists and both the count and the key match exactly. A
    // null handle, for example after a failed upload, makes each later call try again.
    if (cache.mesh && cache.sampleCount == count && cache.keyPoint == key) return false;
    cache.sampleCount = count;
    cache.keyPoint = key;
    return true;
}

// The band under the selected piece: a slab 1.6 m wide and 0.6 m thick,
// 0.45 m below the centre line, one box per pair of sample steps.
render::MeshData selectedBands(const TrackPath& path) {
    render::MeshData mesh;
    const size_t n = path.samples.size();
    // Each box spans two sample steps, with its far end clamped to the last sample. With 5 samples
    // the boxes cover 0–2 and 2–4; with 4 samples they cover 0–2 and 2–3.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const TrackSample& s0 = path.samples[i];
        const TrackSample& s1 = path.samples[std::min(i + 2, n - 1)];
        const float c = glm::distance(s0.position, s1.position);
        // A step shorter than 1 mm has no usable direction, so it gets no box.
        if (c >= 0.001f) {
            const glm::vec3 Z = (s1.position - s0.position) / c;
            const glm::vec3 up = glm::normalize(s0.up + s1.up);
            // The averaged up only sets the roll. Y is recomputed so that X, Y and Z stay square
            // to each other.
            const glm::vec3 X = glm::normalize(glm::cross(Z, up));
            const glm::vec3 Y = glm::cross(X, Z);
            const glm::vec3 centre = 0.5f * (s0.position + s1.position) - 0.45f * up;
            // The half-extents are 0.8 m across, 0.3 m thick and half the chord plus 3 cm.
            // Neighbouring boxes that meet at a shared sample therefore overlap by 6 cm.
            render::addBox(mesh, centre, X, Y, Z, {0.8f, 0.3f, c / 2.0f + 0.03f}, 1.0f, 0.02f);
        }
        if (i + 3 >= n) break;
    }
    return mesh;
}

} // namespace

// Only the four cached meshes are owned here. The flat-ride ghost draws the shared flat-ride
// meshes and keeps nothing of its own.
void RideSystem::releaseEditorPreviews() {
    destroy(trackPreview.mesh);
    destroy(closurePreview.mesh);
    destroy(selectedPiecePreview.mesh);
    destroy(queuePreview.mesh);
}

void RideSystem::drawTrackPreview(const TrackPath& path, bool fits) {
    if (path.samples.size() < 2) return;
    // The key is the sample count and the end point, which is where the tool extends the track. A
    // path that changes elsewhere but keeps both of these keeps the old mesh.
    if (needsRebuild(trackPreview, path.samples.size(), path.samples.back().position)) {
        destroy(trackPreview.mesh);
        const TrackMeshes m = buildTrackMeshes(path);
        // Only the rails are uploaded; the ties are left out of this preview.
        trackPreview.mesh = upload(m.rails, "Vía: vista previa");
    }
    if (!trackPreview.mesh) return;
    // The colour is picked on every call, so a change in `fits` never rebuilds the mesh.
    renderer->drawMesh(trackPreview.mesh, glm::mat4(1.0f),
                       previewMaterial(fits ? kFitColour : kBadColour, 0.5f, glm::vec3(0.0f)));
}

void RideSystem::drawClosurePreview(const TrackPath& path, bool smooth) {
    if (path.samples.size() < 2) return;
    // Keyed on the first sample, unlike the track preview, which is keyed on the last.
    if (needsRebuild(closurePreview, path.samples.size(), path.samples.front().position)) {
        destroy(closurePreview.mesh);
        TrackMeshes m = buildTrackMeshes(path);
        // The ties are merged into the rails so that the closure is one mesh and one draw.
        render::appendTransformed(m.rails, m.ties, glm::mat4(1.0f));
        closurePreview.mesh = upload(m.rails, "Vía: cierre previsto");
    }
    if (!closurePreview.mesh) return;
    renderer->drawMesh(closurePreview.mesh, glm::mat4(1.0f),
                       smooth ? previewMaterial({1.0f, 0.85f, 0.2f}, 0.5f, {0.4f, 0.3f, 0.05f})
                              : previewMaterial(kBadColour, 0.5f, {0.4f, 0.08f, 0.05f}));
}

void RideSystem::drawSelectedPiece(const TrackPath& path) {
    if (path.samples.size() < 2) return;
    if (needsRebuild(selectedPiecePreview, path.samples.size(), path.samples.front().position)) {
        destroy(selectedPiecePreview.mesh);
        // The bands come from selectedBands above: one slab per two sample steps.
        selectedPiecePreview.mesh = upload(selectedBands(path), "Vía: pieza seleccionada");
    }
    if (!selectedPiecePreview.mesh) return;
    renderer->drawMesh(selectedPiecePreview.mesh, glm::mat4(1.0f),
                       previewMaterial({1.0f, 0.8f, 0.15f}, 0.4f, {0.6f, 0.45f, 0.05f}));
}

void RideSystem::drawQueuePreview(uint64_t ride, const QueueSettings& settings, bool valid) {
    // An unknown ride, or one whose gates are not valid, draws nothing and keeps the old cache.
    if (ride >= runtimes.size() || !runtimes[ride].gates.valid) return;
    const RideGates& gates = runtimes[ride].gates;
    const QueueSettings& cached = queuePreview.settings;
    // Only what the layout reads: a new fence style or awning keeps the maze.
    const bool same = queuePreview.mesh && queuePreview.entrance == gates.entrance &&
                      cached.capacity == settings.capacity && cached.waitingCabins == settings.waitingCabins &&
                      cached.customPlacement == settings.customPlacement && cached.customX == settings.customX &&
                      cached.customZ == settings.customZ && cached.quarterTurns == settings.quarterTurns &&
                      cached.side == settings.side;
    if (!same) {
        destroy(queuePreview.mesh);
        const QueueLayout layout = layoutQueue(gates.entrance, gates.entranceDir, settings, terrain);
        QueueMeshes m = buildQueueMeshes(layout, settings.fenceStyle);
        render::appendTransformed(m.floorMesh, m.postsMesh, glm::mat4(1.0f));
        render::appendTransformed(m.floorMesh, m.fencesMesh, glm::mat4(1.0f));
        queuePreview.mesh = upload(m.floorMesh, "Cola: vista previa");
        // The entrance and the full settings are stored for the comparison on the next call.
        queuePreview.entrance = gates.entrance;
        queuePreview.settings = settings;
    }
    if (!queuePreview.mesh) return;
    // The stored mesh is unshifted; the 5 cm lift is applied only at draw time.
    renderer->drawMesh(queuePreview.mesh, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.05f, 0.0f)),
                       valid ? previewMaterial(kFitColour, 0.7f, {0.1f, 0.5f, 0.15f})
                             : previewMaterial(kBadColour, 0.7f, {0.5f, 0.08f, 0.05f}));
}

void RideSystem::drawFlatRideGhost(FlatRideType type, glm::vec3 position, float yaw, bool fits) {
    // The type goes through its byte value and is checked against the type count, so an unknown
    // type draws nothing.
    const uint32_t t = uint8_t(type);
    if (t >= kFlatRideTypeCount) return;
    const render::Material material = fits ? previewMaterial(kFitColour, 0.5f, {0.05f, 0.2f, 0.07f})
                                           : previewMaterial(kBadColour, 0.5f, {0.25f, 0.04f, 0.03f});
    const glm::mat4 base = flatRideBaseTransform(position, yaw);
    // A default pose is used, so the ghost shows the ride standing still.
    const FlatRidePose rest;
    const glm::mat4 rotor = base * flatRideRotorTransform(type, rest);
    // Slots 0 and 1 follow the base, slots 2 and 3 follow the rotor, and slot 5 is drawn once per
    // element. Slots 4 and 6 are not drawn here, and any null slot is skipped.
    const std::array<render::MeshHandle, 7>& parts = flatRideMeshes[t];
    if (parts[0]) renderer->drawMesh(parts[0], base, material);
    if (parts[1]) renderer->drawMesh(parts[1], base, material);
    if (parts[2]) renderer->drawMesh(parts[2], rotor, material);
    if (parts[3]) renderer->drawMesh(parts[3], rotor, material);
    const uint32_t elements = flatRideInfo(type).elements;
    if (elements == 0 || !parts[5]) return;
    std::vector<render::InstanceData> instances(elements);
    // Each element is placed by its rest transform in the ride's frame, then moved to the world by
    // the base.
    for (uint32_t i = 0; i < elements; ++i) instances[i].model = base * flatRideElementTransform(type, rest, i);
    renderer->drawInstanced(parts[5], instances, material, true);
}

} // namespace zlvr::coasters
