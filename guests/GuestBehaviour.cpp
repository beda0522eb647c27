// [SECTION] Decisions: going home, choosing a destination, arriving
// [SECTION] Walking on the paths: path nodes and strolling
// [SECTION] Per-guest update: needs, shops, litter and the walking step

#include "guests/GuestSystem.h"

#include "engine/platform/SmallMath.h"
#include "management/ManagementState.h"
#include "paths/PathNetwork.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace zlvr::guests {

namespace {

// The most a guest pays at a shop, whatever its money.
float shopLimit(uint8_t shopKind) {
    // Kinds outside 1 to 5 get a limit of 0, so any priced shop of such a kind counts as too
    // expensive in chooseDestination.
    switch (shopKind) {
    case 1: return 11.0f;
    case 2: return 6.0f;
    case 3: return 2.0f;
    case 4: return 7.0f;
    case 5: return 25.0f;
    default: return 0.0f;
    }
}

// Kind 0 is a shop and any other kind a ride. Only the shop kinds listed here count for a need,
// and boredom counts only for an operating ride. Tiredness and any other need get false, so
// nothing in the park eases them.
bool servesNeed(const Destination& d, int need) {
    switch (need) {
    case Hunger: return d.kind == 0 && (d.shopKind == 1 || d.shopKind == 4);
    case Thirst: return d.kind == 0 && (d.shopKind == 2 || d.shopKind == 4);
    case Toilet: return d.kind == 0 && d.shopKind == 3;
    case Boredom: return d.kind != 0 && d.info.operating;
    default: return false;
    }
}

} // namespace

void GuestSystem::think(Guest& g, uint8_t thought) {
    // A repeat of the thought that is still showing is ignored: it neither counts again nor
    // restarts its 8-second timer.
    if (g.thought == thought && g.thoughtTimer > 0.0f) return;
    // A thought past the end of thoughtCounts still becomes the current thought but is not
    // counted.
    if (thought < thoughtCounts.size()) thoughtCounts[thought] += 1.0f;
    g.thought = thought;
    g.thoughtTimer = 8.0f;
}

void GuestSystem::leavePark(uint32_t guest) {
    Guest& g = population->guests[guest];
    // Happiness of exactly 50 counts as leaving happy.
    if (g.happiness >= 50.0f) ++leftHappy;
    else ++leftUnhappy;
    // The slot goes back on freeSlots for reuse, so every caller returns straight after this call
    // and touches the guest no more.
    g.alive = 0;
    freeSlots.push_back(guest);
}

// [SECTION] Decisions

