// Self-test block of the flat rides (tick 24): the seven rides of the
// catalogue placed through the ride tool in a row along z = 737, their
// placement rules, picking, undo, guest access and use, two of them ridden in
// first person, a breakdown with an urgent repair, an in-memory save and load,
// and a second park file "planas.zlvr" holding them.

#include "frontend/Autotest.h"

#include "app/App.h"
#include "app/ParkFile.h"
#include "app/ParkState.h"
#include "coasters/RideCamera.h"
#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "game/CoasterTool.h"
#include "game/PathTool.h"
#include "guests/GuestSystem.h"
#include "management/ManagementSystem.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cmath>
#include <memory>

namespace zlvr {

namespace {

// Places a row of seven flat rides through the coaster tool and then checks them in turn through
// app.autotestCheck. The checks cover placement rules, mouse picking, undo and redo, path access,
// guest use over a long simulation, first-person riding, a breakdown and repair, and a save/load
// round trip. kFlatRides gives each ride's type, x along z = 737 and yaw. The ride array keeps the
// returned ids in the same order, so kWheel, kCups and kShip index both. rideInFirstPerson leaves
// the ride camera before returning, so later steps do not start while riding.
struct FlatPlacement {
    coasters::FlatRideType type;
    float x;
    float yaw;
};

// Placing order; the log line and the checks below name them in this order.
constexpr std::array<FlatPlacement, 7> kFlatRides{{
    {coasters::FlatRideType::Carousel, 500.0f, 0.0f},
    {coasters::FlatRideType::FerrisWheel, 532.0f, 0.5f * kPi},
    {coasters::FlatRideType::Teacups, 562.0f, 0.0f},
    {coasters::FlatRideType::PirateShip, 598.0f, 0.5f * kPi},
    {coasters::FlatRideType::SwingRide, 636.0f, 0.0f},
    {coasters::FlatRideType::DropTower, 664.0f, 0.0f},
    {coasters::FlatRideType::BumperCars, 694.0f, 0.0f},
}};
// Indices into kFlatRides and the ride id array: 1 is FerrisWheel, 2 Teacups, 3 PirateShip.
constexpr size_t kWheel = 1, kCups = 2, kShip = 3;

// Riding one flat ride in first person: the camera must sit in a seat of that
// ride, above the ground and near its centre.
bool rideInFirstPerson(App& app, uint64_t ride) {
    app.enterRideView(ride);
    coasters::RideCamera& camera = *app.rideCamera;
    // update only runs if the camera reports riding, and its result must also be true.
    bool ok = camera.riding() && camera.update(1.0f, float(app.step));
    const glm::vec3 eye = camera.view.eye;
    const coasters::Coaster* record = app.park.coasters.find(ride);
    // The eye must be finite, at least 0.5 m above the terrain under it and within 15 m
    // horizontally of the ride's station.
    ok = ok && record && std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z) &&
         eye.y > app.park.terrain.heightAt(eye.x, eye.z) + 0.5f &&
         std::hypot(eye.x - record->station.x, eye.z - record->station.z) < 15.0f;
    // Called on every outcome, pass or fail, so the next ride view does not start from a camera
    // that is still riding.
    camera.leave();
    return ok;
}

} // namespace

