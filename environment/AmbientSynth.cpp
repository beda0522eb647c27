#include "environment/AmbientSynth.h"

// [SECTION] Filters and construction
// [SECTION] Levels
// [SECTION] Render loop
// [SECTION] Layers: wind, crowd, birds, crickets, rides, water
//
// All layers share one xorshift32 generator, so the order of the draws below
// is part of the sound: reordering them changes every later sample.

#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

namespace zlvr::environment {

namespace {

// Layer indices into targets and levels.
enum Layer : size_t { Wind, Birds, Crickets, Crowd, RideNoise, RideIntensity, Water, Master };

// (first, second) formant of five vowels, Hz.
constexpr float kVowels[5][2] = {{750, 1200}, {450, 1900}, {350, 2300}, {500, 900}, {380, 800}};

static_assert(std::atomic<float>::is_always_lock_free, "the audio thread must never wait on a lock");

} // namespace

// [SECTION] Filters and construction

void bandPass(Biquad& filter, float sampleRate, float centre, float q) {
    const float w = kTwoPi * centre / sampleRate;
    const float alpha = std::sin(w) / (2.0f * q);
    const float n = 1.0f + alpha;
    filter.b0 = alpha / n;
    filter.b1 = 0.0f;
    filter.b2 = -alpha / n;
    filter.a1 = -2.0f * std::cos(w) / n;
    filter.a2 = (1.0f - alpha) / n;
}

AmbientSynth::AmbientSynth(int32_t rate, uint32_t seed)
    : sampleRate(float(rate)), randomState(seed | 1u), smoothing(1.0f - std::exp(-1.0f / (float(rate) * 0.3f))) {
    for (std::atomic<float>& t : targets) t.exchange(0.0f);
    for (size_t i = 0; i < kVoices; ++i) {
        ChatterVoice& v = voices[i];
        // Even voices low, odd voices higher: a mixed crowd.
        v.pitch = (i % 2 == 0) ? 105.0f + 50.0f * uniform() : 185.0f + 60.0f * uniform();
        v.pan = 0.15f + 0.7f * uniform();
        v.timer = 0.5f * uniform();
        pickVowel(v);
    }
    bandPass(clatterL, sampleRate, 700.0f, 0.6f);
    bandPass(clatterR, sampleRate, 720.0f, 0.6f);
}

void AmbientSynth::pickVowel(ChatterVoice& voice) {
    const int row = int(uniform() * 4.99f);
    bandPass(voice.formant1, sampleRate, kVowels[row][0], 3.0f);
    bandPass(voice.formant2, sampleRate, kVowels[row][1], 4.0f);
}

// [SECTION] Levels

void AmbientSynth::setLevels(const AmbienceLevels& targetLevels) {
    const std::array<float, AmbienceLevels::kCount> values = targetLevels.values();
    for (size_t i = 0; i < values.size(); ++i) {
        const float v = values[i];
        // A NaN would stick in the smoothed level forever and turn the output
        // into NaNs, so it counts as silence.
        const float clamped = std::isnan(v) ? 0.0f : v > 1.0f ? 1.0f : v < 0.0f ? 0.0f : v;
        targets[i].exchange(clamped);
    }
}

// [SECTION] Render loop

void AmbientSynth::render(std::span<float> out) {
    std::array<float, AmbienceLevels::kCount> target;
    for (size_t i = 0; i < target.size(); ++i) target[i] = targets[i].load(std::memory_order_relaxed);
    const float dt = 1.0f / sampleRate;
    const size_t pairs = out.size() / 2;
    for (size_t k = 0; k < pairs; ++k) {
        for (size_t i = 0; i < levels.size(); ++i) levels[i] += (target[i] - levels[i]) * smoothing;
        time += 1.0 / double(sampleRate);
        float left = 0.0f, right = 0.0f;
        if (levels[Wind] > 1e-4f) renderWind(left, right);
        if (levels[Crowd] > 1e-4f) renderCrowd(left, right, dt);
        if (levels[Birds] > 0.001f) renderBirds(left, right, dt);
        if (levels[Crickets] > 1e-4f) renderCrickets(left, right, dt);
        if (levels[RideNoise] > 1e-4f) renderRides(left, right);
        if (levels[Water] > 1e-4f) renderWater(left, right);
        // Soft clip: every sample stays inside -1..1 however the layers add up.
        out[2 * k] = std::tanh(left * levels[Master]);
        out[2 * k + 1] = std::tanh(right * levels[Master]);
    }
}

// [SECTION] Layers: wind, crowd, birds, crickets, rides, water

void AmbientSynth::renderWind(float& left, float& right) {
    const uint32_t r1 = draw(), r2 = draw(), r3 = draw();
    windLowL = (whiteOf(r1) * 0.02f + windLowL) / 1.02f;
    windLowR = (whiteOf(r2) * 0.02f + windLowR) / 1.02f;
    if (uniformOf(r3) < 0.0002f) gustTarget = 0.2f + 0.8f * uniform();
    gust += (gustTarget - gust) * 3e-5f;
    // Gusts open the low-pass as well as raising the gain.
    const float c = 0.01f + 0.05f * gust;
    windL += (windLowL - windL) * c;
    windR += (windLowR - windR) * c;
    const float g = (0.4f + 0.6f * gust) * levels[Wind] * 2.8f;
    left = windL * g;
    right = windR * g;
}

void AmbientSynth::renderCrowd(float& left, float& right, float dt) {
    const float gain = levels[Crowd] * 0.22f;
    for (ChatterVoice& v : voices) {
        v.timer -= dt;
        if (v.timer <= 0.0f) {
            if (v.targetAmplitude <= 0.0f) {
                // A syllable: louder or softer, the pitch drifting a little.
                v.targetAmplitude = 0.4f + 0.6f * uniform();
                v.timer = 0.09f + 0.16f * uniform();
                v.pitch = std::clamp((0.93f + 0.14f * uniform()) * v.pitch, 90.0f, 280.0f);
                pickVowel(v);
            } else {
                v.targetAmplitude = 0.0f;
                const uint32_t q1 = draw(), q2 = draw();
                v.timer = uniformOf(q1) < 0.15f ? 0.4f + 1.2f * uniformOf(q2)   // end of a phrase
                                                : 0.03f + 0.08f * uniformOf(q2); // gap between syllables
            }
        }
        v.phase += dt * v.pitch;
        v.amplitude += (v.targetAmplitude - v.amplitude) * 0.003f;
        if (v.phase >= 1.0f) v.phase -= 1.0f;
        const float source = (v.phase < 0.12f ? 1.0f : -0.14f) + white() * 0.08f;
        const float s = (v.formant1.filter(source) + 0.5f * v.formant2.filter(source)) * v.amplitude;
        right += v.pan * s * gain;
        left += (1.0f - v.pan) * s * gain;
    }
}

void AmbientSynth::renderBirds(float& left, float& right, float dt) {
    if (chirpsLeft <= 0) {
        burstTimer -= dt;
        if (burstTimer <= 0.0f) {
            chirpsLeft = 3 + int32_t(5.0f * uniform());
            chirpFrequency = 2600.0f + 2200.0f * uniform();
            chirpDuration = 0.035f + 0.05f * uniform();
            chirpSweep = (uniform() - 0.4f) * 3000.0f;
            chirpElapsed = 0.0f;
            chirpGap = 0.0f;
            chirpPan = uniform();
            // More birds, more often.
            burstTimer = (0.6f + 3.5f * uniform()) / std::max(levels[Birds], 0.2f);
        }
        return;
    }
    if (chirpGap > 0.0f) {
        chirpGap -= dt;
        return;
    }
    chirpElapsed += dt;
    const float t = chirpElapsed / chirpDuration;
    if (t < 1.0f) {
        chirpPhase += (chirpFrequency + t * chirpSweep) * kTwoPi * dt;
        if (chirpPhase > kTwoPi) chirpPhase -= kTwoPi;
        const float e = std::sin(t * 3.14159f);
        const float s = std::sin(chirpPhase) * e * e * levels[Birds] * 0.12f;
        left += (1.0f - chirpPan) * s;
        right += chirpPan * s;
    } else {
        chirpElapsed = 0.0f;
        chirpsLeft -= 1;
        chirpGap = 0.02f + 0.05f * uniform();
        chirpFrequency *= 0.92f + 0.16f * uniform();
    }
}

void AmbientSynth::renderCrickets(float& left, float& right, float dt) {
    cricketPhaseA += 29530.973f * dt; // 4700 Hz
    if (cricketPhaseA > kTwoPi) cricketPhaseA -= kTwoPi;
    cricketPhaseB += 32358.404f * dt; // 5150 Hz
    if (cricketPhaseB > kTwoPi) cricketPhaseB -= kTwoPi;
    // Each cricket chirps about five 30 Hz pulses at the start of its period.
    auto envelope = [this](double offset, double period) {
        const double m = std::fmod(time + offset, period);
        if (m > 0.16) return 0.0f;
        const float p = float(std::sin(m * 2.0 * 3.14159265358979323846 * 30.0));
        return p > 0.0f ? p * p : 0.0f;
    };
    const float a = envelope(0.0, 0.62) * std::sin(cricketPhaseA);
    const float b = envelope(0.3, 0.81) * std::sin(cricketPhaseB);
    const float g = levels[Crickets] * 0.05f;
    left += (0.8f * a + 0.3f * b) * g;
    right += (0.8f * b + 0.3f * a) * g;
}

void AmbientSynth::renderRides(float& left, float& right) {
    const uint32_t r1 = draw();
    rumbleLow = (whiteOf(r1) * 0.03f + rumbleLow) / 1.03f;
    const uint32_t r2 = draw();
    const float a = clatterL.filter(whiteOf(r2));
    rumble += (rumbleLow - rumble) * (0.004f + 0.01f * levels[RideIntensity]);
    const uint32_t r3 = draw();
    const float b = clatterR.filter(whiteOf(r3));
    // The rumble is centred; the clatter differs between the ears.
    const float u = rumble * levels[RideNoise] * 9.0f;
    const float clatter = levels[RideNoise] * levels[RideIntensity] * 0.5f;
    left += a * clatter + u;
    right += b * clatter + u;
}

void AmbientSynth::renderWater(float& left, float& right) {
    const uint32_t r1 = draw(), r2 = draw(), r3 = draw();
    const float w1 = whiteOf(r1), w2 = whiteOf(r2);
    waterLowL += (w1 - waterLowL) * 0.25f;
    waterLowR += (w2 - waterLowR) * 0.25f;
    if (uniformOf(r3) < 0.002f) splash = 0.5f + 0.5f * uniform();
    splash *= 0.9993f;
    // High-passed noise (noise minus its low-passed self) with occasional swells.
    const float g = (0.12f + 0.55f * splash) * levels[Water] * 0.3f;
    left += (w1 - waterLowL) * g;
    right += (w2 - waterLowR) * g;
}

} // namespace zlvr::environment
