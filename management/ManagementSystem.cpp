/*
 * Drives park management one fixed step at a time. update refreshes per-sector statistics, wears
 * and breaks rides, advances research and books wages through spend, then steps each live staff
 * member. Staff move between three phases: Patrolling searches for a task every 1.5 to 2.5 s,
 * WalkingToTask follows a route planned over the path network, and Working counts down a per-task
 * time before applying its effect. targetTaken keeps two staff off the same litter, bin or ride.
 * Saved data is read and written in the shared ManagementState, guests, paths and rides are read
 * from the live systems, and rides open and close only through the callbacks.
 */
#include "management/ManagementSystem.h"

#include "coasters/CoasterStore.h"
#include "guests/GuestPopulation.h"
#include "guests/GuestSystem.h"
#include "paths/PathNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace zlvr::management {

namespace {

// Work time in seconds indexed by StaffTask: nothing for NoTask, 1.5 to sweep, 3 to empty a bin, 8
// to repair, 4 to inspect.
constexpr float kWorkSeconds[5] = {0.0f, 1.5f, 3.0f, 8.0f, 4.0f};

// Borders count as inside, so a point on an edge shared by two sectors is inside both.
bool insideSector(const Sector& s, float x, float z) {
    return x >= s.minX && x <= s.maxX && z >= s.minZ && z <= s.maxZ;
}

} // namespace

// Only references are kept, so the state, population, paths, guest system and ride store must
// outlive this object.
ManagementSystem::ManagementSystem(ManagementState& state, guests::GuestPopulation& population,
                                   paths::PathNetwork& paths, guests::GuestSystem& guestSystem,
                                   coasters::CoasterStore& rides, Callbacks callbacks)
    : state(state), population(population), paths(paths), guestSystem(guestSystem), rides(rides),
      callbacks(std::move(callbacks)) {}

// The top 24 bits of the generator output are scaled by 1/16777216, giving 0 up to
// 16777215/16777216 and never 1.
float ManagementSystem::random01() {
    return float(rng() >> 8) * (1.0f / 16777216.0f);
}

// Deleted rides keep their slot in the store, so both the bound and the exists flag are checked.
bool ManagementSystem::rideExists(size_t ride) const {
    return ride < rides.coasters.size() && rides.coasters[ride].exists;
}

// -1 and any index left stale by a removed sector both read as the whole park.
bool ManagementSystem::validSector(int32_t sector) const {
    return sector >= 0 && size_t(sector) < state.sectors.size();
}

std::string ManagementSystem::rideDisplayName(size_t ride) const {
    if (rideExists(ride)) return rides.coasters[ride].name;
    return "la atracción";
}

// [SECTION] Tick

void ManagementSystem::update(float dt) {
    statsTimer += dt;
    // Rebuilt once per accumulated second, or at once when the sector count no longer matches, so
    // sectorStats can always be indexed by sector.
    if (statsTimer >= 1.0f || sectorStats.size() != state.sectors.size()) {
        statsTimer = 0.0f;
        rebuildSectorStats();
    }
    updateBreakdowns(dt);
    updateResearch(dt);

    double wages = 0.0;
    for (const StaffMember& m : state.staff)
        if (m.alive) wages += staffWagePerMinute(m.kind);
    // Wages are per minute, so this step's share is total / 60 × dt: 90 dollars a minute at dt =
    // 0.1 books 0.15 dollars.
    spend(wages / 60.0 * double(dt));

    minuteTimer += dt;
    if (minuteTimer >= 60.0f) {
        // Subtracting 60 rather than zeroing keeps the overshoot in the next minute.
        minuteTimer -= 60.0f;
        state.lastMinuteExpenses = minuteExpenses;
        minuteExpenses = 0.0f;
    }

    // Index-based: nothing inside the step hires, but a reference must not outlive a reallocation.
    for (size_t i = 0; i < state.staff.size(); ++i)
        if (state.staff[i].alive) updateStaff(state.staff[i], dt);
}

