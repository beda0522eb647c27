#pragma once
// Draws the path network: the GPU meshes built from buildPathMeshes (one per
// path style and one for the curbs), one textured material per style, and the
// preview of the stretch the path tool is about to lay.
//
// The application constructs it after the terrain renderer and calls draw()
// every frame right after the terrain. A rebuild happens only when the
// network's revision differs from `builtRevision` (0 at construction, so the
// first frame builds) and replaces all four meshes at once; frames without
// edits cost at most four draws and no allocation. Previews are rebuilt only
// when their arguments change and stay alive until then, queued only in the
// frames the tool asks for them. Mesh handles are null where there is nothing
// to draw. Main thread only; GPU failures are the device's.

#include "engine/render/MeshData.h"
#include "engine/render/RenderTypes.h"
#include "engine/rhi/Handle.h"

#include <array>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render { class Renderer; }

namespace zlvr::paths {

struct PathNetwork;

// The mesh of one planned stretch: a straight piece (when the ends are more
// than 0.01 m apart in plan) with a round pad of half the width at each end.
render::MeshData buildPreviewMesh(glm::vec3 from, glm::vec3 to, float width);

// A lifted round pad of 20 sectors with a skirt under its rim.
void addPathDisc(render::MeshData& mesh, glm::vec3 centre, float radius);

class PathRenderer {
public:
    // Creates the three path textures and their relief maps.
    PathRenderer(render::Renderer& renderer, PathNetwork& network);
    ~PathRenderer();
    PathRenderer(const PathRenderer&) = delete;
    PathRenderer& operator=(const PathRenderer&) = delete;

    // Rebuilds when the network changed, then queues the paths.
    void draw();
    // Queues the preview of one straight stretch, green when valid, red when not.
    void drawPreview(glm::vec3 from, glm::vec3 to, float width, bool valid);
    // Queues the preview of a polyline; two points are a straight preview,
    // fewer draw nothing.
    void drawCurvePreview(const std::vector<glm::vec3>& points, float width, bool valid);

    render::Renderer* renderer = nullptr;
    PathNetwork* network = nullptr;
    uint64_t builtRevision = 0;
    std::array<render::MeshHandle, 3> styleMeshes{};
    render::MeshHandle curbMesh;
    std::array<Handle<rhi::TextureTag>, 3> surfaceTextures{};
    std::array<Handle<rhi::TextureTag>, 3> reliefTextures{};
    render::MeshHandle previewMesh;
    glm::vec3 previewFrom{0.0f};
    glm::vec3 previewTo{0.0f};
    float previewWidth = 0.0f;
    std::vector<glm::vec3> previewPoints;
    double lastBuildMs = 0.0; // the last rebuild, for the path tool's read-out

private:
    void rebuild();
    void queuePreview(bool valid);
};

} // namespace zlvr::paths
