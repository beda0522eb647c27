#pragma once
// The run-time side of the guests: arrivals, needs, destination choice,
// routing over the paths, queues, boarding and riding, shopping, litter,
// crowd steering and the drawn pose.
//
// Everything here can be rebuilt from the park: navigation data from the path
// network, destinations (shops and rides) and bins from the placed objects and
// ride records, distance fields, the crowd grid. Guest records themselves live
// in the GuestPopulation, so saving never touches this object. The world cache
// is refreshed at the start of every update and rebuilds whatever the path,
// object, ride and gate revisions say changed; invalidateWorldCache forces a
// full rebuild (after a load or a new park).
//
// One Mersenne Twister seeded with 12345 drives every random choice; the order
// of the draws is part of the behaviour, so a fixed park and a fixed sequence
// of updates always give the same guests. Main thread only; nothing throws.

#include "guests/GuestPopulation.h"
#include "guests/RideRuntimeInfo.h"
#include "paths/WalkSurface.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr { class OccupancyGrid; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::buildings { struct PlacedObjectStore; struct PieceCatalog; }
namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::management { struct ManagementState; }
namespace zlvr::render { struct Ray; }

namespace zlvr::guests {

// 0 shop (and the record a motorbike circuit leaves), 1 roller coaster or boat
// river, 2 water slide, 3 flat ride.
using DestinationKind = uint8_t;
inline constexpr uint32_t kMaxTrains = 8;

// A shop or ride that guests can visit, with its living state (queue, riders,
// takings), which survives a rebuild of the list.
struct Destination {
    DestinationKind kind = 0;
    uint8_t shopKind = 0;          // buildings::ShopKind of a shop
    int32_t objectIndex = -1;      // placed object of a shop
    uint64_t rideIndex = 0;
    std::string name;
    glm::vec3 position{0.0f};      // a shop's object, a ride's station centre
    glm::vec3 accessPoint{0.0f};   // where guests arrive on the paths
    glm::mat4 transform{1.0f};     // a shop's model matrix
    glm::vec3 servicePoint{0.0f};  // a shop's counter
    glm::vec3 innerPoint{0.0f};    // where toilet users disappear
    glm::vec3 sideAxis{1.0f, 0.0f, 0.0f};
    std::vector<glm::vec3> approachPath; // from the access side to the counter
    int32_t nodeA = -1;            // ends of the access segment; -1 unreachable
    int32_t nodeB = -1;
    uint8_t hasQueueLine = 0;      // the entrance lies on a path node
    int32_t exitNode = -1;
    std::vector<glm::vec3> queuePath; // head first
    uint8_t hasQueuePath = 0;      // a built queue maze with stages
    uint64_t queueCapacity = 0;
    std::vector<std::vector<glm::vec3>> queueStages;
    std::vector<uint64_t> stageCapacities;
    uint64_t currentStage = 0;
    std::deque<uint32_t> queue;    // guest indices, head first
    std::vector<glm::vec3> seatPoints, seatApproach, platformPath;
    std::vector<uint32_t> boarding;
    uint8_t loadingTrain = 0;
    std::vector<uint32_t> riders;
    std::vector<uint8_t> riderTrains;
    std::vector<float> riderTimers;
    RideRuntimeInfo info;
    uint32_t customers = 0;
    float income = 0.0f;
    std::array<uint8_t, kMaxTrains> trainStates{};
    std::array<int32_t, kMaxTrains> trainLaps{};
    float dispatchTimer = 0.0f;
};

// Path distances to one target node and the neighbour that leads there; the
// largest float and -1 for nodes that cannot reach it.
struct DistanceField {
    std::vector<float> dist;
    std::vector<int32_t> next;
};

struct BinSpot {
    int32_t objectIndex = -1;
    glm::vec3 position{0.0f};
};

// The walking player, whom guests step around.
struct WalkerRecord {
    glm::vec3 position{0.0f};
    uint8_t present = 0;
    float yaw = 0.0f;
    uint8_t moving = 0;
};

struct CrowdEntry {
    int32_t guest = -1; // -1 the walking player
    int32_t next = -1;  // next entry of the same cell
    float x = 0.0f, z = 0.0f;
    float dirX = 0.0f, dirZ = 0.0f;
    uint8_t walking = 0;
};

struct CrowdSpot {
    glm::vec3 centre{0.0f};
    uint32_t count = 0;
};

// The ride seat a guest sits on; found 0 when it rides nothing.
struct RideSeat {
    uint64_t destination = 0;
    uint64_t ride = 0;
    uint64_t train = 0; // capped at 15
    uint64_t seat = 0;  // earlier riders of the same train
    uint8_t found = 0;
};

// How a guest is drawn this frame.
struct GuestPose {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    float animPhase = 0.0f;
    uint8_t walking = 0;
    uint8_t visible = 1; // 0 inside a toilet
};

inline constexpr float kUnreachable = 3.4028235e38f;
inline constexpr int32_t kCrowdGridSide = 512;

// Needs, mood, time in the park and the thought timer of one tick.
void updateNeeds(Guest& guest, float dt);
// The heading of a step (x, z): std::atan2(x, z), bit for bit. A step along
// an axis gets the value the C standard fixes for it (a quarter turn, none or
// a half turn), as the library gave it once; only the others are worked out.
float headingOf(float x, float z);
// A shop's walk from the side of its access point to its counter, in world
// space, from the shop's transform and the piece's local bounds.
std::vector<glm::vec3> shopApproachPath(const glm::mat4& transform, glm::vec3 accessPoint, glm::vec3 servicePoint,
                                        glm::vec3 boundsMin, glm::vec3 boundsMax);

class GuestSystem {
public:
    GuestSystem(GuestPopulation& population, paths::PathNetwork& paths, buildings::PlacedObjectStore& objects,
                const buildings::PieceCatalog& catalog, coasters::CoasterStore& rides, terrain::TerrainGrid& terrain,
                std::function<RideRuntimeInfo(uint64_t)> rideInfo);

