// The demo park ("--crear-parque name"): a complete showcase park built from
// nothing through the tools' public operations, in a fixed order, exactly as
// a player would build it (every call records its usual undo step), then
// saved under a free name in the parks folder.
//
// [SECTION] The "--crear-parque" mode
// [SECTION] Building the park

#include "frontend/DemoPark.h"

#include "app/App.h"

#include "app/ParksFolder.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/CoasterStore.h"
#include "coasters/RideSystem.h"
#include "coasters/TrackPath.h"
#include "engine/platform/Files.h"
#include "engine/platform/SmallMath.h"
#include "engine/platform/Window.h"
#include "game/BuildTool.h"
#include "game/CoasterTool.h"
#include "game/ParkTool.h"
#include "game/PathTool.h"
#include "game/TerrainTool.h"
#include "game/VegetationTool.h"
#include "game/WaterTool.h"
#include "guests/GuestSystem.h"
#include "management/ManagementSystem.h"
#include "terrain/TerrainBrush.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <numbers>

namespace zlvr {

// [SECTION] The "--crear-parque" mode

void App::runCreatePark() {
    if (tickCount == 3) {
        const std::string summary = buildDemoPark();
        // The park goes to the parks folder even when another mode chose a
        // different park file at start-up.
        if (parksFolderPath.empty()) parksFolderPath = parksFolder();
        setParkName(uniqueParkName(parksFolderPath, options.createPark));
        if (!savePark()) {
            spdlog::error("No se pudo guardar el parque \"{}\" en {}", parkName, pathText(currentParkPath));
            unattendedExitCode = 1;
            window->quitRequested = true;
            return;
        }
        spdlog::info("Parque \"{}\" creado: {}", parkName, summary);
        spdlog::info("Guardado en {}", pathText(currentParkPath));
    }
    if (tickCount >= 8) window->quitRequested = true;
}

// [SECTION] Building the park

namespace {

buildings::PlacedObject object(uint16_t piece, uint8_t colour, float x, float y, float z, float yaw = 0.0f,
                               float tiltX = 0.0f) {
    buildings::PlacedObject o;
    o.piece = piece;
    o.colour = colour;
    o.x = x;
    o.y = y;
    o.z = z;
    o.yaw = yaw;
    o.tiltX = tiltX;
    o.alive = 1;
    return o;
}

coasters::PieceType piece(uint8_t type) { return coasters::PieceType(type); }

} // namespace

std::span<const DemoTrackPiece> demoCoasterPieces() {
    // The chain runs on to the top of the climb, where the track levels out:
    // a chain that stops on the slope leaves the train rolling back onto it
    // for ever. The first drop ends well above the station, too high to carry
    // the train round the looping, so a booster comes first.
    static constexpr DemoTrackPiece pieces[] = {{1, 0},  {10, 1}, {10, 1}, {13, 1}, {7, 0},  {12, 0}, {13, 0},
                                                {17, 0}, {14, 0}, {7, 0},  {9, 0},  {13, 0}, {15, 0}, {7, 0},
                                                {11, 0}, {13, 0}, {7, 0},  {1, 0},  {16, 0}};
    return pieces;
}

std::span<const uint8_t> demoSlidePieces() {
    static constexpr uint8_t pieces[] = {11, 13, 11, 13};
    return pieces;
}

void assignCleanersToSectors(management::ManagementState& state) {
    size_t next = 0;
    for (management::StaffMember& member : state.staff) {
        if (next >= state.sectors.size()) break;
        if (member.alive && member.kind == management::Cleaner) member.sector = int32_t(next++);
    }
}

std::string App::buildDemoPark() {
    // 1. A fresh park; no tool stays active.
    newPark();
    const terrain::TerrainGrid& grid = park.terrain;
    const float side = grid.extent();
    const auto h = [&](float x, float z) {
        return x >= 0.0f && x <= side && z >= 0.0f && z <= side ? grid.heightAt(x, z) : 0.0f;
    };
    const float tickDt = 1.0f / 60.0f;

    // 2. Terrain: a levelled fan round the plaza and a hill to the north-east.
    terrain::BrushSettings flatten;
    flatten.radius = 60.0f;
    flatten.strength = 1.0f;
    flatten.hardness = 0.35f;
    flatten.paintMaterial = 1;
    flatten.snapHeights = 1;
    flatten.snapStep = 0.25f;
    for (int k = 0; k < 11; ++k) {
        const float n = 420.0f + 24.0f * float(k);
        terrainTool->applyStroke(terrain::BrushMode::Flatten, flatten, {512.0f, 0.0f, 560.0f}, {624.0f, 0.0f, n}, 30,
                                 tickDt);
        terrainTool->applyStroke(terrain::BrushMode::Flatten, flatten, {512.0f, 0.0f, 560.0f}, {400.0f, 0.0f, n}, 30,
                                 tickDt);
    }
    terrain::BrushSettings hill;
    hill.radius = 46.0f;
    hill.strength = 0.55f;
    hill.hardness = 0.35f;
    hill.paintMaterial = 1;
    hill.snapHeights = 0;
    hill.snapStep = 0.25f;
    terrainTool->applyStroke(terrain::BrushMode::Raise, hill, {630.0f, 0.0f, 430.0f}, {700.0f, 0.0f, 400.0f}, 90,
                             tickDt);
    const float a = h(512.0f, 560.0f);

    // 3. Paths: the avenue from the gate, the plaza, the loop round the rides.
    const auto path = [&](float x0, float z0, float x1, float z1) {
        pathTool->placeStraight({x0, 0.0f, z0}, {x1, 0.0f, z1});
    };
    pathTool->style = paths::PathStone;
    pathTool->width = 9.0f;
    path(512, 648, 512, 560);
    path(512, 560, 512, 520);
    for (float x = 484.0f; x <= 540.0f; x += 7.0f) path(x, 496, x, 524);
    // The toilets stand back from the avenue: a side path reaches their door.
    pathTool->width = 4.0f;
    path(512, 560, 481, 560);
    pathTool->width = 6.5f;
    path(512, 510, 596, 510);
    path(512, 510, 428, 510);
    path(512, 496, 512, 438);
    pathTool->style = paths::PathAsphalt;
    pathTool->width = 5.0f;
    path(596, 510, 596, 452);
    path(428, 510, 428, 452);
    path(596, 452, 512, 452);
    path(428, 452, 512, 452);

    // 4. The gate at the end of the avenue.
    parkTool->addParkGate({512.0f, 0.0f, 648.0f}, guests::EntryAndExit);

    // 5. The roller coaster, its station a metre up, clear of the ground.
    const uint64_t coaster = coasterTool->createCoaster({560.0f, a + 1.0f, 488.0f}, kPi / 2.0f, coasters::RollerCoaster);
    if (coaster != game::kNoRide) {
        for (const DemoTrackPiece& p : demoCoasterPieces())
            coasterTool->addPieceAssisted(coaster, piece(p.type), p.chain != 0);
        // The last piece may already have closed it; closing again is harmless.
        if (!park.coasters.coasters[coaster].closed) coasterTool->closeCircuit(coaster);
        coasters::Coaster& c = park.coasters.coasters[coaster];
        c.name = "El Dragón de Acero";
        c.mainColor = 2;
        c.supportColor = 9;
        c.carColor = 4;
        c.queue.mazeEnabled = 1;
        c.queue.capacity = 90;
        park.coasters.markChanged(coaster);

        // The maze is laid out from the station's entrance once the ride is
        // built. Its green arch faces the loop's north side: a path from there
        // leads guests into the maze, or they would queue at the nearest path
        // and never walk it.
        rideSystem->tick(0.0f);
        const coasters::CoasterRuntime* rt = rideSystem->runtime(coaster);
        if (rt && rt->queue) {
            const glm::vec3 arch = rt->queue->entrance;
            pathTool->width = 4.0f;
            path(arch.x, 452.0f, arch.x, arch.z);
        }
    }

    // 6. Flat rides on the plaza's east side.
    const auto flatRide = [&](uint8_t type, float x, float z) {
        coasterTool->createFlatRide(coasters::FlatRideType(type), {x, h(x, z), z}, 0.0f);
    };
    flatRide(5, 590, 478);
    flatRide(1, 582, 528);
    flatRide(0, 548, 534);

    // 7. The water slide, 17 m up, left open.
    const float slideY = std::round((h(452.0f, 478.0f) + kDemoSlideHeight) * 4.0f) / 4.0f;
    const uint64_t slide = coasterTool->createCoaster({452.0f, slideY, 478.0f}, kPi, coasters::WaterSlide);
    if (slide != game::kNoRide) {
        for (uint8_t type : demoSlidePieces()) coasterTool->addPieceAssisted(slide, piece(type), false);
        park.coasters.coasters[slide].name = "Tobogán Cascada";
        park.coasters.markChanged(slide);

        // 8. The splash pool where the slide ends, and the plaza fountain.
        const coasters::TrackPath track = coasters::buildTrackPath(park.coasters.coasters[slide]);
        const glm::vec3 end = track.endCursor.position;
        glm::vec3 ahead = track.endCursor.forward();
        ahead.y = 0.0f;
        const float len = glm::length(ahead);
        ahead = len > 1e-6f ? ahead / len : glm::vec3(0.0f, 0.0f, -1.0f);
        const glm::vec3 c = end + 6.0f * ahead;
        waterTool->createPool({c.x - 9.0f, c.z - 9.0f}, {c.x + 9.0f, c.z + 9.0f});
    }
    waterTool->createFountain({512.0f, 0.0f, 510.0f});

    // 9. The motorbike circuit.
    const uint64_t bikes =
        coasterTool->createCoaster({470.0f, h(470.0f, 430.0f) + 0.4f, 430.0f}, kPi / 2.0f, coasters::MotorbikeCircuit);
    if (bikes != game::kNoRide) {
        for (int round = 0; round < 2; ++round)
            for (uint8_t type : {1, 9, 13, 11, 13, 1, 4, 4}) coasterTool->addPieceAssisted(bikes, piece(type), false);
        if (!park.coasters.coasters[bikes].closed) coasterTool->closeCircuit(bikes);
        coasters::Coaster& c = park.coasters.coasters[bikes];
        c.name = "Circuito Barro y Polvo";
        c.bankDegrees = 45.0f;
        park.coasters.markChanged(bikes);
    }

    // 10. More flat rides round the loop.
    flatRide(6, 548, 440);
    flatRide(4, 486, 470);
    flatRide(3, 536, 470);
    flatRide(2, 466, 530);

    // 11. Buildings: 96 objects.
    const auto place = [&](const buildings::PlacedObject& o) { buildTool->placeObject(o); };
    const auto ground = [&](uint16_t p, uint8_t colour, float x, float z, float yaw = 0.0f) {
        place(object(p, colour, x, h(x, z), z, yaw));
    };
    // Shops.
    ground(13, 2, 498, 572, kPi);
    ground(14, 6, 526, 572, kPi);
    ground(16, 7, 498, 546, kPi);
    ground(17, 4, 526, 546, kPi);
    ground(15, 0, 476, 560, kPi / 2.0f);
    ground(13, 3, 572, 500, kPi / 2.0f);
    ground(14, 5, 452, 500, -kPi / 2.0f);
    // A round tower with a dome and a flag.
    const float t = h(486.0f, 500.0f);
    for (int k = 0; k < 4; ++k) {
        const float alpha = float(k) * kPi / 2.0f;
        const float x = 486.0f + 2.0f * std::sin(alpha), z = 500.0f + 2.0f * std::cos(alpha);
        place(object(42, 4, x, t, z, alpha));
        place(object(42, 4, x, t + 3.0f, z, alpha));
    }
    place(object(21, 2, 486, t + 6.0f, 500));
    place(object(23, 2, 486, t + 9.0f, 500));
    // A glass pavilion with a hand-made roof.
    const float u = h(538.0f, 500.0f);
    const float roofTilt = 35.0f * kPi / 180.0f;
    place(object(3, 0, 538, u, 500));
    place(object(43, 0, 538, u + 0.2f, 498));
    place(object(43, 0, 538, u + 0.2f, 502));
    place(object(44, 0, 536, u + 0.2f, 500, kPi / 2.0f));
    place(object(2, 0, 540, u + 0.2f, 500, kPi / 2.0f));
    place(object(49, 1, 538, u + 3.2f, 498.95f, 0.0f, -roofTilt));
    place(object(49, 1, 538, u + 3.2f, 501.05f, 0.0f, roofTilt));
    place(object(47, 0, 535, u + 0.2f, 497));
    place(object(47, 0, 541, u + 0.2f, 497));
    place(object(48, 8, 538, u + 4.7f, 497));
    // A terrace with parasols, columns and a mirror.
    for (float x : {496.0f, 504.0f, 512.0f}) {
        ground(26, 8, x, 488);
        ground(46, 0, x - 4.0f, 484);
    }
    ground(45, 0, 512, 480);
    // The avenue: lamps, benches, bins and planters.
    for (float z = 556.0f; z <= 640.0f; z += 14.0f) {
        ground(10, 9, 506, z);
        ground(10, 9, 518, z);
        ground(9, 8, 506.5f, z + 6.0f, kPi / 2.0f);
        ground(9, 8, 517.5f, z + 6.0f, -kPi / 2.0f);
        ground(11, 5, 506, z + 10.0f);
        ground(12, 3, 518, z + 10.0f);
    }
    // The plaza's edge.
    for (float x = 436.0f; x <= 580.0f; x += 16.0f) {
        ground(10, 9, x, 516);
        ground(11, 5, x + 6.0f, 516);
    }

    // 12. Plants: woods round the park, flower beds along the avenue, rocks.
    const auto plant = [&](float x, float z, float radius, float seconds, const std::vector<uint8_t>& species) {
        vegetationTool->plantArea({x, h(x, z), z}, radius, seconds, species);
    };
    for (const glm::vec2 c : {glm::vec2(430, 610), glm::vec2(594, 610), glm::vec2(420, 570), glm::vec2(604, 570),
                              glm::vec2(560, 620), glm::vec2(464, 620), glm::vec2(620, 490), glm::vec2(404, 490),
                              glm::vec2(560, 420), glm::vec2(466, 420), glm::vec2(650, 430)})
        plant(c.x, c.y, 17.0f, 1.4f, {0, 1, 3});
    for (float z = 552.0f; z <= 640.0f; z += 11.0f) {
        plant(501, z, 3.2f, 0.4f, {4, 3});
        plant(523, z, 3.2f, 0.4f, {4, 3});
    }
    plant(660, 415, 22.0f, 1.0f, {5, 1});

    // 13. Sectors.
    managementSystem->addSector({480.0f, 530.0f}, {546.0f, 660.0f}, "Entrada y avenida");
    managementSystem->addSector({540.0f, 440.0f}, {620.0f, 545.0f}, "Zona de emociones");
    managementSystem->addSector({410.0f, 440.0f}, {490.0f, 545.0f}, "Zona de agua");
    managementSystem->addSector({430.0f, 415.0f}, {600.0f, 460.0f}, "Zona de motor");

    // 14. Staff: five cleaners, the first four each in a sector, and three mechanics.
    for (int i = 0; i < 5; ++i) managementSystem->hireStaff(management::Cleaner);
    for (int i = 0; i < 3; ++i) managementSystem->hireStaff(management::Mechanic);
    assignCleanersToSectors(park.management);

    // 15. Walking obstacles and the guests' picture of the world.
    updateWalkObstacles();
    guestSystem->invalidateWorldCache();

    // 16. The summary.
    uint64_t rides = 0;
    for (const coasters::Coaster& c : park.coasters.coasters) rides += c.exists ? 1 : 0;
    return fmt::format("{} atracciones, {} objetos, {} plantas, {} caminos y {} empleados", rides,
                       park.objects.liveCount, park.plants.liveCount, park.paths.liveSegmentCount(),
                       park.management.staff.size());
}

} // namespace zlvr
