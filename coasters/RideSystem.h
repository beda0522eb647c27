#pragma once
// The run-time side of all rides: per-ride state, tick and drawing.
//
// Stand-in until the rides land: no ride has run-time state, nothing is
// picked, ticked or drawn. The records below carry the fields the rest of the
// program reads, so their callers are already written against them.

#include "coasters/CoasterStore.h"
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

struct TrackSample {
    glm::vec3 position{0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;  // along the path; the last sample's is the length
};

struct TrackFrame {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
};

struct TrackPath {
    std::vector<TrackSample> samples;  // 4 per metre
    bool closed = false;

    float length() const { return samples.empty() ? 0.0f : samples.back().distance; }

    // The frame at `distance` metres, interpolated between samples; the
    // distance wraps on a closed path and is clamped on an open one. A path
    // with no samples gives the default frame.
    TrackFrame frameAt(float distance) const {
        TrackFrame frame;
        if (samples.empty()) return frame;
        if (samples.size() == 1) {
            frame.position = samples[0].position;
            return frame;
        }
        const float len = length();
        float d = distance;
        if (closed && len > 0.0f) {
            d = std::fmod(d, len);
            if (d < 0.0f) d += len;
        }
        d = std::clamp(d, samples.front().distance, len);
        auto it = std::upper_bound(samples.begin(), samples.end(), d,
                                   [](float v, const TrackSample& s) { return v < s.distance; });
        size_t hi = size_t(it - samples.begin());
        hi = std::clamp<size_t>(hi, 1, samples.size() - 1);
        const TrackSample& a = samples[hi - 1];
        const TrackSample& b = samples[hi];
        const float span = b.distance - a.distance;
        const float t = span > 0.0f ? (d - a.distance) / span : 0.0f;
        frame.position = glm::mix(a.position, b.position, t);
        const glm::vec3 along = b.position - a.position;
        if (glm::dot(along, along) > 0.0f) frame.forward = glm::normalize(along);
        const glm::vec3 up = glm::mix(a.up, b.up, t);
        if (glm::dot(up, up) > 0.0f) frame.up = glm::normalize(up);
        frame.right = glm::cross(frame.forward, frame.up);
        return frame;
    }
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

struct Slider {
    float distance = 0.0f;  // along the track, metres
};

struct SlideState {
    float dispatchInterval = 3.5f;
    SlideStats stats;
    std::vector<Slider> sliders;  // swimmers on the slide
};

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
    std::vector<Train> trains;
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
    RideSystem(render::Renderer&, CoasterStore& store, terrain::TerrainGrid&) : store(&store) {}

    void setWaterRenderer(water::WaterRenderer* renderer) { waterRenderer = renderer; }
    void tick(float dt) {}
    void draw(float alpha) {}
    // Null when the index is at or past the run-time list or the ride's
    // record does not exist.
    const CoasterRuntime* runtime(uint64_t ride) const {
        if (ride >= runtimes.size() || ride >= store->rides.size() || !store->rides[ride].exists) return nullptr;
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
    water::WaterRenderer* waterRenderer = nullptr;
    CoasterStore* store = nullptr;
    std::vector<CoasterRuntime> runtimes;  // one per ride record; nothing fills it yet
};

} // namespace zlvr::coasters