void autotestFlatRides(App& app, AutotestState&) {
    game::CoasterTool& tool = *app.coasterTool;
    coasters::RideSystem& rides = *app.rideSystem;
    guests::GuestSystem& guests = *app.guestSystem;
    const coasters::CoasterStore& store = app.park.coasters;
    const float dt = float(app.step);
    // Counts live coasters in the store; compared against r0, taken before placing, so rides
    // already in the park don't matter.
    auto live = [&] { return countLiveCoasters(store.coasters); };

    // Two segments meeting at (500, 715): one along x = 500, then one along z = 715 up to x = 615.
    const bool first = app.pathTool->placeStraight({500.0f, 0.0f, 670.0f}, {500.0f, 0.0f, 715.0f});
    const bool second = app.pathTool->placeStraight({500.0f, 0.0f, 715.0f}, {615.0f, 0.0f, 715.0f});
    app.autotestCheck(first && second, "camino hasta la zona de atracciones planas");
    const uint32_t r0 = live();

    std::array<uint64_t, 7> ride{};
    bool placed = true;
    for (size_t i = 0; i < kFlatRides.size(); ++i) {
        const glm::vec3 point{kFlatRides[i].x, 0.0f, 737.0f};
        // canPlaceFlatRide sits before && so it runs for every ride even after a failure;
        // createFlatRide is called whatever it answered.
        placed = tool.canPlaceFlatRide(kFlatRides[i].type, point, std::nullopt) && placed;
        ride[i] = tool.createFlatRide(kFlatRides[i].type, point, kFlatRides[i].yaw);
    }
    rides.tick(dt);
    app.autotestCheck(placed && live() == r0 + 7,
                      "colocar las siete atracciones planas (carrusel, noria, tazas, barco, sillas, torre y coches)");
    // The test point is 5 m in x and 3 m in z from the first carousel at (500, 737), so the check
    // expects placement there to be refused.
    app.autotestCheck(!tool.canPlaceFlatRide(coasters::FlatRideType::Carousel, {505.0f, 0.0f, 740.0f}, std::nullopt),
                      "no se puede poner una atracción plana encima de otra");
    bool operating = true;
    for (uint64_t r : ride) operating = operating && app.rideRuntimeInfo(r).operating;
    app.autotestCheck(operating, "las atracciones planas funcionan nada más colocarlas");

    const coasters::Coaster* wheel = store.find(ride[kWheel]);
    std::optional<uint64_t> picked;
    if (wheel) {
        // The ray starts 60 m above the wheel's station, 0.5 m off in z, and points straight down;
        // pickRide gets 3 as its second argument.
        const render::Ray ray{wheel->station + glm::vec3(0.0f, 60.0f, 0.5f), {0.0f, -1.0f, 0.0f}};
        picked = rides.pickRide(ray, 3.0f);
    }
    app.autotestCheck(picked && *picked == ride[kWheel], "seleccionar la noria con el ratón");

    // The check expects undo to take away exactly one ride (r0 + 6) and redo to bring the count
    // back to r0 + 7.
    app.undo();
    rides.tick(dt);
    const uint32_t afterUndo = live();
    app.redo();
    rides.tick(dt);
    app.autotestCheck(afterUndo == r0 + 6 && live() == r0 + 7, "deshacer y rehacer una atracción plana");

    guests.update(dt);
    uint32_t reachable = 0;
    for (const guests::Destination& d : guests.destinations) reachable += d.kind == 3 && d.nodeA >= 0 ? 1 : 0;
    // The check expects four kind-3 destinations with an access node. The path along z = 715 stops
    // at x = 615, past the rides at 500, 532, 562 and 598 but short of those at 636, 664 and 694.
    app.autotestCheck(reachable == 4, "las 4 atracciones planas tienen acceso desde el camino");

    // Bored guests with money, put on the path beside the rides.
    const float groundAt = app.park.terrain.heightAt(500.0f, 715.0f);
    const uint32_t node = app.park.paths.nearestNode({500.0f, groundAt, 715.0f}, 2.0f);
    // If findNode returns null, the loop below stops at once, moved stays 0 and the check fails.
    const paths::PathNode* n = app.park.paths.findNode(node);
    uint32_t moved = 0;
    // Only walking guests with no destination are taken, up to 120. Each is put on the node near
    // (500, 715) with hunger, thirst and toilet zeroed and boredom set to 90. Money and happiness
    // are raised to at least 60.
    for (guests::Guest& g : app.park.guests.guests) {
        if (!n || moved >= 120) break;
        if (!g.alive || g.state != guests::Walking || g.destination >= 0) continue;
        g.position = g.waypoint = n->position;
        g.fromNode = g.toNode = int32_t(node);
        g.targetNode = -1;
        g.atDestination = 0;
        g.needs[guests::Hunger] = g.needs[guests::Thirst] = g.needs[guests::Toilet] = 0.0f;
        g.needs[guests::Boredom] = 90.0f;
        g.money = std::max(g.money, 60.0f);
        g.happiness = std::max(g.happiness, 60.0f);
        g.timeInPark = 0.0f;
        g.stateTimer = 0.0f;
        ++moved;
    }
    app.autotestCheck(moved == 120, "llevar visitantes a la zona de atracciones planas");

    // 10800 ride and guest steps, which the log line below calls 3 minutes.
    for (int i = 0; i < 10800; ++i) {
        rides.tick(dt);
        guests.update(dt);
    }
    std::array<int32_t, 7> customers{};
    for (size_t i = 0; i < ride.size(); ++i)
        for (const guests::Destination& d : guests.destinations)
            if (d.kind == 3 && d.rideIndex == ride[i]) customers[i] = int32_t(d.customers);
    spdlog::info("[autotest] Atracciones planas (3 min): carrusel {}, noria {}, tazas {}, barco {}, sillas {}, torre {}, "
                 "coches {}",
                 customers[0], customers[1], customers[2], customers[3], customers[4], customers[5], customers[6]);
    bool cycled = true;
    for (uint64_t r : ride) {
        const coasters::CoasterRuntime* rt = rides.runtime(r);
        cycled = cycled && rt && rt->flat.cycles >= 1;
    }
    app.autotestCheck(cycled, "las atracciones planas completan ciclos");
    int32_t total = 0;
    for (int32_t c : customers) total += c;
    app.autotestCheck(total > 40, "los visitantes montan en las atracciones planas");
    // At least three rides must have customers, so the guests are not all on one or two.
    app.autotestCheck(countNonZero(customers) > 2, "los visitantes reparten sus viajes entre varias atracciones");

    app.autotestCheck(rideInFirstPerson(app, ride[kWheel]), "montarse en la noria (POV)");
    app.autotestCheck(rideInFirstPerson(app, ride[kShip]), "montarse en el barco pirata (POV)");

    // Teacups that could not be placed leave "no ride" here: the check fails
    // without breaking anything.
    const uint64_t cups = ride[kCups];
    bool brokeAndRepaired = false;
    if (store.find(cups)) {
        app.managementSystem->breakDown(cups);
        // The ride must report not operating right after breakDown, and operating again once
        // repairRideNow returns true.
        const bool stoppedWhileBroken = !app.rideRuntimeInfo(cups).operating;
        const bool repaired = app.managementSystem->repairRideNow(cups);
        brokeAndRepaired = stoppedWhileBroken && repaired && app.rideRuntimeInfo(cups).operating;
    }
    app.autotestCheck(brokeAndRepaired, "averiar y reparar las tazas");

    const char* roundTrip = "guardar y cargar conserva las atracciones planas";
    autotestGuarded(app, roundTrip, [&] {
        auto loaded = std::make_unique<ParkState>();
        // The live park is serialised and read into a fresh ParkState. Each ride must come back as
        // a flat ride with the same type and yaw and with its station within 0.01 m.
        deserializePark(*loaded, serializePark(app.park));
        bool same = true;
        for (uint64_t r : ride) {
            const coasters::Coaster* a = store.find(r);
            const coasters::Coaster* b = loaded->coasters.find(r);
            same = same && a && b && b->kind == coasters::FlatRide && a->flatType == b->flatType &&
                   glm::length(a->station - b->station) <= 0.01f && a->stationYaw == b->stationYaw;
        }
        app.autotestCheck(same, roundTrip);
    });

    autotestGuarded(app, "guardar el parque de atracciones planas",
                    [&] { saveParkFile(app.park, app.currentParkPath.parent_path() / "planas.zlvr"); });
}

} // namespace zlvr
