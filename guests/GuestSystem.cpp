// [SECTION] Frame: construction, the update order, the world cache
// [SECTION] Destinations and bins
// [SECTION] Routing: distance fields and next hops
// [SECTION] Arrivals

#include "guests/GuestSystem.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/CoasterStore.h"
#include "management/ManagementState.h"
#include "paths/PathGeometry.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {

namespace {

// All bits set. It is the "nothing found" value that nearestNode is compared against, and the
// value spawnGuest returns when no guest is created.
constexpr uint32_t kNone = ~uint32_t(0);
// Caps how many nodes the queue-line walk in buildDestinations may follow from a ride entrance.
constexpr uint32_t kMaxQueueLineSteps = 4096;

// Treats the terrain as the square from 0 to extent on both x and z, edges included.
bool insideTerrain(const terrain::TerrainGrid& t, float x, float z) {
    const float s = t.extent();
    return x >= 0.0f && z >= 0.0f && x <= s && z <= s;
}

} // namespace

// [SECTION] Frame

GuestSystem::GuestSystem(GuestPopulation& population, paths::PathNetwork& paths, buildings::PlacedObjectStore& objects,
                         const buildings::PieceCatalog& catalog, coasters::CoasterStore& rides,
                         terrain::TerrainGrid& terrain, std::function<RideRuntimeInfo(uint64_t)> rideInfo)
    : population(&population), paths(&paths), objects(&objects), catalog(&catalog), rides(&rides), terrain(&terrain),
      rideInfo(std::move(rideInfo)) {}

// Drops the low 8 bits of the draw and scales by 1/16777216, so a 32-bit draw gives a value in [0,
// 1).
float GuestSystem::random01() { return float(rng() >> 8) * (1.0f / 16777216.0f); }

// A node id is usable only if it indexes the node array and that node is still alive. Negative ids
// such as -1 fail the first test.
bool GuestSystem::validNode(int32_t node) const {
    return node >= 0 && size_t(node) < paths->nodes.size() && paths->nodes[size_t(node)].alive;
}

// Clearing destinations leaves buildDestinations with nothing to match. Every guest's destination
// then maps to -1, and guests that are not leaving restart as Walking. The dirty flag also forces
// the navigation and free-slot rebuild on the next refresh.
void GuestSystem::invalidateWorldCache() {
    dirty = 1;
    destinations.clear();
}

// The world cache is refreshed first so that rides, arrivals and crowd updates all see the current
// destinations and adjacency before any guest moves.
void GuestSystem::update(float dt) {
    refreshWorldCache();
    updateRides(dt);
    spawnArrivals(dt);
    updateCrowd(dt);

    // Slots 0-3 count guests with a need at 60 or more, slot 4 counts very tired guests (85 or
    // more) and slot 5 counts unhappy guests (below 40).
    needCounts = {};
    // This is an exponential fade with a 240-second time constant. After 240 s of frames a thought
    // count falls to about 37% of its value.
    const float decay = std::exp(-dt / 240.0f);
    for (float& c : thoughtCounts) c *= decay;

    uint64_t count = 0;
    double happinessSum = 0.0;
    for (uint32_t i = 0; i < population->guests.size(); ++i) {
        if (!population->guests[i].alive) continue;
        updateGuest(i, dt);
        // updateGuest can remove a guest, for example one that has left, so the guest is checked
        // again before it is drawn or counted.
        if (!population->guests[i].alive) continue;
        smoothDrawPose(i, dt);
        const Guest& g = population->guests[i];
        for (int n = 0; n < 4; ++n)
            if (g.needs[n] >= 60.0f) ++needCounts[size_t(n)];
        if (g.needs[Tiredness] >= 85.0f) ++needCounts[4];
        if (g.happiness < 40.0f) ++needCounts[5];
        ++count;
        happinessSum += g.happiness;
    }
    guestsInPark = count;
    averageHappiness = count ? float(happinessSum / double(count)) : 0.0f;

    // Subtracting 60 instead of resetting keeps the overshoot, so a frame that lands at 60.5 s
    // starts the next minute at 0.5 s.
    population->minuteTimer += dt;
    if (population->minuteTimer >= 60.0f) {
        population->minuteTimer -= 60.0f;
        // Kind 0 records pay 4 per minute and operating rides pay 25. For example, 3 shops and 2
        // operating rides cost 12 + 50 = 62. Rides that are not operating cost nothing.
        float upkeep = 0.0f;
        for (const Destination& d : destinations) {
            if (d.kind == 0) upkeep += 4.0f;
            else if (d.info.operating) upkeep += 25.0f;
        }
        population->money -= upkeep;
        population->lastMinuteBalance = population->incomeThisMinute - upkeep;
        population->incomeThisMinute = 0.0f;
    }
}