    // [Frame]
    void update(float dt);
    void invalidateWorldCache();
    void refreshWorldCache();
    float random01();

    // [Destinations]
    void buildDestinations();
    float priceOf(const Destination& destination) const;

    // [Routing]
    const DistanceField& distanceField(uint32_t target);
    const DistanceField& exitDistanceField();
    float pathDistance(const Guest& guest, uint32_t node);
    int32_t nextNodeToward(const DistanceField& field, int32_t node, int32_t previousNode);
    bool headTo(uint32_t guest, uint32_t destination);

    // [Arrivals]
    void spawnArrivals(float dt);
    uint32_t spawnGuest(); // -1 as u32 when nobody could enter

    // [Decisions]
    void chooseDestination(uint32_t guest);
    void arriveAtDestination(uint32_t guest);
    void advancePathNode(uint32_t guest);
    void wander(uint32_t guest);
    void think(Guest& guest, uint8_t thought);

    // [Per guest]
    void updateGuest(uint32_t guest, float dt);
    void updateLitter(uint32_t guest, float dt);

    // [Rides]
    void updateRides(float dt);
    void finishRide(uint32_t guest, uint32_t destination);
    void removeFromQueues(uint32_t guest);
    bool placeInQueue(uint32_t guest, uint32_t destination);
    RideSeat findRideSeat(uint32_t guest) const;
    glm::vec3 queueSlotPosition(const Destination& destination, uint64_t k) const;

    // [Crowd]
    void updateCrowd(float dt);
    void updateTraffic();
    void updateCrowdSpots();
    // Only the 3 x 3 cells around the point are looked at: right for radii up
    // to 2 m. The walker does not count.
    bool anyGuestNear(float x, float z, float radius) const;
    float countGuestsNear(glm::vec3 point, float radius) const;

    // [Pose]
    glm::vec3 displayPosition(const Guest& guest) const;
    void smoothDrawPose(uint32_t guest, float dt);
    GuestPose guestPose(uint32_t guest) const;
    bool cornerPoint(const Guest& guest, glm::vec3& point, float& angle) const;
    float cornerCut(int32_t node) const;
    std::optional<uint32_t> pickGuest(const render::Ray& ray, float radius) const;

