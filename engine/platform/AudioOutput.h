#pragma once
// A stereo float audio stream on the default playback device, fed by `fill`.
//
// `fill` runs on SDL's audio thread and must write every element of the span
// it gets with interleaved stereo samples. Sound is optional: without an audio
// device the object exists with no stream, logs a warning and stays silent.
// Destroy it before anything `fill` refers to.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct SDL_AudioStream;

namespace zlvr {

class AudioOutput {
public:
    AudioOutput(int32_t sampleRate, std::function<void(std::span<float>)> fill);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // SDL's get-callback: serves `additional` bytes in chunks of at most the
    // scratch buffer, whole stereo frames only.
    static void streamCallback(void* user, SDL_AudioStream* stream, int additional, int total);
    // The chunking itself, with the stream write as a parameter (testable).
    void serve(int additional, const std::function<void(const float*, int bytes)>& put);

    static constexpr size_t kScratchFloats = 16384;

    int32_t sampleRate;
    std::function<void(std::span<float>)> fill;
    SDL_AudioStream* stream = nullptr;
    std::vector<float> scratch;
};

} // namespace zlvr
