#pragma once
// Timing helpers shared by the benchmark programs: wall-clock milliseconds,
// the best of several runs, and the "--runs N" option.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace zlvr::bench {

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The shortest of `runs` timings of `work`, in milliseconds.
template <class F>
double bestOf(int runs, F&& work) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, msSince(start));
    }
    return best;
}

// "--runs N" from the command line, at least 1; `fallback` without it.
inline int runsOption(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

} // namespace zlvr::bench
