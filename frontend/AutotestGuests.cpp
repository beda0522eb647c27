// Self-test blocks that bring guests into the test park: paths to the shops
// and rides, the park gate, six minutes of park life, an in-memory save and
// load of the guests and a crowd of 2000 (tick 16); paths that attach to a
// coaster's gates and to its queue maze, and guests queuing in single file
// (tick 27, after the piece editing on the same ride).
//
// Index
// [SECTION] Helpers
// [SECTION] Tick 16: the park opens
// [SECTION] Tick 27: gates and queue maze

#include "frontend/Autotest.h"

#include "app/App.h"
#include "app/ParkFile.h"
#include "app/ParkState.h"
#include "coasters/QueueLayout.h"
#include "coasters/RideSystem.h"
#include "game/ParkTool.h"
#include "game/PathTool.h"
#include "guests/GuestSystem.h"
#include "paths/PathNetwork.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zlvr {

namespace {

// [SECTION] Helpers

uint64_t liveGuests(const guests::GuestPopulation& population) {
    // Tick 16 builds paths between fixed points, places the park gate, starts every ride and then
    // runs rides and guests together for a timed stretch. It checks arrivals, money, shop sales,
    // rides taken, happiness and positions, then does a save/load round trip and times a crowd of
    // nearly 2000. Tick 27 works on the ride held in state.editRide. It lays paths to that ride's
    // entrance and exit gates, turns on the queue maze and links a path to it. It then holds
    // guests in the stopped ride's queue and measures how closely they follow the queue line. The
    // two helpers only read: liveGuests counts alive records and rideDestination maps a ride id to
    // its destination index.
    uint64_t n = 0;
    for (const guests::Guest& g : population.guests) n += g.alive ? 1 : 0;
    return n;
}

// The destination of a ride, or -1.
int32_t rideDestination(const guests::GuestSystem& system, uint64_t ride) {
    for (size_t i = 0; i < system.destinations.size(); ++i)
        if (system.destinations[i].kind != 0 && system.destinations[i].rideIndex == ride) return int32_t(i);
    return -1;
}

} // namespace

// [SECTION] Tick 16: the park opens

