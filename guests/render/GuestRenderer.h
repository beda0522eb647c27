#pragma once
// Drawing of guests, staff, the walker's figure and seated riders.
//
// Stand-in until people drawing lands: draws nothing.

#include "coasters/RideSystem.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::render { class Renderer; struct CameraView; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::management { struct ManagementState; }

namespace zlvr::guests {

// The rides and the people renderer share one record for a seated rider.
using SeatedRider = coasters::SeatedRider;

struct GuestPopulation;
class GuestSystem;

struct StaffFigure {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float walkPhase = 0.0f;
    uint8_t moving = 0;
    glm::vec3 shirt{0.0f};
    glm::vec3 trousers{0.0f};
    uint32_t seed = 0;
    uint8_t staff = 0;
    uint8_t working = 0;
    uint8_t running = 0;
};

inline void collectStaffFigures(const management::ManagementState&, std::vector<StaffFigure>& out) {}

class GuestRenderer {
public:
    GuestRenderer(render::Renderer&, GuestPopulation&, GuestSystem&, paths::PathNetwork&,
                  const std::filesystem::path& charactersFolder) {}

    void draw(const render::CameraView&, float aspect, double clock, int32_t selectedGuest,
              const std::vector<StaffFigure>& staff, const std::vector<coasters::SeatedRider>& seated) {}

    bool charactersLoaded = false;
    // Metres within which characters use their smoother near mesh; 0 never.
    float nearRadius = 11.0f;
};

} // namespace zlvr::guests
