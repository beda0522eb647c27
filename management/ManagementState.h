#pragma once
// The saved management half of the park: litter on the ground, hired staff,
// the player's sectors, the wear and breakdown record of every ride, the fill
// of every litter bin, research, five running counters, last minute's
// expenses and the messages waiting for the status line.
//
// Plain data and a few queries; ManagementSystem changes it over time, the
// guest system drops litter, fills bins and counts into it. Fired staff stay
// in `staff` with alive 0 and their slot is reused by the next hire. `upkeep`
// is indexed by ride index and only ever grows, on demand, for rides that exist. Move assignment
// hands over the lists and copies the numbers (a park load moves a freshly
// read state into the live one). The "MGMT" park-file section is in
// management/ManagementSection.h. Main thread only.

#include "buildings/PieceCatalog.h"
#include "management/LitterStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::management {

// [SECTION] Staff

enum StaffKind : uint8_t { Cleaner = 0, Mechanic = 1 };

enum StaffTask : uint8_t { NoTask = 0, SweepLitter = 1, EmptyBin = 2, RepairRide = 3, InspectRide = 4 };

enum StaffPhase : uint8_t { Patrolling = 0, WalkingToTask = 1, Working = 2 };

// Hire price in dollars, wage in dollars per minute: any kind other than a
// mechanic costs what a cleaner does. The name is empty past the two kinds.
float staffHirePrice(uint8_t kind);
float staffWagePerMinute(uint8_t kind);
std::string_view staffKindName(uint8_t kind);

struct StaffMember {
    StaffKind kind = Cleaner;
    glm::vec3 position{0.0f};  // on the path network
    float yaw = 0.0f;          // walking direction, atan2 of the x and z steps
    float animPhase = 0.0f;
    uint32_t seed = 0;         // drawn at hiring; gives the figure its look
    uint32_t jobsDone = 0;
    int32_t sector = -1;       // index into sectors; -1 the whole park
    uint8_t alive = 1;
    StaffPhase phase = Patrolling;
    StaffTask task = NoTask;
    int32_t target = -1;       // litter slot, bin object or ride of the task
    glm::vec3 goal{0.0f};
    std::vector<uint32_t> path; // path nodes to pass before the goal
    uint64_t pathIndex = 0;
    float timer = 0.0f;        // search countdown while patrolling, work left while working
    int32_t lastNode = -1;
    float idleTime = 0.0f;
};

// [SECTION] Sectors

struct Sector {
    std::string name;
    float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f; // world rectangle
    uint8_t colour = 0; // index into sectorPalette
};

inline constexpr std::array<glm::vec3, 6> sectorPalette = {
    glm::vec3(0.95f, 0.30f, 0.25f), glm::vec3(0.98f, 0.62f, 0.15f), glm::vec3(0.96f, 0.86f, 0.25f),
    glm::vec3(0.35f, 0.80f, 0.40f), glm::vec3(0.30f, 0.62f, 0.95f), glm::vec3(0.70f, 0.45f, 0.90f)};

// [SECTION] Rides and research

struct RideUpkeep {
    float reliability = 1.0f; // 0..1
    uint8_t broken = 0;
    float downtime = 0.0f;    // seconds broken since the last breakdown
    float runningTime = 0.0f; // seconds since the last repair or inspection
    uint32_t breakdowns = 0;
};

enum ResearchItem : uint8_t {
    LargeBins = 0,
    IceCreamStand = 1,
    Advertising = 2,
    SouvenirShop = 3,
    BetterMaintenance = 4,
};
inline constexpr uint32_t kResearchItemCount = 5;

// Cost in dollars (1 for a value past the table), name and description
// (empty past the table).
float researchCost(uint8_t item);
std::string_view researchItemName(uint8_t item);
std::string_view researchDescription(uint8_t item);

// [SECTION] State

struct ManagementState {
    LitterStore litter;
    std::vector<StaffMember> staff;
    std::vector<Sector> sectors;
    std::vector<RideUpkeep> upkeep;              // by ride index
    std::unordered_map<int32_t, float> binFill;  // bin's placed-object index -> items in it
    float researchBudget = 50.0f;                // dollars per minute
    uint8_t currentResearch = LargeBins;         // ResearchItem
    std::array<float, kResearchItemCount> researchProgress{}; // dollars spent on each item
    std::array<uint8_t, kResearchItemCount> researchDone{};
    uint32_t litterDropped = 0;
    uint32_t litterSwept = 0;
    uint32_t litterBinned = 0;
    uint32_t binsEmptied = 0;
    uint32_t repairs = 0;
    float lastMinuteExpenses = 0.0f;   // wages and research of the last whole minute
    std::vector<std::string> messages; // for the status line, newest last

    // Live members of that kind.
    uint64_t countStaff(uint8_t kind) const;
    // The lowest-index sector containing the point, borders included; -1 (all
    // bits set) when none does.
    uint32_t sectorAt(float x, float z) const;
    // Never grows `upkeep`; false for any index without a record.
    bool isRideBroken(size_t ride) const;
    // The record of a ride of a store holding `rideCount` rides (deleted ones
    // included), growing `upkeep` with fresh records up to its index. Null,
    // and nothing grown, for an index that names no ride: "no ride" (all bits
    // set) or a stale target read from a file.
    RideUpkeep* rideUpkeep(size_t ride, size_t rideCount);
};

// Pieces research unlocks: the ice-cream stand and the souvenir shop.
bool isPieceUnlocked(const ManagementState& state, buildings::PieceId piece);
std::optional<ResearchItem> researchForPiece(buildings::PieceId piece);

} // namespace zlvr::management
