// Self-test blocks that check ride physics: the water slide with its pool and
// fountain (tick 11), the motorbike circuit and bike physics (tick 12), one
// lap of the tick-14 roller coaster, and the boat river with several boat
// groups and trains that wait for each other (tick 32).
//
// The slide, bike and lap are stepped as standalone simulation state at
// 1/60 s outside the ride system, so their figures do not depend on dispatch
// or guests; the boats and the multi-train checks go through RideSystem::tick.
//
// Index
// [SECTION] Helpers
// [SECTION] Tick 11: water slide, pool and fountain
// [SECTION] Tick 12: motorbike circuit and bike physics
// [SECTION] Tick 14: one lap of the roller coaster
// [SECTION] Tick 32: boats and several trains

#include "frontend/Autotest.h"

#include "app/App.h"
#include "coasters/CoasterStore.h"
#include "coasters/RideSystem.h"
#include "coasters/SlideState.h"
#include "coasters/TrackPath.h"
#include "coasters/Train.h"
#include "engine/platform/SmallMath.h"
#include "game/CoasterTool.h"
#include "game/WaterTool.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zlvr {

using coasters::PieceType;

namespace {

// [SECTION] Helpers

constexpr float kDt = 1.0f / 60.0f;

// Grows the ride through the block's shared operations; true when every
// piece went on.
bool addAll(App& app, uint64_t ride, bool assisted, std::initializer_list<std::pair<PieceType, bool>> pieces) {
    // The loop calls every piece in turn without stopping at a refusal; the only result is the
    // block's ok flag once all of them have been tried.
    AutotestBlock block{app};
    block.ride = ride;
    for (const auto& [type, chain] : pieces)
        assisted ? block.autotestAddPieceAssisted(type, chain) : block.autotestAddPiece(type, chain);
    return block.ok;
}

// Index of the path sample at a distance, clamped to the path.
size_t sampleIndexAt(const coasters::TrackPath& path, float distance) {
    // Callers check `samples.empty()` themselves before indexing with the result, so 0 on an empty
    // path is never used to read a sample.
    if (path.samples.empty()) return 0;
    // The index is floor(distance × 4), which treats samples as a quarter metre apart: 10.3 m
    // gives 41.
    const float k = std::floor(distance * 4.0f);
    // Written as `!(k > 0)` so zero, negative and NaN distances all map to the first sample.
    if (!(k > 0.0f)) return 0;
    // Clamps past the end to the last sample: with 400 samples, k = 500 gives 399.
    return std::min(size_t(k), path.samples.size() - 1);
}

// Smallest gap between consecutive trains (head of one to the last car of the
// one ahead, along the circuit) after one ride tick, and whether any train was
// held back or stuck.
struct TrainWatch {
    // Starts at the float maximum so the first gap measured replaces it; it stays there if no
    // runtime with two or more trains is ever observed, which passes any "greater than" check.
    float smallestGap = std::numeric_limits<float>::max();
    bool held = false;
    bool stuck = false;

    // Accumulates across calls: `held` and `stuck` stay true once set, and `smallestGap` is a
    // running minimum over every observed tick.
    void observe(const coasters::CoasterRuntime& rt) {
        const size_t n = rt.trains.size();
        for (size_t i = 0; i < n; ++i) {
            const coasters::Train& t = rt.trains[i];
            held = held || t.gapHeld;
            stuck = stuck || t.state == coasters::Stalled;
            if (n < 2) continue;
            // The train ahead of index i is i − 1 with wraparound: for i = 0 and n = 3 it is index
            // 2. Adding n first keeps the unsigned subtraction from going below zero.
            const coasters::Train& ahead = rt.trains[(i + n - 1) % n];
            // The gap runs from the last car of the train ahead back to this train's head. It goes
            // through `wrapDistance` so a gap that straddles the start of the circuit is folded
            // onto the circuit's length.
            smallestGap = std::min(smallestGap, rt.path.wrapDistance(ahead.lastCarDistance() - t.distance));
        }
    }
};

// Laps completed by the slowest train, because every train must reach a count for the multi-train
// checks to pass.
uint32_t fewestLaps(const coasters::CoasterRuntime& rt) {
    uint32_t laps = std::numeric_limits<uint32_t>::max();
    for (const coasters::Train& t : rt.trains) laps = std::min(laps, t.lastLap.laps);
    // An empty train list gives 0 instead of the uint32 maximum, so a "laps >= N" check fails when
    // there are no trains.
    return rt.trains.empty() ? 0 : laps;
}

} // namespace