void GuestSystem::chooseDestination(uint32_t guest) {
    Guest& g = population->guests[guest];
    // A leaving guest keeps its route to the exit and never picks a new goal.
    if (g.state == Leaving) return;

    const bool tired = g.needs[Tiredness] > 95.0f;
    // Tiredness over 95 decides which thought is shown, but any one of these conditions sends the
    // guest home.
    if (g.happiness < 20.0f || (g.money < 1.0f && g.needs[Boredom] > 70.0f) || tired || g.timeInPark > g.visitLength) {
        think(g, tired ? ThinkTired : ThinkGoingHome);
        g.state = Leaving;
        g.destination = -1;
        const DistanceField& f = exitDistanceField();
        int32_t chosen = -1;
        float chosenCost = 0.0f;
        // Both ends of the current segment are priced as exit distance plus straight distance to
        // the node. For example, an end 30 away from the exit and 4 m from the guest (34) beats
        // one 40 away and 1 m from the guest (41).
        for (int32_t end : {g.fromNode, g.toNode}) {
            if (end < 0 || size_t(end) >= f.dist.size() || f.dist[size_t(end)] >= kUnreachable) continue;
            const float c = f.dist[size_t(end)] + glm::distance(g.position, paths->nodes[size_t(end)].position);
            if (chosen < 0 || c < chosenCost) {
                chosen = end;
                chosenCost = c;
            }
        }
        // When neither end reaches an exit, the guest is removed at once rather than stranded.
        if (chosen < 0) {
            leavePark(guest);
            return;
        }
        g.toNode = chosen;
        // Clearing targetNode leaves routing to advancePathNode's leaving branch, which follows
        // the exit field from each node reached.
        g.targetNode = -1;
        g.waypoint = paths->nodes[size_t(chosen)].position;
        g.atDestination = 0;
        return;
    }
    // A positive stateTimer, set to 20 after a failed choice, makes the guest stroll until
    // updateGuest counts it down.
    if (g.stateTimer > 0.0f) {
        wander(guest);
        return;
    }

    // The order of this table breaks ties: toilet before thirst, thirst before hunger, and hunger
    // before boredom.
    static constexpr std::pair<int, uint8_t> kPairs[] = {
        {Toilet, ThinkToilet}, {Thirst, ThinkThirsty}, {Hunger, ThinkHungry}, {Boredom, ThinkBored}};
    // Urgent needs, most pressing first; ties keep the order above.
    std::vector<std::pair<int, uint8_t>> urgent;
    for (const auto& pair : kPairs)
        if (g.needs[pair.first] >= 60.0f) urgent.push_back(pair);
    std::stable_sort(urgent.begin(), urgent.end(),
                     [&](const auto& a, const auto& b) { return g.needs[a.first] > g.needs[b.first]; });

    if (urgent.empty()) {
        // Without an urgent need, a happy guest with money to spare has an 8% chance per call to
        // look for a souvenir. It takes the first shop of kind 5 in list order that lies within
        // 250 path units and that headTo accepts, not the nearest one.
        if (!g.hasSouvenir && g.happiness > 70.0f && g.money > population->souvenirPrice + 15.0f &&
            random01() < 0.08f) {
            for (uint32_t i = 0; i < destinations.size(); ++i) {
                const Destination& d = destinations[i];
                if (d.kind != 0 || d.shopKind != 5 || d.nodeA < 0) continue;
                if (pathDistance(g, uint32_t(d.nodeA)) >= 250.0f) continue;
                if (headTo(guest, i)) return;
            }
        }
        wander(guest);
        return;
    }

    bool tooExpensive = false;
    // Returns the destination with the lowest score for the need, or -1. A destination it skips
    // for price still sets tooExpensive, even when another destination wins.
    const auto bestFor = [&](int need) {
        int32_t winner = -1;
        float bestScore = 0.0f;
        for (uint32_t i = 0; i < destinations.size(); ++i) {
            const Destination& d = destinations[i];
            if (d.nodeA < 0 || !servesNeed(d, need)) continue;
            const float price = priceOf(d);
            // A ride's limit grows with its excitement: excitement 5 allows a price of up to 5 ×
            // 1.8 + 3 = 12.
            const float limit = d.kind == 0 ? shopLimit(d.shopKind) : d.info.excitement * 1.8f + 3.0f;
            if (price > g.money || price > limit) {
                tooExpensive = true;
                continue;
            }
            float distance = kUnreachable;
            // The distance is the path distance to whichever end node is nearer, plus the straight
            // walk from that node to the access point.
            for (int32_t end : {d.nodeB, d.nodeA}) {
                if (end < 0) continue;
                const float p = pathDistance(g, uint32_t(end));
                if (p >= kUnreachable) continue;
                distance = std::min(distance, p + glm::distance(paths->nodes[size_t(end)].position, d.accessPoint));
            }
            if (distance >= 1.7014117e38f) continue;
            float score = distance;
            if (d.kind != 0) {
                // Rides add penalties to the distance: 15 per unit of intensity mismatch, 6 per
                // guest boarding or queuing, 0 to 40 at random, and 150 for repeating the last
                // ride; each unit of excitement takes off 12. For example, 50 + 2×15 + 5×6 − 4×12
                // + 20 = 82.
                score += std::abs(d.info.intensity - g.intensityPreference) * 15.0f +
                         float(d.boarding.size() + d.queue.size()) * 6.0f - d.info.excitement * 12.0f +
                         40.0f * random01();
                if (int64_t(d.rideIndex) == g.lastRide) score += 150.0f;
            }
            if (winner < 0 || score < bestScore) {
                winner = int32_t(i);
                bestScore = score;
            }
        }
        return winner;
    };
    // The most pressing need goes first; when nothing in the park serves it
    // (a park without rides never eases boredom, which outgrows hunger), the
    // next urgent need is tried, so a hungry guest still finds the stall.
    for (const auto& [need, thought] : urgent) {
        const int32_t winner = bestFor(need);
        // headTo can refuse a winner; the loop then goes on to the next urgent need.
        if (winner >= 0 && headTo(guest, uint32_t(winner))) {
            think(g, thought);
            return;
        }
    }
    // The need is thought first so it is counted, then replaced by the reason for failing.
    think(g, urgent.front().second);
    think(g, tooExpensive ? ThinkTooExpensive : ThinkCannotFind);
    // The 20-second timer stops the next call from retrying at once: until it runs out,
    // chooseDestination only wanders.
    g.happiness = std::max(0.0f, g.happiness - 2.0f);
    g.stateTimer = 20.0f;
    wander(guest);
}

