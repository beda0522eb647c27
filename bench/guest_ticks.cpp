// What one fixed tick of the guest simulation costs with a full park: a
// lattice of paths with shops and bins, filled with guests through the gate,
// then timed tick by tick (one core). Prints the mean and worst tick and the
// share of the 16.7 ms frame budget.
//
//   build/bin/guest_ticks [--runs N] [--guests N]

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

using namespace zlvr;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 600);
    int guestCount = 3000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--guests") == 0) guestCount = std::max(1, std::atoi(argv[i + 1]));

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

    double total = 0.0, worst = 0.0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        system.update(1.0f / 60.0f);
        const double ms = bench::msSince(start);
        total += ms;
        worst = std::max(worst, ms);
    }
    const double mean = total / runs;
    fmt::print("guests in park: {}\n", system.guestsInPark);
    fmt::print("tick: mean {:.3f} ms, worst {:.3f} ms over {} ticks\n", mean, worst, runs);
    fmt::print("share of a 60 Hz frame: {:.1f} %\n", mean / (1000.0 / 60.0) * 100.0);
    return 0;
}