// [SECTION] Tick 11: water slide, pool and fountain

void autotestWaterSlide(App& app, AutotestState& state) {
    game::CoasterTool& tool = *app.coasterTool;
    coasters::CoasterStore& store = app.park.coasters;
    const glm::vec3 tower{720.0f, autotestSnappedGround(app, 720.0f, 632.0f, 16.0f), 632.0f};
    const uint64_t w = tool.createCoaster(tower, kPi, coasters::WaterSlide);
    // `slideRide` is only overwritten when creation succeeded; otherwise it keeps whatever it held
    // before.
    if (w != game::kNoRide) state.slideRide = w;
    const bool built = addAll(app, w, false,
                              {{PieceType::GentleDown, false}, {PieceType::Level, false}, {PieceType::LeftMedium, false},
                               {PieceType::GentleDown, false}, {PieceType::Straight, false}, {PieceType::Level, false},
                               {PieceType::RightTight, false}, {PieceType::GentleDown, false},
                               {PieceType::Level, false}, {PieceType::Straight, false}});
    app.autotestCheck(built, "construir un tobogán acuático");
    // A negative check: it passes when the tool refuses to add a loop to the slide.
    app.autotestCheck(!tool.addPiece(w, PieceType::Loop, false), "los toboganes no admiten loopings");

    // The record is used only when the index is in range and the slot still exists.
    coasters::Coaster* record = w < store.coasters.size() && store.coasters[w].exists ? &store.coasters[w] : nullptr;
    if (!record) {
        // Each check the block would have made is recorded as "cannot check". This keeps the
        // block's recorded count equal to its scheduled count, so the run fails instead of
        // silently checking less.
        for (const char* text : {"crear una piscina", "la piscina excava el terreno", "crear una fuente",
                                 "los bañistas llegan al final del tobogán",
                                 "los bañistas suben por la pared en las curvas sin salirse"})
            autotestCannotCheck(app, text, "no hay tobogán");
        return;
    }
    // Lift the tower so the slide ends 1.2 m above the ground there.
    coasters::TrackPath path = coasters::buildTrackPath(*record);
    glm::vec3 end = path.samples.empty() ? record->station : path.samples.back().position;
    // Shifts the station by ground + 1.2 − end height. With the end at 30 m over ground at 28 m,
    // the shift is −0.8, so the station moves down as well as up.
    record->station.y += app.park.terrain.heightAt(end.x, end.z) + 1.2f - end.y;
    // The change is marked and the path rebuilt because moving the station moves every sample;
    // `end` must be read from the new path.
    store.markChanged(w);
    path = coasters::buildTrackPath(*record);
    end = path.samples.empty() ? record->station : path.samples.back().position;
    // The end direction is flattened to the horizontal. It falls back to −Z when the track ends
    // pointing straight up or down, so the normalise never divides by zero.
    glm::vec3 forward = path.endCursor.forward();
    forward.y = 0.0f;
    forward = glm::length(forward) > 1e-5f ? glm::normalize(forward) : glm::vec3(0.0f, 0.0f, -1.0f);

    // The pool centre lies 5 m past the slide's end, and the pool is the 16 × 16 m square centre ±
    // 8.
    const glm::vec3 centre = end + 5.0f * forward;
    const bool pool = app.waterTool->createPool({centre.x - 8.0f, centre.z - 8.0f}, {centre.x + 8.0f, centre.z + 8.0f});
    app.autotestCheck(pool, "crear una piscina");
    const auto& pools = app.park.water.pools;
    // Only evaluated when the pool was created and the list is non-empty; `back()` is taken as the
    // pool just made. Terrain at its centre must lie below rim minus depth.
    const bool dug = pool && !pools.empty() &&
                     app.park.terrain.heightAt(pools.back().centreX, pools.back().centreZ) <
                         pools.back().rimHeight - pools.back().depth;
    app.autotestCheck(dug, "la piscina excava el terreno");
    // The fountain goes 14 m along +X from the pool centre, clear of the 8 m half-width.
    app.autotestCheck(app.waterTool->createFountain({centre.x + 14.0f, 0.0f, centre.z}), "crear una fuente");
    spdlog::info("[autotest] Torre ({:.0f},{:.1f},{:.0f}) → final del tobogán ({:.0f},{:.1f},{:.0f}), suelo {:.1f}, "
                 "piscina a {:.1f}",
                 tower.x, tower.y, tower.z, end.x, end.y, end.z, app.park.terrain.heightAt(end.x, end.z),
                 pools.empty() ? 0.0f : pools.back().rimHeight);

    // A standalone slide state, not the ride system's: 3600 steps of 1/60 s simulate 60 s of
    // riders on the built path.
    coasters::SlideState slide;
    slide.reset();
    for (int i = 0; i < 3600; ++i) slide.tick(path, kDt);
    // More than two riders must finish and none may be stuck.
    app.autotestCheck(slide.finishedCount > 2 && !slide.riderStuck, "los bañistas llegan al final del tobogán");
    // A lean between 5° and 75° means riders climb the wall in the bends but do not go over it.
    app.autotestCheck(slide.maxLeanDegrees > 5.0f && slide.maxLeanDegrees < 75.0f,
                      "los bañistas suben por la pared en las curvas sin salirse");
    spdlog::info("[autotest] Tobogán: {:.0f} m, {:.0f} km/h, {:.0f} s por bajada, pared {:.0f}°, {} bañistas",
                 path.length(), slide.maxSpeed * 3.6f, slide.lastRideSeconds, slide.maxLeanDegrees,
                 slide.finishedCount);
}