void autotestParkOpens(App& app, AutotestState&) {
    game::PathTool& paths = *app.pathTool;
    guests::GuestSystem& guests = *app.guestSystem;
    coasters::RideSystem& rides = *app.rideSystem;
    const float dt = float(app.step);

    bool built = true;
    // placeStraight sits before && so each segment is attempted even after one fails.
    for (const auto& [a, b] : {std::pair{glm::vec3(485.43f, 0, 636), glm::vec3(557, 0, 636)},
                               std::pair{glm::vec3(516, 0, 600), glm::vec3(516, 0, 606)},
                               std::pair{glm::vec3(560, 0, 640), glm::vec3(638, 0, 655)},
                               std::pair{glm::vec3(638, 0, 655), glm::vec3(705, 0, 632)}})
        built = paths.placeStraight(a, b) && built;
    app.autotestCheck(built, "construir caminos hasta las tiendas y atracciones");
    app.autotestCheck(app.parkTool->addParkGate({500.0f, 0.0f, 560.0f}, guests::EntryAndExit),
                      "colocar la entrada del parque");

    // Each coaster index from 0 up to the store size is set running before the single guest update
    // that the access counts read from.
    for (uint64_t i = 0; i < app.park.coasters.coasters.size(); ++i) rides.setRunning(i, true);
    guests.update(dt);
    uint32_t shops = 0, rideAccess = 0;
    for (const guests::Destination& d : guests.destinations) {
        const bool access = d.nodeA >= 0;
        spdlog::info("[autotest] Atracción '{}': acceso {}", d.name, access ? "sí" : "NO");
        if (!access) continue;
        (d.kind == 0 ? shops : rideAccess) += 1;
    }
    app.autotestCheck(shops == 3, "las 3 tiendas tienen acceso desde un camino");
    app.autotestCheck(rideAccess == 2, "la montaña rusa y el tobogán tienen acceso desde un camino");

    guests::GuestPopulation& population = app.park.guests;
    const float money0 = population.money;
    const auto start = std::chrono::steady_clock::now();
    // 21600 steps, which the log calls 6 minutes, timed with a steady clock; the time is only
    // logged, not checked.
    for (int i = 0; i < 21600; ++i) {
        rides.tick(dt);
        guests.update(dt);
    }
    const double elapsedMs = secondsSince(start) * 1000.0;
    uint64_t coasterCustomers = 0, slideCustomers = 0, shopsSelling = 0, shopCount = 0;
    for (const guests::Destination& d : guests.destinations) {
        if (d.kind == 1) coasterCustomers += d.customers;
        if (d.kind == 2) slideCustomers += d.customers;
        // Only kind-0 destinations with a non-zero shopKind count as shops here, and each of them
        // must have at least one customer.
        if (d.kind == 0 && d.shopKind != 0) {
            ++shopCount;
            shopsSelling += d.customers > 0 ? 1 : 0;
            spdlog::info("[autotest] Tienda '{}': {} clientes, {:.0f} $", d.name, d.customers, d.income);
        }
    }
    spdlog::info("[autotest] 6 min de parque en {:.0f} ms: {} visitantes (total {}), felicidad {:.0f}, viajes {}, "
                 "compras {}, dinero {:.0f} → {:.0f}, montaña rusa {} clientes, tobogán {} clientes, se fueron {}/{}",
                 elapsedMs, guests.guestsInPark, population.totalArrivals, guests.averageHappiness, guests.ridesTaken,
                 guests.purchases, money0, population.money, coasterCustomers, slideCustomers, guests.leftHappy,
                 guests.leftUnhappy);
    app.autotestCheck(population.totalArrivals > 100, "llegan visitantes por la entrada");
    app.autotestCheck(population.money > money0, "el parque gana dinero");
    app.autotestCheck(guests.purchases > 10 && shopCount > 0 && shopsSelling == shopCount,
                      "los visitantes compran comida, bebida y usan los aseos");
    app.autotestCheck(coasterCustomers > 0 && slideCustomers > 0, "los visitantes hacen cola y montan en las atracciones");
    app.autotestCheck(guests.ridesTaken > 10, "los visitantes terminan viajes");
    app.autotestCheck(guests.averageHappiness > 40.0f, "los visitantes están contentos");
    bool finite = true;
    for (const guests::Guest& g : population.guests)
        if (g.alive) finite = finite && std::isfinite(g.position.x) && std::isfinite(g.position.y) &&
                              std::isfinite(g.position.z);
    app.autotestCheck(finite, "posiciones de visitantes válidas");

    const char* roundTrip = "guardar y cargar conserva los visitantes y el dinero";
    // The park is serialised and read into a fresh ParkState; the live guest count, money and
    // default gate node must match exactly.
    autotestGuarded(app, roundTrip, [&] {
        auto loaded = std::make_unique<ParkState>();
        deserializePark(*loaded, serializePark(app.park));
        app.autotestCheck(liveGuests(loaded->guests) == liveGuests(population) &&
                              loaded->guests.money == population.money &&
                              loaded->guests.defaultGateNode == population.defaultGateNode,
                          roundTrip);
    });

    // The cost of a big crowd per simulation step.
    for (int calls = 0; calls < 6000 && liveGuests(population) < 2000; ++calls) guests.spawnGuest();
    // Spawning above stops at 2000 live guests or after 6000 calls, so spawns that keep failing
    // cannot loop forever; the check only asks for 1500.
    const auto crowdStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 600; ++i) guests.update(dt);
    // Average over 600 updates: 3000 ms in all, for example, gives 5 ms per step, under the 8 ms
    // limit.
    const double msPerStep = secondsSince(crowdStart) * 1000.0 / 600.0;
    const uint64_t crowd = liveGuests(population);
    spdlog::info("[autotest] {} visitantes: {:.3f} ms por paso de simulación", crowd, msPerStep);
    app.autotestCheck(crowd >= 1500 && msPerStep < 8.0, "miles de visitantes a tiempo real");
}

// [SECTION] Tick 27: gates and queue maze