// Rides and gates have no revision counter, so they are folded into hashes. A change in either
// hash, or in a path or object revision, triggers work below.
void GuestSystem::refreshWorldCache() {
    uint64_t rideHash = rides->coasters.size();
    for (const coasters::Coaster& c : rides->coasters)
        rideHash = rideHash * 1099511628211ull + ((c.version << 1) | (c.exists ? 1u : 0u));
    // The count and the default gate node seed the hash, so adding a gate or moving the default
    // gate also forces a navigation rebuild.
    uint64_t gateHash = uint64_t(population->gates.size()) * 1000003ull + uint32_t(population->defaultGateNode);
    for (const ParkGate& g : population->gates)
        gateHash = gateHash * 1099511628211ull + uint32_t(uint64_t(g.node) * 4u) + g.mode;

    const bool rebuildNav = dirty || paths->revision != cachedPathRevision || gateHash != cachedGateHash;
    // The gate hash is stored before the early return. It is already current whether or not
    // anything gets rebuilt.
    cachedGateHash = gateHash;
    if (!rebuildNav && objects->revision == cachedObjectRevision && rideHash == cachedRideHash) return;

    std::vector<Guest>& guests = population->guests;
    // The free-slot list is rebuilt from scratch only after invalidation. Otherwise spawnGuest and
    // the reattach loop keep it up to date as they go.
    if (dirty) {
        freeSlots.clear();
        for (uint32_t i = 0; i < guests.size(); ++i)
            if (!guests[i].alive) freeSlots.push_back(i);
    }
    if (rebuildNav) {
        cachedPathRevision = paths->revision;
        // Adjacency has one entry per node, dead nodes included. Segments that are dead or point
        // past the node array are skipped. A repeated segment lists its neighbour twice, and the
        // last width written wins.
        adjacency.assign(paths->nodes.size(), {});
        edgeWidths.clear();
        for (const paths::PathSegment& s : paths->segments) {
            if (!s.alive || s.nodeA >= adjacency.size() || s.nodeB >= adjacency.size()) continue;
            adjacency[s.nodeA].push_back(s.nodeB);
            adjacency[s.nodeB].push_back(s.nodeA);
            edgeWidths[edgeKey(s.nodeA, s.nodeB)] = s.width;
        }
        // Only a node joining exactly two paths rounds its bend; the others
        // are zero here so the walk needs no look at the network.
        const std::vector<float> cuts = paths::computeCornerCuts(*paths);
        // Cuts are copied only while both arrays have entries, so nodes beyond the returned cuts
        // stay at zero.
        cornerCuts.assign(adjacency.size(), 0.0f);
        for (size_t n = 0; n < adjacency.size() && n < cuts.size(); ++n)
            if (adjacency[n].size() == 2) cornerCuts[n] = cuts[n];
        walkSurface = paths::sharedPathGeometry(*paths).walkSurface;
        // Every cached field is indexed by node and built from the old adjacency, so all of them,
        // the exit field included, have to be recomputed on demand.
        distanceFields.clear();
        exitFieldBuilt = 0;
    }

    // Destinations are rebuilt on every change that gets this far, because their attach nodes
    // depend on adjacency, objects and rides.
    buildDestinations();
    cachedObjectRevision = objects->revision;
    cachedRideHash = rideHash;

    if (rebuildNav) {
        // A guest endpoint still counts only if it is a live node with at least one live segment.
        auto attached = [&](int32_t n) { return validNode(n) && !adjacency[size_t(n)].empty(); };
        // Guests whose edge lost a path are snapped to the nearest connected node by a linear
        // scan. If the park has no connected node at all, the guest is removed and its slot freed.
        for (uint32_t i = 0; i < guests.size(); ++i) {
            Guest& g = guests[i];
            if (!g.alive || (attached(g.fromNode) && attached(g.toNode))) continue;
            int32_t best = -1;
            float bestDist = 0.0f;
            for (uint32_t n = 0; n < paths->nodes.size(); ++n) {
                if (!paths->nodes[n].alive || adjacency[n].empty()) continue;
                const float d = glm::distance(g.position, paths->nodes[n].position);
                if (best < 0 || d < bestDist) {
                    best = int32_t(n);
                    bestDist = d;
                }
            }
            if (best < 0) {
                g.alive = 0;
                freeSlots.push_back(i);
                continue;
            }
            g.fromNode = g.toNode = best;
            // Walking and leaving guests restart from the snapped node. Walking guests also drop
            // their destination; leaving guests keep theirs so they still head out. Guests in
            // other states only get new node ids.
            if (g.state == Walking || g.state == Leaving) {
                g.waypoint = paths->nodes[size_t(best)].position;
                g.targetNode = -1;
                g.atDestination = 0;
                if (g.state == Walking) g.destination = -1;
            }
        }
    }
    // Cleared last, so the free-slot rebuild above runs on the first refresh after invalidation.
    dirty = 0;
}

