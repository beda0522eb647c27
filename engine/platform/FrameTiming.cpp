/*
 * Provides a monotonic clock, sleeping, a pacer that keeps frame deadlines on a fixed grid, and a
 * profiler that sums time for named sections. Call endFrame once per frame; rollUp turns what has
 * gathered since the last rollUp into shown averages and peaks.
 */
#include "engine/platform/FrameTiming.h"

#include <SDL3/SDL_timer.h>

#include <chrono>
#include <cstring>

namespace zlvr {

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void preciseSleep(double seconds) {
    if (seconds > 0.0) SDL_DelayPrecise(static_cast<uint64_t>(seconds * 1e9));
}

FramePacer::FramePacer() : deadlineNs(nowNs()) {}

void FramePacer::setTargetFps(double fps) {
    targetFps = fps;
    // 60 fps gives 16666666 ns, truncated; zero or negative fps turns pacing off.
    periodNs = fps > 0.0 ? static_cast<int64_t>((1.0 / fps) * 1e9) : 0;
    deadlineNs = clock();
}

void FramePacer::waitForNextFrame() {
    if (targetFps <= 0.0) return;
    // Stepping from the previous deadline rather than from now keeps oversleeping from building up
    // drift.
    deadlineNs += periodNs;
    const int64_t now = clock();
    if (deadlineNs > now) {
        const int64_t wait = deadlineNs - now;
        if (sleep) sleep(wait);
        else SDL_DelayPrecise(static_cast<uint64_t>(wait));
        return;
    }
    // Running over four periods late resyncs to now, so frames are not rushed to catch up after a
    // stall; a smaller lag is made up by returning at once.
    if (now - deadlineNs > 4 * periodNs) deadlineNs = now;
}

double FrameProfiler::add(const char* name, double ms) {
    ProfileSection* section = nullptr;
    for (ProfileSection& s : sections) {
        // Comparing pointers first matches the same literal cheaply; strcmp catches equal text at
        // another address.
        if (s.name == name) { section = &s; break; }
    }
    if (!section) {
        for (ProfileSection& s : sections) {
            if (std::strcmp(s.name, name) == 0) { section = &s; break; }
        }
    }
    if (!section) section = &sections.emplace_back(ProfileSection{name});
    section->frameMs += ms;
    section->accumulatedMs += ms;
    return section->accumulatedMs;
}

void FrameProfiler::endFrame() {
    ++frames;
    for (ProfileSection& s : sections) {
        if (s.frameMs > s.runningPeakMs) s.runningPeakMs = s.frameMs;
        s.frameMs = 0.0;
    }
}

void FrameProfiler::rollUp() {
    for (ProfileSection& s : sections) {
        // Mean per frame since the last rollUp; zero when no frame ended.
        s.averageMs = frames > 0 ? s.accumulatedMs / frames : 0.0;
        s.shownPeakMs = s.runningPeakMs;
        s.accumulatedMs = 0.0;
        s.runningPeakMs = 0.0;
    }
    frames = 0;
}

} // namespace zlvr
