// Self-test block of staff, litter, research, breakdowns and sectors
// (tick 22), in the park that tick 16 opened and filled with guests.

#include "frontend/Autotest.h"

#include "app/App.h"
#include "app/ParkFile.h"
#include "coasters/RideSystem.h"
#include "guests/GuestSystem.h"
#include "management/ManagementSystem.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace zlvr {

namespace {

// A copy of the park through the park file's own writer and reader, as a
// save and load would make it; null (with a failed check) when either threw.
std::unique_ptr<ParkState> roundTrip(App& app, const char* text) {
    auto loaded = std::make_unique<ParkState>();
    // The guard covers a throw from either the writer or the reader. A partly filled ParkState is
    // then discarded rather than compared.
    const bool ok = autotestGuarded(app, text, [&] { deserializePark(*loaded, serializePark(app.park)); });
    if (!ok) return nullptr;
    return loaded;
}


} // namespace

std::function<bool()> App::rideRepairedCondition(uint64_t ride) const {
    const management::ManagementState* state = &park.management;
    // Captures a pointer to the live management state, not a copy, so each poll sees current
    // upkeep; the App must outlive the returned function. A ride index beyond upkeep counts as
    // repaired.
    return [state, ride] { return ride >= state->upkeep.size() || !state->upkeep[ride].broken; };
}

