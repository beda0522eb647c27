// [SECTION] Queue geometry: stages, polylines, standing slots
// [SECTION] Queueing and boarding guests
// [SECTION] The ride pass: dispatch, loading, departures and unloading
// [SECTION] Ending a ride and the queue queries

#include "guests/GuestSystem.h"

#include "coasters/CoasterStore.h"
#include "coasters/QueueLayout.h"
#include "engine/platform/SmallMath.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

namespace zlvr::guests {

namespace {

// Moves `position` up to `step` metres towards `goal`; turns the yaw to the
// walking direction and advances the walk cycle.
void walkTowards(Guest& g, glm::vec3 goal, float speed, float dt) {
    const glm::vec3 d = goal - g.position;
    const float dist = glm::length(d);
    // Already at the goal; this also avoids dividing by zero.
    if (dist <= 0.0f) return;
    // The step is clamped to the remaining distance, so the guest never overshoots the goal.
    const float step = std::min(speed * dt, dist);
    g.position += d / dist * step;
    // The yaw changes only for a horizontal move, so purely vertical steps keep the facing.
    if (d.x * d.x + d.z * d.z > 1e-8f) g.yaw = std::atan2(d.x, d.z);
    g.animPhase += 3.2f * step;
}

template <class Container> int64_t placeOf(const Container& list, uint32_t guest) {
    const auto it = std::find(list.begin(), list.end(), guest);
    // A linear search returns the guest's place in line, with 0 at the head, or -1 when absent.
    return it == list.end() ? -1 : int64_t(it - list.begin());
}

} // namespace

// [SECTION] Queue geometry

glm::vec3 GuestSystem::queueSlotPosition(const Destination& d, uint64_t k) const {
    // Path queues put slot k at 0.9 + 0.75k metres along the path.
    if (d.hasQueuePath) return coasters::pointAlongPolyline(d.queuePath, 0.75f * float(k) + 0.9f);
    if (d.queuePath.size() >= 2) {
        // Without a queue path but with at least two points, guests stand two abreast, odd k on
        // one side, 0.6 m from the centre line and 0.8 m between pairs. For example, k 5 gives
        // side +0.6 and 2.5 m.
        const float side = (k % 2 == 1) ? 0.6f : -0.6f;
        float remaining = 0.9f + 0.8f * float(k / 2);
        const float wanted = remaining;
        float total = 0.0f;
        glm::vec3 start{0.0f}, dir{0.0f};
        bool found = false;
        for (size_t s = 0; s + 1 < d.queuePath.size(); ++s) {
            const glm::vec3 a = d.queuePath[s], b = d.queuePath[s + 1];
            const float len = glm::distance(a, b);
            // Zero-length segments are skipped, so dir is never divided by zero.
            if (len < 0.001f) continue;
            start = a;
            dir = (b - a) / len;
            found = true;
            total += len;
            if (remaining <= len) break;
            remaining -= len;
        }
        if (found) {
            glm::vec3 across(-dir.z, 0.0f, dir.x);
            const float al = glm::length(across);
            if (al > 1e-6f) across /= al;
            glm::vec3 p = start + dir * remaining + side * across;
            // Past the end of the line, the height comes from the terrain.
            if (wanted > total && terrain->contains(p.x, p.z)) p.y = terrain->heightAt(p.x, p.z);
            return p;
        }
    }
    // Fallback layout: rows of eight spread out from the access point, facing away from the
    // destination position, with +x used when the two are within 0.5 m.
    glm::vec2 dir(d.position.x - d.accessPoint.x, d.position.z - d.accessPoint.z);
    const float len = glm::length(dir);
    dir = len < 0.5f ? glm::vec2(1.0f, 0.0f) : dir / len;
    const uint64_t row = k / 8;
    // Lanes are 0.7 m apart, centred from -2.45 to 2.45. Odd rows are mirrored so the line snakes.
    // Rows start 2.8 m out and are 0.9 m apart. For example, k 9 gives row 1, lane 1.75 and 3.7 m.
    float lane = (float(k % 8) - 3.5f) * 0.7f;
    if (row % 2 == 1) lane = -lane;
    const float along = 2.8f + 0.9f * float(row);
    glm::vec3 p = d.accessPoint + glm::vec3(dir.x, 0.0f, dir.y) * along + glm::vec3(dir.y, 0.0f, -dir.x) * lane;
    // The height follows the terrain but never drops more than 0.5 m below the access point.
    if (terrain->contains(p.x, p.z)) p.y = std::max(d.accessPoint.y - 0.5f, terrain->heightAt(p.x, p.z));
    else p.y = d.accessPoint.y;
    return p;
}

// [SECTION] Queueing and boarding

void GuestSystem::updateQueueing(uint32_t guest, float dt) {
    Guest& g = population->guests[guest];
    g.stateTimer += dt;
    if (!validDestination(g.destination)) {
        g.state = Walking;
        return;
    }
    Destination& d = destinations[size_t(g.destination)];
    const int64_t k = placeOf(d.queue, guest);
    // The guest is no longer in this queue, for example because it was moved to boarding
    // elsewhere, so it walks on with no destination.
    if (k < 0) {
        g.state = Walking;
        g.destination = -1;
        return;
    }
    // The distance is measured from the path's head end. A new guest starts at the far end and
    // walks forward at 70% of its speed to its slot. For example, k 2 gives a goal of 2.4 m.
    if (d.hasQueuePath) {
        const float length = coasters::polylineLength(d.queuePath);
        const float goal = std::min(length, 0.75f * float(k) + 0.9f);
        if (g.queueDistance < 0.0f) g.queueDistance = length;
        const float excess = g.queueDistance - goal;
        // The 0.02 m tolerance stops the guest from inching forward every frame.
        if (excess > 0.02f) {
            const float move = std::min(0.7f * g.walkSpeed * dt, excess);
            g.queueDistance -= move;
            g.animPhase += 3.2f * move;
        }
        glm::vec3 dir(0.0f);
        g.position = coasters::pointAlongPolyline(d.queuePath, g.queueDistance, &dir);
        if (std::sqrt(dir.x * dir.x + dir.z * dir.z) > 0.001f) g.yaw = std::atan2(dir.x, dir.z);
    } else {
        const glm::vec3 slot = queueSlotPosition(d, uint64_t(k));
        // Other layouts walk straight to the slot at 60% of the guest's speed.
        if (glm::distance(g.position, slot) > 0.05f) walkTowards(g, slot, 0.6f * g.walkSpeed, dt);
    }
    // After 240 s the guest gives up. k is still valid here because it was found during this same
    // call.
    if (g.stateTimer > 240.0f) {
        d.queue.erase(d.queue.begin() + k);
        think(g, ThinkQueueTooLong);
        g.happiness = std::max(0.0f, g.happiness - 10.0f);
        g.state = Walking;
        g.destination = -1;
        g.stateTimer = 20.0f;
        if (d.hasQueuePath) g.position = d.accessPoint;
        chooseDestination(guest);
    }
}

void GuestSystem::updateBoarding(uint32_t guest, float dt) {
    Guest& g = population->guests[guest];
    g.stateTimer += dt;
    if (!validDestination(g.destination)) {
        g.state = Walking;
        return;
    }
    Destination& d = destinations[size_t(g.destination)];
    const int64_t place = placeOf(d.boarding, guest);
    if (place < 0 || d.seatPoints.empty()) {
        g.state = Walking;
        g.destination = -1;
        return;
    }
    // A place past the seat count is clamped to the last seat.
    const size_t m = std::min<size_t>(size_t(place), d.seatPoints.size() - 1);
    const glm::vec3 approach = m < d.seatApproach.size() ? d.seatApproach[m] : d.seatPoints[m];
    // Route of four points: two platform points (or the approach point), then the approach point,
    // then the seat. boardingStep indexes this route.
    const glm::vec3 walk[4] = {d.platformPath.size() > 0 ? d.platformPath[0] : approach,
                               d.platformPath.size() > 1 ? d.platformPath[1] : approach, approach, d.seatPoints[m]};
    const uint8_t s = std::min<uint8_t>(g.boardingStep, 3);
    // The route advances at most one point per call, once the guest is within 0.3 m of the current
    // one.
    if (glm::distance(g.position, walk[s]) < 0.3f && s < 3) g.boardingStep = s + 1;
    const glm::vec3 goal = walk[std::min<uint8_t>(g.boardingStep, 3)];
    if (glm::distance(g.position, goal) > 0.05f) {
        walkTowards(g, goal, 0.9f * g.walkSpeed, dt);
    } else if (g.boardingStep >= 3) {
        // Seated guests face along the line from the approach point to the seat.
        const glm::vec3 face = d.seatPoints[m] - approach;
        if (face.x * face.x + face.z * face.z > 1e-6f) g.yaw = std::atan2(face.x, face.z);
    }
    // Boarders who have not left after 120 s give up and return to the access point.
    if (g.stateTimer > 120.0f) {
        d.boarding.erase(d.boarding.begin() + place);
        think(g, ThinkQueueTooLong);
        g.state = Walking;
        g.destination = -1;
        g.stateTimer = 20.0f;
        g.position = d.accessPoint;
        chooseDestination(guest);
    }
}

// [SECTION] The ride pass

void GuestSystem::updateRides(float dt) {
    std::vector<Guest>& guests = population->guests;
    for (uint32_t di = 0; di < destinations.size(); ++di) {
        {
            Destination& d = destinations[di];
            if (d.hasQueuePath && !d.queueStages.empty()) {
                // Staged queues open the stage that fits the current number of waiting and
                // boarding guests, clamped to the stages that exist. The path is swapped when the
                // stage changes or the path no longer matches its stage.
                const uint64_t stage = coasters::openQueueStage(d.stageCapacities, d.currentStage, d.boarding.size() + d.queue.size());
                const size_t s = std::min<size_t>(stage, d.queueStages.size() - 1);
                if (s != d.currentStage || d.queuePath.size() != d.queueStages[s].size()) {
                    d.currentStage = s;
                    d.queuePath = d.queueStages[s];
                }
            }
            // Shops have no ride logic.
            if (d.kind == 0) continue;
            // Runtime info is refreshed every pass, falling back to defaults when no callback is
            // set.
            d.info = rideInfo ? rideInfo(d.rideIndex) : RideRuntimeInfo{};
            // Seat, waiting and stair points are copied again only when the seat count changes.
            if (d.seatPoints.size() != d.info.boardingPoints.size()) {
                d.seatPoints = d.info.boardingPoints;
                d.seatApproach = d.info.waitingPoints;
                d.platformPath = d.info.stairPoints;
            }
        }
        auto takeHead = [&](Destination& d) {
            // Precondition: the queue is not empty; every caller checks this first.
            const uint32_t g = d.queue.front();
            d.queue.pop_front();
            return g;
        };

        // Kind 2 dispatches one guest per interval, with a ride time of trackLength / 9 + 4
        // seconds. For example, 90 m gives 14 s.
        if (destinations[di].kind == 2) {
            Destination& d = destinations[di];
            d.dispatchTimer += dt;
            if (d.info.operating && d.dispatchTimer >= d.info.dispatchInterval && !d.queue.empty()) {
                d.dispatchTimer = 0.0f;
                const uint32_t g = takeHead(d);
                if (g < guests.size()) guests[g].state = OnRide;
                d.riders.push_back(g);
                d.riderTrains.push_back(0);
                d.riderTimers.push_back(d.info.trackLength / 9.0f + 4.0f);
            }
            // Keeps the three rider lists the same length so that they can be indexed together.
            d.riderTrains.resize(d.riders.size(), 0);
            d.riderTimers.resize(d.riders.size(), 0.0f);
            std::vector<uint32_t> done;
            for (size_t k = 0; k < d.riders.size();) {
                d.riderTimers[k] -= dt;
                if (d.riderTimers[k] <= 0.0f) {
                    done.push_back(d.riders[k]);
                    d.riders.erase(d.riders.begin() + int64_t(k));
                    d.riderTrains.erase(d.riderTrains.begin() + int64_t(k));
                    d.riderTimers.erase(d.riderTimers.begin() + int64_t(k));
                } else {
                    ++k;
                }
            }
            // Guests are finished only after the loop, so the rider lists are settled before
            // finishRide runs.
            for (uint32_t g : done) finishRide(g, di);
            continue;
        }
        if (destinations[di].kind != 1 && destinations[di].kind != 3) continue;

        Destination& d = destinations[di];
        d.riderTrains.resize(d.riders.size(), 0);
        // One entry per train: the first train, then the others, capped at kMaxTrains.
        std::vector<std::pair<uint8_t, int32_t>> trains{{d.info.firstTrainState, d.info.firstTrainLaps}};
        for (const TrainStatus& t : d.info.otherTrains) trains.push_back({t.state, t.laps});
        if (trains.size() > kMaxTrains) trains.resize(kMaxTrains);
        const bool operating = d.info.operating != 0;
        for (size_t m = 0; m < trains.size(); ++m) {
            Destination& dm = destinations[di];
            const auto [s, n] = trains[m];
            // A train unloads when its state drops from nonzero to 0, when its lap count rises, or
            // when the ride stops operating.
            if ((dm.trainStates[m] != 0 && s == 0) || n > dm.trainLaps[m] || !operating) {
                std::vector<uint32_t> unloaded;
                for (size_t k = 0; k < dm.riders.size();) {
                    if (dm.riderTrains[k] == m) {
                        unloaded.push_back(dm.riders[k]);
                        dm.riders.erase(dm.riders.begin() + int64_t(k));
                        dm.riderTrains.erase(dm.riderTrains.begin() + int64_t(k));
                        if (k < dm.riderTimers.size()) dm.riderTimers.erase(dm.riderTimers.begin() + int64_t(k));
                    } else {
                        ++k;
                    }
                }
                for (uint32_t g : unloaded) finishRide(g, di);
            }
            Destination& dd = destinations[di];
            // Seats per train: the reported capacity, else four per car, else 20.
            uint64_t seats = 20;
            if (dd.info.capacity != 0) seats = dd.info.capacity;
            else if (const coasters::Coaster* c = rides->find(dd.rideIndex)) seats = 4u * uint64_t(c->carsPerTrain);
            // Only one train loads at a time: either no one is boarding, or boarding already
            // belongs to this train. Boarders are capped by both the seat points and the seats.
            if (!dd.seatPoints.empty() && operating && (s == 0 || trains.size() == 1) &&
                (dd.boarding.empty() || dd.loadingTrain == m)) {
                dd.loadingTrain = uint8_t(m);
                const uint64_t limit = std::min<uint64_t>(dd.seatPoints.size(), seats);
                while (dd.boarding.size() < limit && !dd.queue.empty()) {
                    const uint32_t g = takeHead(dd);
                    dd.boarding.push_back(g);
                    if (g < guests.size()) {
                        guests[g].state = Boarding;
                        guests[g].stateTimer = 0.0f;
                        guests[g].boardingStep = 0;
                    }
                }
            }
            // A state change from 0 to 1 is a departure. Boarders get on first, then queue heads
            // fill the remaining seats directly. gotOn counts both, so the train never takes more
            // than `seats`.
            if (dd.trainStates[m] == 0 && s == 1 && operating) {
                uint64_t gotOn = 0;
                if (!dd.boarding.empty() && dd.loadingTrain == m) {
                    for (uint32_t g : dd.boarding) {
                        if (g < guests.size()) guests[g].state = OnRide;
                        dd.riders.push_back(g);
                        dd.riderTrains.push_back(uint8_t(m));
                        ++gotOn;
                    }
                    dd.boarding.clear();
                }
                while (gotOn < seats && !dd.queue.empty()) {
                    const uint32_t g = takeHead(dd);
                    if (g < guests.size()) guests[g].state = OnRide;
                    dd.riders.push_back(g);
                    dd.riderTrains.push_back(uint8_t(m));
                    ++gotOn;
                }
            }
            // Stored so that next pass can detect state changes and lap increases.
            dd.trainStates[m] = s;
            dd.trainLaps[m] = n;
        }
        Destination& de = destinations[di];
        // When the ride stops, boarders return to the access point with no destination.
        if (!operating) {
            for (uint32_t g : de.boarding) {
                if (g >= guests.size()) continue;
                guests[g].state = Walking;
                guests[g].destination = -1;
                guests[g].stateTimer = 20.0f;
                guests[g].position = de.accessPoint;
            }
            de.boarding.clear();
        }
    }
}

// [SECTION] Ending a ride and the queue queries

void GuestSystem::finishRide(uint32_t guest, uint32_t destination) {
    if (guest >= population->guests.size() || destination >= destinations.size()) return;
    Guest& g = population->guests[guest];
    // Ignored unless the guest is alive and still riding.
    if (!g.alive || g.state != OnRide) return;
    const Destination& d = destinations[destination];
    const float excitement = d.info.excitement, intensity = d.info.intensity;
    // Boredom falls by 5 × excitement + 50. For example, excitement 6 gives a drop of 80.
    g.needs[Boredom] = clamp100(g.needs[Boredom] - (5.0f * excitement + 50.0f));
    g.needs[Tiredness] = clamp100(g.needs[Tiredness] + 2.0f);
    const float mismatch = std::abs(intensity - g.intensityPreference);
    // For example, excitement 6 with a mismatch of 2 gives 9 - 2.4 + 2, which is +8.6 happiness.
    g.happiness = clamp100(g.happiness + 1.5f * excitement - 1.2f * mismatch + 2.0f);
    if (excitement >= 4.0f && mismatch < 3.0f) think(g, ThinkGreatRide);
    bool sick = false;
    // Nausea above 5 adds an 8% chance per point, so nausea 7 gives 16%. An intensity more than 3
    // above the guest's preference adds a separate 30% chance.
    if (d.info.nausea > 5.0f && random01() < (d.info.nausea - 5.0f) * 0.08f) sick = true;
    if (intensity - g.intensityPreference > 3.0f && random01() < 0.3f) sick = true;
    if (sick) {
        g.vomitTimer = 3.0f + 5.0f * random01();
        think(g, ThinkSick);
    }
    ++ridesTaken;
    g.lastRide = int32_t(d.rideIndex);
    g.state = Walking;
    g.destination = -1;
    g.stateTimer = 0.0f;
    // A valid exit node puts the guest at that node, with both ends of the edge set to it.
    // Otherwise the guest is placed at the access point on the A-B edge.
    if (d.exitNode >= 0 && size_t(d.exitNode) < paths->nodes.size()) {
        g.position = g.waypoint = paths->nodes[size_t(d.exitNode)].position;
        g.fromNode = g.toNode = d.exitNode;
    } else {
        g.position = g.waypoint = d.accessPoint;
        g.fromNode = d.nodeA;
        g.toNode = d.nodeB;
    }
    chooseDestination(guest);
}

// Removes every occurrence of the guest from every queue, boarding and rider list, together with
// the matching rider entries in the parallel lists.
void GuestSystem::removeFromQueues(uint32_t guest) {
    for (Destination& d : destinations) {
        d.queue.erase(std::remove(d.queue.begin(), d.queue.end(), guest), d.queue.end());
        d.boarding.erase(std::remove(d.boarding.begin(), d.boarding.end(), guest), d.boarding.end());
        for (size_t k = 0; k < d.riders.size();) {
            if (d.riders[k] != guest) {
                ++k;
                continue;
            }
            d.riders.erase(d.riders.begin() + int64_t(k));
            if (k < d.riderTrains.size()) d.riderTrains.erase(d.riderTrains.begin() + int64_t(k));
            if (k < d.riderTimers.size()) d.riderTimers.erase(d.riderTimers.begin() + int64_t(k));
        }
    }
}

bool GuestSystem::placeInQueue(uint32_t guest, uint32_t destination) {
    if (guest >= population->guests.size() || destination >= destinations.size()) return false;
    Guest& g = population->guests[guest];
    Destination& d = destinations[destination];
    // Shops cannot be queued for, and dead guests are refused.
    if (!g.alive || d.kind == 0) return false;
    // Clearing every other list first keeps the guest in only one line at a time.
    removeFromQueues(guest);
    g.destination = int32_t(destination);
    g.atDestination = 0;
    g.state = Queuing;
    g.stateTimer = 0.0f;
    // -1 tells updateQueueing to start the guest at the far end of a queue path.
    g.queueDistance = -1.0f;
    g.position = d.accessPoint;
    d.queue.push_back(guest);
    return true;
}

RideSeat GuestSystem::findRideSeat(uint32_t guest) const {
    RideSeat seat;
    for (size_t di = 0; di < destinations.size(); ++di) {
        const Destination& d = destinations[di];
        // The seat is the number of earlier riders on the same train. Train numbers are clamped to
        // 15 to fit the 16 counters, and the first match is returned.
        std::array<uint64_t, 16> perSlot{};
        for (size_t k = 0; k < d.riders.size(); ++k) {
            const uint64_t slot = std::min<uint64_t>(k < d.riderTrains.size() ? d.riderTrains[k] : 0, 15);
            if (d.riders[k] == guest) {
                seat.destination = di;
                seat.ride = d.rideIndex;
                seat.train = slot;
                seat.seat = perSlot[slot];
                seat.found = 1;
                return seat;
            }
            ++perSlot[slot];
        }
    }
    return seat;
}

} // namespace zlvr::guests
