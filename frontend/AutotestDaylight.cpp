// Self-test block of daylight, night lights and sound (tick 17): computed
// from the park as it stands, without touching the running clock or the
// audio device.

#include "frontend/Autotest.h"

#include "app/App.h"
#include "environment/AmbientAudio.h"
#include "environment/AmbientSynth.h"
#include "environment/NightLights.h"
#include "environment/TimeOfDay.h"
#include "engine/render/Renderer.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <vector>

namespace zlvr {

// Runs the daylight, night-light and sound checks on the current park, each through
// app.autotestCheck. Lighting is sampled at two hours, and point lights are gathered at two light
// factors from one camera spot. Ambience levels are computed at the park gate for two values of
// one argument. A fresh synthesizer renders a buffer that is checked for range and loudness.
// Nothing is written back to the park, and the audio device is only queried for the log line.
void autotestDaylight(App& app, AutotestState&) {
    const environment::Lighting noon = environment::lightingForHour(13.0f);
    const environment::Lighting night = environment::lightingForHour(1.0f);
    app.autotestCheck(noon.sunElevation > 50.0f && noon.lightsFactor < 0.01f && noon.starsFactor == 0.0f,
                      "a mediodía el sol está alto y no hay luces ni estrellas");
    app.autotestCheck(night.lightsFactor > 0.99f && night.moonLight && night.starsFactor > 0.9f &&
                          night.exposure > noon.exposure,
                      "de noche sale la luna, las estrellas y la cámara se adapta a la oscuridad");

    // Camera on the terrain surface at x 560, z 640; gatherPointLights fills the vector and
    // returns the count the check uses.
    const glm::vec3 camera(560.0f, app.park.terrain.heightAt(560, 640), 640.0f);
    std::vector<render::PointLight> lights;
    const uint64_t lit = environment::gatherPointLights(*app.pieceLightEmitters, lights, app.park,
                                                        app.rideSystem.get(), camera, 1.0f);
    // Emptied so the second gather, at factor 0, does not add to the first call's lights; the
    // check wants at least 20 lights at factor 1 and none at 0.
    lights.clear();
    const uint64_t dark = environment::gatherPointLights(*app.pieceLightEmitters, lights, app.park,
                                                         app.rideSystem.get(), camera, 0.0f);
    spdlog::info("[autotest] Luces de noche: {}", lit);
    app.autotestCheck(lit >= 20 && dark == 0, "de noche se encienden farolas, tiendas, entrada, vías y piscinas");

    const char* crowdText = "junto a la multitud se oye a la gente";
    const char* natureText = "pájaros de día y grillos de noche";
    const char* synthText = "el sintetizador genera sonido limpio (sin saturar)";
    const int32_t gate = app.park.guests.defaultGateNode;
    // A negative gate node means none. Without a node the three sound checks are reported as not
    // checkable rather than failed, and the block stops.
    const paths::PathNode* gateNode = gate >= 0 ? app.park.paths.findNode(uint32_t(gate)) : nullptr;
    if (!gateNode) {
        for (const char* text : {crowdText, natureText, synthText})
            autotestCannotCheck(app, text, "el parque no tiene entrada");
        return;
    }
    const glm::vec3 listener = gateNode->position + glm::vec3(0.0f, 1.7f, 0.0f);
    environment::AudioVolumes volumes;
    volumes.voices = 1.0f;
    const environment::AmbienceLevels day =
        environment::computeAmbience(app.park, app.rideSystem.get(), listener, 1.7f, 0.0f, volumes);
    const environment::AmbienceLevels dusk =
        environment::computeAmbience(app.park, app.rideSystem.get(), listener, 1.7f, 1.0f, volumes);
    spdlog::info("[autotest] Sonido en la entrada: gente {:.2f}, viento {:.2f}, pájaros {:.2f}, grillos {:.2f}, "
                 "atracciones {:.2f}, agua {:.2f}",
                 day.crowd, day.wind, day.birds, dusk.crickets, day.rideNoise, day.water);
    app.autotestCheck(day.crowd > 0.2f, crowdText);
    app.autotestCheck(day.birds > 0.0f && day.crickets == 0.0f && dusk.crickets > 0.0f && dusk.birds == 0.0f,
                      natureText);

    // master is forced to 1 so the rendered level is not scaled down by the day value; the 96000
    // samples are twice the 48000 passed to the synth.
    environment::AmbientSynth synth(48000, 12345);
    environment::AmbienceLevels levels = day;
    levels.master = 1.0f;
    synth.setLevels(levels);
    std::vector<float> samples(96000);
    synth.render(samples);
    bool clean = true;
    double sum = 0.0;
    for (float s : samples) {
        // clean stays false once any sample is NaN, infinite or outside [-1, 1]; the sum of
        // squares feeds the RMS, which must land between 0.01 and 0.7.
        clean = clean && std::isfinite(s) && std::abs(s) <= 1.0f;
        sum += double(s) * double(s);
    }
    const double rms = std::sqrt(sum / double(samples.size()));
    spdlog::info("[autotest] Sonido sintetizado: RMS {:.3f}, dispositivo {}", rms,
                 app.ambientAudio->hasStream() ? "abierto" : "no disponible");
    app.autotestCheck(clean && rms > 0.01 && rms < 0.7, synthText);
}

} // namespace zlvr
