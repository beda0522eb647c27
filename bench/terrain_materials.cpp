// How long the ground textures take on the CPU at start-up (one core): the
// four 512-pixel material colours, their relief maps and the grass variation,
// i.e. everything terrain::createMaterialTextures computes before uploading.
//
//   build/bin/terrain_materials [--runs N]

#include "BenchTiming.h"
#include "engine/render/TextureToolkit.h"
#include "terrain/TerrainMaterials.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace zlvr;
using bench::bestOf;
using bench::msSince;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 3);

    const char* names[4] = {"hierba", "tierra", "roca", "arena"};
    const render::SurfaceMapParams relief[4] = {
        {1.6f, 0.85f, 1.0f, 2.0f}, {2.0f, 0.75f, 0.95f, 1.8f}, {2.8f, 0.55f, 0.9f, 1.5f}, {1.1f, 0.8f, 0.95f, 2.2f}};
    double total = 0.0;
    for (uint8_t m = 0; m < 4; ++m) {
        std::vector<uint8_t> pixels;
        const double colourMs = bestOf(runs, [&] { pixels = terrain::generateMaterialTexture(m, 512); });
        const double reliefMs = bestOf(runs, [&] { (void)render::buildSurfaceMap(pixels, 512, relief[m]); });
        fmt::print("{:<8} color {:7.1f} ms   relieve {:7.1f} ms\n", names[m], colourMs, reliefMs);
        total += colourMs + reliefMs;
    }
    const double variationMs = bestOf(runs, [] { (void)terrain::generateGrassVariation(); });
    fmt::print("variación del césped {:7.1f} ms\n", variationMs);
    total += variationMs;
    fmt::print("total CPU de las texturas del terreno: {:.1f} ms (objetivo: unos cientos de ms)\n", total);
    return 0;
}