void GuestSystem::arriveAtDestination(uint32_t guest) {
    Guest& g = population->guests[guest];
    g.atDestination = 0;
    // The destination may have become invalid while the guest walked there.
    if (!validDestination(g.destination)) {
        chooseDestination(guest);
        return;
    }
    Destination& d = destinations[size_t(g.destination)];
    // The guest now stands on the destination's own segment, so later routing starts from its
    // nodes.
    g.fromNode = d.nodeA;
    g.toNode = d.nodeB;
    const float price = priceOf(d);
    // The price is checked against the money the guest has on arrival.
    if (price > g.money) {
        think(g, ThinkTooExpensive);
    } else {
        // A ride with a queue path admits at least 4, otherwise its queueCapacity; other rides
        // take 60. Shops skip this check entirely.
        const uint64_t capacity = d.kind != 0 && d.hasQueuePath ? std::max<uint64_t>(4, d.queueCapacity) : 60;
        if (d.kind == 0 || d.boarding.size() + d.queue.size() < capacity) {
            // Rides are paid for on joining the queue, not on boarding.
            g.money -= price;
            population->money += price;
            population->incomeThisMinute += price;
            population->totalIncome += price;
            ++d.customers;
            d.income += price;
            g.stateTimer = 0.0f;
            if (d.kind != 0) {
                g.state = Queuing;
                d.queue.push_back(guest);
                g.queueDistance = -1.0f;
            } else {
                g.state = Shopping;
                // Kind 3 takes 12 seconds and other shops 8. updateGuest applies the purchase's
                // effect when this runs out.
                g.stateTimer = d.shopKind == 3 ? 12.0f : 8.0f;
                // atan2(x, z) matches the (sin yaw, cos yaw) facing used in wander, so the guest
                // turns to face the shop.
                g.yaw = std::atan2(d.position.x - g.position.x, d.position.z - g.position.z);
            }
            return;
        }
        think(g, ThinkQueueTooLong);
        g.happiness = std::max(0.0f, g.happiness - 3.0f);
    }
    // After any failure, the 20-second timer makes this chooseDestination call wander unless the
    // guest decides to go home.
    g.destination = -1;
    g.stateTimer = 20.0f;
    chooseDestination(guest);
}

// [SECTION] Walking on the paths

void GuestSystem::advancePathNode(uint32_t guest) {
    Guest& g = population->guests[guest];
    // The guest has reached toNode, which now becomes fromNode; the node it came from is passed to
    // nextNodeToward.
    const int32_t previous = g.fromNode;
    const int32_t node = g.toNode;
    g.fromNode = node;

    if (g.state == Leaving) {
        const bool noExits = population->exitNodes().empty();
        int32_t next = -1;
        // Reaching an exit node, a park with no exits, or no next step all end the visit.
        if (!population->isExitNode(node) && !noExits) next = nextNodeToward(exitDistanceField(), node, previous);
        if (next < 0 || next == node) {
            leavePark(guest);
            return;
        }
        g.toNode = next;
        g.waypoint = paths->nodes[size_t(next)].position;
        return;
    }
    // With the target node reached, or no target set, the last leg goes off the path to the access
    // point. atDestination makes walkingStep call arriveAtDestination on arrival.
    if (g.targetNode == -1 || g.targetNode == node) {
        g.targetNode = -1;
        if (!validDestination(g.destination)) {
            chooseDestination(guest);
            return;
        }
        g.atDestination = 1;
        g.waypoint = destinations[size_t(g.destination)].accessPoint;
        return;
    }
    // The guest steps one node along the distance field of its target. When no step leads on, the
    // guest gives up, and the 20-second timer sends it wandering.
    const int32_t next = nextNodeToward(distanceField(uint32_t(g.targetNode)), node, previous);
    if (next < 0 || next == node) {
        think(g, ThinkCannotFind);
        g.targetNode = -1;
        g.destination = -1;
        g.stateTimer = 20.0f;
        chooseDestination(guest);
        return;
    }
    g.toNode = next;
    g.waypoint = paths->nodes[size_t(next)].position;
}

