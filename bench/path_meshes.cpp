// What a new path revision costs each consumer on the CPU (one core): the
// path meshes with their curbs, the walk surface made from them, and the
// walk-surface queries that grass scattering and crowds make by the thousand,
// and what one path revision costs all four consumers (terrain stamping, path
// drawing, vegetation, guests) now that they share one build.
// The network is a park-sized lattice of junctions with gentle bends between.
//
//   build/bin/path_meshes [--runs N] [--side N]

#include "BenchTiming.h"
#include "paths/PathGeometry.h"
#include "paths/PathMeshes.h"
#include "paths/WalkSurface.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

using namespace zlvr;
using bench::bestOf;
using bench::msSince;

namespace {

// side x side junctions 24 m apart, each lattice edge bent once in the middle.
paths::PathNetwork lattice(int side) {
    paths::PathNetwork net;
    std::vector<uint32_t> at(size_t(side) * size_t(side));
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) at[size_t(z * side + x)] = net.addNode({100.0f + 24.0f * x, 1.0f, 100.0f + 24.0f * z});
    const auto join = [&](uint32_t a, uint32_t b, glm::vec3 kink, uint8_t style) {
        const glm::vec3 mid = (net.nodes[a].position + net.nodes[b].position) * 0.5f + kink;
        const uint32_t m = net.addNode(mid);
        net.addSegment(a, m, 4.0f, style);
        net.addSegment(m, b, 4.0f, style);
    };
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const uint32_t here = at[size_t(z * side + x)];
            if (x + 1 < side) join(here, at[size_t(z * side + x + 1)], {0, 0, 3}, uint8_t((x + z) % 3));
            if (z + 1 < side) join(here, at[size_t((z + 1) * side + x)], {3, 0, 0}, uint8_t((x + z + 1) % 3));
        }
    return net;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int side = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::stoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--side") == 0) side = std::max(2, std::stoi(argv[i + 1]));
    }
    const paths::PathNetwork net = lattice(side);
    paths::PathMeshes meshes;
    const double meshMs = bestOf(runs, [&] { meshes = paths::buildPathMeshes(net); });
    size_t triangles = 0;
    for (const render::MeshData& m : meshes.surfaces) triangles += m.indices.size() / 3;

    paths::WalkSurface surface;
    const double surfaceMs = bestOf(runs, [&] { surface = paths::buildWalkSurface(meshes); });

    const int queries = 1'000'000;
    int hits = 0;
    const float span = 24.0f * float(side - 1) + 20.0f;
    const double queryMs = bestOf(runs, [&] {
        hits = 0;
        for (uint32_t q = 0; q < uint32_t(queries); ++q) {
            const float x = 90.0f + span * float((q * 7919u) % 1000u) / 1000.0f;
            const float z = 90.0f + span * float((q / 1000u) % 1000u) / 1000.0f;
            hits += surface.contains({x, 0.0f, z}, 1e9f) ? 1 : 0;
        }
    });

    // One edit per run: alternate between the network and a copy with one node
    // raised, so that each run is a new revision seen by all four consumers.
    paths::PathNetwork edited = net;
    edited.nodes[0].position.y += 0.01f;
    int flip = 0;
    const double sharedMs = bestOf(runs, [&] {
        const paths::PathNetwork& now = (flip++ % 2 == 0) ? net : edited;
        for (int consumer = 0; consumer < 4; ++consumer) (void)paths::sharedPathGeometry(now);
    });

    fmt::print("Red: {} nodos, {} tramos\n", net.liveNodeCount(), net.liveSegmentCount());
    fmt::print("Mallas de caminos: {:.2f} ms ({} triángulos de superficie, {} vértices de bordillos)\n", meshMs,
               triangles, meshes.curbs.vertices.size());
    fmt::print("Superficie transitable: {:.2f} ms ({} triángulos, {} celdas)\n", surfaceMs, surface.triangles.size(),
               surface.cells.size());
    fmt::print("Consultas: {:.1f} ns por consulta ({:.1f} % sobre camino)\n", queryMs * 1e6 / queries,
               100.0 * hits / queries);
    fmt::print("Reconstrucción completa por consumidor: {:.2f} ms\n", meshMs + surfaceMs);
    fmt::print("Una revisión para los cuatro consumidores (compartida): {:.2f} ms (antes 4 x {:.2f} ms)\n", sharedMs,
               meshMs + surfaceMs);
    return 0;
}
