#pragma once
// The run-time side of all rides: per-ride state, tick and drawing.
//
// Stand-in until the rides land: no ride has run-time state, nothing is
// picked, ticked or drawn. The records below carry the fields the rest of the
// program reads, so their callers are already written against them.

#include "coasters/CoasterStore.h"
#include "engine/render/CameraView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render { class Renderer; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::water { class WaterRenderer; }

namespace zlvr::coasters {

struct TrackSample {
    glm::vec3 position{0.0f};
    float distance = 0.0f;
};

struct TrackPath {
    std::vector<TrackSample> samples;  // 4 per metre
};

struct Train {
    uint8_t state = 0;  // 0 loading, 1 running, 2 stuck
    int32_t laps = 0;
    float lastExcitement = 0.0f;
    float lastIntensity = 0.0f;
    float distance = 0.0f;
    float speed = 0.0f;
};

struct FlatRideState {
    uint8_t type = 0;
    uint8_t running = 0;
    int32_t cycles = 0;
};

struct SlideStats {
    float topSpeed = 0.0f;       // m/s
    float maxLateralG = 0.0f;
    float maxVerticalG = 0.0f;
    float maxLeanDegrees = 0.0f;
    uint32_t finished = 0;
};

struct SlideState {
    float dispatchInterval = 3.5f;
    SlideStats stats;
};

struct RideGates {
    glm::vec3 entrance{0.0f}, entranceDir{0.0f}, exit{0.0f}, exitDir{0.0f};
    bool valid = false;
};

struct QueueLayout {
    bool engaged = false;
    glm::vec3 entrance{0.0f};
    std::vector<std::vector<glm::vec3>> polylines;
    std::vector<uint64_t> stageCapacities;
    std::vector<glm::vec3> footprint;
};

struct CoasterRuntime {
    RideKind kind = RollerCoaster;
    uint8_t running = 0;
    TrackPath track;
    std::vector<Train> trains;
    FlatRideState flat;
    SlideState slide;
    RideGates gates;
    std::optional<QueueLayout> queue;
    std::vector<glm::vec3> boardingPoints, waitingPoints, stairPoints;
    uint64_t openQueueStage = 0;
};

struct FlatRideInfo {
    uint32_t ridersPerCycle = 0;
    float excitement = 5.0f, intensity = 5.0f, nausea = 0.0f;
    float footprintRadius = 0.0f, height = 0.0f;
};
inline FlatRideInfo flatRideInfo(uint8_t type) { return {}; }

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
    RideSystem(render::Renderer&, CoasterStore&, terrain::TerrainGrid&) {}

    void setWaterRenderer(water::WaterRenderer* renderer) { waterRenderer = renderer; }
    void tick(float dt) {}
    void draw(float alpha) {}
    CoasterRuntime* runtime(uint64_t ride) { return nullptr; }
    size_t runtimeCount() const { return 0; }
    void setRunning(uint64_t ride, bool open) {}
    std::vector<glm::vec3> gatePoints() const { return {}; }
    RideRef pickRide(const render::Ray& ray, float radius) const { return {}; }
    void setRiders(uint64_t ride, std::vector<std::vector<uint32_t>> riders) {}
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
    water::WaterRenderer* waterRenderer = nullptr;
};

} // namespace zlvr::coasters
