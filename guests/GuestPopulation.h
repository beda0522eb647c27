#pragma once
// The saved guest half of the park: gates, the nine prices, the park's money
// with its per-minute accounting, the park-open flag, the guest limit, the
// arrival rate and every guest record.
//
// Plain data plus four gate queries. Everything that changes guests over time
// lives in GuestSystem, which holds a reference to the population. Dead guest
// records stay in `guests` with alive 0 and their slot is reused by a later
// arrival, so a guest index is stable while the guest lives. Move assignment
// hands over both lists and copies the numbers (a park load moves a freshly
// read population into the live one). Main thread only.
//
// Money is in dollars, times in seconds of simulated time, lengths in metres.
// The "GUES" park-file section is in guests/GuestsSection.h.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::guests {

// [SECTION] Enumerations and their display texts

enum GuestState : uint8_t {
    Walking = 0,  // on the way to a destination or wandering
    Queuing = 1,
    OnRide = 2,   // moved by the ride
    Shopping = 3,
    Leaving = 4,  // walking to an exit gate
    Boarding = 5, // walking from the queue head to a seat
};

// Index into Guest::needs; higher values are more urgent.
enum Need : uint8_t { Hunger = 0, Thirst = 1, Toilet = 2, Boredom = 3, Tiredness = 4 };
inline constexpr uint32_t kNeedCount = 5;

enum GateMode : uint8_t { EntryAndExit = 0, EntryOnly = 1, ExitOnly = 2 };

enum Thought : uint8_t {
    NoThought = 0,
    ThinkHungry = 1,
    ThinkThirsty = 2,
    ThinkToilet = 3,
    ThinkBored = 4,
    ThinkTired = 5,
    ThinkGreatRide = 6,
    ThinkTooExpensive = 7,
    ThinkCannotFind = 8,
    ThinkGoingHome = 9,
    ThinkTasty = 10,
    ThinkQueueTooLong = 11,
    ThinkDirtyPark = 12,
    ThinkSick = 13,
    ThinkSouvenir = 14,
    ThinkRideBroken = 15,
    ThinkCrowded = 16,
};

// Display texts; a value outside its table gives the empty string.
std::string_view guestStateName(uint8_t state);
std::string_view needName(uint8_t need);
std::string_view gateModeName(uint8_t mode);
std::string_view thoughtText(uint8_t thought); // 0 has the empty text

// [SECTION] Records

inline constexpr uint32_t kNoGateNode = ~uint32_t(0);

struct ParkGate {
    uint32_t node = kNoGateNode; // path-node index; all bits set means none
    uint8_t mode = EntryAndExit; // GateMode
};

// One guest. Only the traits marked "saved" survive a park file; a loaded
// guest gets the defaults for the rest and starts a fresh activity.
struct Guest {
    glm::vec3 position{0.0f};      // saved; simulated position on the paths
    float yaw = 0.0f;              // saved; atan2(dx, dz) of the last step
    float walkSpeed = 1.3f;        // saved; metres per second
    float lateralOffset = 0.0f;    // saved; sideways from the path centre line
    GuestState state = Walking;
    float needs[kNeedCount] = {};  // saved; Need order, 0..100
    float money = 80.0f;           // saved; the guest's own cash
    float happiness = 80.0f;       // saved; 0..100
    float intensityPreference = 5.0f; // saved; on the 1..9 rating scale
    float timeInPark = 0.0f;       // saved
    float visitLength = 900.0f;    // saved; seconds the guest means to stay
    float stateTimer = 0.0f;
    uint32_t seed = 0;             // saved; personal seed, drives needs and look
    int32_t lastRide = -1;
    int32_t fromNode = -1;
    int32_t toNode = -1;
    int32_t targetNode = -1;
    int32_t destination = -1;      // index into GuestSystem::destinations
    uint8_t atDestination = 0;
    glm::vec3 waypoint{0.0f};
    uint8_t alive = 1;
    uint8_t thought = NoThought;
    float thoughtTimer = 0.0f;
    float animPhase = 0.0f;
    float litterTimer = 0.0f;
    float vomitTimer = 0.0f;
    float dirtCheckTimer = 0.0f;
    uint8_t hasSouvenir = 0;
    float crowdFactor = 1.0f;
    float jamTimer = 0.0f;
    float queueDistance = -1.0f;   // -1 not placed in a queue yet
    uint8_t boardingStep = 0;
    glm::vec3 drawOffset{0.0f};
    float lateralTarget = 0.0f;
    float sideTimer = 0.0f;
    float obstacleSteer = 0.0f;
    float obstacleSpeed = 1.0f;
    glm::vec3 drawnPosition{0.0f};
    float drawnYaw = 0.0f;
    uint8_t drawnValid = 0;
    uint8_t drawnMoving = 0;
};

// [SECTION] Population

struct GuestPopulation {
    static constexpr uint32_t kMaxGuestsLimit = 5000;

    int32_t defaultGateNode = -1;  // the one gate while `gates` is empty; -1 none
    std::vector<ParkGate> gates;
    float entryPrice = 20.0f;
    float coasterPrice = 8.0f;     // roller coasters and boat rivers
    float slidePrice = 5.0f;
    float flatRidePrice = 4.0f;
    float foodPrice = 6.0f;
    float drinkPrice = 3.0f;
    float toiletPrice = 0.0f;
    float iceCreamPrice = 4.0f;
    float souvenirPrice = 12.0f;
    float money = 50000.0f;        // may go negative
    float incomeThisMinute = 0.0f;
    float lastMinuteBalance = 0.0f; // last minute's income minus its upkeep
    float totalIncome = 0.0f;
    float minuteTimer = 0.0f;      // 0..60 into the current minute
    uint32_t totalArrivals = 0;
    uint8_t parkOpen = 1;          // 0 stops all arrivals
    uint32_t maxGuests = 1500;
    float arrivalsPerMinute = 40.0f;
    std::vector<Guest> guests;

    uint64_t liveGuestCount() const;
    // Nodes of the gates that admit entry, in gate order. With no gates at
    // all the default gate node stands in; once any gate exists it does not.
    std::vector<uint32_t> entranceNodes() const;
    // The same for the gates that let guests out.
    std::vector<uint32_t> exitNodes() const;
    bool isExitNode(int32_t node) const;
};

} // namespace zlvr::guests
