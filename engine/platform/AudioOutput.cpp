/*
 * Opens SDL's default playback device as a stereo float stream whose get-callback passes the
 * instance to serve(), which refills the scratch buffer through fill and pushes it to the stream.
 * Setup fails quietly: stream stays null and the destructor then does nothing.
 */
#include "engine/platform/AudioOutput.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace zlvr {

AudioOutput::AudioOutput(int32_t sampleRate, std::function<void(std::span<float>)> fill)
    : sampleRate(sampleRate), fill(std::move(fill)) {
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        spdlog::warn("Sin sonido: no se pudo iniciar el audio ({})", SDL_GetError());
        return;
    }
    scratch.assign(kScratchFloats, 0.0f);
    SDL_AudioSpec spec{SDL_AUDIO_F32, 2, sampleRate};
    stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &AudioOutput::streamCallback, this);
    if (!stream) {
        spdlog::warn("Sin sonido: no se pudo abrir el dispositivo ({})", SDL_GetError());
        // Undoes the successful init above, so a failed open leaves the audio subsystem as it
        // found it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // A device stream opens paused; callbacks start only after this resume.
    SDL_ResumeAudioStreamDevice(stream);
    spdlog::info("Sonido listo ({} Hz, estéreo)", sampleRate);
}

AudioOutput::~AudioOutput() {
    if (stream) {
        SDL_DestroyAudioStream(stream);
        stream = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioOutput::streamCallback(void* user, SDL_AudioStream* stream, int additional, int) {
    auto* self = static_cast<AudioOutput*>(user);
    self->serve(additional, [stream](const float* data, int bytes) { SDL_PutAudioStreamData(stream, data, bytes); });
}

void AudioOutput::serve(int additional, const std::function<void(const float*, int)>& put) {
    while (additional > 0) {
        // Four bytes per float, capped at the scratch size and rounded down to an even count for
        // whole frames: 4100 bytes give 1025, then 1024 floats, 4096 bytes.
        size_t n = std::min(size_t(additional / 4), scratch.size()) & ~size_t(1);
        // A request under 8 bytes rounds to zero and would otherwise loop forever.
        if (n == 0) break;
        fill(std::span<float>(scratch.data(), n));
        put(scratch.data(), int(n * 4));
        additional -= int(n * 4);
    }
}

} // namespace zlvr