// [SECTION] Destinations

float GuestSystem::priceOf(const Destination& d) const {
    // Shop kinds 1-5 and ride kinds 1-3 read their price from the population. Any other kind is
    // free.
    const GuestPopulation& p = *population;
    if (d.kind == 0) {
        switch (d.shopKind) {
        case 1: return p.foodPrice;
        case 2: return p.drinkPrice;
        case 3: return p.toiletPrice;
        case 4: return p.iceCreamPrice;
        case 5: return p.souvenirPrice;
        default: return 0.0f;
        }
    }
    switch (d.kind) {
    case 1: return p.coasterPrice;
    case 2: return p.slidePrice;
    case 3: return p.flatRidePrice;
    default: return 0.0f;
    }
}

std::vector<glm::vec3> shopApproachPath(const glm::mat4& transform, glm::vec3 accessPoint, glm::vec3 servicePoint,
                                        glm::vec3 boundsMin, glm::vec3 boundsMax) {
    const glm::mat4 inverse = glm::inverse(transform);
    const glm::vec3 access = glm::vec3(inverse * glm::vec4(accessPoint, 1.0f));
    const glm::vec3 service = glm::vec3(inverse * glm::vec4(servicePoint, 1.0f));
    const float v = access.x, a = access.z;
    const float f = boundsMax.z + 0.7f, r = boundsMax.x + 0.7f, l = boundsMin.x - 0.7f;
    const float s = v >= 0.0f ? r : l;
    std::vector<glm::vec3> local;
    if (a < f) {
        if (l < v && v < r) local.push_back({s, 0.0f, a});
        local.push_back({s, 0.0f, f});
    }
    // The last point is never closer to the shop than the front line. Local y is zero, so every
    // point sits on the object's base plane.
    local.push_back({service.x, 0.0f, std::max(f, service.z)});
    std::vector<glm::vec3> out;
    for (const glm::vec3& p : local) out.push_back(glm::vec3(transform * glm::vec4(p, 1.0f)));
    return out;
}