void GuestSystem::wander(uint32_t guest) {
    Guest& g = population->guests[guest];
    g.targetNode = -1;
    g.destination = -1;
    g.atDestination = 0;
    // Without a valid fromNode the guest keeps its current waypoint.
    if (!validNode(g.fromNode)) return;
    const glm::vec3 from = paths->nodes[size_t(g.fromNode)].position;
    const float dFrom = glm::distance(g.position, from);
    // A guest more than 0.5 m from its node first walks back to the nearer of its two nodes, and
    // only then picks a branch.
    if (dFrom > 0.5f) {
        int32_t target = g.fromNode;
        if (validNode(g.toNode) && glm::distance(g.position, paths->nodes[size_t(g.toNode)].position) < dFrom)
            target = g.toNode;
        g.toNode = target;
        g.waypoint = paths->nodes[size_t(target)].position;
        return;
    }
    if (size_t(g.fromNode) >= adjacency.size() || adjacency[size_t(g.fromNode)].empty()) return;
    const std::vector<uint32_t>& around = adjacency[size_t(g.fromNode)];

    const DistanceField* exits = nullptr;
    // The exit field only matters within 80 units of an exit, to keep strollers near the gate from
    // drifting out.
    if (!population->exitNodes().empty()) {
        const DistanceField& f = exitDistanceField();
        if (size_t(g.fromNode) < f.dist.size() && f.dist[size_t(g.fromNode)] < 80.0f) exits = &f;
    }
    std::vector<float> weights;
    float sum = 0.0f;
    const glm::vec2 facing(std::sin(g.yaw), std::cos(g.yaw));
    for (uint32_t v : around) {
        const glm::vec3 to = paths->nodes[v].position;
        const glm::vec2 dir(to.x - from.x, to.z - from.z);
        const float len = glm::length(dir);
        const float d = len > 0.0001f ? glm::dot(dir / len, facing) : 0.0f;
        // Straight ahead weighs 1.55, a side branch 0.55 and going back 0.25, so a stroll tends to
        // carry on forward but can still turn around.
        float w = std::max(0.0f, d + 0.3f) + 0.25f;
        if (exits) {
            // Near the exits, exit nodes weigh 0.001 times as much and nodes closer to an exit
            // 0.03 times as much.
            if (population->isExitNode(int32_t(v))) w *= 0.001f;
            else if (exits->dist[v] < exits->dist[size_t(g.fromNode)] - 0.01f) w *= 0.03f;
        }
        weights.push_back(w);
        sum += w;
    }
    // This is a weighted random pick. Defaulting to the last neighbour covers rounding that leaves
    // u just above zero.
    float u = random01() * sum;
    uint32_t pick = around.back();
    for (size_t k = 0; k < around.size(); ++k) {
        u -= weights[k];
        if (u <= 0.0f) {
            pick = around[k];
            break;
        }
    }
    g.toNode = int32_t(pick);
    g.waypoint = paths->nodes[pick].position;
}

// [SECTION] Per-guest update

float headingOf(float x, float z) {
    // The four axis headings are computed once with std::atan2 and returned for exact axis
    // directions. Any other input, non-finite ones included, goes to std::atan2(x, z).
    struct AxisHeadings {
        float east = std::atan2(1.0f, 0.0f), west = std::atan2(-1.0f, 0.0f);
        float southFromPlus = std::atan2(0.0f, -1.0f), southFromMinus = std::atan2(-0.0f, -1.0f);
    };
    static const AxisHeadings axis;
    if (std::isfinite(x) && std::isfinite(z)) {
        if (z == 0.0f && x != 0.0f) return x > 0.0f ? axis.east : axis.west;
        // Straight along +z, the heading is x itself: a zero that keeps its sign.
        if (x == 0.0f && z > 0.0f) return x;
        if (x == 0.0f && z < 0.0f) return std::signbit(x) ? axis.southFromMinus : axis.southFromPlus;
    }
    return std::atan2(x, z);
}

// A guest's pace for a need, from one byte of its seed: 0.8 to 1.2.
struct NeedPaces {
    std::array<float, 256> pace;
    NeedPaces() {
        // Byte 0 gives 0.8 and byte 255 gives 1.2, in even steps.
        for (uint32_t b = 0; b < 256; ++b) pace[b] = float(b) / 255.0f * 0.4f + 0.8f;
    }
};

