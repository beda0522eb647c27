// How long the 50 built-in building pieces take to generate at start-up (one
// core, before anything is uploaded), against the whole catalog loading with
// an empty models folder; with the vertex and triangle totals they produce.
//
//   build/bin/builtin_pieces [--runs N]

#include "BenchTiming.h"
#include "buildings/PieceCatalog.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace zlvr;
using bench::bestOf;
using bench::msSince;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 20);

    size_t vertices = 0, triangles = 0, parts = 0;
    double slowest = 0.0;
    buildings::PieceId slowestId = 0;
    const double all = bestOf(runs, [&] {
        vertices = triangles = parts = 0;
        for (buildings::PieceId id = 0; id < buildings::kBuiltInPieceCount; ++id) {
            const buildings::PieceInfo piece = buildings::buildPiece(id);
            for (const buildings::PiecePart& p : piece.parts) {
                vertices += p.mesh.vertices.size();
                triangles += p.mesh.indices.size() / 3;
            }
            parts += piece.parts.size();
        }
    });
    for (buildings::PieceId id = 0; id < buildings::kBuiltInPieceCount; ++id) {
        const double ms = bestOf(runs, [&] { (void)buildings::buildPiece(id); });
        if (ms > slowest) slowest = ms, slowestId = id;
    }
    const double catalog = bestOf(runs, [&] {
        (void)buildings::loadPieceCatalog("/nonexistent-models-folder", nullptr);
    });

    const double meshBytes = double(vertices) * 32.0 + double(triangles) * 12.0;
    fmt::print("50 built-in pieces: {:.3f} ms (best of {}), {} parts, {} vertices, {} triangles, {:.2f} MiB of mesh\n",
               all, runs, parts, vertices, triangles, meshBytes / (1024.0 * 1024.0));
    fmt::print("slowest piece: {} ({:.3f} ms, {:.0f}% of all)\n", slowestId, slowest, 100.0 * slowest / all);
    fmt::print("catalog without models: {:.3f} ms ({:.2f}x the pieces alone)\n", catalog, catalog / all);
    return 0;
}
