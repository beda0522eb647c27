/*
 * Drives FramePacer on a fake clock and checks FrameProfiler's per-frame totals and averages.
 * FakePacer gives the pacer a clock and a sleep that both work on its own now counter, so frame
 * work and sleeping move time forward deterministically and slept records the total sleep. The
 * pacer tests check the period, the cadence, catching up without sleeping, and restarting the
 * cadence when far behind. The profiler tests check sums within a frame, averages over frames
 * after rollUp, and matching of sections by text.
 */
#include "engine/platform/FrameTiming.h"

#include <gtest/gtest.h>

#include <string>

using namespace zlvr;

namespace {

// A pacer on a fake clock: frames "take" a given time, sleeping advances it.
struct FakePacer {
    // The lambdas capture this, so a FakePacer must stay where it was constructed and never be
    // copied or moved.
    FakePacer(double fps) {
        pacer.clock = [this] { return now; };
        pacer.sleep = [this](int64_t ns) { now += ns; slept += ns; };
        pacer.setTargetFps(fps);
    }
    void frame(int64_t workNs) {
        now += workNs;
        pacer.waitForNextFrame();
    }
    FramePacer pacer;
    // Starts away from zero, so a deadline of zero cannot pass for a real one.
    int64_t now = 1'000'000'000;
    int64_t slept = 0;
};

} // namespace

TEST(FramePacer, KeepsAFixedCadenceWithTruncatedPeriod) {
    FakePacer p(144.0);
    // 1e9 / 144 = 6,944,444.4 ns, truncated to 6,944,444.
    EXPECT_EQ(p.pacer.periodNs, 6'944'444);
    const int64_t start = p.now;
    for (int i = 0; i < 100; ++i) p.frame(2'000'000);
    // Each frame works 2 ms and sleeps the rest of its period, so 100 frames take exactly 100
    // periods, with no drift.
    EXPECT_EQ(p.now - start, 100 * 6'944'444);
}

TEST(FramePacer, FarBehindRestartsTheCadence) {
    FakePacer p(144.0);
    // 40 ms is more than 4 × 6.94 ≈ 27.8 ms, so the pacer resets its deadline to now and does not
    // sleep.
    p.frame(40'000'000);  // more than four periods late
    EXPECT_EQ(p.pacer.deadlineNs, p.now);
    EXPECT_EQ(p.slept, 0);
}

TEST(FramePacer, SlightlyBehindCatchesUpWithoutSleeping) {
    FakePacer p(144.0);
    const int64_t deadline0 = p.pacer.deadlineNs;
    // About 13 ms late, under four periods, so the deadline only advances by one period.
    p.frame(20'000'000);  // ~13 ms late: keep the deadline
    EXPECT_EQ(p.pacer.deadlineNs, deadline0 + 6'944'444);
    p.frame(1'000'000);
    // After 21 ms of work, the deadline is two periods (≈13.9 ms) from the start, so the pacer is
    // still behind.
    EXPECT_EQ(p.slept, 0) << "the next frame is still behind and must not sleep";
}

TEST(FramePacer, ZeroDisablesTheLimiter) {
    FakePacer p(0.0);
    EXPECT_EQ(p.pacer.periodNs, 0);
    p.frame(1);
    EXPECT_EQ(p.slept, 0);
}

TEST(FrameProfiler, AveragesOverAllFramesAndPeaksPerFrame) {
    FrameProfiler prof;
    prof.add("Entrada", 1.0);
    prof.add("Entrada", 2.0);  // same frame: 3 ms
    prof.endFrame();
    prof.add("Dibujo: resto", 4.0);  // only in the second frame
    prof.endFrame();
    prof.rollUp();
    ASSERT_EQ(prof.sections.size(), 2u);
    EXPECT_STREQ(prof.sections[0].name, "Entrada");
    // Entrada totals 3 ms in frame one and 0 in frame two: an average of 1.5 over 2 frames, with a
    // peak of 3.
    EXPECT_DOUBLE_EQ(prof.sections[0].averageMs, 1.5);
    EXPECT_DOUBLE_EQ(prof.sections[0].shownPeakMs, 3.0);
    // 4 ms over the 2 frames counted gives 2, although the section appeared only once.
    EXPECT_DOUBLE_EQ(prof.sections[1].averageMs, 2.0);
    // rollUp resets the frame count, so the next window starts empty.
    EXPECT_EQ(prof.frames, 0);

    prof.rollUp();  // no frames since: averages read 0
    EXPECT_DOUBLE_EQ(prof.sections[0].averageMs, 0.0);
}

TEST(FrameProfiler, EqualTextsShareASection) {
    FrameProfiler prof;
    // Two separate buffers with the same text; sections are matched by text, not pointer, and add
    // returns the frame's running total: 1 + 2 = 3.
    std::string a = "Sim: atracciones", b = "Sim: atracciones";
    prof.add(a.c_str(), 1.0);
    EXPECT_DOUBLE_EQ(prof.add(b.c_str(), 2.0), 3.0);
    EXPECT_EQ(prof.sections.size(), 1u);
}
