// What one second of the ambient soundscape costs to synthesise, per layer
// and with every layer on, in 16384-float requests as the audio stream asks.
// The ratio that matters is the share of the audio thread's real time.
//
//   build/bin/ambient_synth [--seconds N]

#include "environment/AmbientSynth.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace zlvr;
using environment::AmbienceLevels;
using environment::AmbientSynth;

namespace {

constexpr int32_t kRate = 48000;

// Milliseconds to render `seconds` of sound, best of three.
double msFor(const AmbienceLevels& levels, int seconds, float& sink) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        AmbientSynth synth(kRate, 12345);
        synth.setLevels(levels);
        std::vector<float> buffer(16384);
        const size_t floats = size_t(seconds) * kRate * 2;
        const auto start = std::chrono::steady_clock::now();
        for (size_t done = 0; done < floats; done += buffer.size()) {
            synth.render(std::span<float>(buffer.data(), std::min(buffer.size(), floats - done)));
            sink += buffer[0];
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::stoi(argv[i + 1]));

    struct Row { const char* name; AmbienceLevels levels; };
    const Row rows[] = {
        {"silencio", {}},
        {"viento", {.wind = 1, .master = 1}},
        {"pájaros", {.birds = 1, .master = 1}},
        {"grillos", {.crickets = 1, .master = 1}},
        {"gente (6 voces)", {.crowd = 1, .master = 1}},
        {"atracciones", {.rideNoise = 1, .rideIntensity = 1, .master = 1}},
        {"agua", {.water = 1, .master = 1}},
        {"todo", {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    float sink = 0.0f;
    fmt::print("Síntesis de ambiente, {} s de audio a {} Hz estéreo\n", seconds, kRate);
    fmt::print("{:<18} {:>12} {:>14}\n", "capas", "ms por s", "% tiempo real");
    for (const Row& r : rows) {
        const double perSecond = msFor(r.levels, seconds, sink) / seconds;
        fmt::print("{:<18} {:>12.3f} {:>13.2f}%\n", r.name, perSecond, perSecond / 10.0);
    }
    fmt::print("(control {})\n", sink);
    return 0;
}
