// How long the vegetation takes on the CPU at start-up (one core): the eight
// 128-pixel foliage textures, the seven species with their meshes and the two
// grass tufts, i.e. everything VegetationRenderer computes before uploading.
//
//   build/bin/vegetation_startup [--runs N]

#include "BenchTiming.h"
#include "vegetation/FoliageTextures.h"
#include "vegetation/PlantMeshes.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace zlvr;
using bench::bestOf;
using bench::msSince;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 5);

    size_t bytes = 0;
    const double textures = bestOf(runs, [&] {
        bytes = 0;
        for (uint8_t k = 0; k < vegetation::kFoliageKindCount; ++k) bytes += vegetation::generateFoliageTexture(k, 128).size();
    });
    size_t triangles = 0;
    const double species = bestOf(runs, [&] {
        triangles = 0;
        for (uint8_t s = 0; s < vegetation::kSpeciesCount; ++s) {
            const vegetation::PlantSpecies sp = vegetation::buildSpecies(s);
            for (const auto& p : sp.nearParts) triangles += p.mesh.indices.size() / 3;
            for (const auto& p : sp.farParts) triangles += p.mesh.indices.size() / 3;
        }
    });
    size_t tuftTriangles = 0;
    const double tufts = bestOf(runs, [&] {
        tuftTriangles = vegetation::buildGrassTuftMesh(14, 2, 0.2f, 0.011f, 71).indices.size() / 3 +
                        vegetation::buildGrassTuftMesh(12, 1, 0.34f, 0.02f, 72).indices.size() / 3;
    });
    fmt::print("texturas de follaje (8 x 128 px): {:.2f} ms ({} bytes)\n", textures, bytes);
    fmt::print("especies (7, cerca y lejos):      {:.2f} ms ({} triángulos)\n", species, triangles);
    fmt::print("matas de césped (2):              {:.3f} ms ({} triángulos)\n", tufts, tuftTriangles);
    fmt::print("total de arranque:                {:.2f} ms\n", textures + species + tufts);
    return 0;
}