// Builds a new list of shops and rides, then carries runtime state over from the old records that
// match, and finally remaps guest destination indices.
void GuestSystem::buildDestinations() {
    std::vector<Destination> fresh;
    bins.clear();

    for (uint32_t i = 0; i < objects->objects.size(); ++i) {
        const buildings::PlacedObject& o = objects->objects[i];
        if (!o.alive) continue;
        const glm::vec3 pos(o.x, o.y, o.z);
        // Bins are recorded before the catalog check, so a piece-11 object counts as a bin even
        // when the catalog has no entry for it.
        if (o.piece == 11) bins.push_back({int32_t(i), pos});
        if (!catalog->contains(o.piece)) continue;
        const buildings::PieceInfo& piece = (*catalog)[o.piece];
        if (piece.shop == buildings::kShopNone) continue;
        Destination d;
        d.kind = 0;
        d.shopKind = piece.shop;
        d.objectIndex = int32_t(i);
        d.name = piece.name;
        d.position = pos;
        d.transform = o.modelMatrix();
        const glm::vec3 origin(d.transform[3]);
        const glm::vec3 axisX(d.transform[0]), axisY(d.transform[1]), axisZ(d.transform[2]);
        // Toilets put their service point further out along the object's z axis than other shops
        // do. The inner point sits just inside, slightly raised.
        const float k = piece.shop == buildings::kShopToilets ? 2.5f : 2.05f;
        d.servicePoint = origin + k * axisZ;
        d.innerPoint = origin + 0.3f * axisZ + 0.1f * axisY;
        d.sideAxis = axisX;
        // A shop attaches to the nearest segment within 12 units. Without one, nodeA is left
        // unset, and the nodeA < 0 checks elsewhere treat the shop as unreachable.
        if (std::optional<paths::SegmentHit> hit = paths->nearestSegment(pos, 12.0f)) {
            const paths::PathSegment& s = paths->segments[hit->segment];
            d.nodeA = int32_t(s.nodeA);
            d.nodeB = int32_t(s.nodeB);
            d.accessPoint = hit->point;
        }
        d.approachPath = shopApproachPath(d.transform, d.accessPoint, d.servicePoint, piece.boundsMin, piece.boundsMax);
        fresh.push_back(std::move(d));
    }

    for (uint64_t i = 0; i < rides->coasters.size(); ++i) {
        const coasters::Coaster& c = rides->coasters[i];
        if (!c.exists) continue;
        Destination d;
        switch (c.kind) {
        case coasters::RollerCoaster:
        case coasters::BoatRiver: d.kind = 1; break;
        case coasters::WaterSlide: d.kind = 2; break;
        case coasters::FlatRide: d.kind = 3; break;
        default: d.kind = 0; break;
        }
        d.rideIndex = i;
        d.name = c.name;
        d.position = c.station;
        // Roller coasters move their target back by half the length of piece 0 along the station
        // heading. At yaw 0 only z decreases.
        if (c.kind == coasters::RollerCoaster) {
            const float half = coasters::pieceInfo(uint8_t(0)).length * 0.5f;
            d.position.x -= std::sin(c.stationYaw) * half;
            d.position.z -= std::cos(c.stationYaw) * half;
        }
        // Off-terrain positions keep the station height, since heightAt is only asked inside the
        // grid.
        if (insideTerrain(*terrain, d.position.x, d.position.z))
            d.position.y = terrain->heightAt(d.position.x, d.position.z);
        // Without a rideInfo callback the info keeps its defaults. The ride then has no station
        // and falls through to the segment attach below.
        if (rideInfo) d.info = rideInfo(i);
        d.seatPoints = d.info.boardingPoints;
        d.seatApproach = d.info.waitingPoints;
        d.platformPath = d.info.stairPoints;

        if (d.info.hasStation) {
            // A station is used only if a connected node lies within 3 units of its entrance. That
            // node becomes both nodeA and nodeB.
            const uint32_t n = paths->nearestNode(d.info.entrancePoint, 3.0f);
            if (n != kNone && n < adjacency.size() && !adjacency[n].empty()) {
                const glm::vec3 np = paths->nodes[n].position;
                d.nodeA = d.nodeB = int32_t(n);
                d.hasQueueLine = 1;
                d.accessPoint = np;
                if (!d.info.queuePolylines.empty()) {
                    d.hasQueuePath = 1;
                    d.queueStages = d.info.queuePolylines;
                    // Each supplied stage polyline ends at the entrance node, so every stage joins
                    // the path network. The queue capacity is the last stage's capacity, and
                    // queuing starts on stage 0.
                    for (auto& stage : d.queueStages) stage.push_back(np);
                    d.stageCapacities = d.info.queueStageCapacities;
                    d.queueCapacity = d.stageCapacities.empty() ? 0 : d.stageCapacities.back();
                    d.queuePath = d.queueStages[0];
                } else {
                    // With no supplied polylines, the queue follows the path away from the
                    // entrance. It starts at the neighbour farthest from the ride and follows
                    // nodes with exactly two neighbours until 60 units are covered or a junction
                    // or dead end is reached.
                    d.queuePath.push_back(np);
                    uint32_t prev = n, cur = kNone;
                    float farthest = -1.0f;
                    for (uint32_t v : adjacency[n]) {
                        const float dv = glm::distance(paths->nodes[v].position, d.position);
                        if (dv > farthest) {
                            farthest = dv;
                            cur = v;
                        }
                    }
                    float walked = 0.0f;
                    // A ring of coincident nodes never adds length; the step
                    // cap ends the walk there instead of looping for ever.
                    for (uint32_t steps = 0; cur != kNone && steps < kMaxQueueLineSteps; ++steps) {
                        walked += glm::distance(paths->nodes[prev].position, paths->nodes[cur].position);
                        d.queuePath.push_back(paths->nodes[cur].position);
                        if (walked >= 60.0f || adjacency[cur].size() != 2) break;
                        // On a node with two neighbours, the one that is not prev is the way
                        // forward.
                        const uint32_t next = adjacency[cur][0] == prev ? adjacency[cur][1] : adjacency[cur][0];
                        prev = cur;
                        cur = next;
                    }
                }
                // The exit node must also be connected and within 3 units, otherwise -1.
                const uint32_t e = paths->nearestNode(d.info.exitPoint, 3.0f);
                d.exitNode = e != kNone && e < adjacency.size() && !adjacency[e].empty() ? int32_t(e) : -1;
            }
        }
        // Rides without a usable station attach to any segment within 25 units, a wider radius
        // than shops use.
        if (!d.hasQueueLine) {
            if (std::optional<paths::SegmentHit> hit = paths->nearestSegment(d.position, 25.0f)) {
                const paths::PathSegment& s = paths->segments[hit->segment];
                d.nodeA = int32_t(s.nodeA);
                d.nodeB = int32_t(s.nodeB);
                d.accessPoint = hit->point;
            }
        }
        fresh.push_back(std::move(d));
    }

    // mapping[j] gives the new index of old record j, or -1. Each new record can be claimed once,
    // and the first old match wins.
    std::vector<int32_t> mapping(destinations.size(), -1);
    std::vector<uint8_t> taken(fresh.size(), 0);
    for (size_t j = 0; j < destinations.size(); ++j) {
        Destination& old = destinations[j];
        for (size_t k = 0; k < fresh.size(); ++k) {
            Destination& d = fresh[k];
            if (taken[k] || d.kind != old.kind) continue;
            if (d.kind == 0 ? d.objectIndex != old.objectIndex : d.rideIndex != old.rideIndex) continue;
            // Shops and the motorbike record share kind 0; only equal object
            // indices match, and a ride's record has object index -1.
            if (d.kind == 0 && d.objectIndex < 0 && d.rideIndex != old.rideIndex) continue;
            d.queue = std::move(old.queue);
            d.boarding = std::move(old.boarding);
            d.loadingTrain = old.loadingTrain;
            d.riders = std::move(old.riders);
            d.riderTrains = std::move(old.riderTrains);
            d.riderTimers = std::move(old.riderTimers);
            d.customers = old.customers;
            d.income = old.income;
            d.trainStates = old.trainStates;
            d.trainLaps = old.trainLaps;
            d.dispatchTimer = old.dispatchTimer;
            // The queue stage is clamped to the new stage count, so a ride whose queue lost stages
            // resumes on its last one.
            if (!d.queueStages.empty()) {
                d.currentStage = std::min<uint64_t>(old.currentStage, d.queueStages.size() - 1);
                d.queuePath = d.queueStages[d.currentStage];
            }
            taken[k] = 1;
            mapping[j] = int32_t(k);
            break;
        }
    }
    destinations = std::move(fresh);

    // Guests keep a destination only if it survived and is attached. A leaving guest is left alone
    // either way. Guests whose record vanished are not taken out of queues, because those queues
    // went away with the old record.
    std::vector<Guest>& guests = population->guests;
    for (uint32_t i = 0; i < guests.size(); ++i) {
        Guest& g = guests[i];
        if (!g.alive || g.destination < 0) continue;
        const int32_t mapped = size_t(g.destination) < mapping.size() ? mapping[size_t(g.destination)] : -1;
        g.destination = mapped;
        if ((mapped >= 0 && destinations[size_t(mapped)].nodeA >= 0) || g.state == Leaving) continue;
        if (mapped >= 0) removeFromQueues(i);
        g.targetNode = -1;
        g.destination = -1;
        g.state = Walking;
        g.atDestination = 0;
        g.waypoint = g.position;
    }
}