void ManagementSystem::spend(double amount) {
    minuteExpenses += float(amount);
    // Fractions build up here and only whole dollars reach the money: three calls of 0.4 take 1
    // dollar on the third and carry 0.2. minuteExpenses counts the full amount at once.
    spendRemainder += amount;
    if (spendRemainder >= 1.0) {
        const double whole = std::floor(spendRemainder);
        population.money -= float(whole);
        spendRemainder -= whole;
    }
}

void ManagementSystem::rebuildSectorStats() {
    // Every counter is reset first, leaving one entry per sector even when no guests stand in any.
    sectorStats.assign(state.sectors.size(), SectorStats{});
    if (state.sectors.empty()) return;
    std::vector<double> happinessSum(state.sectors.size(), 0.0);
    for (const guests::Guest& g : population.guests) {
        if (!g.alive) continue;
        // A guest counts only in the lowest-index sector containing it, so overlapping sectors do
        // not count it twice.
        const uint32_t s = state.sectorAt(g.position.x, g.position.z);
        if (s == ~uint32_t(0)) continue;
        sectorStats[s].visitors += 1;
        happinessSum[s] += g.happiness;
        // Happiness below 40 counts as unhappy.
        if (g.happiness < 40.0f) sectorStats[s].unhappy += 1;
    }
    // Mean happiness per sector, with 0 for a sector without visitors instead of a division by
    // zero.
    for (size_t s = 0; s < sectorStats.size(); ++s)
        sectorStats[s].averageHappiness =
            sectorStats[s].visitors ? float(happinessSum[s] / sectorStats[s].visitors) : 0.0f;
    for (const LitterItem& item : state.litter.items) {
        if (!item.alive) continue;
        const uint32_t s = state.sectorAt(item.x, item.z);
        if (s != ~uint32_t(0)) sectorStats[s].litter += 1;
    }
    // Staff count by their assigned sector, not by where they stand.
    for (const StaffMember& m : state.staff)
        if (m.alive && validSector(m.sector)) sectorStats[size_t(m.sector)].staffCount += 1;
    for (const guests::Destination& d : guestSystem.destinations) {
        const uint32_t s = state.sectorAt(d.position.x, d.position.z);
        if (s == ~uint32_t(0)) continue;
        // Destination kind 0 counts as a shop and any other kind as a ride; income adds up across
        // both.
        if (d.kind != 0) sectorStats[s].rides += 1;
        else sectorStats[s].shops += 1;
        sectorStats[s].income += d.income;
    }
}

// [SECTION] Breakdowns and research

void ManagementSystem::updateBreakdowns(float dt) {
    if (rides.coasters.empty()) return;
    // Wear per operating second is 1/1500 of reliability, so a ride falls from 1 to 0 in 1500 s,
    // or 2500 s after BetterMaintenance.
    const float wearFactor = state.researchDone[BetterMaintenance] ? 0.6f : 1.0f;
    for (size_t ride = 0; ride < rides.coasters.size(); ++ride) {
        if (!rides.coasters[ride].exists) continue;
        // The index is below the store's ride count, the case in which rideUpkeep grows a record
        // rather than returning null.
        RideUpkeep& u = *state.rideUpkeep(ride, rides.coasters.size());
        // Running time counts whether or not the ride operates; inspections are chosen on it.
        u.runningTime += dt;
        const bool operating = callbacks.rideOperating && callbacks.rideOperating(ride);
        // A broken ride gathers downtime and is closed again on every step it reports operating,
        // so reopening it does not bring it back before a repair.
        if (u.broken) {
            u.downtime += dt;
            if (operating && callbacks.setRideOpen) callbacks.setRideOpen(ride, false);
            continue;
        }
        if (!operating) continue;
        u.reliability = std::max(0.0f, u.reliability - dt / 1500.0f * wearFactor);
        const float r = random01();
        // Chance per step grows with the square of lost reliability: at 0.5 and dt = 1 it is 0.25
        // × 0.004 = 0.001 against a uniform draw. At full reliability the risk is 0 and never
        // beats the draw.
        const float risk = (1.0f - u.reliability) * (1.0f - u.reliability) * 0.004f * dt;
        if (risk > r) breakDown(ride);
    }
}

