// Self-test blocks of buildings and plants: fifteen objects with picking and
// deletion (tick 12, before the motorbike), planting and erasing (tick 13),
// the sample model, theme pieces and a hand-made roof (tick 23), stairs
// snapping (tick 26) and a dragged row of benches (tick 29).

#include "frontend/Autotest.h"

#include "app/App.h"
#include "buildings/BuildingRenderer.h"
#include "buildings/PieceSnapping.h"
#include "engine/platform/SmallMath.h"
#include "game/BuildTool.h"
#include "game/TerrainTool.h"
#include "game/VegetationTool.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainBrush.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace zlvr {

namespace {

constexpr const char* kSampleModel = "globo_aerostatico.glb";

// Rounds to the nearest 0.25 m: 3.37 gives 13.48 quarters, which rounds to 13, so the result is
// 3.25.
float snap(float h) { return std::round(h * 4.0f) / 4.0f; }

const buildings::PieceCatalog& catalog(const App& app) { return app.buildingRenderer->catalog; }

bool near(float a, float b) { return std::abs(a - b) <= 0.01f; }

} // namespace

void autotestObjects(App& app, AutotestState&) {
    terrain::BrushSettings pad;
    pad.radius = 12.0f;
    pad.strength = 1.0f;
    pad.hardness = 0.9f;
    pad.snapHeights = 1;
    const glm::vec3 centre(516.0f, ground(app, 516, 624), 624.0f);
    // Flattens a 12 m pad first, so the block's pieces stand on level ground at one height.
    app.terrainTool->applyStroke(terrain::BrushMode::Flatten, pad, centre, centre, 90, float(app.step));

    // The height is read again after the flattening, so the objects sit on the new ground, rounded
    // to 0.25 m.
    const float y0 = snap(ground(app, 516, 624));
    AutotestBlock block{app, glm::vec3(516.0f, y0, 624.0f)};
    const uint64_t before = app.park.objects.liveCount;
    struct Row {
        buildings::PieceId piece;
        glm::vec3 offset;
        float yawDeg;
        uint8_t colour;
    };
    // Fifteen rows, matching the count checked below. Offsets are metres from the pad centre, and
    // yaw is in degrees.
    static const Row rows[] = {
        {3, {0, 0, 0}, 0, 0},       {2, {0, 0.2f, 2}, 0, 1},   {1, {0, 0.2f, -2}, 0, 1},  {1, {2, 0.2f, 0}, 90, 1},
        {0, {-2, 0.2f, 0}, 90, 1},  {5, {0, 3.2f, 0}, 0, 2},   {13, {-8, 0, 2}, 0, 3},    {14, {8, 0, 2}, 0, 6},
        {15, {0, 0, -9}, 180, 0},   {10, {-4, 0, 5}, 0, 9},    {9, {-2, 0, 5.5f}, 180, 0}, {10, {4, 0, 5}, 0, 9},
        {9, {2, 0, 5.5f}, 180, 0},  {12, {-5, 0, -4}, 0, 0},   {11, {5, 0, 4.5f}, 0, 5},
    };
    for (const Row& r : rows) block.autotestPlaceObject(r.piece, r.offset, r.yawDeg * kDegree, r.colour);
    app.autotestCheck(app.park.objects.liveCount == before + 15, "colocar 15 objetos");

    // The ray points straight down from 50 m above a point 1 m off the centre in both x and z. A
    // normal with y above 0.9 means the hit was on an upward face.
    const render::Ray down{glm::vec3(517.0f, y0 + 50.0f, 625.0f), glm::vec3(0.0f, -1.0f, 0.0f)};
    const std::optional<buildings::ObjectHit> hit = app.park.objects.pick(down, catalog(app));
    app.autotestCheck(hit && hit->normal.y > 0.9f, "el rayo detecta la cara superior del edificio");

    // The fence is placed only to test delete, undo and redo. Each of the three checks also needs
    // removed, so a failed removal fails all three.
    const int32_t fence = block.autotestPlaceObject(8, {0, 0, 8}, 0.0f, 0);
    const bool removed = app.buildTool->removeObject(uint32_t(fence));
    app.autotestCheck(removed && !app.park.objects.find(uint32_t(fence)), "borrar objeto");
    app.undo();
    app.autotestCheck(removed && app.park.objects.find(uint32_t(fence)), "deshacer el borrado lo recupera");
    app.redo();
    app.autotestCheck(removed && !app.park.objects.find(uint32_t(fence)), "rehacer lo vuelve a borrar");
}

