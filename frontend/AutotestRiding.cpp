// Self-test blocks that use the App's camera modes the way a player does:
// riding the roller coaster and the water slide in first person (tick 19),
// following a guest through the park and onto a ride (tick 33), walking to a
// ride, boarding it on foot and through its entrance arch (tick 34), and
// driving the motorbike circuit (ticks 43 to 48).
//
// The tail blocks are called on every tick and act only on theirs.
//
// Index
// [SECTION] Helpers
// [SECTION] Tick 19: riding in first person
// [SECTION] Tick 33: following a guest
// [SECTION] Tick 34: walking
// [SECTION] Ticks 43 to 48: the motorbike

#include "frontend/Autotest.h"

#include "app/App.h"
#include "app/FollowCamera.h"
#include "app/WalkController.h"
#include "coasters/RideCamera.h"
#include "coasters/RideSystem.h"
#include "engine/platform/InputState.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"
#include "paths/PathNetwork.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <optional>
#include <vector>

namespace zlvr {

namespace {

// [SECTION] Helpers

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The last live ride of a kind.
std::optional<uint64_t> lastRideOfKind(const App& app, coasters::RideKind kind) {
    // Overwritten on every match, so the highest index of that kind wins.
    std::optional<uint64_t> found;
    const auto& rides = app.park.coasters.coasters;
    for (uint64_t i = 0; i < rides.size(); ++i)
        if (rides[i].exists && rides[i].kind == kind) found = i;
    return found;
}

// Where the guest is drawn: in its seat while it rides, else its display pose.
glm::vec3 drawnGuestPosition(const App& app, uint32_t guest) {
    const auto& records = app.park.guests.guests;
    // Only a guest in the OnRide state uses its seat. A missing seat or transform falls through to
    // the display pose.
    if (guest < records.size() && records[guest].state == guests::OnRide) {
        const guests::RideSeat seat = app.guestSystem->findRideSeat(guest);
        if (seat.found)
            if (auto m = app.rideSystem->riderSeatTransform(seat.ride, seat.train, seat.seat, 1.0f))
                return glm::vec3((*m)[3]);
    }
    return app.guestSystem->guestPose(guest).position;
}

// One walking frame with only W held, the way play calls the controller.
void walkForward(App& app) {
    InputState input;
    input.keys[keys::letter('W')] = 1;
    // Refreshed from the current feet height before every update.
    app.walkReferenceHeight = app.walker.feet.y;
    app.walker.update(
        input, false, false, [&app](float x, float z) { return app.walkHeightCallback(x, z); }, 1.0f / 60.0f,
        WalkController::FreeTest{});
}

void placeWalker(App& app, glm::vec3 at, float referenceHeight, glm::vec3 facing) {
    // The target is snapped to `groundHeight` at its x, z for the given reference height before
    // the walker starts there.
    at.y = app.groundHeight(at.x, at.z, referenceHeight);
    // Yaw from atan2(x, z): facing +Z gives 0, facing +X gives π/2.
    app.walker.start(at, std::atan2(facing.x, facing.z));
}

} // namespace

// [SECTION] Tick 19: riding in first person

void autotestRidingRides(App& app, AutotestState&) {
    const std::optional<uint64_t> coaster = lastRideOfKind(app, coasters::RollerCoaster);
    const std::optional<uint64_t> slide = lastRideOfKind(app, coasters::WaterSlide);
    // Both rides are required. The reason names the roller coaster when it is missing, else the
    // slide, and all seven checks become "cannot check".
    if (!coaster || !slide) {
        const char* reason = !coaster ? "no hay montaña rusa" : "no hay tobogán";
        for (const char* text : {"montarse en la montaña rusa", "la cámara va sentada en el primer vagón",
                                 "el marcador muestra la velocidad del tren",
                                 "la cámara exterior sigue al tren desde fuera", "montarse en el tobogán",
                                 "bajar por el tobogán con un bañista", "bajarse de la atracción"})
            autotestCannotCheck(app, text, reason);
        return;
    }
    coasters::RideCamera& camera = *app.rideCamera;
    coasters::RideSystem& rides = *app.rideSystem;
    const float dt = float(app.step);

    // An empty string means the camera accepted the ride; anything else is the refusal.
    const std::string refusal = camera.enterRide(*coaster);
    app.autotestCheck(refusal.empty() && camera.riding(), "montarse en la montaña rusa");

    // Distance from the eye to the head of the first train, where the front
    // seat is.
    auto distanceToHead = [&]() -> float {
        const coasters::CoasterRuntime* rt = rides.runtime(*coaster);
        // Infinity when there is no train, which makes `farthest` infinite and fails the seat
        // check.
        if (!rt || rt->trains.empty()) return std::numeric_limits<float>::infinity();
        return glm::length(camera.view.eye - rt->path.frameAt(rt->trains[0].distance).position);
    };
    bool allFinite = true;
    float farthest = 0.0f, fastest = 0.0f;
    // 2400 ride ticks, with the camera updated after each at full interpolation.
    for (int i = 0; i < 2400; ++i) {
        rides.tick(dt);
        camera.update(1.0f, dt);
        allFinite = allFinite && finite(camera.view.eye) && finite(camera.view.target) && finite(camera.view.up);
        farthest = std::max(farthest, distanceToHead());
        fastest = std::max(fastest, camera.hudInfo().speedKmh);
    }
    spdlog::info("[autotest] POV: distancia máx. al primer vagón {:.2f} m, velocidad máx. {:.0f} km/h", farthest,
                 fastest);
    // The eye must stay within 2 m of the first train's head on every tick, and every vector must
    // stay finite.
    app.autotestCheck(allFinite && farthest < 2.0f, "la cámara va sentada en el primer vagón");
    app.autotestCheck(fastest > 50.0f, "el marcador muestra la velocidad del tren");

    // View mode 2 is checked as the exterior view: the eye must sit 8–40 m from the head. Mode 0
    // is restored before leaving.
    camera.setViewMode(2);
    camera.update(1.0f, dt);
    const float outside = distanceToHead();
    app.autotestCheck(outside > 8.0f && outside < 40.0f, "la cámara exterior sigue al tren desde fuera");
    camera.setViewMode(0);
    camera.leave();

    app.autotestCheck(camera.enterRide(*slide).empty(), "montarse en el tobogán");
    bool slid = false;
    // 1200 ticks; the descent counts once camera speed exceeds 5 at any tick.
    for (int i = 0; i < 1200; ++i) {
        rides.tick(dt);
        camera.update(1.0f, dt);
        slid = slid || camera.currentSpeed() > 5.0f;
    }
    app.autotestCheck(slid && std::isfinite(camera.view.eye.y), "bajar por el tobogán con un bañista");
    camera.leave();
    app.autotestCheck(!camera.riding(), "bajarse de la atracción");
}

// [SECTION] Tick 33: following a guest

void autotestFollowGuest(App& app, AutotestState&) {
    // Called on every tick; acts only on tick 33.
    if (app.tickCount != 33) return;
    guests::GuestSystem& guests = *app.guestSystem;
    const double frameMs = app.frameMs;

    // The guest comes from the park's seeded random source, so a run always
    // follows the same one.
    app.followGuest(false);
    if (app.following) {
        // The draw is random01 × 2^24 truncated: 0.5 gives 8388608, and (8388608 + 0.5) / 1000 is
        // what is passed to the picker.
        const uint32_t draw = uint32_t(guests.random01() * 16777216.0f);
        if (auto pick = pickGuestToFollow(app.park.guests.guests, (double(draw) + 0.5) / 1000.0)) {
            app.followedGuest = *pick;
            // Cleared so the follow camera rebuilds its view for the newly picked guest.
            app.followViewValid = 0;
        }
    }
    bool inPark = false;
    if (app.following) {
        // `frameMs` is changed only for these updates and restored before the checks are logged.
        app.frameMs = 1000.0;
        bool kept = true;
        for (int i = 0; i < 30; ++i) kept = app.updateFollowCamera(1.0f);
        // After 30 camera updates the eye must still be following and lie within 8 m of where the
        // guest is drawn.
        inPark = kept && glm::length(app.followView.eye - drawnGuestPosition(app, app.followedGuest)) <= 8.0f;
    }

    const float dt = float(app.step);
    auto someoneRides = [&] {
        for (const guests::Destination& d : guests.destinations)
            if (!d.riders.empty()) return true;
        return false;
    };
    // Up to 7200 ride and guest ticks, stopping once any destination has a rider.
    for (int i = 0; i < 7200 && !someoneRides(); ++i) {
        app.rideSystem->tick(dt);
        guests.update(dt);
    }
    bool onRide = false;
    for (const guests::Destination& d : guests.destinations) {
        if (d.riders.empty()) continue;
        // Follows the first rider of the first destination with riders; the `break` limits the
        // check to that one.
        app.followedGuest = d.riders.front();
        app.following = 1;
        app.followViewValid = 0;
        const bool kept = app.updateFollowCamera(1.0f);
        const guests::RideSeat seat = guests.findRideSeat(app.followedGuest);
        // The guest must have a seat and that seat a transform.
        const bool seated = seat.found && app.rideSystem->riderSeatTransform(seat.ride, seat.train, seat.seat, 1.0f);
        // The eye must lie within 150 m of the destination's position.
        onRide = kept && seated && glm::length(app.followView.eye - d.position) <= 150.0f;
        break;
    }
    app.frameMs = frameMs;
    spdlog::info("[autotest] Seguir: por el parque {}, montado {}", inPark, onRide);
    app.autotestCheck(inPark, "modo cámara: seguir a un visitante al azar por el parque");
    app.autotestCheck(onRide, "modo cámara: seguir al visitante también montado en la atracción");
    app.stopFollowing();
}

// [SECTION] Tick 34: walking

void autotestWalking(App& app, AutotestState&) {
    // Called on every tick; acts only on tick 34.
    if (app.tickCount != 34) return;
    coasters::RideSystem& rides = *app.rideSystem;
    coasters::RideCamera& camera = *app.rideCamera;

    std::optional<NearbyRide> target;
    // Takes the first flat ride with valid gates, in the order `ridesNear` returns them around
    // (512, 512).
    for (const NearbyRide& near : app.ridesNear({512.0f, 0.0f, 512.0f})) {
        const coasters::Coaster* record = app.park.coasters.find(near.ride);
        if (record && record->kind == coasters::FlatRide && rides.rideGates(near.ride).valid) {
            target = near;
            break;
        }
    }
    if (!target) {
        for (const char* text : {"pasear: el personaje anda hasta la entrada de una atracción",
                                 "pasear: subirse a la atracción y bajarse por la salida para seguir paseando",
                                 "pasear: al pasar bajo el arco de la entrada se sube y pasa a primera persona",
                                 "dejar de pasear"})
            autotestCannotCheck(app, text, "no hay ninguna atracción plana con entrada y salida");
        return;
    }
    app.setActiveTool(nullptr);
    const coasters::RideGates gates = rides.rideGates(target->ride);

    // Walk 20 m up to the entrance.
    app.startWalking();
    // Starts 20 m out along the entrance direction, facing back towards the entrance, with the
    // reference height 1 m above that point.
    placeWalker(app, gates.entrance + 20.0f * gates.entranceDir, gates.entrance.y + 20.0f * gates.entranceDir.y + 1.0f,
                -gates.entranceDir);
    float lastDistance = std::numeric_limits<float>::infinity();
    // At most 1800 frames (30 s). It stops within 6 m of the nearest ride, while the check allows
    // up to 8 m.
    for (int i = 0; i < 1800; ++i) {
        walkForward(app);
        const std::vector<NearbyRide> near = app.ridesNear(app.walker.feet);
        lastDistance = near.empty() ? std::numeric_limits<float>::infinity() : near.front().distance;
        if (lastDistance <= 6.0f) break;
    }
    const glm::vec3 feet = app.walker.feet;
    // The feet may not sink more than 5 cm below the terrain.
    app.autotestCheck(lastDistance <= 8.0f && feet.y >= app.park.terrain.heightAt(feet.x, feet.z) - 0.05f,
                      "pasear: el personaje anda hasta la entrada de una atracción");

    // Board on foot, get off by the exit and walk on.
    const std::vector<NearbyRide> near = app.ridesNear(app.walker.feet);
    // Boards the nearest ride. Boarding only counts when the camera rides and `boardedOnFoot` is
    // set.
    if (!near.empty()) app.boardRide(near.front());
    const bool boarded = camera.riding() && app.boardedOnFoot;
    // Read before leaving, so the exit distance is measured at the ride actually boarded.
    const uint64_t boardedRide = app.boardedRide;
    camera.leave();
    app.resumeWalking();
    const coasters::RideGates boardedGates = rides.rideGates(boardedRide);
    // After resuming, the walker must stand within 4 m horizontally of that ride's exit.
    const float fromExit = paths::horizontalDistance(app.walker.feet, boardedGates.exit);
    spdlog::info("[autotest] Paseo hasta '{}': distancia final {:.1f} m, subido {}, salida a {:.1f} m", target->name,
                 lastDistance, boarded, fromExit);
    app.autotestCheck(boarded && app.walker.active && fromExit <= 4.0f,
                      "pasear: subirse a la atracción y bajarse por la salida para seguir paseando");

    // Walk straight through the entrance arch (the queue maze's entrance when
    // the ride has one).
    glm::vec3 arch = gates.entrance, archDir = gates.entranceDir;
    // The queue maze's entrance replaces the ride's own when its full path has more than one
    // point.
    if (const coasters::CoasterRuntime* rt = rides.runtime(target->ride); rt && rt->queue && rt->queue->fullPath.size() > 1) {
        arch = rt->queue->entrance;
        archDir = rt->queue->entranceDirection;
    }
    glm::vec3 flat{archDir.x, 0.0f, archDir.z};
    // The direction is flattened to the horizontal, with a fallback to +Z so the normalise never
    // divides by zero.
    flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : glm::vec3(0.0f, 0.0f, 1.0f);
    // The walker starts 6 m out from the arch, facing it.
    placeWalker(app, arch + 6.0f * flat, arch.y + 1.0f, -flat);
    app.boardingArmed = 0;
    float closest = std::numeric_limits<float>::infinity();
    bool firstPerson = false;
    // At most 480 frames (8 s). `rideToBoard` is polled each frame and the loop ends once boarding
    // puts the camera on the ride.
    for (int i = 0; i < 480 && !firstPerson; ++i) {
        walkForward(app);
        closest = std::min(closest, paths::horizontalDistance(app.walker.feet, arch));
        if (const std::optional<NearbyRide> ride = app.rideToBoard()) {
            app.boardRide(*ride);
            if (camera.riding()) {
                camera.setViewMode(0);
                firstPerson = true;
            }
        }
    }
    spdlog::info("[autotest] Arco de '{}': a {:.1f} m como mucho, subido en primera persona {}", target->name, closest,
                 firstPerson);
    app.autotestCheck(firstPerson, "pasear: al pasar bajo el arco de la entrada se sube y pasa a primera persona");
    camera.leave();
    app.resumeWalking();

    // With `walkDemo` the walker is left active and the check expects it so; otherwise walking is
    // stopped and the check expects it inactive.
    if (app.options.walkDemo) {
        app.autotestCheck(app.walker.active, "dejar de pasear");
    } else {
        app.stopWalking();
        app.autotestCheck(!app.walker.active, "dejar de pasear");
    }
}

// [SECTION] Ticks 43 to 48: the motorbike

void autotestMotorbikeRiding(App& app, AutotestState& state) {
    const uint64_t tick = app.tickCount;
    // Called on every tick; acts only on ticks 43 to 48.
    if (tick < 43 || tick > 48) return;
    coasters::RideSystem& rides = *app.rideSystem;
    // Without a circuit, tick 43 records one check and tick 48 records three, all as "cannot
    // check", matching the block's four checks.
    if (!state.bikeCircuit) {
        if (tick == 43) autotestCannotCheck(app, "montarse en la moto del circuito", "no hay circuito de motos");
        if (tick == 48)
            for (const char* text : {"la moto recorre el circuito con el jugador encima", "la cámara de la moto es válida",
                                     "bajarse de la moto"})
                autotestCannotCheck(app, text, "no hay circuito de motos");
        return;
    }
    const uint64_t ride = *state.bikeCircuit;

    if (tick == 43) {
        app.setActiveTool(nullptr);
        // An empty refusal is success; only then are `bikeRide` and `onBike` set.
        const std::string refusal = rides.startBikeRide(ride);
        app.autotestCheck(refusal.empty(), "montarse en la moto del circuito");
        if (refusal.empty()) {
            app.bikeRide = ride;
            app.onBike = 1;
        }
    }
    // Ticks 43 to 47 each drive 60 steps of 1/60 s at full throttle, 5 s in all; tick 43 both
    // mounts and drives.
    if (tick <= 47 && app.onBike) {
        coasters::BikeInput input;
        input.throttle = 1.0f;
        for (int i = 0; i < 60; ++i) rides.driveBike(ride, input, 1.0f / 60.0f);
        // The chase view is kept only when the ride system returns one, so `bikeView` holds the
        // last valid view.
        if (auto view = rides.bikeChaseCamera(ride)) app.bikeView = *view;
        return;
    }
    if (tick != 48) return;
    // If mounting failed, the three closing checks are recorded as "cannot check".
    if (!app.onBike) {
        for (const char* text : {"la moto recorre el circuito con el jugador encima", "la cámara de la moto es válida",
                                 "bajarse de la moto"})
            autotestCannotCheck(app, text, "no se llegó a montar en la moto");
        return;
    }
    const coasters::CoasterRuntime* rt = rides.runtime(ride);
    if (rt)
        spdlog::info("[autotest] Moto conducida: {:.0f} m recorridos, {:.0f} km/h, saltos y caídas {}",
                     rt->bike.odometer, rt->bike.speed * 3.6f, rt->bike.crashes);
    // More than 20 m on the odometer over the five driven ticks.
    app.autotestCheck(rt && rt->bike.odometer > 20.0f, "la moto recorre el circuito con el jugador encima");
    app.autotestCheck(finite(app.bikeView.eye), "la cámara de la moto es válida");
    app.leaveMotorbike();
    // The runtime is read again after `leaveMotorbike` so `bikeRidden` reflects the state after
    // leaving.
    rt = rides.runtime(ride);
    app.autotestCheck(!app.onBike && app.park.coasters.find(ride) && rt && !rt->bikeRidden, "bajarse de la moto");
}

} // namespace zlvr