void ManagementSystem::breakDown(size_t ride) {
    RideUpkeep* u = state.rideUpkeep(ride, rides.coasters.size());
    // An index naming no ride, or a ride already broken, changes nothing.
    if (!u || u->broken) return;
    u->broken = 1;
    u->downtime = 0.0f;
    u->breakdowns += 1;
    if (callbacks.setRideOpen) callbacks.setRideOpen(ride, false);
    state.messages.push_back(fmt::format("¡Avería en {}! Necesita un mecánico.", rideDisplayName(ride)));
}

bool ManagementSystem::repairRideNow(size_t ride) {
    // isRideBroken is asked first because it never grows upkeep.
    if (!state.isRideBroken(ride)) return false;
    RideUpkeep* u = state.rideUpkeep(ride, rides.coasters.size());
    if (!u) return false;
    // The urgent price comes straight off the money, outside spend and the minute's expenses;
    // downtime and the breakdown count stay as they were.
    population.money -= kUrgentRepairPrice;
    u->broken = 0;
    u->reliability = 1.0f;
    u->runningTime = 0.0f;
    state.repairs += 1;
    if (callbacks.setRideOpen) callbacks.setRideOpen(ride, true);
    return true;
}

void ManagementSystem::updateResearch(float dt) {
    // A finished or out-of-range item is replaced by the lowest unfinished one; with every item
    // done the index stays and the check below returns.
    if (state.currentResearch >= kResearchItemCount || state.researchDone[state.currentResearch]) {
        for (uint32_t i = 0; i < kResearchItemCount; ++i) {
            if (!state.researchDone[i]) {
                state.currentResearch = uint8_t(i);
                break;
            }
        }
    }
    // A damaged file may carry an item past the table: nothing to research then.
    const uint8_t item = state.currentResearch;
    // Written as a negated comparison so a NaN budget also stops research.
    if (item >= kResearchItemCount || state.researchDone[item] || !(state.researchBudget > 0.0f)) return;
    // The budget is per minute: 50 dollars at dt = 1 spends about 0.83 dollars and adds the same
    // to progress.
    const float amount = state.researchBudget / 60.0f * dt;
    spend(amount);
    state.researchProgress[item] += amount;
    if (state.researchProgress[item] >= researchCost(item)) {
        // Progress is clamped to the cost, so any overshoot is dropped before the item is marked
        // done.
        state.researchProgress[item] = researchCost(item);
        state.researchDone[item] = 1;
        state.messages.push_back(
            fmt::format("Investigación terminada: {}. {}", researchItemName(item), researchDescription(item)));
    }
}

// [SECTION] Commands

int32_t ManagementSystem::nearestLiveNode(glm::vec3 point) const {
    int32_t best = -1;
    float bestDist = std::numeric_limits<float>::max();
    for (size_t i = 0; i < paths.nodes.size(); ++i) {
        if (!paths.nodes[i].alive) continue;
        const float dx = paths.nodes[i].position.x - point.x, dz = paths.nodes[i].position.z - point.z;
        // Squared distance in x and z is enough for comparing; the strict < keeps the first of
        // equally near nodes.
        const float d = dx * dx + dz * dz;
        if (d < bestDist) {
            bestDist = d;
            best = int32_t(i);
        }
    }
    return best;
}

int32_t ManagementSystem::hireStaff(StaffKind kind) {
    int32_t node = population.defaultGateNode;
    // Staff start at the population's gate node, or, if that node is not found, at the live node
    // nearest the origin.
    if (!paths.findNode(uint32_t(node))) node = nearestLiveNode(glm::vec3(0.0f));
    if (node < 0) return -1;
    // A fresh member has a zero timer, so its first patrolling step already searches for a task.
    StaffMember member;
    member.kind = kind;
    member.seed = rng();
    population.money -= staffHirePrice(kind);
    member.position = paths.nodes[size_t(node)].position;
    // The lowest fired slot is reused before the list grows, so an index once fired can come back
    // for a new hire.
    for (size_t i = 0; i < state.staff.size(); ++i) {
        if (!state.staff[i].alive) {
            state.staff[i] = std::move(member);
            return int32_t(i);
        }
    }
    state.staff.push_back(std::move(member));
    return int32_t(state.staff.size() - 1);
}