    // Crowd grid and its inputs.
    std::vector<CrowdEntry> crowdEntries;
    uint32_t tickCount = 0;
    OccupancyGrid* occupancy = nullptr;
    WalkerRecord walker;
    std::vector<int32_t> crowdCells;
    std::vector<uint32_t> touchedCells;
    // The entries again, field by field, each cell's in one run in the order
    // of its list and the cells in grid order, so that the steering reads
    // its neighbours four at a time from contiguous memory instead of
    // chasing list links through a dense crowd. Heading is zero for entries
    // not walking. The columns are padded past the end for the last four.
    // A cell's range [begin, end) is valid while crowdCells holds an entry
    // for it.
    struct CrowdColumns {
        std::vector<float> x, z, dirX, dirZ;
        std::vector<int32_t> guest;
        std::vector<uint32_t> entry; // index in crowdEntries
    } crowdByCell;
    std::vector<std::array<uint32_t, 2>> crowdCellRange;
    // What the neighbours do to each walking entry this tick: slow-down
    // factor and sideways push.
    struct CrowdPush {
        float slow = 1.0f, sideways = 0.0f;
    };
    std::vector<CrowdPush> crowdPushes;
    // The pushes of up to four walking entries, by index in crowdEntries.
    void neighbourPushes(const uint32_t* entries, int count, CrowdPush* pushes) const;
    // The first ten neighbours within reach, as indices in crowdByCell;
    // returns how many were found.
    int findNeighbours(const CrowdEntry& self, uint32_t* found) const;
    // Edge key (larger node in the high half) -> width, and -> guests per m2.
    std::unordered_map<uint64_t, float> edgeWidths;
    std::unordered_map<uint64_t, float> edgeTraffic;

    GuestPopulation* population;
    paths::PathNetwork* paths;
    buildings::PlacedObjectStore* objects;
    const buildings::PieceCatalog* catalog;
    coasters::CoasterStore* rides;
    terrain::TerrainGrid* terrain;
    std::function<RideRuntimeInfo(uint64_t)> rideInfo;

    std::vector<std::vector<uint32_t>> adjacency;
    std::vector<float> cornerCuts; // by node; zero unless it joins exactly two paths
    // Shared with the other users of the path geometry; never null.
    std::shared_ptr<const paths::WalkSurface> walkSurface = std::make_shared<const paths::WalkSurface>();
    std::unordered_map<uint32_t, DistanceField> distanceFields;
    DistanceField exitField;
    uint8_t exitFieldBuilt = 0;
    uint64_t cachedGateHash = 0;
    uint64_t cachedPathRevision = 0;
    uint64_t cachedObjectRevision = 0;
    uint64_t cachedRideHash = 0;
    uint8_t dirty = 1;

    std::vector<Destination> destinations;
    std::vector<uint32_t> freeSlots;
    management::ManagementState* management = nullptr;
    std::vector<BinSpot> bins;

    // Statistics since the App built the system (not saved).
    uint64_t guestsInPark = 0;
    float averageHappiness = 0.0f;
    uint32_t leftUnhappy = 0;
    uint32_t leftHappy = 0;
    uint32_t ridesTaken = 0;
    uint32_t purchases = 0;
    std::array<uint32_t, 6> needCounts{};   // 4 needs at 60+, tiredness 85+, happiness below 40
    std::array<float, 17> thoughtCounts{};  // by Thought
    std::vector<CrowdSpot> crowdSpots;      // at most three, busiest first
    float arrivalCredit = 0.0f;
    std::mt19937 rng{12345u};

    static uint64_t edgeKey(uint32_t a, uint32_t b) {
        const uint32_t hi = a > b ? a : b, lo = a > b ? b : a;
        return (uint64_t(hi) << 32) | lo;
    }

private:
    void leavePark(uint32_t guest);
    void updateQueueing(uint32_t guest, float dt);
    void updateBoarding(uint32_t guest, float dt);
    void walkingStep(uint32_t guest, float dt);
    void steer(uint32_t entry, float dt);
    // The sine and cosine of a guest's heading as its pose last worked them
    // out; the crowd grid reuses them while the heading stays the same.
    struct HeadingTurn {
        float yaw = 0.0f, sin = 0.0f, cos = 1.0f;
    };
    std::vector<HeadingTurn> headingTurns;
    // The last turn a walking guest wrapped into (-pi, pi] and its result:
    // walking straight on, the same turn comes back tick after tick.
    struct WrappedTurn {
        float turn = 0.0f, wrapped = 0.0f;
    };
    std::vector<WrappedTurn> walkTurns;
    // Where the guest stands drawn, before smoothing; its heading there in
    // `angle`. `turn` holds that heading's sine and cosine and is updated
    // when the heading changed.
    glm::vec3 undelayedDisplayPoint(const Guest& guest, float* angle = nullptr, HeadingTurn* turn = nullptr) const;
    bool validNode(int32_t node) const;
    bool validDestination(int32_t index) const {
        return index >= 0 && size_t(index) < destinations.size();
    }
    DistanceField computeField(const std::vector<uint32_t>& sources) const;
};

} // namespace zlvr::guests
