// CPU cost of queuing every ride of a busy park for one frame: 20 running
// rides (coasters with several trains, boat rivers, a slide, the seven flat
// rides and a motorbike circuit) carrying about 600 seated passengers, drawn
// by RideSystem::draw into a renderer on the recording fake device, so only
// the ride drawing's own work is timed. Prints the CPU milliseconds per frame
// and their share of the 1 ms aimed at.
//
//   build/bin/ride_draw [--runs N]

#include "BenchTiming.h"

#include "coasters/RideSystem.h"
#include "engine/platform/Logging.h"
#include "engine/render/Renderer.h"
#include "support/FakeDevice.h"
#include "support/RideRecords.h"
#include "terrain/TerrainGrid.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <vector>

using namespace zlvr;
using namespace zlvr::coasters;

namespace {

Coaster rideOf(std::initializer_list<uint8_t> types, glm::vec3 station, RideKind kind) {
    return test::rideFromNumbers(kind, types, station, true);
}

} // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);
    const int runs = bench::runsOption(argc, argv, 20);

    rhi::FakeDevice device;
    render::Renderer renderer(device);
    terrain::TerrainGrid terrain(257, 1.0f);
    CoasterStore store;
    // Seven long circuits that hold three trains each, four boat rivers, a
    // slide, a motorbike circuit and the seven flat rides.
    for (int k = 0; k < 7; ++k) {
        Coaster c = rideOf({0, 0, 2, 9, 13, 11, 13, 18, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 18},
                           {20.0f + 28.0f * float(k), 3.0f, 230.0f}, RollerCoaster);
        for (size_t i : {2, 3, 4}) c.pieces[i].chainLift = 1;
        c.trainCount = 3;
        c.queue.mazeEnabled = 1;
        store.add(c);
    }
    for (int k = 0; k < 4; ++k)
        store.add(rideOf({0, 0, 1, 18, 1, 1, 1, 1, 1, 2, 18}, {30.0f + 50.0f * float(k), 1.0f, 120.0f}, BoatRiver));
    Coaster slide = rideOf({0, 1, 11, 3, 11, 1, 12, 1}, {230.0f, 9.0f, 120.0f}, WaterSlide);
    slide.closed = 0;
    store.add(slide);
    store.add(rideOf({0, 1, 18, 1, 1, 18}, {230.0f, 0.1f, 200.0f}, MotorbikeCircuit));
    for (uint32_t t = 0; t < kFlatRideTypeCount; ++t) {
        Coaster flat;
        flat.kind = FlatRide;
        flat.flatType = uint8_t(t);
        flat.station = {20.0f + 30.0f * float(t), 0.0f, 40.0f};
        store.add(flat);
    }

    RideSystem rides(renderer, store, terrain);
    for (int k = 0; k < 60 * 20; ++k) rides.tick(1.0f / 60.0f);

    uint32_t person = 1;
    size_t passengers = 0;
    for (uint64_t i = 0; i < store.coasters.size(); ++i) {
        const CoasterRuntime* R = rides.runtime(i);
        std::vector<std::vector<uint32_t>> lists;
        const size_t seats = R->kind == FlatRide ? flatRideSeatCount(FlatRideType(store.coasters[i].flatType)) : 0;
        if (R->kind == FlatRide) lists.emplace_back(seats);
        else if (R->kind == RollerCoaster || R->kind == BoatRiver)
            for (const Train& t : R->trains) lists.emplace_back(4 * t.cars);
        for (auto& list : lists)
            for (uint32_t& id : list) id = person++, ++passengers;
        rides.setRiders(i, std::move(lists));
    }
    rides.hoveredRide = 3;

    const int frames = 100;
    auto frame = [&] {
        renderer.singleDraws.clear();
        renderer.instancedDraws.clear();
        renderer.instances.clear();
        rides.draw(0.5f);
    };
    frame();
    const size_t draws = renderer.singleDraws.size() + renderer.instancedDraws.size();
    const size_t instances = renderer.instances.size();
    const double ms = bench::bestOf(runs, [&] {
                          for (int f = 0; f < frames; ++f) frame();
                      }) /
                      frames;
    fmt::print("Dibujo de atracciones: {} atracciones, {} pasajeros, {} dibujos, {} instancias\n",
               store.coasters.size(), passengers, draws, instances);
    fmt::print("  CPU por fotograma: {:.3f} ms ({:.0f} % del objetivo de 1 ms)\n", ms, 100.0 * ms);
    return 0;
}
