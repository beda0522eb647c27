#pragma once
// The park's soundscape, made sample by sample: wind with slow gusts, bursts
// of bird chirps, two crickets, six chattering crowd voices, ride rumble and
// clatter, and splashing water. No sound files.
//
// Output is interleaved stereo f32 (left, right, ...) in -1..1. Eight target
// levels (AmbienceLevels) set how loud each layer is; the synthesiser glides
// towards them with a 0.3 s time constant, so level changes never click.
//
// Threading: setLevels runs on the main thread, render on the audio thread.
// The eight targets are the only shared state, each a lock-free atomic float
// written by exchange and read once per render call; render owns the rest,
// allocates nothing and calls no system service. The sound depends only on
// the seed, the sample rate and the targets seen at render boundaries.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace zlvr::environment {

// Target loudness of each layer, 0..1, in the synthesiser's layer order.
struct AmbienceLevels {
    float wind = 0.0f;
    float birds = 0.0f;         // day nature
    float crickets = 0.0f;      // night nature
    float crowd = 0.0f;
    float rideNoise = 0.0f;     // rumble and clatter
    float rideIntensity = 0.0f; // how sharp the clatter is
    float water = 0.0f;
    float master = 0.0f;        // final gain; 0 when muted

    static constexpr size_t kCount = 8;
    std::array<float, kCount> values() const {
        return {wind, birds, crickets, crowd, rideNoise, rideIntensity, water, master};
    }
};

// Transposed direct form II; a default biquad passes its input unchanged.
struct Biquad {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float filter(float x) {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Sets a band-pass with 0 dB peak gain at `centre` Hz, keeping the filter's
// state so a running voice can change vowel without a click.
void bandPass(Biquad& filter, float sampleRate, float centre, float q);

// One crowd voice: a glottal pulse train through two vowel formants,
// alternating syllables and pauses.
struct ChatterVoice {
    Biquad formant1;
    Biquad formant2;
    float phase = 0.0f;       // 0..1 of the glottal cycle
    float pitch = 0.0f;       // Hz, kept within 90..280
    float amplitude = 0.0f;
    float targetAmplitude = 0.0f;
    float timer = 0.0f;       // seconds left in the syllable or pause
    float pan = 0.5f;         // share sent to the right channel
};

class AmbientSynth {
public:
    static constexpr size_t kVoices = 6;

    AmbientSynth(int32_t sampleRate, uint32_t seed);
    AmbientSynth(const AmbientSynth&) = delete;
    AmbientSynth& operator=(const AmbientSynth&) = delete;

    // Main thread. Clamps each level to 0..1 (a NaN becomes 0, so one bad
    // value cannot poison the smoothed levels for good) and stores it.
    void setLevels(const AmbienceLevels& targetLevels);

    // Audio thread. Fills whole (left, right) pairs; a span shorter than two
    // floats is left alone, and an odd last float is left unwritten.
    void render(std::span<float> out);

    // Gives the voice the two formants of a random vowel.
    void pickVowel(ChatterVoice& voice);

    // The target the next render call will read (main or audio thread).
    float target(size_t layer) const { return targets[layer].load(std::memory_order_relaxed); }

    // Everything below belongs to the audio thread once rendering starts;
    // tests read it between render calls.
    float sampleRate;
    uint32_t randomState;
    std::array<std::atomic<float>, AmbienceLevels::kCount> targets;
    std::array<float, AmbienceLevels::kCount> levels{}; // smoothed, same order as targets
    float smoothing;
    float windLowL = 0.0f, windLowR = 0.0f;
    float windL = 0.0f, windR = 0.0f;
    float gust = 0.5f, gustTarget = 0.5f;
    std::array<ChatterVoice, kVoices> voices;
    float burstTimer = 1.0f; // seconds until the first bird burst may start
    int32_t chirpsLeft = 0;
    float chirpElapsed = 0.0f;
    float chirpDuration = 0.06f;
    float chirpGap = 0.0f;
    float chirpPhase = 0.0f;     // radians
    float chirpFrequency = 3000.0f;
    float chirpSweep = 0.0f;     // Hz over one chirp
    float chirpPan = 0.5f;
    double time = 0.0;           // seconds of sound produced
    float cricketPhaseA = 0.0f, cricketPhaseB = 0.0f;
    float rumbleLow = 0.0f, rumble = 0.0f;
    Biquad clatterL, clatterR;
    float waterLowL = 0.0f, waterLowR = 0.0f;
    float splash = 0.0f;

private:
    uint32_t draw() {
        randomState ^= randomState << 13;
        randomState ^= randomState >> 17;
        randomState ^= randomState << 5;
        return randomState;
    }
    float white() { return whiteOf(draw()); }
    float uniform() { return uniformOf(draw()); }
    static float whiteOf(uint32_t s) { return float(s) * 4.656612873077393e-10f - 1.0f; } // s / 2^31 - 1
    static float uniformOf(uint32_t s) { return whiteOf(s) * 0.5f + 0.5f; }

    void renderWind(float& left, float& right);
    void renderCrowd(float& left, float& right, float dt);
    void renderBirds(float& left, float& right, float dt);
    void renderCrickets(float& left, float& right, float dt);
    void renderRides(float& left, float& right);
    void renderWater(float& left, float& right);
};

} // namespace zlvr::environment