void autotestGatesAndQueue(App& app, AutotestState& state) {
    coasters::RideSystem& rides = *app.rideSystem;
    guests::GuestSystem& guests = *app.guestSystem;
    const float dt = float(app.step);
    const coasters::RideGates gates =
        state.editRide ? rides.rideGates(*state.editRide) : coasters::RideGates{};
    // Without an edit ride or valid gates, one failed check is recorded and the rest of the block
    // is skipped.
    if (!state.editRide || !gates.valid) {
        app.autotestCheck(false, "las montañas rusas tienen puertas de entrada y salida");
        return;
    }
    const uint64_t g = *state.editRide;

    // Paths toward both gates; the entrance one ends a little off the arch so
    // that it has to snap onto it.
    const glm::vec3 e = gates.entrance, de = gates.entranceDir, x = gates.exit, dx = gates.exitDir;
    // The entrance path runs from 25 m out to 0.9 m out along the entrance direction, shifted 0.4
    // m in x and 0.3 m in z, 0.5 m off the line. The destination's access point must still end
    // within 0.05 m of the gate in x and z.
    const bool entrancePath = app.pathTool->placeStraight(e + 25.0f * de, e + 0.9f * de + glm::vec3(0.4f, 0.0f, 0.3f));
    const bool exitPath = app.pathTool->placeStraight(x + 25.0f * dx, x + 0.9f * dx);
    rides.tick(dt);
    guests.update(dt);
    int32_t dest = rideDestination(guests, g);
    const guests::Destination* d = dest >= 0 ? &guests.destinations[size_t(dest)] : nullptr;
    // linked also needs kind 1, a queue line, an exit node other than -1 and a queue path of at
    // least two points.
    const bool linked = d && d->kind == 1 && d->hasQueueLine && std::abs(d->accessPoint.x - e.x) <= 0.05f &&
                        std::abs(d->accessPoint.z - e.z) <= 0.05f && d->exitNode != -1 && d->queuePath.size() > 1;
    app.autotestCheck(entrancePath && exitPath && linked,
                      "los caminos se enganchan a las puertas de entrada y salida");

    // The queue maze, and a path to its own entrance.
    coasters::CoasterStore& store = app.park.coasters;
    if (store.find(g)) {
        // The queue settings are written straight into the store record, which is marked changed
        // before the tick after which the runtime queue is read; it must then offer more than 40
        // places.
        coasters::QueueSettings& queue = store.coasters[g].queue;
        queue.mazeEnabled = 1;
        queue.awning = 1;
        queue.waitingCabins = 2;
        queue.capacity = 90;
        store.markChanged(g);
    }
    rides.tick(dt);
    const coasters::CoasterRuntime* rt = rides.runtime(g);
    const bool maze = rt && rt->queue && rt->queue->totalCapacity > 40;
    if (maze) {
        const glm::vec3 p = rt->queue->entrance, dir = rt->queue->entranceDirection;
        // The path runs from 18 m out along the maze entrance direction, 3 m off in x, to 0.8 m
        // out; it is laid only if the maze exists.
        app.pathTool->placeStraight(p + 18.0f * dir + glm::vec3(3.0f, 0.0f, 0.0f), p + 0.8f * dir);
        rides.tick(dt);
        guests.update(dt);
    }
    dest = rideDestination(guests, g);
    d = dest >= 0 ? &guests.destinations[size_t(dest)] : nullptr;
    app.autotestCheck(maze && d && d->hasQueuePath, "el camino se engancha a la entrada de la zona de cola");

    // Guests queue without boarding for 90 s.
    rides.setRunning(g, false);
    uint32_t placed = 0;
    if (d) {
        auto& records = app.park.guests.guests;
        // Up to 30 alive, walking guests are tried in record order; placed counts only those that
        // placeInQueue accepted.
        for (uint32_t i = 0; i < records.size() && placed < 30; ++i)
            if (records[i].alive && records[i].state == guests::Walking && guests.placeInQueue(i, uint32_t(dest)))
                ++placed;
    }
    for (int i = 0; i < 5400; ++i) guests.update(dt);

    dest = rideDestination(guests, g);
    d = dest >= 0 ? &guests.destinations[size_t(dest)] : nullptr;
    rt = rides.runtime(g);
    // Queue length comes from the runtime, or 0 without one; sampling runs to 2 m beyond it.
    const float walkLength = rt && rt->queue ? rt->queue->fullLength : 0.0f;
    float offLine = 0.0f, separation = std::numeric_limits<float>::max();
    size_t queued = 0;
    if (d) {
        queued = d->queue.size();
        std::vector<glm::vec3> line;
        // Samples every 0.1 m, so a guest exactly on the line can still read up to 0.05 m from the
        // nearest sample, within the 0.15 m bound.
        for (float s = 0.0f; s <= walkLength + 2.0f; s += 0.1f) line.push_back(coasters::pointAlongPolyline(d->queuePath, s));
        const auto& records = app.park.guests.guests;
        // offLine keeps the worst guest's distance to the line and separation the closest pair;
        // separation stays at the float maximum with fewer than two queued.
        for (size_t a = 0; a < d->queue.size(); ++a) {
            const glm::vec3 pa = records[d->queue[a]].position;
            float nearest = std::numeric_limits<float>::max();
            for (const glm::vec3& q : line) nearest = std::min(nearest, paths::horizontalDistance(pa, q));
            offLine = std::max(offLine, nearest);
            for (size_t b = a + 1; b < d->queue.size(); ++b)
                separation = std::min(separation, paths::horizontalDistance(pa, records[d->queue[b]].position));
        }
    }
    const uint64_t places = rt && rt->queue ? rt->queue->totalCapacity : 0;
    spdlog::info("[autotest] Zona de cola: capacidad {}, {:.0f} m, {} en cola, lejos de la línea {:.2f} m, "
                 "separación mín. {:.2f} m",
                 places, walkLength, queued, offLine, separation);
    // queued == placed requires every placed guest to be still in the queue after the 5400
    // updates.
    app.autotestCheck(queued == placed && placed >= 1 && offLine < 0.15f && separation > 0.45f,
                      "la gente hace cola en fila por el circuito de vallas hasta las cabinas");

    // With the queueDemo option the ride stays stopped; otherwise it runs again.
    if (!app.options.queueDemo) rides.setRunning(g, true);
}

} // namespace zlvr
