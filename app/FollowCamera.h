#pragma once
// The camera that follows a guest: which guest to pick, where the eye wants
// to be behind it, and how the view glides there.
//
// Walking guests are watched from behind, a little to the side and above;
// seated riders from straight behind and above the seat, through the seat's
// own axes so that the view follows loops and banking. The eye keeps above
// the terrain and out of blocked ground (walls, trees) by moving toward the
// guest, never closer than 1.2 m. Main thread only.

#include "engine/render/CameraView.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr {

class OccupancyGrid;
namespace guests { struct Guest; struct GuestPose; struct Destination; }

// The guest to follow: among alive guests not leaving the park, the busy
// ones (not walking, or walking to a destination) when there are any, else
// all of them; the pick is `clock` in whole milliseconds modulo the pool.
std::optional<uint32_t> pickGuestToFollow(const std::vector<guests::Guest>& guests, double clock);

// Where and how the followed guest is: position, forward, up, and whether it
// sits on a ride seat.
struct FollowPose {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    bool seated = false;
};

// The pose of a guest on foot from its drawing pose: walking, it faces its
// way; standing at a shop (its destination, when given), it is put at the
// counter facing the shop; otherwise it faces its drawn yaw.
FollowPose followPoseOnFoot(const guests::GuestPose& pose, const guests::Destination* destination);

inline constexpr float kFollowHeadHeight = 1.2f;
inline constexpr float kFollowFovY = 0.9599311f;  // 55 degrees

// The head point the view looks at.
glm::vec3 followHead(const FollowPose& pose);

// The wanted eye. `terrainHeight` answers the terrain height where the eye
// lies over the terrain and nothing outside it.
glm::vec3 followWantedEye(const FollowPose& pose, const std::function<std::optional<float>(float, float)>& terrainHeight,
                          const OccupancyGrid& occupancy);

// The follow view and what it remembers between frames.
struct FollowViewState {
    render::CameraView& view;
    uint8_t& valid;
    uint8_t& seatedLastFrame;
    float& seatSwitchHold;  // seconds before the camera locks onto a seat
};

// One frame toward the wanted eye and the head, `frameSeconds` of real time.
// The first frame, a jump of the head of more than 25 m, and a seat held for
// 0.6 s take the wanted view at once; otherwise it glides with the rate 4/s.
void advanceFollowView(FollowViewState state, const FollowPose& pose, glm::vec3 wantedEye, float frameSeconds);

} // namespace zlvr
