#pragma once
// The small signs of the park's upkeep drawn in the world once per frame,
// right after the people: litter on the ground (wrappers in five colours and
// vomit stains in four shapes), a status icon over every staff member (wrench,
// broom, or rising letters Z when idle), a spinning red warning over every
// broken-down ride, and, while the park tool is active, the staff sectors as
// ground outlines plus the rectangle being dragged out.
//
// Instance lists are refilled by every draw; only the sector outline meshes
// and their hashes live between frames, rebuilt when the sector list's hash
// or count changes (terrain edits under a sector do not rebuild them).
// Owned by the App, built after the management system and destroyed before
// the renderer. Main thread only.

#include "engine/render/MeshData.h"
#include "engine/render/RenderTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace zlvr::render { class Renderer; struct CameraView; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::management { struct ManagementState; struct Sector; }

namespace zlvr {

// Hash of the stain shapes: a 32-bit value to [0, 1] in steps of 1/65535.
float stainHash(uint32_t x);

// One wavy, very flat cone on the ground: centre raised by `raise`, rim at 0.
// Appends segments + 2 vertices and `segments` triangles.
void addStainBlob(render::MeshData& mesh, glm::vec2 centre, float radius, float raise, uint32_t v, uint32_t salt,
                  int32_t segments);

// Stain shape v: a main blob, a second one beside it and 4 to 8 splashes.
render::MeshData buildVomitStainMesh(uint32_t v);

// 64-bit hash of the sectors' rectangles (to tenths of a metre) and colours;
// names do not enter it. An empty list gives the start value.
uint64_t sectorListHash(const std::vector<management::Sector>& sectors);

// Appends a 1 m wide strip following the ground `lift` metres above it along
// the sector's four edges (pieces of about 2.5 m), and a 2 m post at each
// corner. Outside the terrain the ground counts as height 0.
void buildSectorOutline(render::MeshData& out, const management::Sector& sector, const terrain::TerrainGrid& terrain,
                        float lift);

class ParkMarkerRenderer {
public:
    explicit ParkMarkerRenderer(render::Renderer& renderer);
    ~ParkMarkerRenderer();
    ParkMarkerRenderer(const ParkMarkerRenderer&) = delete;
    ParkMarkerRenderer& operator=(const ParkMarkerRenderer&) = delete;

    // Litter within 220 m of the eye, staff icons within 160 m and every
    // broken-down ride; `time` in seconds drives the animation.
    void draw(const render::CameraView& camera, const management::ManagementState& state,
              const coasters::CoasterStore& rides, double time);
    // Sector outlines (the highlighted one brighter) and, when present, the
    // pending rectangle (corner A x, z, corner B x, z) as a yellow preview.
    void drawSectors(const std::vector<management::Sector>& sectors, const terrain::TerrainGrid& terrain,
                     std::optional<uint32_t> highlighted, std::optional<glm::vec4> pending);

    render::Renderer& renderer;
    render::MeshHandle wrapperMesh, warningMesh;
    std::array<render::MeshHandle, 4> stainMeshes{};
    std::array<std::vector<render::InstanceData>, 4> stainInstances;
    std::vector<render::InstanceData> wrapperInstances;
    render::MeshHandle iconBackMesh, wrenchMesh, broomMesh, sleepMesh;
    std::vector<render::MeshHandle> sectorMeshes;
    render::MeshHandle previewMesh;
    uint64_t sectorHash = 0;
    uint64_t previewHash = 0;
    std::vector<render::InstanceData> iconBackInstances, wrenchInstances, broomInstances, sleepInstances;
};

} // namespace zlvr
