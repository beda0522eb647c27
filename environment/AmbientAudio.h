#pragma once
// How loud each layer of the park's synthesised soundscape should be, and the
// owner of the synthesiser and the audio stream that plays it.
//
// Eight times a second (every 0.125 s of frame time) update looks at the
// listener's surroundings: altitude, night, nearby plants, guests, running
// rides, pools and fountains, the ride the player is on and the volume
// settings, and hands eight target levels to the synthesiser. Main thread
// only, except audioCallback, which runs on the audio thread and touches only
// the synthesiser. The only data crossing the threads are the eight atomic
// targets inside AmbientSynth. Nothing here throws; without a sound device
// the object works the same, silently.

#include "engine/platform/AudioOutput.h"
#include "environment/AmbientSynth.h"

#include <cstdint>
#include <memory>
#include <span>

#include <glm/vec3.hpp>

namespace zlvr { struct ParkState; }
namespace zlvr::coasters { class RideSystem; }

namespace zlvr::environment {

// The player's sound settings, 0..1; not saved, every run starts from these.
struct AudioVolumes {
    float master = 0.8f;
    float nature = 1.0f;
    float voices = 0.0f; // the crowd is silent until the player raises it
    float ridesAndWater = 1.0f;
    uint8_t mute = 0;
};

// The target levels for a listener at `listener`, `heightAboveGround` metres
// over the terrain, with `night` 0 by day and 1 at night. `rides` may be null
// (then rides add nothing). Distances in metres.
AmbienceLevels computeAmbience(const ParkState& park, const coasters::RideSystem* rides, glm::vec3 listener,
                               float heightAboveGround, float night, const AudioVolumes& volumes);

class AmbientAudio {
public:
    static constexpr int32_t kSampleRate = 48000;
    static constexpr uint32_t kSeed = 12345;
    static constexpr float kUpdateInterval = 0.125f;

    // Builds the synthesiser; with `startAudio` also opens the 48 kHz stereo
    // stream, which starts calling audioCallback at once.
    explicit AmbientAudio(bool startAudio);
    // Stops the stream before the synthesiser it feeds from goes away.
    ~AmbientAudio();
    AmbientAudio(const AmbientAudio&) = delete;
    AmbientAudio& operator=(const AmbientAudio&) = delete;

    // Audio thread: the stream's fill function.
    void audioCallback(std::span<float> out);

    // Once per frame. Recomputes the levels when the timer runs out (at most
    // once per call, so a late frame causes no catch-up work), boosts wind and
    // ride noise while the player rides at `onRideSpeed`, and hands the
    // levels to the synthesiser. `rides` may be null.
    void update(float dt, const ParkState& park, const coasters::RideSystem* rides, const glm::vec3& listener,
                float heightAboveGround, float night);

    // Whether sound is actually playing (the settings window says so when not).
    bool hasStream() const { return output && output->stream; }

    AudioVolumes volumes;
    AmbienceLevels levels{.master = 1.0f}; // last computed targets
    float updateTimer = 0.0f;              // 0: the first update computes
    float onRideSpeed = 0.0f;              // m/s of the ride the player is on; 0 when not riding
    std::unique_ptr<AmbientSynth> synth;
    std::unique_ptr<AudioOutput> output;   // declared last: destroyed first
};

} // namespace zlvr::environment