// [SECTION] Routing

DistanceField GuestSystem::computeField(const std::vector<uint32_t>& sources) const {
    // Dijkstra from several sources at once, using straight-line edge lengths. next points one
    // step toward the nearest source, sources point to themselves, and nodes that cannot be
    // reached keep kUnreachable and -1.
    DistanceField f;
    const size_t n = adjacency.size();
    f.dist.assign(n, kUnreachable);
    f.next.assign(n, -1);
    using Item = std::pair<float, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (uint32_t s : sources) {
        if (s >= n || !paths->nodes[s].alive) continue;
        f.dist[s] = 0.0f;
        f.next[s] = int32_t(s);
        open.push({0.0f, s});
    }
    while (!open.empty()) {
        const auto [c, u] = open.top();
        open.pop();
        // Stale heap entries are skipped here instead of being removed when a cost improves.
        if (c > f.dist[u]) continue;
        for (uint32_t v : adjacency[u]) {
            const float cost = c + glm::distance(paths->nodes[u].position, paths->nodes[v].position);
            if (f.dist[v] > cost) {
                f.dist[v] = cost;
                f.next[v] = int32_t(u);
                open.push({cost, v});
            }
        }
    }
    return f;
}

// Fields are cached per target node until the next navigation rebuild clears them.
const DistanceField& GuestSystem::distanceField(uint32_t target) {
    auto it = distanceFields.find(target);
    if (it != distanceFields.end()) return it->second;
    return distanceFields.emplace(target, computeField({target})).first->second;
}

