#pragma once
// The run-time side of park management: per-sector statistics, ride wear and
// breakdowns, research, wages and the minute's accounts, and the staff who
// sweep litter, empty bins, repair and inspect rides.
//
// Everything saved lives in ManagementState; this object keeps only caches,
// timers and its random generator, and holds references into the live park,
// so a park load needs no rebuild. Nothing here throws: invalid indices are
// ignored or answered with -1 / false. Money may go below 0. Main thread only.

#include "management/ManagementState.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::guests { struct GuestPopulation; class GuestSystem; }

namespace zlvr::management {

struct SectorStats {
    uint32_t visitors = 0;
    float averageHappiness = 0.0f; // percent
    uint32_t unhappy = 0;
    uint32_t litter = 0;
    uint32_t staffCount = 0;
    uint32_t rides = 0;
    uint32_t shops = 0;
    float income = 0.0f;
};

inline constexpr float kStaffWalkSpeed = 1.8f;   // m/s
inline constexpr float kStaffIdleAfter = 12.0f;  // seconds without a task
inline constexpr float kUrgentRepairPrice = 300.0f;

class ManagementSystem {
public:
    struct Callbacks {
        std::function<bool(size_t)> rideOperating;      // empty: never operating
        std::function<void(size_t, bool)> setRideOpen;  // empty: skipped
    };

    ManagementSystem(ManagementState& state, guests::GuestPopulation& population, paths::PathNetwork& paths,
                     guests::GuestSystem& guestSystem, coasters::CoasterStore& rides, Callbacks callbacks);

    // One fixed step.
    void update(float dt);

    // [Commands]
    // -1 when there is no live path node.
    int32_t hireStaff(StaffKind kind);
    void fireStaff(uint32_t index);
    // Two opposite corners as (x, z); -1 (as u32) when narrower than 4 m.
    uint32_t addSector(glm::vec2 a, glm::vec2 b, std::string name);
    void removeSector(uint32_t index);
    // Pays for an urgent repair; false when the ride is not broken.
    bool repairRideNow(size_t ride);
    void breakDown(size_t ride);

    std::string staffActivityText(const StaffMember& member) const;
    std::string rideDisplayName(size_t ride) const;

    void rebuildSectorStats();
    void updateBreakdowns(float dt);
    void updateResearch(float dt);
    // Books an amount into the minute's expenses; whole dollars leave the money as they accrue.
    void spend(double amount);
    float random01();

    // [Staff] Used inside the tick.
    void updateStaff(StaffMember& member, float dt);
    bool chooseStaffTask(StaffMember& member);
    bool planStaffPath(StaffMember& member, glm::vec3 point);
    bool walkStaff(StaffMember& member, float dt);
    void finishStaffTask(StaffMember& member);
    void patrol(StaffMember& member);

    std::vector<SectorStats> sectorStats;
    float statsTimer = 0.0f;
    ManagementState& state;
    guests::GuestPopulation& population;
    paths::PathNetwork& paths;
    guests::GuestSystem& guestSystem;
    coasters::CoasterStore& rides;
    Callbacks callbacks;
    float minuteTimer = 0.0f;
    float minuteExpenses = 0.0f;
    double spendRemainder = 0.0;
    std::mt19937 rng{4242u};

private:
    bool rideExists(size_t ride) const;
    bool validSector(int32_t sector) const;
    bool targetTaken(const StaffMember& member, StaffTask task, int32_t target) const;
    // The live node nearest in x and z (first of equals); -1 when none.
    int32_t nearestLiveNode(glm::vec3 point) const;
    bool chooseMechanicTask(StaffMember& member);
    bool chooseCleanerTask(StaffMember& member);
    void abandonTask(StaffMember& member);
};

} // namespace zlvr::management
