// How much a ride's track costs: building the path of a long closed coaster,
// frame queries at train speed (the common case: near the estimate 4 x d)
// and at scattered distances, and one train step of a 12-car train.

#include "BenchTiming.h"
#include "coasters/Train.h"

#include <cstdio>

using namespace zlvr;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 5);
    coasters::Coaster ride;
    const uint8_t layout[] = {0, 2, 9, 9, 13, 12, 13, 14, 1, 15, 18, 11, 13, 3, 4, 1, 22, 22, 19, 16, 1, 18, 1, 2};
    for (int lap = 0; lap < 4; ++lap)
        for (uint8_t t : layout) ride.pieces.push_back({t, uint8_t(t == 9), {}});
    ride.closed = 1;
    ride.pieces[30].offset = {0.0f, 2.0f, 1.0f};

    coasters::TrackPath path;
    const double buildMs = bench::bestOf(runs, [&] { path = coasters::buildTrackPath(ride); });
    const float length = path.length();

    constexpr int kQueries = 1000000;
    volatile float sink = 0.0f;
    const double sequentialMs = bench::bestOf(runs, [&] {
        float acc = 0.0f;
        for (int i = 0; i < kQueries; ++i) acc += path.frameAt(float(i) * 0.013f).position.y;
        sink = acc;
    });
    const double scatteredMs = bench::bestOf(runs, [&] {
        float acc = 0.0f;
        uint32_t x = 12345;
        for (int i = 0; i < kQueries; ++i) {
            x = x * 1664525u + 1013904223u;
            acc += path.frameAt(float(x >> 8) * (length / 16777216.0f)).position.y;
        }
        sink = acc;
    });

    coasters::Train train;
    train.reset(path, 12, 30.0f);
    const double stepMs = bench::bestOf(runs, [&] {
        for (int i = 0; i < 10000; ++i) train.step(path, 1.0f / 60.0f);
    });
    (void)sink;

    std::printf("pieces %zu, samples %zu, length %.0f m\n", ride.pieces.size(), path.samples.size(), length);
    std::printf("build path: %.2f ms\n", buildMs);
    std::printf("frameAt sequential: %.1f ns/query\n", sequentialMs * 1e6 / kQueries);
    std::printf("frameAt scattered: %.1f ns/query (ratio %.2f)\n", scatteredMs * 1e6 / kQueries,
                scatteredMs / sequentialMs);
    std::printf("train step (12 cars): %.2f us\n", stepMs * 1e3 / 10000);
    return 0;
}