void ManagementSystem::fireStaff(uint32_t index) {
    // Out-of-range indices are ignored; the fired member's target is freed because targetTaken
    // skips dead staff.
    if (index < state.staff.size()) state.staff[index].alive = 0;
}

uint32_t ManagementSystem::addSector(glm::vec2 a, glm::vec2 b, std::string name) {
    // Corners may come in any order: (10, 5) and (2, 20) give lo (2, 5) and hi (10, 20), 8 by 15
    // m, accepted.
    const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    if (hi.x - lo.x < 4.0f || hi.y - lo.y < 4.0f) return ~uint32_t(0);
    if (name.empty()) name = fmt::format("Zona {}", state.sectors.size() + 1);
    Sector s;
    s.name = std::move(name);
    s.minX = lo.x;
    s.minZ = lo.y;
    s.maxX = hi.x;
    s.maxZ = hi.y;
    // Colours cycle through the six palette entries.
    s.colour = uint8_t(state.sectors.size() % 6);
    state.sectors.push_back(std::move(s));
    // Rebuilt at once so sectorStats matches the new count.
    rebuildSectorStats();
    return uint32_t(state.sectors.size() - 1);
}

void ManagementSystem::removeSector(uint32_t index) {
    if (index >= state.sectors.size()) return;
    // Erasing shifts later sectors down by one, so staff indices shift to match and members of the
    // removed sector fall back to the whole park.
    state.sectors.erase(state.sectors.begin() + index);
    for (StaffMember& m : state.staff) {
        if (m.sector == int32_t(index)) m.sector = -1;
        else if (m.sector > int32_t(index)) m.sector -= 1;
    }
    rebuildSectorStats();
}

// [SECTION] Staff

bool ManagementSystem::targetTaken(const StaffMember& member, StaffTask task, int32_t target) const {
    for (const StaffMember& other : state.staff)
        if (&other != &member && other.alive && other.task == task && other.target == target) return true;
    return false;
}

void ManagementSystem::abandonTask(StaffMember& member) {
    member.phase = Patrolling;
    member.task = NoTask;
    member.target = -1;
    // A zero timer makes the next patrolling step search again at once.
    member.timer = 0.0f;
    member.path.clear();
}

void ManagementSystem::updateStaff(StaffMember& member, float dt) {
    if (member.phase == Patrolling) member.idleTime += dt;
    else member.idleTime = 0.0f;

    if (member.phase == WalkingToTask) {
        bool needed = true;
        // Litter and repairs are rechecked on every walking step and dropped once the litter is
        // gone or the ride no longer broken; bins and inspections are not rechecked on the way.
        if (member.task == SweepLitter) {
            const auto slot = size_t(uint32_t(member.target));
            needed = member.target >= 0 && slot < state.litter.items.size() && state.litter.items[slot].alive;
        } else if (member.task == RepairRide) {
            needed = member.target >= 0 && state.isRideBroken(size_t(member.target));
        }
        // An empty path follows a node missing from the network during walkStaff, and the task is
        // dropped.
        if (!needed || member.path.empty()) {
            abandonTask(member);
            return;
        }
        if (walkStaff(member, dt)) {
            // A NoTask walk, which patrol uses to bring a member back into its sector, ends in
            // plain patrolling instead of work.
            if (member.task != NoTask && member.task <= InspectRide) {
                member.phase = Working;
                member.timer = kWorkSeconds[member.task];
            } else {
                member.phase = Patrolling;
                member.task = NoTask;
                member.path.clear();
            }
        }
        return;
    }

    if (member.phase == Working) {
        member.animPhase += 6.0f * dt;
        member.timer -= dt;
        if (member.timer <= 0.0f) {
            finishStaffTask(member);
            // Zeroed so the next patrolling step searches at once.
            member.timer = 0.0f;
        }
        return;
    }

    member.timer -= dt;
    if (member.timer <= 0.0f) {
        // On expiry a new wait of 1.5 to 2.5 s is drawn and a task is looked for.
        member.timer = 1.5f + random01();
        if (chooseStaffTask(member)) {
            member.idleTime = 0.0f;
            return;
        }
    }
    // After kStaffIdleAfter seconds of patrolling without a task the member stands still but keeps
    // searching.
    if (member.idleTime >= kStaffIdleAfter) return;
    if (!member.path.empty()) {
        // The current leg continues; a new one is picked once it reaches its goal or when there is
        // no path.
        if (!walkStaff(member, dt)) return;
    }
    patrol(member);
    // patrol zeroes the timer on a normal new leg, so the next step searches; on its early returns
    // this caps the wait at 0.5 s.
    member.timer = std::min(member.timer, 0.5f);
}