// [SECTION] Tick 12: motorbike circuit and bike physics

void autotestMotorbikeCircuit(App& app, AutotestState& state) {
    game::CoasterTool& tool = *app.coasterTool;
    // Ground rounded to the nearest quarter metre: 12.37 × 4 = 49.48 rounds to 49, giving 12.25.
    // The station then goes 0.4 m above that.
    const float ground = std::round(app.park.terrain.heightAt(250.0f, 640.0f) * 4.0f) * 0.25f;
    const uint64_t m = tool.createCoaster({250.0f, ground + 0.4f, 640.0f}, 0.0f, coasters::MotorbikeCircuit);
    const bool built = addAll(app, m, false,
                              {{PieceType::Straight, false}, {PieceType::GentleUp, false}, {PieceType::Level, false},
                               {PieceType::GentleDown, false}, {PieceType::Level, false}, {PieceType::Straight, false},
                               {PieceType::LeftMedium, false}, {PieceType::LeftMedium, false},
                               {PieceType::Straight, false}, {PieceType::GentleUp, false}, {PieceType::Level, false},
                               {PieceType::GentleDown, false}, {PieceType::Level, false},
                               {PieceType::LeftMedium, false}, {PieceType::LeftMedium, false},
                               {PieceType::Straight, false}});
    app.autotestCheck(built, "construir un circuito de motos con peraltes y badenes");
    // A negative check: it passes when the loop is refused.
    app.autotestCheck(!tool.addPiece(m, PieceType::Loop, false), "un circuito de motos no admite loopings");
    const coasters::Coaster* record = app.park.coasters.find(m);
    // The kind test also guards the bike physics below, which only make sense on a motorbike
    // circuit.
    app.autotestCheck(record && record->kind == coasters::MotorbikeCircuit, "el circuito se guarda como circuito de motos");
    // The two physics checks are recorded as "cannot check" so the block's count matches its
    // schedule.
    if (!record || record->kind != coasters::MotorbikeCircuit) {
        autotestCannotCheck(app, "la moto coge velocidad por el circuito", "no hay circuito de motos");
        autotestCannotCheck(app, "la moto salta en los badenes del circuito", "no hay circuito de motos");
        return;
    }

    const coasters::TrackPath path = coasters::buildTrackPath(*record);
    coasters::BikeState bike;
    bike.reset(0.0f);
    coasters::BikeInput input;
    input.throttle = 1.0f;
    float topSpeed = 0.0f, highestJump = 0.0f;
    bool airborne = false;
    // 1500 steps of 1/60 s are 25 s at full throttle on a standalone bike state.
    for (int i = 0; i < 1500; ++i) {
        bike.step(path, input, kDt);
        topSpeed = std::max(topSpeed, bike.speed);
        highestJump = std::max(highestJump, bike.height);
        // Any step with mode 1 counts as airborne for the jump check.
        airborne = airborne || bike.mode == 1;
    }
    // 12 m/s is 43.2 km/h.
    app.autotestCheck(topSpeed > 12.0f, "la moto coge velocidad por el circuito");
    app.autotestCheck(airborne, "la moto salta en los badenes del circuito");
    spdlog::info("[autotest] Moto: punta {:.1f} km/h, salto más alto {:.2f} m, caídas {}", topSpeed * 3.6f,
                 highestJump, bike.crashes);
    // Set only after the physics ran. The early return above leaves it unset, and the tick 43–48
    // riding block then records its checks as "cannot check".
    state.bikeCircuit = m;
}