void updateNeeds(Guest& g, float dt) {
    static const NeedPaces paces;
    // Seed bytes 1 to 3 set the paces. f1 is shared by hunger and toilet, so a guest who gets
    // hungry fast also needs the toilet fast.
    const float f1 = paces.pace[(g.seed >> 8) & 0xFFu];
    const float f2 = paces.pace[(g.seed >> 16) & 0xFFu];
    const float f3 = paces.pace[(g.seed >> 24) & 0xFFu];
    // Rates are per second: at pace 1, hunger climbs from 0 to 100 in 500 s.
    g.needs[Hunger] = clamp100(g.needs[Hunger] + 0.2f * f1 * dt);
    g.needs[Thirst] = clamp100(g.needs[Thirst] + 0.28f * f2 * dt);
    g.needs[Toilet] = clamp100(g.needs[Toilet] + 0.1f * f1 * dt);
    // Boredom does not grow while the guest is on a ride.
    if (g.state != OnRide) g.needs[Boredom] = clamp100(g.needs[Boredom] + 0.35f * f3 * dt);
    const bool walking = g.state == Walking || g.state == Leaving;
    g.needs[Tiredness] = clamp100(g.needs[Tiredness] + (walking ? 0.05f : 0.02f) * dt);
    bool allLow = true;
    int high = 0;
    for (float n : g.needs) {
        if (n >= 50.0f) allLow = false;
        if (n > 85.0f) ++high;
    }
    // Happiness rises 0.05 per second only while every need is below 50, and falls 0.12 per second
    // for each need above 85. With two such needs, that is −0.24 per second.
    g.happiness = clamp100(g.happiness + (allLow ? 0.05f : 0.0f) * dt - 0.12f * float(high) * dt);
    g.timeInPark += dt;
    if (g.thoughtTimer > 0.0f) {
        g.thoughtTimer -= dt;
        // Clearing the thought lets think record the same thought again.
        if (g.thoughtTimer <= 0.0f) g.thought = NoThought;
    }
}

void GuestSystem::updateGuest(uint32_t guest, float dt) {
    Guest& g = population->guests[guest];
    updateNeeds(g, dt);
    switch (g.state) {
    case Walking:
        // The stateTimer counts down only while walking; this ends the wait set in
        // chooseDestination.
        if (g.stateTimer > 0.0f) g.stateTimer -= dt;
        walkingStep(guest, dt);
        break;
    case Queuing: updateQueueing(guest, dt); break;
    case Boarding: updateBoarding(guest, dt); break;
    case OnRide:
        // A riding guest falls back to walking here only if its destination is gone.
        if (!validDestination(g.destination)) g.state = Walking;
        break;
    case Shopping: {
        // The timer counts down before the validity check, so it keeps running even if the shop
        // vanishes.
        g.stateTimer -= dt;
        if (!validDestination(g.destination)) {
            g.state = Walking;
            break;
        }
        if (g.stateTimer > 0.0f) break;
        const Destination& d = destinations[size_t(g.destination)];
        switch (d.shopKind) {
        case 1:
            g.needs[Hunger] = clamp100(g.needs[Hunger] - 80.0f);
            g.needs[Thirst] = clamp100(g.needs[Thirst] + 10.0f);
            g.needs[Tiredness] = clamp100(g.needs[Tiredness] - 15.0f);
            think(g, ThinkTasty);
            break;
        case 2:
            // A drink clears thirst but adds 25 to the toilet need.
            g.needs[Thirst] = 0.0f;
            g.needs[Toilet] = clamp100(g.needs[Toilet] + 25.0f);
            break;
        case 3: g.needs[Toilet] = 0.0f; break;
        case 4:
            g.needs[Hunger] = clamp100(g.needs[Hunger] - 40.0f);
            g.needs[Thirst] = clamp100(g.needs[Thirst] - 50.0f);
            think(g, ThinkTasty);
            break;
        case 5:
            g.hasSouvenir = 1;
            g.happiness = clamp100(g.happiness + 10.0f);
            think(g, ThinkSouvenir);
            break;
        default: break;
        }
        // Food and drinks start a litter timer of 15 to 50 s; updateLitter bins or drops the
        // litter when it runs out.
        if (d.shopKind == 1 || d.shopKind == 2 || d.shopKind == 4) g.litterTimer = 15.0f + 35.0f * random01();
        g.happiness = std::min(100.0f, g.happiness + 4.0f);
        ++purchases;
        g.state = Walking;
        g.destination = -1;
        // After shopping, the guest picks its next goal at once.
        chooseDestination(guest);
        break;
    }
    case Leaving: walkingStep(guest, dt); break;
    default: break;
    }
}

