// What one terrain brush stroke costs the undo history on a new park's
// 1025 x 1025 grid: the time of a tick's capture and brush step, the commit,
// undo and redo, and the bytes kept compared with a whole copy of the grid;
// then a long session of large strokes against the step and byte limits.
//
//   build/bin/undo_stroke [--runs N]

#include "BenchTiming.h"
#include "game/UndoHistory.h"
#include "terrain/TerrainBrush.h"

#include <fmt/format.h>

#include <chrono>

using namespace zlvr;
using bench::bestOf;
using bench::msSince;

namespace {

// A stroke of `ticks` brush steps from (100, 100) towards (900, 700).
void stroke(terrain::TerrainGrid& grid, game::UndoHistory& history, float radius, int ticks, double* tickMs) {
    terrain::BrushSettings settings;
    settings.radius = radius;
    terrain::BrushAnchor anchor;
    anchor.point = {100.0f, grid.heightAt(100.0f, 100.0f), 100.0f};
    anchor.height = anchor.point.y;
    history.begin("Subir");
    double worst = 0.0;
    for (int i = 0; i < ticks; ++i) {
        const float t = ticks < 2 ? 1.0f : float(i) / float(ticks - 1);
        const glm::vec3 c(100.0f + 800.0f * t, 0.0f, 100.0f + 600.0f * t);
        const auto start = std::chrono::steady_clock::now();
        history.recordTerrain(grid, terrain::brushRect(grid, terrain::BrushMode::Raise, settings, c, anchor));
        terrain::applyBrush(grid, terrain::BrushMode::Raise, settings, c, anchor, 1.0f / 60.0f);
        worst = std::max(worst, msSince(start));
    }
    if (tickMs) *tickMs = worst;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 3);
    const double gridBytes = 1025.0 * 1025.0 * 8.0;

    for (const float radius : {10.0f, 40.0f, 120.0f}) {
        terrain::TerrainGrid grid(1025);
        game::UndoHistory history(64, 100);
        double worstTick = 0.0;
        const double strokeMs = bestOf(1, [&] { stroke(grid, history, radius, 600, &worstTick); });
        const double commitMs = bestOf(1, [&] { history.commit(grid); });
        const double undoMs = bestOf(runs, [&] {
            history.undo(grid);
            history.redo(grid);
        });
        fmt::print("radio {:5.0f} m: 600 ticks {:8.1f} ms (peor tick {:6.2f} ms), commit {:6.2f} ms, "
                   "deshacer+rehacer {:7.2f} ms, paso {:7.2f} MB = {:.2f} x copia entera ({:.1f} MB)\n",
                   radius, strokeMs, worstTick, commitMs, undoMs, double(history.bytes()) / 1048576.0,
                   double(history.bytes()) / (2.0 * gridBytes), 2.0 * gridBytes / 1048576.0);
    }

    // A long session: 150 wide strokes, each one its own step.
    terrain::TerrainGrid grid(1025);
    game::UndoHistory history(64, 100);
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < 150; ++s) {
        stroke(grid, history, 120.0f, 120, nullptr);
        history.commit(grid);
    }
    fmt::print("sesión de 150 trazos anchos: {:.0f} ms, {} pasos guardados, {:.1f} MB (límite {:.0f} MB)\n",
               msSince(start), history.undoCount(), double(history.bytes()) / 1048576.0,
               double(game::kUndoByteBudget) / 1048576.0);
    return 0;
}
