/*
 * Turns the park around a listener into eight target levels for the soundscape, and feeds them to
 * the synthesiser. computeAmbience measures altitude, nearby living plants and guests, the loudest
 * running ride and the nearest water, then ducks the quieter layers under a loud ride.
 * AmbientAudio builds the synthesiser before the stream whose callback renders from it, and tears
 * them down in the reverse order. Its update recomputes the levels on a timer, raises wind and
 * ride noise while the player rides, and hands the result to the synthesiser through setLevels.
 */
#include "environment/AmbientAudio.h"

// [SECTION] Levels from the surroundings
// [SECTION] AmbientAudio

#include "app/ParkState.h"
#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace zlvr::environment {

namespace {

// 1 at the source, 1/2 at `radius`, falling with the square of the distance.
float falloff(glm::vec3 a, glm::vec3 b, float radius) {
    const glm::vec3 d = a - b;
    return 1.0f / (1.0f + glm::dot(d, d) / (radius * radius));
}

} // namespace

// [SECTION] Levels from the surroundings

AmbienceLevels computeAmbience(const ParkState& park, const coasters::RideSystem* rides, glm::vec3 listener,
                               float heightAboveGround, float night, const AudioVolumes& volumes) {
    AmbienceLevels out;
    out.master = 1.0f;
    // Altitude runs from 0 on the ground to 1 at 250 m up; ground is its complement, so birds and
    // crickets fade out as the listener climbs, and at 125 m both are at half.
    const float altitude = clamp01(heightAboveGround / 250.0f);
    const float ground = 1.0f - altitude;

    // Greenery: how many plants are close, with a floor so an empty park
    // still has a few birds.
    uint32_t plantCount = 0;
    for (const vegetation::PlantInstance& p : park.plants.plants) {
        if (!p.alive) continue;
        const float dx = p.x - listener.x, dz = p.z - listener.z;
        // Only horizontal distance counts, within 60 m, so plants on a slope below still count.
        if (dx * dx + dz * dz < 60.0f * 60.0f) ++plantCount;
    }
    // 15 nearby plants give the 0.25 floor, 30 give 0.5, and 60 or more give the full 1.
    const float greenery = std::clamp(float(plantCount) / 60.0f, 0.25f, 1.0f);

    // Wind is 0.05 on the ground and 0.6 at full altitude, before the nature volume.
    out.wind = (0.55f * altitude + 0.05f) * volumes.nature;
    out.birds = (1.0f - night) * greenery * ground * 0.8f * volumes.nature;
    out.crickets = (0.6f * greenery + 0.4f) * night * ground * 0.9f * volumes.nature;

    float crowd = 0.0f;
    for (const guests::Guest& g : park.guests.guests) {
        if (!g.alive || g.state == guests::OnRide) continue;
        // A guest standing at the listener adds 1, and one 18 m away adds 0.5.
        crowd += falloff(g.position, listener, 18.0f);
    }
    // About 30 guests' worth of nearness saturates the crowd; with the default voices volume of 0
    // the crowd stays silent.
    out.crowd = clamp01(crowd / 30.0f) * 0.7f * volumes.voices;

    // The loudest ride wins (h, with its intensity l); water sources only
    // raise the water strength g.
    float h = 0.0f, l = 0.0f, g = 0.0f;
    if (rides) {
        for (size_t i = 0; i < park.coasters.coasters.size(); ++i) {
            // The runtime is looked up by the same index as park.coasters.coasters.
            const coasters::CoasterRuntime* rt = rides->runtime(i);
            if (!rt || !rt->running) continue;
            const coasters::Coaster& record = park.coasters.coasters[i];
            float v = 0.0f, u = 0.0f;
            if (rt->kind == coasters::FlatRide) {
                const glm::vec3 station = record.station;
                // A flat ride is heard from its station, at 0.6 while its flat part runs and 0.15
                // otherwise, always with intensity 0.2.
                v = falloff(station, listener, 25.0f) * (rt->flat.running ? 0.6f : 0.15f);
                u = 0.2f;
            } else {
                if (rt->path.samples.size() < 2) continue;
                // These kinds only add to the water strength from each slider and never compete to
                // be the loudest ride.
                if (rt->kind == coasters::WaterSlide || rt->kind == coasters::MotorbikeCircuit) {
                    for (const coasters::Slider& s : rt->slide.sliders)
                        g = std::max(g, 0.7f * falloff(rt->path.frameAt(s.distance).position, listener, 20.0f));
                    continue;
                }
                if (rt->trains.empty()) continue;
                // Only the front train is heard.
                const coasters::Train& train = rt->trains.front();
                const glm::vec3 pos = rt->path.frameAt(train.distance).position;
                // A boat river both raises the water strength and competes as a ride.
                if (rt->kind == coasters::BoatRiver) g = std::max(g, falloff(pos, listener, 25.0f));
                const float speed = std::fabs(train.speed);
                // A train at 6 m/s, 35 m away, gives v = 0.5 × 0.5 = 0.25 and u = 0.2.
                v = falloff(pos, listener, 35.0f) * clamp01(speed / 12.0f);
                u = clamp01(speed / 30.0f);
            }
            // The comparison is strict, so of two equally loud rides the earlier one keeps its
            // intensity.
            if (v > h) {
                h = v;
                l = u;
            }
        }
    }

    for (const water::Pool& p : park.water.pools) {
        if (!p.alive) continue;
        g = std::max(g, 0.3f * falloff(glm::vec3(p.centreX, p.rimHeight, p.centreZ), listener, 15.0f));
    }
    for (const water::Fountain& f : park.water.fountains) {
        if (!f.alive) continue;
        g = std::max(g, falloff(glm::vec3(f.x, f.y, f.z), listener, 15.0f));
    }

    // A loud ride drowns out the quieter layers (the crickets excepted).
    const float duck = 1.0f - 0.7f * clamp01(1.8f * h);
    out.rideIntensity = l;
    out.wind *= duck;
    out.crowd *= duck;
    out.birds *= duck;
    // Water is never ducked below 0.6 of its strength.
    out.water = std::max(0.6f, duck) * g * volumes.ridesAndWater;
    out.rideNoise = h * volumes.ridesAndWater;
    out.master = volumes.mute ? 0.0f : volumes.master;
    return out;
}

