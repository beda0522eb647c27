#pragma once
// Drawing of every person of the park, once per frame in "Dibujo: personas":
// walking, queuing and shopping guests, the vendors behind the stall counters,
// the staff and the walking player (StaffFigure records the App collects),
// and the riders the ride drawing hands over as SeatedRider records; also the
// guests' thought bubbles, the marker over the selected guest and the stone
// gateway of every park gate.
//
// Each person is either a skinned glTF character (when the characters folder
// gave at least one model, for people within 75 m: the near mesh inside
// `nearRadius`, the full mesh within 35 m, the far mesh beyond) or a
// procedural figure made of 31 instanced part meshes. Look, model and
// animation offsets all derive from one 32-bit number per person, so a person
// looks the same every frame and every run.
//
// Nothing is saved and the simulation is only read. All GPU meshes are made
// at construction and freed in the destructor; the per-frame instance lists
// are cleared and refilled, never freed. Main thread only.

#include "coasters/RideSystem.h"
#include "engine/render/RenderTypes.h"
#include "guests/render/CharacterChoice.h"
#include "guests/render/CharacterLibrary.h"
#include "guests/render/ProceduralFigure.h"
#include "guests/render/ThoughtBubbles.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::render { class Renderer; struct CameraView; struct MeshData; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::management { struct ManagementState; }

namespace zlvr::guests {

// The rides and the people renderer share one record for a seated rider.
using SeatedRider = coasters::SeatedRider;

struct GuestPopulation;
class GuestSystem;

// A staff member or the walking player, as drawn this frame.
struct StaffFigure {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float animPhase = 0.0f;
    uint8_t moving = 0;
    glm::vec3 shirtColor{0.0f};     // procedural figures only
    glm::vec3 trousersColor{0.0f};
    uint32_t seed = 0;
    uint8_t workerModel = 0;        // 1 staff, 0 the walking player
    uint8_t working = 0;
    uint8_t running = 0;
};

// Appends one figure per live staff member: standing while working or idle
// for 12 s or more, cleaners in green and mechanics in orange and blue.
void collectStaffFigures(const management::ManagementState& state, std::vector<StaffFigure>& out);

// What a character figure plays this frame.
struct FigureAnimation {
    uint32_t model = 0;       // index into the library's models
    uint8_t clip = ClipIdle;  // CharacterClip
    float clipTime = 0.0f;    // seconds
    float variantAngle = 0.0f; // shirt hue turn
    float variantScale = 1.0f; // shirt brightness
};

// Vertex clustering on a grid of side `cell`: one averaged vertex per
// occupied cell, triangles whose corners fall into three different cells.
// A mesh that would lose every triangle comes back unchanged.
render::MeshData simplifyMesh(const render::MeshData& mesh, float cell);

class GuestRenderer {
public:
    // An empty folder path makes no library (every person procedural).
    GuestRenderer(render::Renderer& renderer, GuestPopulation& population, GuestSystem& system,
                  paths::PathNetwork& paths, const std::filesystem::path& charactersFolder);
    ~GuestRenderer();
    GuestRenderer(const GuestRenderer&) = delete;
    GuestRenderer& operator=(const GuestRenderer&) = delete;

    // `time` is the App's running time in seconds; `selectedGuest` the park
    // tool's selection as unsigned (all bits set: none).
    void draw(const render::CameraView& camera, float aspect, double time, uint32_t selectedGuest,
              std::span<const StaffFigure> staff, std::span<const SeatedRider> riders);

    // True when the library holds a model: riders then come from the ride
    // drawing as SeatedRider records instead of its own passengers.
    bool hasCharacterModels() const { return characters && characters->modelCount() > 0; }

    // Queue one person for this frame (the draw uses them; public for tests).
    bool addCharacterFigure(glm::vec3 position, float yaw, float scale, glm::vec3 colourA, glm::vec3 colourB,
                            const FigureAnimation& anim);
    bool addProceduralFigure(glm::vec3 position, float yaw, float phase, bool walking, const PersonAppearance& app,
                             uint8_t mood, bool sick);

    render::Renderer& renderer;
    GuestPopulation& population;
    GuestSystem& system;
    paths::PathNetwork& paths;

    std::array<render::MeshHandle, FigurePartCount> partMeshes{};
    FigureInstances figures;  // part instances and shadow proxies of this frame
    render::MeshHandle markerMesh, bubbleMesh;
    std::array<render::MeshHandle, kThoughtIconCount> iconMeshes{};
    ThoughtBubbleLists bubbles;
    render::MeshHandle gateStoneMesh, gateSignMesh;
    std::unique_ptr<CharacterLibrary> characters;

    struct RiderLook {
        HeadLookState state;
        double lastDrawn = 0.0;
    };
    // Head turns of seated riders by person id. Riders not drawn for a while
    // are forgotten, so the map stays as small as the riders on screen.
    std::unordered_map<uint32_t, RiderLook> headLook;
    double lastTime = 0.0;
    // Metres within which characters use their smoother near mesh; 0 never.
    float nearRadius = 11.0f;
    std::vector<std::vector<render::InstanceData>> nearLists, mainLists, farLists;
    render::MeshHandle shadowMesh;
    FigureContext context;  // this frame's

    // Seconds after which a rider not drawn loses its head-turn state.
    static constexpr double kForgetRiderAfter = 5.0;

private:
    void drawGuests(float clock);
    void drawVendors(float clock);
    void drawStaff(std::span<const StaffFigure> staff, float clock);
    void drawRiders(std::span<const SeatedRider> riders, const render::CameraView& camera, float dt);
    void submit();
    void drawMarkerAndGates(uint32_t selectedGuest);
};

} // namespace zlvr::guests
