#pragma once
// The run-time side of all rides: per-ride state, tick and drawing.
//
// Track paths, trains, slide swimmers and flat-ride cycles are the real ones
// (their own headers). The ride system itself is still a stand-in: it builds
// no run-time state, and nothing is picked, ticked or drawn through it; the
// records below carry the fields the rest of the program reads.

#include "coasters/CoasterStore.h"
#include "coasters/FlatRide.h"
#include "coasters/SlideState.h"
#include "coasters/TrackPath.h"
#include "coasters/Train.h"
#include "engine/render/CameraView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render { class Renderer; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::water { class WaterRenderer; }

namespace zlvr::coasters {

struct CoasterRuntime;

// Spacing, dispatch and steps of a ride's trains, then the sway and splashes
// of boat groups; `splashCounter` rises by one per splash.
void tickTrains(CoasterRuntime& ride, float dt, bool allowed, uint64_t& splashCounter);
// World matrix of one car for drawing and rider seats.
glm::mat4 carTransform(const CoasterRuntime& ride, const Train& train, uint32_t carIndex, float headDistance);

struct RideGates {
    glm::vec3 entrance{0.0f}, entranceDir{0.0f}, exit{0.0f}, exitDir{0.0f};
    bool valid = false;
};

struct QueueLayout {
    bool engaged = false;
    glm::vec3 entrance{0.0f};
    glm::vec3 entranceDirection{0.0f, 0.0f, 1.0f};  // out of the maze through the entrance
    std::vector<std::vector<glm::vec3>> polylines;
    std::vector<uint64_t> stageCapacities;
    std::vector<glm::vec3> footprint;
};

// The motorbike of a motorbike circuit (only the fields read outside the rides).
struct BikeState {
    uint8_t mode = 0;      // 0 on the course, 1 in the air, 2 fallen
    float speed = 0.0f;    // m/s along the course
    float height = 0.0f;   // metres above the course while in the air
    uint32_t crashes = 0;
    uint32_t laps = 0;
};

// One 2-D segment of a ride's ground footprint, world metres.
struct GroundEdge {
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
};

struct CoasterRuntime {
    RideKind kind = RollerCoaster;
    uint8_t running = 0;
    TrackPath track;
    TrainPhysics physics;  // copied into every train of the ride
    std::vector<Train> trains;
    float dispatchTimer = 0.0f;
    // Boat rivers: the last splash of a boat group levelling out after a drop.
    float splashTimer = 0.0f;
    float splashStrength = 0.0f;
    glm::vec3 splashPosition{0.0f};
    glm::vec3 splashDirection{0.0f, 0.0f, -1.0f};
    FlatRideState flat;
    SlideState slide;
    RideGates gates;
    std::optional<QueueLayout> queue;
    std::vector<glm::vec3> boardingPoints, waitingPoints, stairPoints;
    uint64_t openQueueStage = 0;
    BikeState bike;
    uint8_t bikeRidden = 0;
    // The ground footprint walkers cannot cross.
    std::vector<GroundEdge> trackGroundEdges, supportGroundEdges, stationGroundEdges;
};

// Which ride the mouse or the ride camera is on.
struct RideRef {
    uint64_t ride = 0;
    uint8_t present = 0;
};

struct SeatRecord {
    uint64_t ride = 0;
    uint32_t car = 0, seat = 0;
};

struct SeatedRider {
    glm::mat4 model{1.0f};
    uint32_t personId = 0;
    uint8_t pose = 0;
};

struct BikeInput {
    float throttle = 0.0f, steer = 0.0f, nosePitch = 0.0f;
    uint8_t jump = 0;
};

class RideSystem {
public:
    RideSystem(render::Renderer&, CoasterStore& store, terrain::TerrainGrid&) : store(&store) {}

    void setWaterRenderer(water::WaterRenderer* renderer) { waterRenderer = renderer; }
    void tick(float dt) {}
    void draw(float alpha) {}
    // Trains of a running roller coaster or boat river, one fixed tick.
    void tickTrains(CoasterRuntime& ride, float dt, bool allowed) {
        coasters::tickTrains(ride, dt, allowed, splashCounter);
    }
    // Null when the index is at or past the run-time list or the ride's
    // record does not exist.
    const CoasterRuntime* runtime(uint64_t ride) const {
        if (ride >= runtimes.size() || !store->find(ride)) return nullptr;
        return &runtimes[ride];
    }
    CoasterRuntime* runtime(uint64_t ride) {
        return const_cast<CoasterRuntime*>(static_cast<const RideSystem&>(*this).runtime(ride));
    }
    size_t runtimeCount() const { return runtimes.size(); }
    void setRunning(uint64_t ride, bool open) {}
    std::vector<glm::vec3> gatePoints() const { return {}; }
    RideRef pickRide(const render::Ray& ray, float radius) const { return {}; }
    void setRiders(uint64_t ride, std::vector<std::vector<uint32_t>> riders) {}
    // World transform of a seat (second axis up, third axis minus forward) at
    // the render blend t.
    std::optional<glm::mat4> riderSeatTransform(uint64_t ride, uint64_t car, uint64_t seat, float t) const {
        return std::nullopt;
    }
    std::optional<uint64_t> nearestIdleBike(glm::vec3 point, float radius) const { return std::nullopt; }
    std::string startBikeRide(uint64_t ride) { return "Esto no es un circuito de motos"; }
    void driveBike(uint64_t ride, const BikeInput& input, float dt) {}
    std::optional<render::CameraView> bikeChaseCamera(uint64_t ride) const { return std::nullopt; }
    std::optional<glm::vec3> bikePosition(uint64_t ride) const { return std::nullopt; }
    void stopBikeRide(uint64_t ride) {}

    bool dispatch = false;
    RideRef rideAlong;
    RideRef hover;
    std::optional<SeatRecord> hiddenSeat;
    bool listSeatedRiders = false;
    std::vector<SeatedRider> seatedRiders;
    uint64_t rebuildCounter = 0;
    uint64_t splashCounter = 0;
    water::WaterRenderer* waterRenderer = nullptr;
    CoasterStore* store = nullptr;
    std::vector<CoasterRuntime> runtimes;  // one per ride record; nothing fills it yet
};

} // namespace zlvr::coasters
