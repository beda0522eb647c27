#pragma once
// The simulation of the park's guests.
//
// Stand-in until the guests land: no guest arrives, there are no destinations.

#include "guests/GuestPopulation.h"
#include "guests/RideRuntimeInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr { class OccupancyGrid; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::buildings { struct PlacedObjectStore; struct PieceCatalog; }
namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::management { struct ManagementState; }

namespace zlvr::guests {

using DestinationKind = uint8_t;  // 0 shop, 1 coaster or boat ride, 2 water slide, 3 flat ride

struct Destination {
    DestinationKind kind = 0;
    uint64_t ride = 0;
    std::string name;
    glm::vec3 position{0.0f};      // a shop's object, a ride's station centre
    glm::vec3 accessPoint{0.0f};   // where it joins the path network
    glm::vec3 servicePoint{0.0f};  // a shop's counter
    int32_t nodeA = -1;            // path node of the access; -1 unreachable
    uint8_t hasQueueMaze = 0;
    uint64_t openQueueStage = 0;
    uint64_t waiting = 0;
    std::vector<uint32_t> onBoard;
    std::vector<uint8_t> riderCars;
    uint8_t entranceConnected = 0;
    int32_t exitNode = -1;
};

// The walking player, whom guests step around.
struct PlayerRecord {
    glm::vec3 position{0.0f};
    uint8_t present = 0;
    float yaw = 0.0f;
    uint8_t moving = 0;
};

// The ride seat a guest sits on; found 0 when it rides nothing.
struct RideSeat {
    uint64_t destination = 0;
    uint64_t ride = 0;
    uint64_t train = 0;
    uint64_t seat = 0;
    uint8_t found = 0;
};

// How a guest is drawn this frame.
struct GuestPose {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float animPhase = 0.0f;
    uint8_t walking = 0;
    uint8_t visible = 1;
};

class GuestSystem {
public:
    GuestSystem(GuestPopulation& population, paths::PathNetwork&, buildings::PlacedObjectStore&, const buildings::PieceCatalog&,
                coasters::CoasterStore&, terrain::TerrainGrid&, std::function<RideRuntimeInfo(uint64_t)> rideInfo)
        : population(&population), rideInfo(std::move(rideInfo)) {}

    void update(float dt) {}
    void invalidateWorldCache() { destinations.clear(); }
    bool anyGuestNear(float x, float z, float radius) const { return false; }
    RideSeat findRideSeat(uint32_t guest) const { return {}; }
    // The record's own position and yaw; walking while walking or leaving.
    GuestPose guestPose(uint32_t guest) const {
        GuestPose pose;
        if (guest >= population->guests.size()) return pose;
        const Guest& g = population->guests[guest];
        pose.position = g.position;
        pose.yaw = g.yaw;
        pose.walking = g.state == Walking || g.state == Leaving;
        return pose;
    }

    GuestPopulation* population = nullptr;
    management::ManagementState* management = nullptr;
    OccupancyGrid* occupancy = nullptr;
    PlayerRecord player;
    std::vector<Destination> destinations;
    std::function<RideRuntimeInfo(uint64_t)> rideInfo;
};

} // namespace zlvr::guests