void autotestPlants(App& app, AutotestState&) {
    game::VegetationTool& tool = *app.vegetationTool;
    const vegetation::PlantStore& plants = app.park.plants;
    uint64_t n = tool.plantArea(glm::vec3(470, 0, 640), 35.0f, 6.0f, {0, 3});
    n += tool.plantArea(glm::vec3(575, 0, 600), 30.0f, 6.0f, {1, 5});
    n += tool.plantArea(glm::vec3(516, 0, 640), 12.0f, 4.0f, {4, 2});
    app.autotestCheck(n > 40, "plantar vegetación con el pincel");
    // These are equal only when the store had no live plants before this block.
    app.autotestCheck(plants.liveCount == n, "el almacén cuenta todas las plantas");

    bool offPaths = true;
    for (const vegetation::PlantInstance& p : plants.plants)
        if (p.alive && app.park.paths.nearestSegment(glm::vec3(p.x, p.y, p.z), 0.0f)) offPaths = false;
    app.autotestCheck(offPaths, "ninguna planta encima de un camino");

    const uint64_t p = plants.liveCount;
    const uint64_t e = tool.eraseCircle(glm::vec3(575, 0, 600), 10.0f);
    // p - e holds only if exactly the reported number of plants went.
    app.autotestCheck(e > 0 && plants.liveCount == p - e, "borrar plantas en un radio");
    app.undo();
    app.autotestCheck(plants.liveCount == p, "deshacer el borrado de plantas");
    app.redo();
    // Redo followed by undo exercises redoing the erase; the block ends with the erased plants
    // restored.
    app.undo();
}

void autotestModelsAndTheme(App& app, AutotestState&) {
    const buildings::PieceCatalog& cat = catalog(app);
    const buildings::PlacedObjectStore& objects = app.park.objects;
    const uint64_t o = objects.liveCount;

    std::optional<buildings::PieceId> model;
    for (const buildings::PieceInfo& piece : cat.pieces)
        if (piece.modelFile == kSampleModel) model = piece.id;
    app.autotestCheck(model.has_value(), "el modelo 3D de ejemplo aparece en el catálogo");

    AutotestBlock block{app, glm::vec3(0.0f)};
    std::map<uint32_t, uint32_t> perTheme;
    // Ids 18 to 49 are 32 pieces, the number the check expects, so the catalog must reach id 49.
    // Each theme gets its own 34 m band starting at z = 700, with ten pieces 7 m apart per row and
    // rows 9 m apart. The third piece of theme 2 lands at x = 344, z = 768.
    for (buildings::PieceId id = 18; id <= 49 && id < cat.size(); ++id) {
        const uint32_t theme = cat[id].theme;
        const uint32_t k = perTheme[theme]++;
        const float x = 330.0f + 7.0f * float(k % 10), z = 700.0f + 34.0f * float(theme) + 9.0f * float(k / 10);
        // The origin is zero, so the offset is the world position; the colour cycles through id %
        // 10.
        block.autotestPlaceObject(id, glm::vec3(x, ground(app, x, z), z), 0.0f, uint8_t(id % 10));
    }
    if (model) block.autotestPlaceObject(*model, glm::vec3(365.0f, ground(app, 365, 685), 685.0f), 0.0f, 0);
    app.autotestCheck(objects.liveCount == o + 32 + (model ? 1 : 0), "colocar las piezas temáticas y el globo");

    // A roof built by hand: four walls and two tilted slopes.
    block.origin = glm::vec3(300.0f, ground(app, 300, 700), 700.0f);
    block.autotestPlaceObject(0, {0, 0, -2}, 0.0f, 1);
    block.autotestPlaceObject(43, {0, 0, 2}, 0.0f, 1);
    block.autotestPlaceObject(2, {-2, 0, 0}, 90.0f * kDegree, 1);
    block.autotestPlaceObject(45, {2, 0, 0}, 90.0f * kDegree, 1);
    // Two slopes sit 3 m up and 1.05 m either side of the centre line, tilted by mirrored angles
    // of 0.6109 rad, about 35 degrees.
    const int32_t slopeA = block.autotestPlaceTiltedObject(49, {0, 3, -1.05f}, 0.0f, -0.6109f, 2);
    const int32_t slopeB = block.autotestPlaceTiltedObject(49, {0, 3, 1.05f}, 0.0f, 0.6109f, 2);
    const buildings::PlacedObject* a = objects.find(uint32_t(slopeA));
    const buildings::PlacedObject* b = objects.find(uint32_t(slopeB));
    app.autotestCheck(a && (a->tiltX != 0.0f || a->tiltZ != 0.0f) && b && b->isTilted(),
                      "tejado hecho a mano con dos faldones inclinados");

    for (int i = 0; i < 4; ++i) {
        const float angle = 90.0f * float(i) * kDegree;
        // Four pieces stand on a 2 m circle around (10, 0, 0) from the origin, each yawed to its
        // own angle: i = 1 gives 90 degrees at (12, 0, 0).
        block.autotestPlaceObject(42, {10.0f + 2.0f * std::sin(angle), 0.0f, 2.0f * std::cos(angle)}, angle, 4);
    }
    block.autotestPlaceTiltedObject(47, {16, 0, 0}, 0.0f, 0.0f, 0);
    block.autotestPlaceTiltedObject(46, {19, 0, 0}, 0.0f, 0.0f, 0);
    block.autotestPlaceTiltedObject(48, {17.5f, 4.5f, 0}, 90.0f * kDegree, 0.0f, 8);

    const char* kept = "guardar y cargar conserva los objetos con modelos 3D";
    // Without the sample model the save-and-load check cannot be made, so it is recorded as failed
    // instead of being skipped.
    if (!model) {
        autotestCannotCheck(app, kept, fmt::format("falta el modelo {}", kSampleModel));
        return;
    }
    const uint64_t k = objects.liveCount;
    const bool saved = autotestSaveFresh(app);
    app.loadPark();
    bool found = false;
    for (const buildings::PlacedObject& object : app.park.objects.objects)
        found = found || (object.alive && object.piece == *model);
    // Passes only if the save succeeded, the load did not fail, the model survived and the live
    // count equals the one taken just before saving.
    app.autotestCheck(saved && !app.lastLoadFailed && found && app.park.objects.liveCount == k, kept);
}