// [SECTION] AmbientAudio

AmbientAudio::AmbientAudio(bool startAudio) : synth(std::make_unique<AmbientSynth>(kSampleRate, kSeed)) {
    // The lambda captures this, which copying would break; the copy operations are deleted for
    // that reason.
    if (startAudio)
        output = std::make_unique<AudioOutput>(kSampleRate, [this](std::span<float> out) { audioCallback(out); });
}

AmbientAudio::~AmbientAudio() {
    output.reset(); // no callback may run once the synthesiser is gone
    synth.reset();
}

void AmbientAudio::audioCallback(std::span<float> out) { synth->render(out); }

void AmbientAudio::update(float dt, const ParkState& park, const coasters::RideSystem* rides,
                          const glm::vec3& listener, float heightAboveGround, float night) {
    updateTimer -= dt;
    // Between recomputes nothing is sent, so the synthesiser keeps gliding towards the last
    // targets.
    if (updateTimer > 0.0f) return;
    // The timer is reset rather than incremented, so a long frame costs one recompute, not
    // several.
    updateTimer = kUpdateInterval;
    levels = computeAmbience(park, rides, listener, heightAboveGround, night, volumes);

    // Riding: the wind and the ride itself at the player's ears, the park's
    // own sounds pushed back.
    if (onRideSpeed > 0.1f) {
        // At 14 m/s, d = 0.5: wind is at least 0.6 of the nature volume and ride noise at least
        // 0.675 of its volume.
        const float d = clamp01(onRideSpeed / 28.0f);
        levels.wind = std::max(levels.wind, (0.8f * d + 0.2f) * volumes.nature);
        levels.rideNoise = std::max(levels.rideNoise, (0.65f * d + 0.35f) * volumes.ridesAndWater);
        levels.rideIntensity = std::max(levels.rideIntensity, d);
        levels.crowd *= 0.3f;
        levels.birds *= 0.5f;
    }
    synth->setLevels(levels);
}

} // namespace zlvr::environment
