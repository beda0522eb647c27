#pragma once
// The simulation of the park's guests.
//
// Stand-in until the guests land: no guest arrives, there are no destinations.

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

struct GuestPopulation;

using DestinationKind = uint8_t;  // 0 shop, 1 coaster or boat ride, 2 water slide, 3 flat ride

struct Destination {
    DestinationKind kind = 0;
    uint64_t ride = 0;
    std::string name;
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

class GuestSystem {
public:
    GuestSystem(GuestPopulation&, paths::PathNetwork&, buildings::PlacedObjectStore&, const buildings::PieceCatalog&,
                coasters::CoasterStore&, terrain::TerrainGrid&, std::function<RideRuntimeInfo(uint64_t)> rideInfo)
        : rideInfo(std::move(rideInfo)) {}

    void update(float dt) {}
    void invalidateWorldCache() { destinations.clear(); }
    bool anyGuestNear(float x, float z, float radius) const { return false; }

    management::ManagementState* management = nullptr;
    OccupancyGrid* occupancy = nullptr;
    PlayerRecord player;
    std::vector<Destination> destinations;
    std::function<RideRuntimeInfo(uint64_t)> rideInfo;
};

} // namespace zlvr::guests
