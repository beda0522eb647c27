// Self-test blocks of terrain, paths and saving: the terrain brush (tick 5),
// straight paths and a T junction (tick 8), undo, curves and a crossing
// (tick 10), and a save, change and load of the whole park (tick 15).

#include "frontend/Autotest.h"

#include "app/App.h"
#include "game/BuildTool.h"
#include "game/PathTool.h"
#include "game/TerrainTool.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainBrush.h"

#include <spdlog/spdlog.h>

#include <cmath>

namespace zlvr {

namespace {


// A point on the ground plane at height 0.
glm::vec3 flat(float x, float z) { return {x, 0.0f, z}; }

bool routeBetween(const paths::PathNetwork& net, glm::vec3 a, glm::vec3 b) {
    // Each end must snap to a node within 1 m. A missing node or an empty shortest path means no
    // route.
    const uint32_t na = net.nearestNode(a, 1.0f);
    const uint32_t nb = net.nearestNode(b, 1.0f);
    if (na == paths::kNoIndex || nb == paths::kNoIndex) return false;
    return !net.shortestPath(na, nb).empty();
}

} // namespace

void autotestTerrainBrush(App& app, AutotestState&) {
    terrain::TerrainGrid& grid = app.park.terrain;
    const float dt = float(app.step);
    const float h0 = grid.sampleHeight(512, 520);

    terrain::BrushSettings raise;
    raise.radius = 22.0f;
    raise.strength = 1.0f;
    // A 150-step stroke along z = 520 from x 490 to 540 must lift the sample at (512, 520) by more
    // than 2 m.
    app.terrainTool->applyStroke(terrain::BrushMode::Raise, raise, flat(490, 520), flat(540, 520), 150, dt);
    app.autotestCheck(grid.sampleHeight(512, 520) > h0 + 2.0f, "subir eleva el terreno");

    terrain::BrushSettings level;
    level.radius = 14.0f;
    level.strength = 1.0f;
    level.hardness = 0.8f;
    level.snapHeights = 1;
    level.snapStep = 0.25f;
    app.terrainTool->applyStroke(terrain::BrushMode::Flatten, level, flat(440, 470), flat(440, 470), 90, dt);
    const float h = grid.sampleHeight(440, 470);
    // With a 0.25 m snap, four times the height must be within 0.01 of a whole number. For
    // example, h = 3.75 gives 15.
    app.autotestCheck(std::abs(4.0f * h - std::round(4.0f * h)) < 0.01f, "aplanar encaja a 0.25 m");

    terrain::BrushSettings paint;
    paint.radius = 5.0f;
    paint.strength = 1.0f;
    paint.paintMaterial = 1;
    app.terrainTool->applyStroke(terrain::BrushMode::Paint, paint, flat(440, 470), flat(600, 560), 900, dt);
    // Four splat channels per cell in row-major order, so this is channel 1 of cell (515, 520).
    // The bound check keeps the read inside splat for any grid size.
    const size_t dirt = (size_t(515) * grid.size + 520) * 4 + 1;
    app.autotestCheck(dirt < grid.splat.size() && grid.splat[dirt] > 150, "pintar tierra");
}

void autotestStraightPaths(App& app, AutotestState&) {
    game::PathTool& tool = *app.pathTool;
    const paths::PathNetwork& net = app.park.paths;
    const uint64_t s = net.liveSegmentCount();

    // Each call is on the left of &&, so every segment is placed even after one fails.
    bool placed = tool.placeStraight(flat(470, 600), flat(530, 600));
    placed = tool.placeStraight(flat(530, 600), flat(560, 640)) && placed;
    placed = tool.placeStraight(flat(560, 640), flat(500, 670)) && placed;
    placed = tool.placeStraight(flat(500, 670), flat(470, 600)) && placed;
    tool.style = paths::PathAsphalt;
    tool.width = 6.0f;
    // The asphalt branch starts at (500, 600), the middle of the first loop segment. That splits
    // the segment, so five placements add six segments.
    placed = tool.placeStraight(flat(500, 600), flat(500, 560)) && placed;

    app.autotestCheck(placed, "construir 5 tramos de camino");
    app.autotestCheck(net.liveSegmentCount() == s + 6, "el cruce parte el tramo (6 tramos)");
    app.autotestCheck(routeBetween(net, flat(500, 560), flat(560, 640)), "hay ruta entre dos extremos de la red");

    const uint32_t a = net.nearestNode(flat(470, 600), 1.0f);
    const uint32_t b = net.nearestNode(flat(530, 600), 1.0f);
    bool levelled = false;
    if (a != paths::kNoIndex && b != paths::kNoIndex) {
        const float ya = net.nodes[a].position.y, yb = net.nodes[b].position.y;
        // x = 515 lies 45 m of the 60 m from node a to node b. The levelled ground there should be
        // 0.25·ya + 0.75·yb, within 0.3 m.
        levelled = std::abs(ground(app, 515, 600) - (0.25f * ya + 0.75f * yb)) < 0.3f;
    }
    app.autotestCheck(levelled, "el terreno queda nivelado bajo el camino");
    app.autotestCheck(!tool.placeStraight(flat(600, 600), flat(600.5f, 600)), "rechaza tramos demasiado cortos");
}

void autotestPathUndoCurves(App& app, AutotestState&) {
    game::PathTool& tool = *app.pathTool;
    const paths::PathNetwork& net = app.park.paths;

    const uint64_t c0 = net.liveSegmentCount();
    app.undo();
    // Undo removes the branch and rejoins the split segment. For example, 6 segments become 4 (c0
    // - 2).
    app.autotestCheck(net.liveSegmentCount() == c0 - 2, "deshacer quita el último camino (y la división del tramo)");
    app.redo();
    app.autotestCheck(net.liveSegmentCount() == c0, "rehacer lo recupera");

    const uint64_t c1 = net.liveSegmentCount();
    // The curve runs from (430, 560) through the control point (405, 590) to (430, 620), and must
    // be cut into at least 8 segments. A single undo must remove all of them.
    const bool curved = tool.placeCurve(flat(430, 560), flat(405, 590), flat(430, 620));
    app.autotestCheck(curved && net.liveSegmentCount() >= c1 + 8, "construir un camino curvo en varios tramos");
    app.autotestCheck(routeBetween(net, flat(430, 560), flat(430, 620)),
                      "el camino curvo está conectado de punta a punta");

    const uint64_t c2 = net.liveSegmentCount();
    app.undo();
    app.autotestCheck(net.liveSegmentCount() == c1, "deshacer quita toda la curva de una vez");
    app.redo();
    app.autotestCheck(net.liveSegmentCount() == c2, "rehacer recupera la curva");

    const uint64_t c3 = net.liveSegmentCount();
    tool.style = paths::PathWood;
    // This wooden segment crosses the curve. The style is set back to asphalt right after so that
    // later placements are unchanged.
    const bool crossed = tool.placeStraight(flat(395, 600), flat(445, 580));
    tool.style = paths::PathAsphalt;
    bool fourWay = false;
    // Looks for any live node inside the box x 395–445, z 570–610 that joins exactly four
    // segments.
    for (uint32_t n = 0; n < net.nodes.size() && !fourWay; ++n) {
        const paths::PathNode& node = net.nodes[n];
        if (!node.alive) continue;
        const glm::vec3 p = node.position;
        fourWay = p.x > 395 && p.x < 445 && p.z > 570 && p.z < 610 && net.segmentsAtNode(n).size() == 4;
    }
    const uint64_t added = net.liveSegmentCount() - c3;
    spdlog::info("[autotest] Cruce: construido {}, tramos +{}, nodo de 4 tramos {}", crossed, added, fourWay);
    app.autotestCheck(crossed && fourWay && net.liveSegmentCount() >= c3 + 2,
                      "cruzar un camino crea un cruce de 4 tramos en vez de solaparse");
}

void autotestSaveAndLoad(App& app, AutotestState&) {
    ParkState& park = app.park;
    const size_t pools = park.water.pools.size();
    const uint32_t rides = countLiveCoasters(park.coasters.coasters);
    ++park.terrain.revision;
    // The heights are copied by value, so the later comparisons are against the terrain as it was
    // saved.
    const std::vector<float> heights = park.terrain.heights;
    const uint64_t segments = park.paths.liveSegmentCount();
    const uint64_t objects = park.objects.liveCount;
    const uint64_t plants = park.plants.liveCount;

    const bool saved = autotestSaveFresh(app);

    terrain::BrushSettings raise;
    raise.radius = 30.0f;
    raise.strength = 1.0f;
    app.terrainTool->applyStroke(terrain::BrushMode::Raise, raise, flat(300, 300), flat(300, 300), 60, float(app.step));
    // (500, 580) lies on the asphalt branch from (500, 600) to (500, 560), so one live segment is
    // deleted.
    app.pathTool->deleteSegmentAt(flat(500, 580));
    ++park.terrain.revision;
    app.autotestCheck(park.terrain.heights != heights && park.paths.liveSegmentCount() != segments,
                      "el parque cambió después de guardar");

    app.loadPark();
    ++park.terrain.revision;
    // A failed save or load must fail every comparison, even one that would
    // match by chance.
    const bool loaded = saved && !app.lastLoadFailed;
    app.autotestCheck(loaded && park.terrain.heights == heights, "cargar recupera el terreno");
    app.autotestCheck(loaded && park.paths.liveSegmentCount() == segments, "cargar recupera los caminos");
    app.autotestCheck(loaded && park.objects.liveCount == objects, "cargar recupera los edificios");
    app.autotestCheck(loaded && park.plants.liveCount == plants, "cargar recupera la vegetación");
    app.autotestCheck(loaded && countLiveCoasters(park.coasters.coasters) == rides,
                      "cargar recupera las montañas rusas y toboganes");
    app.autotestCheck(loaded && park.water.pools.size() == pools, "cargar recupera las piscinas");
}

} // namespace zlvr
