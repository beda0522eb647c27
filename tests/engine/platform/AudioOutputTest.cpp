#include "engine/platform/AudioOutput.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <vector>

using namespace zlvr;

TEST(AudioOutput, CallbackServesWholeStereoFramesInChunks) {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    std::vector<size_t> fills;
    AudioOutput out(48000, [&](std::span<float> s) {
        fills.push_back(s.size());
        for (float& f : s) f = 0.5f;
    });
    // The dummy device's thread shares the scratch buffer and `fills`;
    // pausing waits for a callback in flight and stops further ones.
    if (out.stream) SDL_PauseAudioStreamDevice(out.stream);
    fills.clear();
    out.scratch.assign(AudioOutput::kScratchFloats, 0.0f);  // also without a device
    struct Case { int bytes; std::vector<size_t> floats; int served; };
    const Case cases[] = {
        {4100, {1024}, 4096},
        {100000, {16384, 8616}, 100000},
        {6, {}, 0},
    };
    for (const Case& c : cases) {
        fills.clear();
        int served = 0;
        out.serve(c.bytes, [&](const float*, int bytes) { served += bytes; });
        EXPECT_EQ(fills, c.floats) << c.bytes;
        EXPECT_EQ(served, c.served) << c.bytes;
    }
}
