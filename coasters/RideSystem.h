#pragma once
// The run-time side of all rides: per-ride state, rebuild, tick, queries and
// drawing.
//
// One CoasterRuntime sits beside every Coaster of the store, at the same
// index; it is rebuilt whenever the Coaster's version differs from the one it
// was built from, and stepped once per fixed tick. Runtimes of deleted rides
// stay at their index in their default state so indices keep matching; when
// the list itself gets shorter, the runtimes past its end go with their
// meshes on the next tick.

#include "coasters/CoasterStore.h"
#include "coasters/FlatRide.h"
#include "coasters/Motorbike.h"
#include "coasters/QueueLayout.h"
#include "coasters/SlideState.h"
#include "coasters/TrackPath.h"
#include "coasters/Train.h"
#include "engine/render/CameraView.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderTypes.h"
#include "engine/rhi/RhiTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
// The frame as a matrix: x right, y up, z minus forward, translation position.
glm::mat4 poseToMatrix(const TrackFrame& frame);

struct RideGates {
    glm::vec3 entrance{0.0f}, entranceDir{0.0f}, exit{0.0f}, exitDir{0.0f};
    bool valid = false;
};

// One 2-D segment of a ride's ground footprint, world metres.
struct GroundEdge {
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
};

// Appends the edges of every triangle of `mesh` that crosses the band 0.25 m
// to 1.9 m above the ground at its centroid (where it blocks walkers).
void appendGroundEdges(std::vector<GroundEdge>& edges, const render::MeshData& mesh,
                       const terrain::TerrainGrid& terrain);

struct CoasterRuntime {
    CoasterRuntime() : trains(1) {}
    CoasterRuntime(CoasterRuntime&&) noexcept = default;
    CoasterRuntime& operator=(CoasterRuntime&&) noexcept = default;
    CoasterRuntime(const CoasterRuntime&) = delete;
    CoasterRuntime& operator=(const CoasterRuntime&) = delete;

    uint64_t builtVersion = 0;  // 0 = never built
    RideKind kind = RollerCoaster;
    TrackPath path;
    std::vector<Train> trains;
    TrainPhysics physics;  // copied into every train of the ride
    float stationEnd = 0.0f;
    float dispatchTimer = 1000000.0f;
    SlideState slide;
    FlatRideState flat;
    uint8_t running = 0;
    render::MeshHandle railsMesh, tiesMesh, chainMesh, trackSupportsMesh, stationDeckMesh, stationStairsMesh,
        stationGratesMesh;
    // Copies of the station's boarding spots, approach spots and stair points.
    std::vector<glm::vec3> boardingPoints, waitingPoints, stairPoints;
    render::MeshHandle slideChannelMesh, slideWaterMesh, channelSupportsMesh, slideTowerMesh, boatChannelMesh,
        boatWaterMesh, boatBeltMesh, boatStationMesh, motoTrackMesh, motoBermsMesh, motoFinishMesh;
    uint8_t bikeRidden = 0;
    // Boat rivers: the last splash of a boat group levelling out after a drop.
    float splashTimer = 0.0f;
    float splashStrength = 0.0f;
    glm::vec3 splashPosition{0.0f};
    glm::vec3 splashDirection{0.0f, 0.0f, -1.0f};
    uint8_t belowTerrain = 0;
    RideGates gates;
    std::optional<QueueLayout> queue;
    render::MeshHandle queueFloorMesh, queuePostsMesh, queueFencesMesh, queueBoothsMesh, queueGlassMesh,
        queueAwningMesh, queueEntranceMesh;
    uint64_t openQueueStage = 0;
    BikeState bike;
    // The ground footprint walkers cannot cross.
    std::vector<GroundEdge> trackGroundEdges, supportGroundEdges, stationGroundEdges;
};

// Which ride the on-ride camera is on.
struct RideRef {
    uint64_t ride = 0;
    uint8_t present = 0;
};

struct SeatRecord {
    uint64_t ride = 0;
    uint32_t car = 0, seat = 0;
    // A second seat row of the same car whose passenger is hidden too (the
    // one right in front of the camera); all ones for none.
    uint64_t extraSeat = ~uint64_t(0);
};