void GuestSystem::walkingStep(uint32_t guest, float dt) {
    Guest& g = population->guests[guest];
    const glm::vec3 d = g.waypoint - g.position;
    const float dist = glm::length(d);
    if (dist > 0.0001f) {
        const float target = headingOf(d.x, d.z);
        // The raw difference can exceed a half turn. wrapAngle is cached per guest, keyed on the
        // exact bits of that difference, and is recomputed only when the difference changes.
        const float turn = target - g.yaw;
        if (walkTurns.size() <= guest) walkTurns.resize(population->guests.size());
        WrappedTurn& last = walkTurns[guest];
        if (std::bit_cast<uint32_t>(last.turn) != std::bit_cast<uint32_t>(turn)) last = {turn, wrapAngle(turn)};
        // Each tick turns a share of the way, 10 × dt and at most all of it: at 60 ticks per
        // second, about a sixth of the remaining turn.
        g.yaw += last.wrapped * std::min(10.0f * dt, 1.0f);
    }
    updateLitter(guest, dt);
    // A leaving guest goes within 2.5 m of an exit node, without reaching the node itself.
    if (g.state == Leaving && validNode(g.toNode) && population->isExitNode(g.toNode) &&
        glm::distance(g.position, paths->nodes[size_t(g.toNode)].position) <= 2.5f) {
        leavePark(guest);
        return;
    }
    // crowdFactor comes from crowd steering and slows guests in a jam.
    const float step = g.crowdFactor * g.walkSpeed * dt;
    // A step that would overshoot ends on the waypoint, and the rest of the step is dropped.
    if (dist <= step) {
        g.position = g.waypoint;
        if (g.atDestination) arriveAtDestination(guest);
        else advancePathNode(guest);
        return;
    }
    g.position += d / dist * step;
    g.animPhase += 3.2f * step;
}

void GuestSystem::updateLitter(uint32_t guest, float dt) {
    // Without management state, no litter, vomit or dirt checks happen at all.
    if (!management) return;
    Guest& g = population->guests[guest];
    if (g.litterTimer > 0.0f) {
        g.litterTimer -= dt;
        bool binned = false;
        // Only the first bin within 6 m (36 squared) is tried. If it is full, the search stops,
        // and the guest tries again next tick until the timer runs out.
        for (const BinSpot& bin : bins) {
            const float dx = bin.position.x - g.position.x, dz = bin.position.z - g.position.z;
            if (dx * dx + dz * dz > 36.0f) continue;
            // Bins hold twice as much once researchDone[0] is set.
            const float capacity = management->researchDone[0] ? 24.0f : 12.0f;
            float& fill = management->binFill[bin.objectIndex];
            if (fill < capacity) {
                fill += 1.0f;
                ++management->litterBinned;
                g.litterTimer = 0.0f;
                binned = true;
            }
            break;
        }
        // Litter is dropped only when the timer ran out with no bin taking it; seed % 5 picks its
        // variant and the rotation is random.
        if (!binned && g.litterTimer <= 0.0f) {
            const float u = random01();
            management->litter.add(displayPosition(g), management::Wrapper, uint8_t(g.seed % 5), 6.28f * u);
            ++management->litterDropped;
            g.litterTimer = 0.0f;
        }
    }
    if (g.vomitTimer > 0.0f) {
        g.vomitTimer -= dt;
        // When the vomit timer expires, the guest leaves a stain and loses 8 happiness.
        if (g.vomitTimer <= 0.0f) {
            const float u1 = random01();
            const float u2 = random01();
            management->litter.add(displayPosition(g), management::VomitStain, uint8_t(255.0f * u2), 6.28f * u1);
            ++management->litterDropped;
            g.vomitTimer = 0.0f;
            g.happiness = std::max(0.0f, g.happiness - 8.0f);
        }
    }
    g.dirtCheckTimer -= dt;
    if (g.dirtCheckTimer <= 0.0f) {
        // The dirt check runs every 2 to 3 s and counts litter within 7 m.
        g.dirtCheckTimer = 2.0f + random01();
        const uint64_t n = management->litter.countInRadius(g.position, 7.0f);
        if (n >= 3) {
            // One hit per dirt thought: the guest minds the mess when it
            // comes into view, not again every few seconds while it stays
            // there, which drained a whole park's mood within minutes.
            const bool alreadyThinking = g.thought == ThinkDirtyPark && g.thoughtTimer > 0.0f;
            if (!alreadyThinking)
                g.happiness = std::max(0.0f, g.happiness - 0.6f * float(std::min<uint64_t>(n, 10)));
            think(g, ThinkDirtyPark);
        }
    }
}

} // namespace zlvr::guests
