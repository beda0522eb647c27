#pragma once
// The walker and its camera for walking through the park on foot.
//
// The walker is a figure seen from behind: W A S D (or the arrow keys) move it
// relative to the camera, Shift runs, the right or middle mouse button turns
// the camera and the wheel brings it closer. Where the walker may step and
// how high the ground is come from two queries the caller hands in each
// frame, so the controller itself knows nothing of the park.
//
// Conventions: body yaw 0 faces +z, the facing is (sin yaw, cos yaw) in
// (x, z). The camera stands at feet + distance x (-sin camera yaw x cos pitch,
// .., cos camera yaw x cos pitch); on the ground its forward direction is
// (sin camera yaw, -cos camera yaw) and its right direction (cos camera yaw,
// sin camera yaw). Main thread only.
//
// Also here: the ground height a walker stands at (terrain, or a path surface
// it can step onto) and the choice of the ride entrance a walker walks into.

#include "engine/platform/InputState.h"
#include "engine/render/CameraView.h"

#include <cstdint>
#include <functional>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace zlvr {

namespace terrain { class TerrainGrid; }
namespace paths { struct PathNetwork; }

class WalkController {
public:
    // Ground height at (x, z).
    using HeightQuery = std::function<float(float x, float z)>;
    // Whether a walker may stand at (x, z).
    using FreeTest = std::function<bool(float x, float z)>;

    static constexpr float kWalkSpeed = 1.9f;   // m/s
    static constexpr float kRunSpeed = 5.0f;    // m/s
    static constexpr float kEyeAboveFeet = 1.55f;
    static constexpr float kMinPitch = -0.2f, kMaxPitch = 1.3f;
    static constexpr float kMinDistance = 2.5f, kMaxDistance = 30.0f;

    uint8_t active = 0;
    glm::vec3 feet{0.0f};
    float bodyYaw = 0.0f;
    float walkPhase = 0.0f;  // + 3.2 per metre walked
    uint8_t moving = 0;      // keys held and not completely blocked this frame
    uint8_t running = 0;
    float cameraYaw = 0.0f;
    float cameraPitch = 0.35f;
    float cameraDistance = 7.0f;
    render::CameraView view{{0.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0471976f, 0.1f};

    // Puts the walker at `position` facing `yaw`, the camera behind it.
    void start(glm::vec3 position, float yaw);

    // One frame: camera turn and zoom, the step (sliding along blocked
    // ground), the body's turn, the feet onto the ground, the camera. Does
    // nothing while inactive. An empty height query leaves the feet's height
    // alone; an empty free test lets every step through.
    void update(const InputState& input, bool uiWantsMouse, bool uiWantsKeyboard, const HeightQuery& height, float dt,
                const FreeTest& free);

    glm::vec2 cameraForward() const;
    glm::vec2 cameraRight() const;

private:
    void updateView(const HeightQuery& height);
};

// The height a walker stands at: the terrain (0 outside it), or a path
// surface 0.06 m up when a segment lies under (x, z) within 0.15 m of its
// edge, above the terrain and at most 1.2 m above `reference` (the feet). A
// walker thus steps onto paths and bridges within reach and stays on the
// ground under higher decks.
float walkGroundHeight(const terrain::TerrainGrid& terrain, const paths::PathNetwork& paths, float x, float z,
                       float reference);

// A ride entrance a walker might walk into. `direction` points out of the
// ride, away from the entrance.
struct EntranceCandidate {
    glm::vec3 point{0.0f};
    glm::vec3 direction{0.0f};
};

// The entrance the walker walks into this frame, or -1. An entrance is near
// within 1.6 m in plan and 2.5 m in height; a near one is taken when boarding
// is armed, the walker moves and faces into it (facing · reversed direction
// > 0.3), the first in list order. Taking one disarms boarding; a frame with
// no entrance near re-arms it, so a walker standing at an exit after a ride
// does not board again until it has left the entrance area.
int chooseEntranceToBoard(std::span<const EntranceCandidate> entrances, glm::vec3 feet, float bodyYaw, bool moving,
                          uint8_t& armed);

} // namespace zlvr