// A seated passenger the ride drawing hands to the people renderer when
// characters are drawn instead of the rides' own procedural passengers.
// `pose` 0 is calm (arms down, smiling); any other value is excited (arms
// raised, screaming).
struct SeatedRider {
    glm::mat4 seatTransform{1.0f};
    uint32_t personId = 0;
    uint8_t pose = 0;
};

struct SeatPose {
    glm::vec3 position{0.0f}, forward{0.0f, 0.0f, -1.0f}, up{0.0f, 1.0f, 0.0f};
};

// The one-entry mesh caches of the ride editor's previews. A null mesh
// always forces a rebuild; a rebuild destroys the previous mesh first.
struct EditorPreviewCache {
    render::MeshHandle mesh;
    size_t sampleCount = 0;
    glm::vec3 keyPoint{0.0f};
};
struct QueuePreviewCache {
    render::MeshHandle mesh;
    glm::vec3 entrance{0.0f};
    QueueSettings settings;
};

class RideSystem {
public:
    RideSystem(render::Renderer& renderer, CoasterStore& store, terrain::TerrainGrid& terrain);
    ~RideSystem();
    RideSystem(const RideSystem&) = delete;
    RideSystem& operator=(const RideSystem&) = delete;

    void setWaterRenderer(water::WaterRenderer* renderer) { water = renderer; }

    // [SECTION] Life: rebuild, tick, start and stop
    void tick(float dt);
    void setRunning(uint64_t ride, bool on);
    void rebuildRide(uint64_t ride);
    void buildTrains(CoasterRuntime& R, const Coaster& C);
    void releaseRideMeshes(CoasterRuntime& R);
    // Trains of a running roller coaster or boat river, one fixed tick.
    void tickTrains(CoasterRuntime& ride, float dt, bool allowed);

    // [SECTION] Gates, station and supports
    void rebuildStationAndQueue(uint64_t ride);
    void rebuildStation(uint64_t ride);
    void rebuildSupports();

    // [SECTION] Queries
    // Null when the index is not below both the runtime and the Coaster count
    // or the ride was deleted.
    const CoasterRuntime* runtime(uint64_t ride) const;
    CoasterRuntime* runtime(uint64_t ride);
    size_t runtimeCount() const { return runtimes.size(); }
    // The ride, or the ride and piece, under a ray: the nearest point within
    // the radius of the ray. Points the ground hides from the eye (further
    // along the ray than where it meets the terrain, by more than their pick
    // radius) never count: track run below ground is not under the pointer.
    std::optional<uint64_t> pickRide(const render::Ray& ray, float radius) const;
    std::optional<std::pair<uint64_t, uint64_t>> pickTrackPiece(const render::Ray& ray, float radius) const;
    RideGates rideGates(uint64_t ride) const;
    std::vector<glm::vec3> gatePoints() const;
    // World transform of a seat (second axis up, third axis minus forward) at
    // the render blend t between the previous and the current tick.
    std::optional<glm::mat4> riderSeatTransform(uint64_t ride, uint64_t train, uint64_t seat, float t,
                                                uint32_t swimmer = 0) const;
    std::optional<SeatPose> flatRideSeatPose(uint64_t ride, float t, uint32_t seat) const;
    void setRiders(uint64_t ride, std::vector<std::vector<uint32_t>> lists);

    // [SECTION] Motorbike circuit (RideBikes.cpp)
    // The player's bike. A ride counts when it is a live motorbike circuit
    // whose path has at least 2 samples; otherwise the calls do nothing or
    // return nothing.
    // The ride whose idle bike is horizontally nearest to the point, strictly
    // within `radius` and less than 4 m above or below it.
    std::optional<uint64_t> nearestIdleBike(glm::vec3 point, float radius) const;
    // Gets on: empty on success, else the refusal to show; a refusal leaves
    // the bike as it was.
    std::string startBikeRide(uint64_t ride);
    // One frame of the player's driving; the tick leaves a ridden bike alone.
    void driveBike(uint64_t ride, const BikeInput& input, float dt);
    std::optional<render::CameraView> bikeChaseCamera(uint64_t ride) const;
    std::optional<glm::vec3> bikePosition(uint64_t ride) const;
    // Gets off; the bike rolls on under the tick with no input.
    void stopBikeRide(uint64_t ride);