bool ManagementSystem::chooseStaffTask(StaffMember& member) {
    if (member.kind == Cleaner) return chooseCleanerTask(member);
    return chooseMechanicTask(member);
}

bool ManagementSystem::chooseMechanicTask(StaffMember& member) {
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 looks for broken rides, pass 1 for rides due an inspection (reliability under
        // 0.75 after over 90 s running); inspections are sought only when no repair could be
        // planned.
        const StaffTask task = pass == 0 ? RepairRide : InspectRide;
        int32_t bestRide = -1;
        float bestDist = 0.0f;
        glm::vec3 bestPoint{0.0f};
        // Only rides that already have an upkeep record are considered.
        for (size_t ride = 0; ride < state.upkeep.size(); ++ride) {
            const RideUpkeep& u = state.upkeep[ride];
            const bool wanted = pass == 0 ? u.broken != 0
                                          : (!u.broken && u.reliability < 0.75f && u.runningTime > 90.0f);
            if (!wanted || !rideExists(ride) || targetTaken(member, task, int32_t(ride))) continue;
            const guests::Destination* dest = nullptr;
            for (const guests::Destination& d : guestSystem.destinations) {
                if (d.kind != 0 && d.rideIndex == ride) {
                    dest = &d;
                    break;
                }
            }
            // Rides with no ride destination, or whose destination has nodeA of -1, are skipped.
            if (!dest || dest->nodeA == -1) continue;
            const float dist = glm::distance(member.position, dest->accessPoint);
            if (bestRide < 0 || dist < bestDist) {
                bestRide = int32_t(ride);
                bestDist = dist;
                bestPoint = dest->accessPoint;
            }
        }
        // Only the nearest ride by straight distance is tried; if no route reaches it the pass
        // moves on without trying the next ride.
        if (bestRide >= 0 && planStaffPath(member, bestPoint)) {
            member.task = task;
            member.target = bestRide;
            member.phase = WalkingToTask;
            return true;
        }
    }
    return false;
}

bool ManagementSystem::chooseCleanerTask(StaffMember& member) {
    const bool sectored = validSector(member.sector);
    const Sector* sector = sectored ? &state.sectors[size_t(member.sector)] : nullptr;

    // Bins are due at 60% of capacity, 7.2 items or 14.4 after LargeBins; a bin without a fill
    // entry is never due.
    const float capacity = state.researchDone[LargeBins] ? 24.0f : 12.0f;
    const guests::BinSpot* bestBin = nullptr;
    float bestDist = 0.0f;
    for (const guests::BinSpot& bin : guestSystem.bins) {
        const auto fill = state.binFill.find(bin.objectIndex);
        if (fill == state.binFill.end() || fill->second < 0.6f * capacity) continue;
        if (targetTaken(member, EmptyBin, bin.objectIndex)) continue;
        if (sector && !insideSector(*sector, bin.position.x, bin.position.z)) continue;
        const float dist = glm::distance(member.position, bin.position);
        if (!bestBin || dist < bestDist) {
            bestBin = &bin;
            bestDist = dist;
        }
    }
    if (bestBin && planStaffPath(member, bestBin->position)) {
        member.task = EmptyBin;
        member.target = bestBin->objectIndex;
        member.phase = WalkingToTask;
        return true;
    }

    // Litter other sweepers already target is skipped.
    std::vector<uint32_t> skip;
    for (const StaffMember& other : state.staff)
        if (&other != &member && other.alive && other.task == SweepLitter) skip.push_back(uint32_t(other.target));

    uint32_t found = kNoLitter;
    if (sector) {
        // The radius covers the sector from nearby: a 20 by 10 m sector gives 30 m. Up to eight
        // nearest items are tried, each one outside the sector joining the skip list.
        const float radius = 1.5f * std::max(sector->maxX - sector->minX, sector->maxZ - sector->minZ);
        for (int attempt = 0; attempt < 8; ++attempt) {
            const uint32_t slot = state.litter.nearest(member.position, radius, skip);
            if (slot == kNoLitter) break;
            const LitterItem& item = state.litter.items[slot];
            if (insideSector(*sector, item.x, item.z)) {
                found = slot;
                break;
            }
            skip.push_back(slot);
        }
    } else {
        // Whole-park cleaners look within 60 m first, then within 500 m.
        found = state.litter.nearest(member.position, 60.0f, skip);
        if (found == kNoLitter) found = state.litter.nearest(member.position, 500.0f, skip);
    }
    if (found == kNoLitter) return false;
    const LitterItem& item = state.litter.items[found];
    // Only the nearest litter is tried; without a route the search ends for this round.
    if (!planStaffPath(member, glm::vec3(item.x, item.y, item.z))) return false;
    member.task = SweepLitter;
    member.target = int32_t(found);
    member.phase = WalkingToTask;
    return true;
}