void autotestStairs(App& app, AutotestState&) {
    constexpr buildings::PieceId kStairs = 7;
    const float y1 = snap(ground(app, 450, 690));
    AutotestBlock block{app, glm::vec3(0.0f)};
    block.autotestPlaceObject(kStairs, glm::vec3(450.0f, y1, 690.0f), 0.0f, 0);
    std::vector<glm::vec3> row = {glm::vec3(450.0f, y1, 690.0f)};

    bool ok = true;
    // The first stair is placed directly; each later pass snaps a stair up and ahead of the last
    // one, then snaps one beside it. A failed snap or a misplaced side stair ends the loop through
    // ok.
    for (int j = 0; j < 3 && ok; ++j) {
        if (j > 0) {
            const glm::vec3 p = row.back();
            // The probe point lies 0.4 m across, 2 m below and 3.3 m ahead of the last stair;
            // snapToWall turns it into a snapped position or nothing.
            const auto up = buildings::snapToWall(app.park.objects, catalog(app), kStairs, 0.0f,
                                                  p + glm::vec3(0.4f, -2.0f, 3.3f));
            if (!up) {
                ok = false;
                break;
            }
            block.autotestPlaceObject(kStairs, up->position, 0.0f, 0);
            row.push_back(up->position);
        }
        const glm::vec3 q = row.back();
        const auto side =
            buildings::snapToWall(app.park.objects, catalog(app), kStairs, 0.0f, q + glm::vec3(1.7f, 0.5f, -0.6f));
        ok = side && near(side->position.y, q.y) && near(side->position.x, q.x + 2.0f);
        // The side stair is placed whenever a snap was found, even if its position failed the
        // check, so it joins the store the later snaps search.
        if (side) block.autotestPlaceObject(kStairs, side->position, 0.0f, 0);
    }
    // The third flight must end 6 m above and 8 m along z from the first.
    ok = ok && row.size() == 3 && near(row[2].y, row[0].y + 6.0f) && near(row[2].z, row[0].z + 8.0f);
    app.autotestCheck(ok, "las escaleras encajan lado a lado y en fila subiendo un tramo");
}

void autotestBenchRow(App& app, AutotestState&) {
    const buildings::PlacedObjectStore& objects = app.park.objects;
    app.buildTool->piece = 9;
    const uint64_t o = objects.liveCount;
    // Drags a row along x = 380 from z = 640 to 660; c is how many benches the tool placed.
    const uint64_t c = app.buildTool->placeRow(glm::vec3(380, 0, 640), glm::vec3(380, 0, 660));
    bool aligned = true;
    float maxZ = -1e9f;
    for (const buildings::PlacedObject& object : objects.objects) {
        // Only benches on the x = 380 line count, which can include any placed there earlier.
        if (!object.alive || object.piece != 9 || std::abs(object.x - 380.0f) >= 0.01f) continue;
        aligned = aligned && std::abs(object.yaw + 90.0f * kDegree) <= 0.01f;
        maxZ = std::max(maxZ, object.z);
    }
    // Every bench on the line must face yaw -90 degrees, and none may pass the drag's end at z =
    // 660.
    app.autotestCheck(c > 4 && aligned && objects.liveCount == o + c && maxZ <= 660.01f,
                      "arrastrar crea una hilera de bancos alineados");
    // One undo must take away all c benches, so the row is a single history entry; the redo leaves
    // the row in the park.
    app.undo();
    app.autotestCheck(objects.liveCount == o, "deshacer quita la hilera entera de una vez");
    app.redo();
}

} // namespace zlvr