    // [SECTION] Drawing (coasters/render/RideDrawing.cpp and neighbours)
    // Queues every live ride for this frame; `alpha` (0..1) is the fraction
    // of a tick elapsed since the last one, to place vehicles between ticks.
    // Reads what the application wrote before: `hoveredRide`, `hiddenSeat`,
    // `riders`, `recordPassengers` and each runtime's `openQueueStage`.
    // Leaves the renderer's highlight tint at zero.
    void draw(float alpha);
    void drawFlatRide(uint64_t ride, const Coaster& C, const CoasterRuntime& R, float alpha);
    void drawBoatRide(uint64_t ride, const Coaster& C, const CoasterRuntime& R, float alpha);
    void drawMotorbikeRide(const Coaster& C, const CoasterRuntime& R);
    // All gates as three instanced draws, then every queue maze with its
    // open stage's belts.
    void drawGates();
    void drawQueues();
    // One seated passenger: recorded for the people renderer when
    // `recordPassengers` is set, else added to the fifteen part lists.
    void drawPassenger(const glm::mat4& seat, uint32_t personId, uint8_t pose);
    // Submits the fifteen part lists as instanced draws and empties them.
    void drawInstanceBatches();

    // [SECTION] Ride editor previews (render/RideEditorPreviews.cpp)
    // Queued like any mesh of this frame; each rebuilds its cached mesh only
    // when its key changes (sample count and the last or first sample, or
    // the entrance and the settings the queue layout reads).
    void drawTrackPreview(const TrackPath& path, bool fits);
    void drawClosurePreview(const TrackPath& path, bool smooth);
    void drawSelectedPiece(const TrackPath& path);
    void drawQueuePreview(uint64_t ride, const QueueSettings& settings, bool valid);
    void drawFlatRideGhost(FlatRideType type, glm::vec3 position, float yaw, bool fits);
    void releaseEditorPreviews();
    EditorPreviewCache trackPreview, closurePreview, selectedPiecePreview;
    QueuePreviewCache queuePreview;

    // Shared meshes, built once.
    render::MeshHandle gateArchMesh, gateSignMesh, beltMesh, beltPostMesh;
    std::array<std::array<render::MeshHandle, 7>, kFlatRideTypeCount> flatRideMeshes{};
    render::Renderer* renderer = nullptr;
    CoasterStore* coasters = nullptr;
    terrain::TerrainGrid* terrain = nullptr;
    water::WaterRenderer* water = nullptr;
    std::vector<CoasterRuntime> runtimes;
    std::array<render::MeshHandle, 5> carMeshes{};
    std::array<render::MeshHandle, 4> boatMeshes{};
    render::MeshHandle splashMesh;
    std::array<render::MeshHandle, 6> bikeMeshes{};
    Handle<rhi::TextureTag> dirtTexture, dirtSurfaceTexture, woodTexture, woodSurfaceTexture;
    // Seated passengers: torso, legs, arms, raised arms, head, hair, eyes,
    // pupils, ears and eyelids, brows, smile, scream, iris, arm skin and
    // raised-arm skin.
    std::array<render::MeshHandle, 15> passengerMeshes{};
    std::vector<std::vector<std::vector<uint32_t>>> riders;
    std::optional<SeatRecord> hiddenSeat;
    uint8_t recordPassengers = 0;
    std::vector<SeatedRider> recordedPassengers;
    uint64_t geometryRevision = 1;
    uint8_t dispatchAllowed = 1;
    std::optional<uint64_t> rideAlong;
    render::MeshHandle swimmerRingMesh, swimmerMesh;
    uint64_t lastTerrainRevision = 0;
    uint32_t splashCount = 0;
    std::optional<uint64_t> hoveredRide;
    // This frame's passengers by part, in the order of PassengerList
    // (coasters/render/PassengerInstances.h); they keep their capacity.
    std::array<std::vector<render::InstanceData>, 15> passengerInstances;
    uint8_t supportsDirty = 0;
    float terrainTimer = 0.0f;

private:
    render::MeshHandle upload(const render::MeshData& mesh, const char* name);
    void destroy(render::MeshHandle& mesh);
    void buildSharedMeshes();
    float groundBelow(glm::vec3 point) const;
};

} // namespace zlvr::coasters