bool ManagementSystem::planStaffPath(StaffMember& member, glm::vec3 point) {
    if (paths.nodes.empty()) return false;
    const int32_t from = nearestLiveNode(member.position);
    const int32_t to = nearestLiveNode(point);
    // Both ends snap to their nearest live node; when they share one the route is that single
    // node.
    if (from < 0 || to < 0) return false;
    std::vector<uint32_t> route;
    if (from == to) route = {uint32_t(from)};
    else route = paths.shortestPath(uint32_t(from), uint32_t(to));
    // An empty route means no connection and leaves the member's path and goal unchanged.
    if (route.empty()) return false;
    member.path = std::move(route);
    member.goal = point;
    member.pathIndex = 0;
    return true;
}

bool ManagementSystem::walkStaff(StaffMember& member, float dt) {
    glm::vec3 target = member.goal;
    // Path nodes are visited in order and then the goal itself; true comes back only on reaching
    // the goal.
    const bool toNode = member.pathIndex < member.path.size();
    if (toNode) {
        const paths::PathNode* node = paths.findNode(member.path[member.pathIndex]);
        if (!node) {
            // A node gone since planning clears the path, which the caller's next step turns into
            // a dropped task or a new patrol leg.
            member.path.clear();
            return false;
        }
        target = node->position;
    }
    const glm::vec3 offset = target - member.position;
    const float d = glm::length(offset);
    // Yaw is left alone when already on the target, where atan2 would have no direction.
    if (d > 0.0001f) member.yaw = std::atan2(offset.x, offset.z);
    const float step = kStaffWalkSpeed * dt;
    // Within one step the member snaps onto the target; the rest of the step is not carried on to
    // the next node.
    if (d <= step) {
        member.position = target;
        if (!toNode) return true;
        member.pathIndex += 1;
        return false;
    }
    member.position += offset / d * step;
    member.animPhase += 3.2f * step;
    return false;
}

void ManagementSystem::finishStaffTask(StaffMember& member) {
    switch (member.task) {
    case SweepLitter: {
        const auto slot = uint32_t(member.target);
        // The slot is checked again since the litter may be gone by the time the work ends.
        if (member.target >= 0 && slot < state.litter.items.size() && state.litter.items[slot].alive) {
            state.litter.remove(slot);
            state.litterSwept += 1;
            member.jobsDone += 1;
        }
        break;
    }
    case EmptyBin: {
        const auto fill = state.binFill.find(member.target);
        if (fill != state.binFill.end()) {
            fill->second = 0.0f;
            state.binsEmptied += 1;
            member.jobsDone += 1;
        }
        break;
    }
    case RepairRide: {
        const auto ride = size_t(member.target);
        // isRideBroken is checked before rideUpkeep so a ride repaired meanwhile, for example by
        // repairRideNow, is not counted twice.
        RideUpkeep* u = member.target >= 0 && state.isRideBroken(ride) ? state.rideUpkeep(ride, rides.coasters.size())
                                                                       : nullptr;
        if (u) {
            u->broken = 0;
            u->reliability = 1.0f;
            u->runningTime = 0.0f;
            state.repairs += 1;
            member.jobsDone += 1;
            if (callbacks.setRideOpen) callbacks.setRideOpen(ride, true);
            state.messages.push_back(fmt::format("{} ya está reparada.", rideDisplayName(ride)));
        }
        break;
    }
    case InspectRide: {
        RideUpkeep* u = member.target >= 0 ? state.rideUpkeep(size_t(member.target), rides.coasters.size()) : nullptr;
        if (u) {
            // An inspection restores full reliability without any breakdown check.
            u->reliability = 1.0f;
            u->runningTime = 0.0f;
            member.jobsDone += 1;
        }
        break;
    }
    default:
        break;
    }
    // Every task, done or not, ends in patrolling with the path cleared.
    member.phase = Patrolling;
    member.task = NoTask;
    member.target = -1;
    member.path.clear();
}