// One field covers every exit node, so each node's next step leads to whichever exit is nearest.
const DistanceField& GuestSystem::exitDistanceField() {
    if (!exitFieldBuilt) {
        exitField = computeField(population->exitNodes());
        exitFieldBuilt = 1;
    }
    return exitField;
}

// The cost is the straight walk to one end of the guest's edge plus that end's field distance,
// taking the cheaper end. It is kUnreachable if neither end connects.
float GuestSystem::pathDistance(const Guest& g, uint32_t node) {
    const DistanceField& f = distanceField(node);
    float best = kUnreachable;
    for (int32_t end : {g.fromNode, g.toNode}) {
        if (end < 0 || size_t(end) >= f.dist.size() || f.dist[size_t(end)] >= kUnreachable) continue;
        best = std::min(best, glm::distance(g.position, paths->nodes[size_t(end)].position) + f.dist[size_t(end)]);
    }
    return best;
}

// The stored next step is used unless traffic data exists and the node is a junction. There, any
// neighbour strictly closer to the target, other than the one just left, may be chosen.
int32_t GuestSystem::nextNodeToward(const DistanceField& field, int32_t node, int32_t previousNode) {
    if (node < 0 || size_t(node) >= field.next.size()) return -1;
    const int32_t stored = field.next[size_t(node)];
    if (stored < 0 || edgeTraffic.empty() || size_t(node) >= adjacency.size() || adjacency[size_t(node)].size() <= 2)
        return stored;
    const float r = random01();
    const glm::vec3 here = paths->nodes[size_t(node)].position;
    int32_t best = -1;
    float bestScore = 0.0f;
    for (uint32_t v : adjacency[size_t(node)]) {
        if (int32_t(v) == previousNode || v >= field.dist.size() || !(field.dist[v] < field.dist[size_t(node)]))
            continue;
        const auto t = edgeTraffic.find(edgeKey(uint32_t(node), v));
        const float traffic = t == edgeTraffic.end() ? 0.0f : t->second;
        const float length = glm::distance(here, paths->nodes[v].position);
        // Congestion stretches the edge length. Traffic 0.7 gives min(5, 2) = 2; with r = 0.5 the
        // factor is 2·1.0 + 1 = 3, so the score is 3·length plus the remaining distance. The
        // multiplier is capped at 7.5.
        const float score = (std::min(5.0f, traffic / 0.35f) * (0.7f + 0.6f * r) + 1.0f) * length + field.dist[v];
        if (best < 0 || score < bestScore) {
            best = int32_t(v);
            bestScore = score;
        }
    }
    return best < 0 ? stored : best;
}

