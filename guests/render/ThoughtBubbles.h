#pragma once
// Thought bubbles over guests near the camera: a disc in the colour of the
// message with a white symbol (hunger, thirst, toilet, tiredness, a long
// queue, prices, a happy or a sick face). At most six per frame, for guests
// 4 to 20 m away in front of the camera, nearest first and never two within
// 2.5 m of each other. The people drawing owns the meshes and the lists and
// calls collectThoughtBubbles once per frame after queuing the people.
// Main thread only.

#include "engine/render/MeshData.h"
#include "engine/render/RenderTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zlvr::render { struct CameraView; }

namespace zlvr::guests {

struct Guest;
struct GuestPopulation;
class GuestSystem;

inline constexpr uint32_t kThoughtIconCount = 9;
inline constexpr uint32_t kMaxThoughtBubbles = 6;

// A guest that may show a bubble this frame.
struct ThoughtBubble {
    float distance2 = 0.0f; // squared distance to the camera eye
    glm::vec3 position{0.0f};
    uint8_t icon = 0;       // 0..8
    glm::vec4 colour{1.0f};
    uint32_t seed = 0;
};

struct ThoughtIcon {
    uint8_t icon = 0;
    glm::vec4 colour{1.0f};
};

// The symbol a guest shows, from its pressing need or, while it lasts, its
// thought; none when neither gives one. Ignores state and distance.
std::optional<ThoughtIcon> thoughtIconFor(const Guest& guest);

// The symbol mesh of icon 0..8 in its own space, +z towards the viewer
// ("Viñeta: icono"); empty past the table.
render::MeshData buildThoughtIconMesh(uint8_t icon);

// Material of the discs and symbols: white, a little glow, no shadows.
render::Material thoughtBubbleMaterial();

struct ThoughtBubbleLists {
    std::vector<render::InstanceData> bubbleInstances;
    std::array<std::vector<render::InstanceData>, kThoughtIconCount> iconInstances;
};

// Refills the lists: discs (facing the camera horizontally, bobbing with the
// guest's own phase) and the symbol in front of each. `time` in seconds.
void collectThoughtBubbles(const GuestPopulation& population, const GuestSystem& system,
                           const render::CameraView& camera, double time, ThoughtBubbleLists& out);

} // namespace zlvr::guests