void ManagementSystem::patrol(StaffMember& member) {
    member.phase = Patrolling;
    member.task = NoTask;
    member.target = -1;
    const int32_t b = nearestLiveNode(member.position);
    if (b < 0) {
        member.path.clear();
        return;
    }
    const Sector* sector = validSector(member.sector) ? &state.sectors[size_t(member.sector)] : nullptr;
    // A member outside its sector walks back to the sector's centre, at height 0, as a NoTask
    // walk.
    if (sector && !insideSector(*sector, member.position.x, member.position.z)) {
        const glm::vec3 centre((sector->minX + sector->maxX) * 0.5f, 0.0f, (sector->minZ + sector->maxZ) * 0.5f);
        if (planStaffPath(member, centre)) {
            member.phase = WalkingToTask;
            return;
        }
    }
    std::vector<uint32_t> candidates;
    // Neighbours across the segments at the nearest node are the candidates; sectored staff only
    // take neighbours inside their sector.
    for (uint32_t seg : paths.segmentsAtNode(uint32_t(b))) {
        const uint32_t other = paths.otherEnd(seg, uint32_t(b));
        if (sector) {
            const paths::PathNode* n = paths.findNode(other);
            if (!n || !insideSector(*sector, n->position.x, n->position.z)) continue;
        }
        candidates.push_back(other);
    }
    uint32_t m = uint32_t(b);
    if (!candidates.empty()) {
        // The node just left is removed so patrols do not turn back, except at a dead end where it
        // is the only choice; a lastNode of -1 matches no node.
        std::erase(candidates, uint32_t(member.lastNode));
        if (candidates.empty()) candidates.push_back(uint32_t(member.lastNode));
        const size_t n = candidates.size();
        // Three candidates and a draw of 0.7 give floor(2.1) = 2.
        const auto k = size_t(std::floor(random01() * float(n))) % n;
        m = candidates[k];
    }
    member.lastNode = b;
    // The leg walks to the nearest node, then the chosen one, whose position is the goal; with no
    // candidate both are the start node.
    member.path = {uint32_t(b), m};
    member.pathIndex = 0;
    const paths::PathNode* mNode = paths.findNode(m);
    member.goal = mNode ? mNode->position : member.position;
    member.timer = 0.0f;
}

std::string ManagementSystem::staffActivityText(const StaffMember& member) const {
    if (member.phase == Patrolling)
        return member.idleTime >= kStaffIdleAfter ? "Sin nada que hacer (zzz)" : "Patrullando";
    const bool walking = member.phase == WalkingToTask;
    // Without a target the index has all bits set, which rideDisplayName answers with its generic
    // name.
    const size_t ride = member.target >= 0 ? size_t(member.target) : ~size_t(0);
    switch (member.task) {
    case SweepLitter: return walking ? "Va a barrer basura" : "Barriendo";
    case EmptyBin: return walking ? "Va a vaciar una papelera" : "Vaciando una papelera";
    case RepairRide: return fmt::format("{} {}", walking ? "Va a reparar" : "Reparando", rideDisplayName(ride));
    case InspectRide: return fmt::format("{} {}", walking ? "Va a revisar" : "Revisando", rideDisplayName(ride));
    default: return "Patrullando";
    }
}

} // namespace zlvr::management