// The access node is the end that is cheaper by path plus the straight walk to the access point;
// on a tie it is nodeA. A guest already on the destination's segment walks straight to the access
// point.
bool GuestSystem::headTo(uint32_t guest, uint32_t destination) {
    if (guest >= population->guests.size() || destination >= destinations.size()) return false;
    Guest& g = population->guests[guest];
    const Destination& d = destinations[destination];
    if (d.nodeA < 0) return false;
    auto endCost = [&](int32_t node) {
        if (node < 0) return kUnreachable;
        const float p = pathDistance(g, uint32_t(node));
        if (p >= kUnreachable) return kUnreachable;
        return p + glm::distance(paths->nodes[size_t(node)].position, d.accessPoint);
    };
    const int32_t access = endCost(d.nodeA) <= endCost(d.nodeB) ? d.nodeA : d.nodeB;
    // Queue-line rides have nodeA equal to nodeB, so this matches only a guest standing on that
    // node.
    if ((g.fromNode == d.nodeA && g.toNode == d.nodeB) || (g.fromNode == d.nodeB && g.toNode == d.nodeA)) {
        g.destination = int32_t(destination);
        g.targetNode = -1;
        g.atDestination = 1;
        g.waypoint = d.accessPoint;
        return true;
    }
    if (access < 0) return false;
    const DistanceField& f = distanceField(uint32_t(access));
    int32_t chosen = -1;
    float chosenCost = 0.0f;
    // The guest turns toward whichever end of its current edge gives the shorter total route. It
    // fails if neither end connects.
    for (int32_t end : {g.fromNode, g.toNode}) {
        if (end < 0 || size_t(end) >= f.dist.size() || f.dist[size_t(end)] >= kUnreachable) continue;
        const float c = f.dist[size_t(end)] + glm::distance(g.position, paths->nodes[size_t(end)].position);
        if (chosen < 0 || c < chosenCost) {
            chosen = end;
            chosenCost = c;
        }
    }
    if (chosen < 0) return false;
    g.targetNode = access;
    g.toNode = chosen;
    g.waypoint = paths->nodes[size_t(chosen)].position;
    g.atDestination = 0;
    g.destination = int32_t(destination);
    return true;
}

// [SECTION] Arrivals

