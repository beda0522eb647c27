#pragma once
// Frame pacing and per-frame profiling for the run loop.
//
// FramePacer sleeps until a fixed cadence of deadlines (steady clock, ns).
// FrameProfiler sums named sections per frame, keeps running peaks and
// publishes one-second averages on rollUp. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zlvr {

// Steady-clock time in nanoseconds.
int64_t nowNs();

// Sleeps with SDL's precise delay; nothing for seconds <= 0.
void preciseSleep(double seconds);

class FramePacer {
public:
    FramePacer();

    void setTargetFps(double fps);
    // Once per frame, at its end: sleeps until the next deadline. Short frames
    // make up for long ones; more than four periods behind, the cadence restarts.
    void waitForNextFrame();

    double targetFps = 0.0;
    int64_t periodNs = 0;
    int64_t deadlineNs = 0;

    // Seams for tests: the clock and the sleep (nanoseconds).
    std::function<int64_t()> clock = nowNs;
    std::function<void(int64_t)> sleep;
};

struct ProfileSection {
    const char* name = nullptr;  // must outlive the profiler (string literals)
    double accumulatedMs = 0.0;
    double averageMs = 0.0;
    double shownPeakMs = 0.0;
    double runningPeakMs = 0.0;
    double frameMs = 0.0;
};

class FrameProfiler {
public:
    // Books ms under the named section (appended on first use); returns the
    // section's accumulated milliseconds. No allocation once the section exists.
    double add(const char* name, double ms);
    void endFrame();
    void rollUp();

    std::vector<ProfileSection> sections;
    int32_t frames = 0;
};

// Books the time between construction and destruction under `name`.
class ScopedTimer {
public:
    ScopedTimer(FrameProfiler* profiler, const char* name) : profiler(profiler), name(name), startNs(nowNs()) {}
    ~ScopedTimer() {
        if (profiler) profiler->add(name, double(nowNs() - startNs) / 1e6);
    }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    FrameProfiler* profiler;
    const char* name;
    int64_t startNs;
};

} // namespace zlvr