void autotestManagement(App& app, AutotestState&) {
    management::ManagementSystem& system = *app.managementSystem;
    management::ManagementState& state = app.park.management;
    const float dt = float(app.step);

    const double money0 = app.park.guests.money;
    const int32_t c1 = system.hireStaff(management::Cleaner);
    const int32_t c2 = system.hireStaff(management::Cleaner);
    const int32_t m1 = system.hireStaff(management::Mechanic);
    app.autotestCheck(c1 != -1 && c2 != -1 && m1 != -1 && state.countStaff(management::Cleaner) == 2 &&
                          state.countStaff(management::Mechanic) == 1,
                      "contratar 2 limpiadores y 1 mecánico");
    // Piece 16 is the id these checks pair with IceCreamStand research; the unlock check after the
    // simulation uses the same id.
    app.autotestCheck(!management::isPieceUnlocked(state, 16), "la heladería empieza bloqueada");

    state.researchBudget = 200.0f;
    state.currentResearch = management::IceCreamStand;

    // The candidate is chosen before the simulation: the highest index of an existing, closed
    // roller coaster.
    std::optional<uint64_t> candidate;
    const auto& rides = app.park.coasters.coasters;
    for (uint64_t i = 0; i < rides.size(); ++i)
        if (rides[i].exists && rides[i].kind == coasters::RollerCoaster && rides[i].closed) candidate = i;

    const uint32_t dropped0 = state.litterDropped;
    const auto start = std::chrono::steady_clock::now();
    autotestSimulateUntil(app, 180.0f, {});
    // Spending is reported as the money before hiring minus the money after the 180-second run.
    spdlog::info("[autotest] Gestión (3 min en {:.0f} ms): basura tirada {}, barrida {}, en el suelo {}, papeleras "
                 "usadas {}, vaciadas {}, gasto {:.0f} $",
                 secondsSince(start) * 1000.0, state.litterDropped - dropped0, state.litterSwept, state.litter.count,
                 state.litterBinned, state.binsEmptied, money0 - app.park.guests.money);
    app.autotestCheck(state.litterDropped > dropped0, "los visitantes ensucian el parque");
    app.autotestCheck(state.litterSwept != 0, "los limpiadores barren la basura");
    app.autotestCheck(state.researchDone[management::IceCreamStand] && management::isPieceUnlocked(state, 16),
                      "la investigación desbloquea la heladería");
    bool finite = true;
    for (const management::StaffMember& member : state.staff)
        finite = finite && std::isfinite(member.position.x) && std::isfinite(member.position.z);
    app.autotestCheck(finite, "posiciones del personal válidas");

    const char* brokenText = "una atracción averiada deja de funcionar";
    const char* repairedText = "el mecánico repara la atracción y vuelve a funcionar";
    if (candidate) {
        system.breakDown(size_t(*candidate));
        // One ride tick after breakDown (and again after the repair wait) lets the runtime's
        // operating flag catch up before rideRuntimeInfo is read.
        app.rideSystem->tick(dt);
        app.autotestCheck(state.isRideBroken(size_t(*candidate)) && !app.rideRuntimeInfo(*candidate).operating,
                          brokenText);
        // Waits up to 300 simulated seconds for the mechanic to clear the broken flag.
        const bool repaired = autotestSimulateUntil(app, 300.0f, app.rideRepairedCondition(*candidate));
        app.rideSystem->tick(dt);
        app.autotestCheck(repaired && app.rideRuntimeInfo(*candidate).operating && state.repairs != 0,
                          repairedText);
    } else {
        autotestCannotCheck(app, brokenText, "no hay montaña rusa cerrada");
        autotestCannotCheck(app, repairedText, "no hay montaña rusa cerrada");
    }

    const char* keptText = "guardar y cargar conserva el personal, la basura y la investigación";
    if (const auto loaded = roundTrip(app, keptText)) {
        const management::ManagementState& m = loaded->management;
        app.autotestCheck(m.countStaff(management::Cleaner) == 2 && m.litter.count == state.litter.count &&
                              m.researchDone[management::IceCreamStand],
                          keptText);
    }

    // The sector is centred on the default gate node when it exists, else on (500, 560), and spans
    // 45 m each way. The 1 m square is expected to be refused with uint32_t(-1), leaving a single
    // sector.
    glm::vec2 gate(500.0f, 560.0f);
    const int32_t gateNode = app.park.guests.defaultGateNode;
    if (const paths::PathNode* node = gateNode >= 0 ? app.park.paths.findNode(uint32_t(gateNode)) : nullptr)
        gate = glm::vec2(node->position.x, node->position.z);
    const uint32_t s = system.addSector(gate - glm::vec2(45.0f), gate + glm::vec2(45.0f), "Zona de prueba");
    const uint32_t t = system.addSector(glm::vec2(300.0f), glm::vec2(301.0f), "Diminuta");
    constexpr uint32_t kNone = uint32_t(-1);
    app.autotestCheck(s != kNone && t == kNone && state.sectors.size() == 1, "crear un sector (y rechazar uno diminuto)");

    for (management::StaffMember& member : state.staff)
        if (member.alive && member.kind == management::Cleaner) member.sector = int32_t(s);
    // One piece lies 6 m from the gate, inside the sector. The other lies 160 m east, beyond the
    // sector's 45 m half-width, and must survive.
    state.litter.add(glm::vec3(gate.x, ground(app, gate.x, gate.y + 6.0f), gate.y + 6.0f), 0, 0, 0.0f);
    const glm::vec3 outside(gate.x + 160.0f, ground(app, gate.x + 160.0f, gate.y), gate.y);
    state.litter.add(outside, 0, 0, 0.0f);

    const uint32_t swept0 = state.litterSwept;
    // 2700 steps of guests and management only; rides are not ticked in this loop.
    for (int i = 0; i < 2700; ++i) {
        app.guestSystem->update(dt);
        system.update(dt);
    }
    app.autotestCheck(state.litterSwept > swept0 && state.litter.countInRadius(outside, 3.0f) != 0,
                      "un limpiador con zona solo barre la basura de su zona");

    const std::vector<management::SectorStats>& stats = system.sectorStats;
    if (!state.sectors.empty() && !stats.empty())
        spdlog::info("[autotest] Sector '{}': {} visitantes, {} de basura, {} limpiadores, {} atracciones",
                     state.sectors[0].name, stats[0].visitors, stats[0].litter, stats[0].staffCount, stats[0].rides);
    // A staff count of 2 means both cleaners, and only they, were assigned to the sector.
    app.autotestCheck(stats.size() == 1 && stats[0].staffCount == 2, "las estadísticas por sector cuentan su personal");

    const char* sectorsText = "guardar y cargar conserva los sectores y su personal";
    if (const auto loaded = roundTrip(app, sectorsText)) {
        const management::ManagementState& m = loaded->management;
        app.autotestCheck(m.sectors.size() == 1 && m.sectors[0].name == "Zona de prueba" && !m.staff.empty() &&
                              m.staff[0].sector == int32_t(s),
                          sectorsText);
    }
}

} // namespace zlvr
