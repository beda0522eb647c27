#include "environment/AmbientSynth.h"

#include "engine/platform/AudioOutput.h"

#include "support/AllocationCounter.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace zlvr::environment {
namespace {

constexpr int32_t kRate = 48000;

AmbienceLevels allAt(float v) { return {v, v, v, v, v, v, v, v}; }

// Renders `pairs` stereo frames into a fresh vector.
std::vector<float> renderPairs(AmbientSynth& synth, size_t pairs) {
    std::vector<float> out(pairs * 2, 0.0f);
    synth.render(out);
    return out;
}

double rms(const std::vector<float>& samples, size_t from = 0) {
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - from));
}

TEST(AmbientSynth, SilentLevelsGiveExactZerosAndDrawNothing) {
    AmbientSynth synth(kRate, 12345);
    const uint32_t state = synth.randomState;
    for (float s : renderPairs(synth, kRate)) ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(synth.randomState, state);

    // Every layer runs (and draws), but a master of 0 lets nothing out.
    AmbienceLevels muted = allAt(1.0f);
    muted.master = 0.0f;
    synth.setLevels(muted);
    for (float s : renderPairs(synth, kRate)) ASSERT_EQ(s, 0.0f);
    EXPECT_NE(synth.randomState, state);
}

TEST(AmbientSynth, FillsWholePairsOnly) {
    struct Case { size_t floats; size_t written; };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 2}, {7, 6}, {8, 8}};
    for (const Case& c : cases) {
        AmbientSynth synth(kRate, 7);
        synth.setLevels(allAt(1.0f));
        const float sentinel = 42.0f;
        std::vector<float> out(c.floats, sentinel);
        synth.render(out);
        for (size_t i = 0; i < c.floats; ++i) {
            if (i < c.written) EXPECT_NE(out[i], sentinel) << c.floats << " floats, index " << i;
            else EXPECT_EQ(out[i], sentinel) << c.floats << " floats, index " << i;
        }
        EXPECT_EQ(synth.time, double(c.written / 2) / kRate);
    }
}

TEST(AmbientSynth, OutputIsFiniteBoundedAndAudibleForAnyLevels) {
    const AmbienceLevels cases[] = {
        allAt(1.0f),
        {1, 0, 0, 0, 1, 1, 1, 1},         // riding flat out next to a fountain
        {0.05f, 0.9f, 0, 1, 0, 0, 0, 1},  // busy day, no rides
        {0, 0, 1, 0, 0, 0, 0.3f, 0.5f},   // night by a pool
        {0.3f, 0.2f, 0.4f, 0.7f, 0.6f, 0.2f, 0.5f, 0.8f},
    };
    for (const AmbienceLevels& levels : cases) {
        AmbientSynth synth(kRate, 12345);
        synth.setLevels(levels);
        const std::vector<float> out = renderPairs(synth, 3 * kRate); // birds start after 1 s
        size_t clipped = 0;
        for (float s : out) {
            ASSERT_TRUE(std::isfinite(s));
            ASSERT_LE(std::fabs(s), 1.0f);
            if (std::fabs(s) > 0.999f) ++clipped;
        }
        EXPECT_GT(rms(out), 1e-4) << "silent";
        EXPECT_LT(clipped, out.size() / 100) << "saturated";
    }
}

TEST(AmbientSynth, SameSeedSameSoundOtherSeedOtherSound) {
    AmbientSynth a(kRate, 12345), b(kRate, 12345), c(kRate, 54321);
    for (AmbientSynth* s : {&a, &b, &c}) s->setLevels(allAt(0.8f));
    const std::vector<float> outA = renderPairs(a, 20000), outB = renderPairs(b, 20000), outC = renderPairs(c, 20000);
    EXPECT_EQ(outA, outB);
    EXPECT_NE(outA, outC);

    // Seed 0 would freeze the generator at 0: it still makes noise.
    AmbientSynth zero(kRate, 0);
    EXPECT_NE(zero.randomState, 0u);
    zero.setLevels(allAt(0.8f));
    EXPECT_GT(rms(renderPairs(zero, 20000)), 1e-4);
}

TEST(AmbientSynth, RenderCallBoundariesDoNotChangeTheSound) {
    AmbientSynth whole(kRate, 99), pieces(kRate, 99);
    whole.setLevels(allAt(0.7f));
    pieces.setLevels(allAt(0.7f));
    const std::vector<float> expected = renderPairs(whole, 5000);
    std::vector<float> got;
    for (size_t n : {1u, 2u, 3u, 998u, 4096u, 4902u}) { // odd spans: the last float is left alone
        std::vector<float> chunk(n, 0.0f);
        pieces.render(chunk);
        got.insert(got.end(), chunk.begin(), chunk.end() - (n % 2));
    }
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got, expected);
}

TEST(AmbientSynth, LevelsGlideWithAThreeTenthsSecondTimeConstant) {
    AmbientSynth synth(kRate, 1);
    synth.setLevels(allAt(1.0f));
    renderPairs(synth, 14400);
    for (float level : synth.levels) EXPECT_NEAR(level, 0.632f, 0.005f);
    renderPairs(synth, 5 * kRate);
    for (float level : synth.levels) EXPECT_NEAR(level, 1.0f, 1e-3f);

    synth.setLevels(allAt(0.0f));
    renderPairs(synth, 14400);
    for (float level : synth.levels) EXPECT_NEAR(level, 0.368f, 0.005f);
}