// [SECTION] Tick 14: one lap of the roller coaster

void autotestCoasterLap(App& app, AutotestState& state) {
    // Depends on `coasterRide` having been set earlier in the run; the lap also needs a closed
    // circuit.
    const coasters::Coaster* record = state.coasterRide ? app.park.coasters.find(*state.coasterRide) : nullptr;
    if (!record || !record->closed) {
        // All five lap checks are recorded as "cannot check" to keep the block's count.
        for (const char* text : {"la física no produce valores inválidos",
                                 "el tren completa una vuelta y vuelve a la estación", "el looping cuenta como inversión",
                                 "el tren supera los 54 km/h en la caída",
                                 "fuerzas G realistas (vertical < 6.5, lateral < 2)"})
            autotestCannotCheck(app, text, "no hay montaña rusa cerrada");
        return;
    }
    const coasters::TrackPath path = coasters::buildTrackPath(*record);
    coasters::Train train;
    train.reset(path, 5, -1.0f);
    bool valid = true;
    float bestG = -std::numeric_limits<float>::max(), speedAtBest = 0.0f;
    size_t pieceAtBest = 0;
    // At most 14400 steps (240 s at 1/60 s), ending as soon as the first lap is recorded.
    for (int i = 0; i < 14400 && train.lastLap.laps < 1; ++i) {
        train.step(path, kDt);
        // `valid` stays false once any step produces a non-finite speed or vertical G.
        valid = valid && std::isfinite(train.speed) && std::isfinite(train.verticalG);
        if (train.verticalG > bestG) {
            bestG = train.verticalG;
            speedAtBest = train.speed;
            // Position of the middle car, with integer division: 5 cars spaced 2.5 m give 5 / 2 =
            // 2, so 5 m behind the head. It can be negative near the start, which `sampleIndexAt`
            // maps to sample 0.
            const float middle = train.distance - float(train.cars / 2) * train.carSpacing;
            const size_t k = sampleIndexAt(path, middle);
            pieceAtBest = path.samples.empty() ? 0 : path.samples[k].piece;
        }
    }
    // A sample piece index past the coaster's pieces is labelled "cierre" instead of reading out
    // of range.
    const std::string pieceName = pieceAtBest < record->pieces.size()
                                      ? std::string(coasters::pieceInfo(record->pieces[pieceAtBest].type).name)
                                      : std::string("cierre");
    spdlog::info("[autotest] G máxima {:.1f} en la pieza {} ({}) a {:.0f} km/h", bestG, pieceAtBest, pieceName,
                 speedAtBest * 3.6f);
    const coasters::LapStats& lap = train.lastLap;
    // The diagnostic line is only logged when the train never completed a lap, to show where it
    // stopped.
    if (lap.laps < 1) {
        const size_t head = sampleIndexAt(path, train.distance);
        spdlog::info("[autotest] Tren detenido: s={:.1f}/{:.1f} m, v={:.2f} m/s, estado={}, pieza={}, altura={:.1f} "
                     "(estación {:.1f}), velocidad máx. {:.1f}",
                     train.distance, path.length(), train.speed, int(train.state),
                     path.samples.empty() ? 0 : path.samples[head].piece, path.frameAt(train.distance).position.y,
                     record->station.y, train.current.maxSpeed);
    }
    app.autotestCheck(valid, "la física no produce valores inválidos");
    app.autotestCheck(lap.laps >= 1, "el tren completa una vuelta y vuelve a la estación");
    app.autotestCheck(lap.inversions >= 1, "el looping cuenta como inversión");
    // 15 m/s is 54 km/h, the figure in the check text.
    app.autotestCheck(lap.maxSpeed > 15.0f, "el tren supera los 54 km/h en la caída");
    // One check covers three bounds: vertical G between 2 and 6.5, and lateral G under 2.
    app.autotestCheck(lap.maxVerticalG > 2.0f && lap.maxVerticalG < 6.5f && lap.maxLateralG < 2.0f,
                      "fuerzas G realistas (vertical < 6.5, lateral < 2)");
    spdlog::info("[autotest] Vuelta: {:.0f} s, {:.0f} km/h, caída {:.0f} m, G {:.1f}/{:.1f}, lateral {:.1f}, "
                 "inversiones {}, aire {:.1f} s, emoción {:.1f}, intensidad {:.1f}",
                 lap.lapSeconds, lap.maxSpeed * 3.6f, lap.heightRange, lap.maxVerticalG, lap.minVerticalG,
                 lap.maxLateralG, lap.inversions, lap.airtimeSeconds, lap.excitement, lap.intensity);
}