void GuestSystem::spawnArrivals(float dt) {
    // Arrivals build up as fractional credit. Each whole unit spawns one guest.
    GuestPopulation& p = *population;
    if (!p.parkOpen) return;
    const std::vector<uint32_t> entrances = p.entranceNodes();
    if (entrances.empty()) return;
    uint32_t rideCount = 0, shopCount = 0;
    for (const Destination& d : destinations) {
        if (d.nodeA < 0) continue;
        if (d.kind != 0) ++rideCount;
        else ++shopCount;
    }
    // Four attached rides and ten attached shops give 0.3 + 1.4 + 0.5 = 2.2. The cap is 3.
    const float attraction = std::min(3.0f, 0.3f + 0.35f * float(rideCount) + 0.05f * float(shopCount));
    // An entry price of 20 gives 1.0 and a free park gives 1.4. Prices of 67.5 or more hit the
    // 0.05 floor.
    const float priceFactor = std::clamp(1.4f - p.entryPrice / 50.0f, 0.05f, 1.4f);
    const float advertising = management && management->researchDone[2] ? 1.3f : 1.0f;
    arrivalCredit += attraction * p.arrivalsPerMinute * priceFactor * advertising / 60.0f * dt;

    // Arrivals need at least one entrance with fewer than 30 guests within 7 units.
    bool room = false;
    for (uint32_t n : entrances) {
        if (!validNode(int32_t(n))) continue;
        if (countGuestsNear(paths->nodes[n].position, 7.0f) < 30.0f) {
            room = true;
            break;
        }
    }
    if (!room) {
        // While every entrance is crowded, credit is capped at 1, so waiting cannot build up a
        // burst of arrivals.
        arrivalCredit = std::min(1.0f, arrivalCredit);
        return;
    }
    // A guest who cannot afford entry still uses up a unit of credit. Reaching maxGuests discards
    // all remaining credit.
    while (arrivalCredit >= 1.0f) {
        arrivalCredit -= 1.0f;
        if (p.liveGuestCount() >= p.maxGuests) {
            arrivalCredit = 0.0f;
            break;
        }
        spawnGuest();
    }
}

uint32_t GuestSystem::spawnGuest() {
    // Refreshed here so that adjacency and free slots are current even when this is called outside
    // update.
    refreshWorldCache();
    GuestPopulation& p = *population;
    int32_t entrance = -1;
    float bestScore = 0.0f;
    for (uint32_t n : p.entranceNodes()) {
        if (!validNode(int32_t(n)) || n >= adjacency.size() || adjacency[n].empty()) continue;
        // The least crowded entrance within 8 units is chosen, with up to 3 points of random
        // jitter so that equally quiet gates share arrivals.
        const float score = countGuestsNear(paths->nodes[n].position, 8.0f) + 3.0f * random01();
        if (entrance < 0 || score < bestScore) {
            entrance = int32_t(n);
            bestScore = score;
        }
    }
    if (entrance < 0) return kNone;
    // The seed is drawn before the budget, so the number stream advances even when the guest is
    // turned away.
    const uint32_t seed = rng();
    // The budget is uniform in [40, 150]. If the entry price is higher, no guest is made and
    // nothing is charged.
    const float budget = 40.0f + 110.0f * random01();
    if (p.entryPrice > budget) return kNone;

    Guest g;
    g.money = budget - p.entryPrice;
    p.money += p.entryPrice;
    p.incomeThisMinute += p.entryPrice;
    p.totalIncome += p.entryPrice;
    g.seed = seed;
    g.position = g.waypoint = paths->nodes[size_t(entrance)].position;
    g.fromNode = g.toNode = entrance;
    g.walkSpeed = 1.1f + 0.5f * random01();
    // The lateral offset falls in [-1.1, 1.1] and the yaw covers a full turn in radians.
    g.lateralOffset = (random01() - 0.5f) * 2.2f;
    g.intensityPreference = 2.0f + 7.0f * random01();
    g.visitLength = 600.0f + 900.0f * random01();
    g.happiness = 70.0f + 20.0f * random01();
    g.yaw = 6.2831855f * random01();
    g.animPhase = 10.0f * random01();
    for (float& need : g.needs) need = 30.0f * random01();
    ++p.totalArrivals;

    // A free slot is taken from the back of the list. A slot index beyond the array is discarded
    // and the guest is appended instead.
    if (!freeSlots.empty()) {
        const uint32_t slot = freeSlots.back();
        freeSlots.pop_back();
        if (slot < p.guests.size()) {
            p.guests[slot] = g;
            return slot;
        }
    }
    p.guests.push_back(g);
    return uint32_t(p.guests.size() - 1);
}

} // namespace zlvr::guests