// Each layer is heard alone, and louder at a higher level.
TEST(AmbientSynth, EachLayerFollowsItsLevel) {
    struct Case { const char* name; float AmbienceLevels::*field; };
    const Case cases[] = {
        {"wind", &AmbienceLevels::wind},         {"birds", &AmbienceLevels::birds},
        {"crickets", &AmbienceLevels::crickets}, {"crowd", &AmbienceLevels::crowd},
        {"rides", &AmbienceLevels::rideNoise},   {"water", &AmbienceLevels::water},
    };
    for (const Case& c : cases) {
        double loudness[2];
        const float settings[2] = {0.25f, 1.0f};
        for (int k = 0; k < 2; ++k) {
            AmbientSynth synth(kRate, 12345);
            AmbienceLevels levels;
            levels.master = 1.0f;
            levels.*c.field = settings[k];
            synth.setLevels(levels);
            const std::vector<float> out = renderPairs(synth, 4 * kRate);
            loudness[k] = rms(out, 2 * kRate); // past the glide and the first bird burst
        }
        EXPECT_GT(loudness[0], 1e-5) << c.name;
        EXPECT_GT(loudness[1], 2.0 * loudness[0]) << c.name;
    }

    // Intensity only shapes the ride noise; alone it is silent.
    AmbientSynth synth(kRate, 12345);
    AmbienceLevels intensityOnly;
    intensityOnly.rideIntensity = 1.0f;
    intensityOnly.master = 1.0f;
    synth.setLevels(intensityOnly);
    EXPECT_EQ(rms(renderPairs(synth, kRate)), 0.0);
}

TEST(AmbientSynth, CrowdVoicesKeepTheirPitchRange) {
    AmbientSynth synth(kRate, 12345);
    AmbienceLevels levels;
    levels.crowd = 1.0f;
    levels.master = 1.0f;
    synth.setLevels(levels);
    for (int second = 0; second < 60; ++second) {
        renderPairs(synth, kRate);
        for (const ChatterVoice& v : synth.voices) {
            ASSERT_GE(v.pitch, 90.0f);
            ASSERT_LE(v.pitch, 280.0f);
        }
    }
}

TEST(AmbientSynth, SetLevelsClampsAndTreatsNanAsSilence) {
    AmbientSynth synth(kRate, 1);
    synth.setLevels({1.7f, -0.2f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f, 1.0f});
    const float expected[] = {1.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(synth.target(i), expected[i]) << i;

    // A NaN once must not leave the output broken afterwards.
    synth.setLevels(allAt(std::numeric_limits<float>::quiet_NaN()));
    renderPairs(synth, 1000);
    synth.setLevels(allAt(0.5f));
    for (float s : renderPairs(synth, kRate)) ASSERT_TRUE(std::isfinite(s));
}

TEST(AmbientSynth, RenderAllocatesNothing) {
    AmbientSynth synth(kRate, 12345);
    synth.setLevels(allAt(1.0f));
    std::vector<float> out(AudioOutput::kScratchFloats);
    const size_t before = testing::allocationsOnThisThread();
    for (int i = 0; i < 20; ++i) synth.render(out);
    EXPECT_EQ(testing::allocationsOnThisThread(), before);
}

// The stream's chunking hands the synthesiser spans of whole pairs, and what
// reaches the stream is the synthesiser's uninterrupted sound.
TEST(AmbientSynth, FedThroughTheAudioOutputInChunks) {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    AmbientSynth reference(kRate, 12345), fed(kRate, 12345);
    reference.setLevels(allAt(0.6f));
    fed.setLevels(allAt(0.6f));

    // The dummy device's own thread calls the fill until the device is paused;
    // only this thread's calls reach the synthesiser under test.
    const std::thread::id self = std::this_thread::get_id();
    std::vector<size_t> spans;
    spans.reserve(64); // the test's own bookkeeping must not count as the stream's
    AudioOutput out(kRate, [&](std::span<float> s) {
        if (std::this_thread::get_id() != self) {
            std::fill(s.begin(), s.end(), 0.0f);
            return;
        }
        spans.push_back(s.size());
        fed.render(s);
    });
    // Pausing waits for a callback in flight, which shares the scratch buffer.
    if (out.stream) SDL_PauseAudioStreamDevice(out.stream);
    out.scratch.assign(AudioOutput::kScratchFloats, 0.0f); // also without a device

    std::vector<float> streamed;
    out.serve(100002, [&](const float* data, int bytes) { streamed.insert(streamed.end(), data, data + bytes / 4); });
    EXPECT_EQ(spans, (std::vector<size_t>{16384, 8616}));
    EXPECT_EQ(streamed, renderPairs(reference, streamed.size() / 2));

    const size_t before = testing::allocationsOnThisThread();
    out.serve(65536, [](const float*, int) {});
    EXPECT_EQ(testing::allocationsOnThisThread(), before);
}

} // namespace
} // namespace zlvr::environment