// [SECTION] Tick 32: boats and several trains

void autotestBoatsAndTrains(App& app, AutotestState& state) {
    game::CoasterTool& tool = *app.coasterTool;
    coasters::CoasterStore& store = app.park.coasters;
    coasters::RideSystem& rides = *app.rideSystem;
    // Uses the App's fixed step, so these runs go through `RideSystem::tick` like play does.
    const float dt = float(app.step);

    const uint64_t v = tool.createCoaster({420.0f, autotestSnappedGround(app, 420.0f, 830.0f, 1.5f), 830.0f}, 0.0f,
                                          coasters::BoatRiver);
    // `boatRide` is kept only when creation succeeded.
    if (v != game::kNoRide) state.boatRide = v;
    // Added with the assisted operation; the chain flag is set from the steep climb through the
    // following level piece.
    const bool built = addAll(app, v, true,
                              {{PieceType::Straight, false}, {PieceType::LeftWide, false}, {PieceType::SteepUp, true},
                               {PieceType::Straight, true}, {PieceType::Straight, true}, {PieceType::Level, true},
                               {PieceType::LeftMedium, false}, {PieceType::SteepDown, false}, {PieceType::Level, false},
                               {PieceType::Straight, false}, {PieceType::LeftWide, false}, {PieceType::Straight, false},
                               {PieceType::Straight, false}, {PieceType::LeftWide, false}});
    const coasters::Coaster* record = store.find(v);
    // `closeCircuit` is only tried when the record is not already closed, because `||`
    // short-circuits.
    const bool closed = record && (record->closed || tool.closeCircuit(v));
    rides.tick(dt);
    rides.setRunning(v, true);
    // A baseline, so only splashes produced during this block are counted.
    const uint32_t splashes0 = rides.splashCount;

    bool stuck = false;
    // At most 12000 ticks. It stops early once the first boat completes a lap, or when the runtime
    // or its trains are missing.
    for (int i = 0; i < 12000; ++i) {
        const coasters::CoasterRuntime* rt = rides.runtime(v);
        if (!rt || rt->trains.empty() || rt->trains[0].lastLap.laps >= 1) break;
        rides.tick(dt);
        rt = rides.runtime(v);
        // `stuck` stays true once the first boat is ever seen stalled.
        if (rt && !rt->trains.empty()) stuck = stuck || rt->trains[0].state == coasters::Stalled;
    }
    const coasters::CoasterRuntime* rt = rides.runtime(v);
    const uint32_t laps = rt && !rt->trains.empty() ? rt->trains[0].lastLap.laps : 0;
    const uint32_t splashes = rides.splashCount - splashes0;
    spdlog::info("[autotest] Barcas: circuito {}, vueltas {}, chapuzones {}, atasco {}", closed, laps, splashes, stuck);
    // A single check: building, closing, one lap, no stall and at least one splash must all hold.
    app.autotestCheck(built && closed && laps >= 1 && !stuck && splashes > 0,
                      "el río de barcas da la vuelta con subida, caída y chapuzón");

    // Two boat groups on the river at once.
    if (store.find(v)) {
        // Asking for two groups and marking the ride changed. The following tick rebuilds the
        // runtime, and only after it is the group count read.
        store.coasters[v].trainCount = 2;
        store.markChanged(v);
    }
    rides.tick(dt);
    rt = rides.runtime(v);
    const size_t groups = rt ? rt->trains.size() : 0;
    TrainWatch boats;
    // 24000 ticks observed; the loop ends early if the runtime disappears.
    for (int i = 0; i < 24000 && rt; ++i) {
        rides.tick(dt);
        rt = rides.runtime(v);
        if (rt) boats.observe(*rt);
    }
    const uint32_t boatLaps = rt ? fewestLaps(*rt) : 0;
    spdlog::info("[autotest] Barcas con {} grupos: vueltas mín. {}, hueco mín. {:.1f} m, alguno esperó {}", groups,
                 boatLaps, boats.smallestGap, boats.held);
    // `boatLaps` is the minimum over groups, so both groups need two laps. The smallest gap must
    // exceed 2 m on every observed tick.
    app.autotestCheck(groups == 2 && boatLaps >= 2 && boats.smallestGap > 2.0f,
                      "dos grupos de barcas a la vez sin alcanzarse");

    // Several trains on the roller coaster of tick 14.
    std::optional<uint64_t> coaster;
    // Takes the lowest-index roller coaster that exists, has a closed path and is running.
    for (uint64_t i = 0; i < store.coasters.size() && !coaster; ++i) {
        const coasters::CoasterRuntime* c = rides.runtime(i);
        if (store.find(i) && store.coasters[i].kind == coasters::RollerCoaster && c && c->path.closed && c->running)
            coaster = i;
    }
    // Two rounds, with 2 and then 3 trains. Without a coaster each round still records its check
    // as "cannot check", so both scheduled checks appear.
    for (const uint8_t requested : {uint8_t(2), uint8_t(3)}) {
        if (!coaster) {
            autotestCannotCheck(app, "montaña rusa con varios trenes: se esperan y nunca se alcanzan",
                                "no hay ninguna montaña rusa cerrada en marcha");
            continue;
        }
        store.coasters[*coaster].trainCount = requested;
        store.markChanged(*coaster);
        rides.tick(dt);
        const coasters::CoasterRuntime* c = rides.runtime(*coaster);
        const size_t trains = c ? c->trains.size() : 0;
        TrainWatch watch;
        // 36000 ticks per round, each observed for gaps, holds and stalls.
        for (int i = 0; i < 36000 && c; ++i) {
            rides.tick(dt);
            c = rides.runtime(*coaster);
            if (c) watch.observe(*c);
        }
        const uint32_t fewest = c ? fewestLaps(*c) : 0;
        spdlog::info("[autotest] '{}' con {} trenes (pedidos {}): vueltas mín. {}, hueco mín. {:.1f} m, atasco {}",
                     store.coasters[*coaster].name, trains, requested, fewest, watch.smallestGap, watch.stuck);
        // `fewest > 1` requires every train to complete at least two laps.
        app.autotestCheck(trains > 1 && fewest > 1 && watch.smallestGap > 2.0f && !watch.stuck,
                          "montaña rusa con varios trenes: se esperan y nunca se alcanzan");
    }
    // Back to a single train so later blocks find the coaster as before.
    if (coaster) {
        store.coasters[*coaster].trainCount = 1;
        store.markChanged(*coaster);
    }
}

} // namespace zlvr
