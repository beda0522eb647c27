// What one fixed tick of the guest simulation costs with a full park: a
// lattice of paths with shops and bins, filled with guests through the gate,
// then timed tick by tick (one core). For each crowd size prints the mean and
// worst tick, the share of the 16.7 ms frame budget and the cost per guest,
// which should stay flat as the crowd grows.
//
//   build/bin/guest_ticks [--runs N] [--guests N[,N...]]   (500,1000,2000,5000 by default)

#include "BenchTiming.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/CoasterStore.h"
#include "guests/GuestSystem.h"
#include "management/ManagementState.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace zlvr;

namespace {

struct Figures {
    uint32_t inPark = 0;
    double mean = 0.0, worst = 0.0;
};

Figures measure(int guestCount, int runs) {
    guests::GuestPopulation population;
    paths::PathNetwork net;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    for (uint16_t id = 0; id < 18; ++id) catalog.pieces.push_back(buildings::buildPiece(id));
    coasters::CoasterStore rides;
    terrain::TerrainGrid terrain(513, 1.0f);
    management::ManagementState management;

    const int side = 12;
    std::vector<uint32_t> at;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) at.push_back(net.addNode({40.0f + 30.0f * x, 0.0f, 40.0f + 30.0f * z}));
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            if (x + 1 < side) net.addSegment(at[z * side + x], at[z * side + x + 1], 4.0f, 0);
            if (z + 1 < side) net.addSegment(at[z * side + x], at[(z + 1) * side + x], 4.0f, 0);
        }
    for (int k = 0; k < 60; ++k) {
        buildings::PlacedObject o;
        o.piece = uint16_t(k % 5 == 4 ? 11 : 13 + k % 4);
        o.x = 55.0f + 30.0f * float(k % 11);
        o.z = 44.0f + 30.0f * float(k / 11 % 11);
        objects.add(o);
    }
    population.defaultGateNode = int32_t(at[0]);
    population.maxGuests = uint32_t(guestCount);

    guests::GuestSystem system(population, net, objects, catalog, rides, terrain, {});
    system.management = &management;
    for (int i = 0; i < guestCount; ++i) system.spawnGuest();
    for (int i = 0; i < 600; ++i) system.update(1.0f / 60.0f); // let them spread out

    Figures f;
    double total = 0.0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        system.update(1.0f / 60.0f);
        const double ms = bench::msSince(start);
        total += ms;
        f.worst = std::max(f.worst, ms);
    }
    f.mean = total / runs;
    f.inPark = system.guestsInPark;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 600);
    std::vector<int> counts = {500, 1000, 2000, 5000};
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--guests") == 0) {
            counts.clear();
            for (const char* p = argv[i + 1]; *p;) {
                counts.push_back(std::max(1, std::atoi(p)));
                while (*p && *p != ',') ++p;
                if (*p == ',') ++p;
            }
        }

    fmt::print("{:>8} {:>8} {:>12} {:>12} {:>10} {:>14}\n", "guests", "in park", "mean ms", "worst ms",
               "frame %", "us per guest");
    for (const int count : counts) {
        const Figures f = measure(count, runs);
        fmt::print("{:>8} {:>8} {:>12.3f} {:>12.3f} {:>10.1f} {:>14.3f}\n", count, f.inPark, f.mean, f.worst,
                   f.mean / (1000.0 / 60.0) * 100.0, f.mean * 1000.0 / std::max(1u, f.inPark));
    }
    return 0;
}
