/*
 * Checks how the ambient soundscape levels are derived from the park around a listener, and how
 * the audio object paces and forwards them. Each test builds a fresh Surroundings (park, fake
 * renderer, ride system, volumes), places plants, guests, rides, trains or water near a fixed
 * listener, and compares the levels from computeAmbience or AmbientAudio::update with expected
 * numbers. Ride records in the park and run-time records in the ride system are appended in pairs,
 * so index i in one always matches index i in the other. The AmbientAudio tests also check the
 * update interval and what the synthesiser's targets receive.
 */
#include "environment/AmbientAudio.h"

#include "app/ParkState.h"
#include "coasters/RideSystem.h"
#include "support/RendererFixture.h"

#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <memory>

namespace zlvr::environment {
namespace {

constexpr float kEps = 1e-5f;
const glm::vec3 kListener(100.0f, 10.0f, 100.0f);

// A small park with a ride system whose run-time records the tests fill.
struct Surroundings {
    // rides is built from gpu.renderer and from park's coaster and terrain data, so park and gpu
    // must stay declared before rides; the members are constructed in declaration order.
    Surroundings() : rides(*gpu.renderer, park.coasters, park.terrain) {}

    // Adds a ride record with a run-time record of the same index.
    coasters::CoasterRuntime& addRide(coasters::RideKind kind, glm::vec3 station) {
        coasters::Coaster record;
        record.kind = kind;
        record.station = station;
        park.coasters.coasters.push_back(record);
        // The run-time record is appended at the same time as the park record so both lists keep
        // matching indices.
        coasters::CoasterRuntime& rt = rides.runtimes.emplace_back();
        rt.kind = kind;
        rt.running = 1;
        // Trains are cleared so each test decides how many trains a track ride has; with none, the
        // track-ride cases expect silence.
        rt.trains.clear();
        return rt;
    }

    // The defaults put the listener at kListener on the ground by day, which gives the bare-ground
    // baseline: wind 0.05, birds 0.2.
    AmbienceLevels levels(glm::vec3 listener = kListener, float height = 0.0f, float night = 0.0f) const {
        return computeAmbience(park, &rides, listener, height, night, volumes);
    }

    ParkState park{2, 1.0f};
    test::RendererOnFake gpu;
    coasters::RideSystem rides;
    AudioVolumes volumes;
};

// A straight track along +x from `start`, 4 samples per metre.
coasters::TrackPath straightTrack(glm::vec3 start, float length) {
    coasters::TrackPath path;
    // length * 4 + 1 samples are made, so a length of 0 leaves a single sample; the "one-sample
    // track" case expects such a ride to make no sound.
    for (int i = 0; i <= int(length * 4); ++i) {
        const float d = float(i) / 4.0f;
        coasters::TrackSample s;
        s.position = start + glm::vec3(d, 0.0f, 0.0f);
        s.forward = glm::vec3(1.0f, 0.0f, 0.0f);
        s.up = glm::vec3(0.0f, 1.0f, 0.0f);
        s.right = glm::cross(s.forward, s.up);
        s.distance = d;
        path.samples.push_back(s);
    }
    return path;
}

// With alive = 0 each plant is added and then removed, so its slot is taken but should not count
// as living vegetation.
void addPlants(ParkState& park, int count, glm::vec3 at, uint8_t alive = 1) {
    for (int i = 0; i < count; ++i) {
        vegetation::PlantInstance p;
        p.x = at.x;
        p.y = at.y;
        p.z = at.z;
        const uint32_t index = park.plants.add(p);
        // Removing right after adding leaves a dead slot for each plant.
        if (!alive) park.plants.remove(index);
    }
}

void addGuests(ParkState& park, int count, glm::vec3 at, guests::GuestState state = guests::Walking) {
    for (int i = 0; i < count; ++i) {
        guests::Guest g;
        g.position = at;
        g.state = state;
        park.guests.guests.push_back(g);
    }
}

TEST(AmbientLevels, NatureByDayNightAndAltitude) {
    struct Case {
        const char* name;
        float height, night;
        int nearPlants;
        float wind, birds, crickets;
    };
    const Case cases[] = {
        {"bare ground by day", 0, 0, 0, 0.05f, 0.2f, 0.0f},
        {"bare ground at night", 0, 1, 0, 0.05f, 0.0f, 0.495f},
        {"green by day", 0, 0, 60, 0.05f, 0.8f, 0.0f},
        {"green at night", 0, 1, 90, 0.05f, 0.0f, 0.9f},
        {"half way up", 125, 0, 0, 0.325f, 0.1f, 0.0f},
        {"high above", 250, 0.5f, 60, 0.6f, 0.0f, 0.0f},
        {"higher still", 900, 1, 60, 0.6f, 0.0f, 0.0f},
        {"dusk", 0, 0.5f, 30, 0.05f, 0.2f, 0.315f},
    };
    for (const Case& c : cases) {
        Surroundings s;
        // These plants sit 59 m away along x and 30 m above the listener; they are expected to
        // count, so only the horizontal offset matters for the reach.
        addPlants(s.park, c.nearPlants, kListener + glm::vec3(59.0f, 30.0f, 0.0f)); // height does not matter
        addPlants(s.park, 100, kListener + glm::vec3(0.0f, 0.0f, 60.0f));          // 60 m is too far
        addPlants(s.park, 100, kListener, 0);                                        // dead ones do not count
        const AmbienceLevels l = s.levels(kListener, c.height, c.night);
        EXPECT_NEAR(l.wind, c.wind, kEps) << c.name;
        EXPECT_NEAR(l.birds, c.birds, kEps) << c.name;
        EXPECT_NEAR(l.crickets, c.crickets, kEps) << c.name;
        // No rides or water exist here, so these layers must be exactly zero. The master of 0.8
        // comes from the default AudioVolumes.
        EXPECT_EQ(l.rideNoise, 0.0f) << c.name;
        EXPECT_EQ(l.water, 0.0f) << c.name;
        EXPECT_EQ(l.master, 0.8f) << c.name;
    }
    // Exact silence where it is promised, not merely small.
    Surroundings s;
    EXPECT_EQ(s.levels(kListener, 0, 0).crickets, 0.0f);
    EXPECT_EQ(s.levels(kListener, 0, 1).birds, 0.0f);
    // The nature volume scales the birds: the bare-ground daytime 0.2 becomes 0.1 at 0.5.
    s.volumes.nature = 0.5f;
    EXPECT_NEAR(s.levels().birds, 0.1f, kEps);
}

TEST(AmbientLevels, CrowdNeedsTheVoicesVolume) {
    Surroundings s;
    addGuests(s.park, 30, kListener);
    addGuests(s.park, 50, kListener, guests::OnRide); // riders are heard as the ride
    addGuests(s.park, 10, kListener);
    // Only the last 10 guests are marked dead. The 50 riders keep alive set but are still expected
    // to add nothing, so the crowd is heard from the first 30 walkers alone.
    for (size_t i = 30; i < s.park.guests.guests.size(); ++i)
        if (s.park.guests.guests[i].state != guests::OnRide) s.park.guests.guests[i].alive = 0;
    EXPECT_EQ(s.levels().crowd, 0.0f); // default volumes: silent however many stand around

    s.volumes.voices = 1.0f;
    EXPECT_NEAR(s.levels().crowd, 0.7f, kEps);
    // Fifteen guests, moved 18 m straight up, should each count half: 7.5 effective guests, or a
    // quarter of the 30 that give the full 0.7.
    s.park.guests.guests.resize(15);
    for (guests::Guest& g : s.park.guests.guests) g.position = kListener + glm::vec3(0.0f, 18.0f, 0.0f);
    EXPECT_NEAR(s.levels().crowd, 0.7f * 7.5f / 30.0f, kEps); // half each at 18 m, also vertically
    // Another 300 guests at the listener push the crowd past the 0.7 it reaches with 30, and it is
    // expected to stay at 0.7.
    addGuests(s.park, 300, kListener);
    EXPECT_NEAR(s.levels().crowd, 0.7f, kEps);
}

TEST(AmbientLevels, StandingAtARunningFlatRide) {
    Surroundings s;
    s.volumes.voices = 1.0f;
    s.volumes.ridesAndWater = 0.5f;
    addGuests(s.park, 30, kListener);
    s.park.water.addFountain({kListener.x, kListener.y, kListener.z});
    coasters::CoasterRuntime& rt = s.addRide(coasters::FlatRide, kListener);
    rt.flat.running = 1;

    // Standing at a running flat ride with ridesAndWater at 0.5: ride noise is 0.6 scaled to 0.3,
    // and wind, birds and crowd are scaled to 0.3 of their usual values. The fountain at the
    // listener gives 0.6 scaled to 0.3.
    const AmbienceLevels l = s.levels();
    EXPECT_NEAR(l.rideNoise, 0.6f * 0.5f, kEps);
    EXPECT_NEAR(l.rideIntensity, 0.2f, kEps);
    EXPECT_NEAR(l.wind, 0.05f * 0.3f, kEps);
    EXPECT_NEAR(l.birds, 0.2f * 0.3f, kEps);
    EXPECT_NEAR(l.crowd, 0.7f * 0.3f, kEps);
    EXPECT_NEAR(l.water, 0.6f * 1.0f * 0.5f, kEps);

    rt.flat.running = 0; // between cycles it only hums
    EXPECT_NEAR(s.levels().rideNoise, 0.15f * 0.5f, kEps);
    // With the ride record no longer running, the noise disappears and wind returns to its
    // unscaled 0.05.
    rt.running = 0;
    EXPECT_EQ(s.levels().rideNoise, 0.0f);
    EXPECT_NEAR(s.levels().wind, 0.05f, kEps);
    // Without a ride system the rides are not heard at all.
    rt.running = 1;
    // A null ride system is accepted and leaves rideNoise at zero even though a ride is running.
    EXPECT_EQ(computeAmbience(s.park, nullptr, kListener, 0, 0, s.volumes).rideNoise, 0.0f);
}

TEST(AmbientLevels, TrackRidesByTheirFirstTrain) {
    const glm::vec3 far(900.0f, 0.0f, 900.0f);
    struct Case {
        const char* name;
        coasters::RideKind kind;
        float trackLength;
        float speed;
        int trains;
        float rideNoise, rideIntensity, water;
    };
    // The train stands at the listener (track distance 0).
    const Case cases[] = {
        {"coaster at speed", coasters::RollerCoaster, 50, 12, 1, 1.0f, 0.4f, 0.0f},
        {"coaster backwards", coasters::RollerCoaster, 50, -24, 1, 1.0f, 0.8f, 0.0f},
        {"coaster crawling", coasters::RollerCoaster, 50, 3, 1, 0.25f, 0.1f, 0.0f},
        {"coaster with a one-sample track", coasters::RollerCoaster, 0.0f, 12, 1, 0.0f, 0.0f, 0.0f},
        {"coaster without trains", coasters::RollerCoaster, 50, 12, 0, 0.0f, 0.0f, 0.0f},
        {"boat river", coasters::BoatRiver, 50, 6, 1, 0.5f, 0.2f, 0.6f},
        {"boat river without boats", coasters::BoatRiver, 50, 6, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Surroundings s;
        // The station is 900 m away, so any noise heard must come from the train's position along
        // the track, which starts at the listener.
        coasters::CoasterRuntime& rt = s.addRide(c.kind, far);
        rt.path = straightTrack(kListener, c.trackLength);
        // Only the first train counts. The table matches noise = |speed| / 12 capped at 1 and
        // intensity = |speed| / 30: 12 m/s gives 1.0 and 0.4, 3 m/s gives 0.25 and 0.1, and -24
        // m/s gives 1.0 and 0.8, so a negative speed counts by its size.
        for (int i = 0; i < c.trains; ++i) rt.trains.push_back({.distance = 0.0f, .speed = c.speed});
        const AmbienceLevels l = s.levels();
        EXPECT_NEAR(l.rideNoise, c.rideNoise, kEps) << c.name;
        EXPECT_NEAR(l.rideIntensity, c.rideIntensity, kEps) << c.name;
        EXPECT_NEAR(l.water, c.water, kEps) << c.name;
    }

    // The train is found along its track, 35 m away: half as loud.
    Surroundings s;
    coasters::CoasterRuntime& rt = s.addRide(coasters::RollerCoaster, far);
    // The track starts 35 m behind the listener, so a train at distance 0 is 35 m away and is
    // heard at 0.5; at distance 35 it sits at the listener and gives 1.0.
    rt.path = straightTrack(kListener - glm::vec3(35.0f, 0.0f, 0.0f), 100);
    rt.trains.push_back({.distance = 0.0f, .speed = 12.0f});
    EXPECT_NEAR(s.levels().rideNoise, 0.5f, kEps);
    rt.trains.front().distance = 35.0f;
    EXPECT_NEAR(s.levels().rideNoise, 1.0f, kEps);
}

TEST(AmbientLevels, LoudestRideWinsAndWaterComesFromSlidesPoolsAndFountains) {
    Surroundings s;
    // Two equal coasters: the first one's intensity stays.
    for (float speed : {12.0f, 24.0f}) {
        coasters::CoasterRuntime& rt = s.addRide(coasters::RollerCoaster, kListener);
        rt.path = straightTrack(kListener, 50);
        rt.trains.push_back({.distance = 0.0f, .speed = speed});
    }
    // A deleted ride keeps its run-time slot but is skipped.
    coasters::CoasterRuntime& gone = s.addRide(coasters::FlatRide, kListener);
    gone.flat.running = 1;
    // Clearing exists marks the park record as deleted while its run-time slot stays; its running
    // flat ride must add no noise.
    s.park.coasters.coasters.back().exists = 0;
    AmbienceLevels l = s.levels();
    EXPECT_NEAR(l.rideNoise, 1.0f, kEps);
    EXPECT_NEAR(l.rideIntensity, 0.4f, kEps);
    EXPECT_EQ(l.water, 0.0f);

    // Swimmers add water but no ride noise; the strongest water source counts.
    Surroundings w;
    coasters::CoasterRuntime& slide = w.addRide(coasters::WaterSlide, kListener);
    slide.path = straightTrack(kListener - glm::vec3(20.0f, 0.0f, 0.0f), 60);
    // The slide starts 20 m behind the listener, so the slider at distance 20 is at the listener.
    // Only the strongest source is expected to count, which gives 0.7.
    slide.slide.sliders = {{0.0f}, {20.0f}, {50.0f}};
    l = w.levels();
    EXPECT_EQ(l.rideNoise, 0.0f);
    EXPECT_NEAR(l.water, 0.7f, kEps);

    Surroundings p;
    water::Pool pool;
    pool.centreX = kListener.x;
    pool.centreZ = kListener.z;
    pool.rimHeight = kListener.y;
    pool.width = pool.length = 10.0f;
    // A 10 m pool centred under the listener gives 0.3 of water. A fountain 15 m away gives 0.5,
    // and that replaces the pool's value rather than adding to it.
    p.park.water.addPool(pool);
    EXPECT_NEAR(p.levels().water, 0.3f, kEps);
    p.park.water.addFountain({kListener.x + 15.0f, kListener.y, kListener.z});
    EXPECT_NEAR(p.levels().water, 0.5f, kEps);
    // With the fountain and the pool both marked dead, nothing is left to give water.
    p.park.water.fountains.back().alive = 0;
    p.park.water.pools.back().alive = 0;
    EXPECT_EQ(p.levels().water, 0.0f);
}

TEST(AmbientLevels, MuteSilencesOnlyTheMaster) {
    Surroundings s;
    s.volumes.master = 0.4f;
    const AmbienceLevels loud = s.levels();
    // Mute zeroes only master; the layer levels stay equal, so unmuting restores the same mix.
    s.volumes.mute = 1;
    const AmbienceLevels muted = s.levels();
    EXPECT_EQ(loud.master, 0.4f);
    EXPECT_EQ(muted.master, 0.0f);
    EXPECT_EQ(muted.wind, loud.wind);
    EXPECT_EQ(muted.birds, loud.birds);
}

TEST(AmbientAudio, ComputesAtOnceThenEveryEighthOfASecond) {
    Surroundings s;
    // With false, no stream is opened. Before any update, levels.master reads 1.0.
    AmbientAudio audio(false);
    EXPECT_FALSE(audio.hasStream());
    EXPECT_EQ(audio.levels.master, 1.0f);

    // The listener climbs a metre every frame, so each computation shows in
    // the wind; 100 frames of 10 ms compute at frames 0, 13, 26, ... 91.
    std::vector<float> winds;
    for (int i = 0; i < 100; ++i) {
        audio.update(0.01f, s.park, &s.rides, kListener, float(i), 0.0f);
        // Only changed wind values are recorded, so winds.size() counts the computations. With 10
        // ms frames and a 0.125 s interval these fall at frames 0, 13, 26 and so on up to 91,
        // giving 8 in all.
        if (winds.empty() || audio.levels.wind != winds.back()) winds.push_back(audio.levels.wind);
    }
    EXPECT_EQ(winds.size(), 8u);
    EXPECT_NEAR(winds[0], 0.05f, kEps);
    EXPECT_NEAR(winds[1], (0.55f * 13.0f / 250.0f + 0.05f), kEps);

    // A long stall computes once, then waits a full interval again.
    audio.update(5.0f, s.park, &s.rides, kListener, 0.0f, 1.0f);
    EXPECT_GT(audio.levels.crickets, 0.0f);
    audio.update(0.1f, s.park, &s.rides, kListener, 0.0f, 0.0f);
    EXPECT_GT(audio.levels.crickets, 0.0f);
    audio.update(0.03f, s.park, &s.rides, kListener, 0.0f, 0.0f);
    EXPECT_EQ(audio.levels.crickets, 0.0f);

    // The synthesiser gets what was computed, and volume changes wait for the next computation.
    audio.volumes.mute = 1;
    audio.update(0.01f, s.park, &s.rides, kListener, 0.0f, 0.0f);
    // Mute was set, but no computation has run yet, so target 7, the master slot, still holds the
    // unmuted master.
    EXPECT_EQ(audio.synth->target(7), audio.volumes.master);
    audio.update(0.2f, s.park, &s.rides, kListener, 0.0f, 0.0f);
    EXPECT_EQ(audio.synth->target(7), 0.0f);
    const std::array<float, 8> values = audio.levels.values();
    // After the 0.2 s step computes, all eight synthesiser targets equal the computed levels in
    // values() order.
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(audio.synth->target(i), values[i]) << i;
}

TEST(AmbientAudio, RidingBoostsWindAndRideNoise) {
    // onRideSpeed boosts wind and ride noise. At 14 m/s these are 0.6, 0.675 and intensity 0.5;
    // from 28 m/s up all three are 1.0. Crowd is scaled to 0.3 and birds to 0.5, while 0.05 m/s
    // counts as standing still.
    struct Case { float speed; float wind, rideNoise, rideIntensity, crowdShare, birdShare; };
    const Case cases[] = {
        {0.05f, 0.05f, 0.0f, 0.0f, 1.0f, 1.0f}, // standing still in the station
        {14.0f, 0.6f, 0.675f, 0.5f, 0.3f, 0.5f},
        {28.0f, 1.0f, 1.0f, 1.0f, 0.3f, 0.5f},
        {60.0f, 1.0f, 1.0f, 1.0f, 0.3f, 0.5f},
    };
    for (const Case& c : cases) {
        Surroundings s;
        addGuests(s.park, 30, kListener);
        AmbientAudio audio(false);
        audio.volumes.voices = 1.0f;
        audio.onRideSpeed = c.speed;
        audio.update(0.016f, s.park, &s.rides, kListener, 0.0f, 0.0f);
        EXPECT_NEAR(audio.levels.wind, c.wind, kEps) << c.speed;
        EXPECT_NEAR(audio.levels.rideNoise, c.rideNoise, kEps) << c.speed;
        EXPECT_NEAR(audio.levels.rideIntensity, c.rideIntensity, kEps) << c.speed;
        EXPECT_NEAR(audio.levels.crowd, 0.7f * c.crowdShare, kEps) << c.speed;
        EXPECT_NEAR(audio.levels.birds, 0.2f * c.birdShare, kEps) << c.speed;
    }
}

TEST(AmbientAudio, PlaysOnTheDummyDeviceAndStopsBeforeTheSynthesiserGoes) {
    // The dummy driver lets a real stream open without audio hardware.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    Surroundings s;
    for (int round = 0; round < 3; ++round) {
        auto audio = std::make_unique<AmbientAudio>(true);
        EXPECT_TRUE(audio->hasStream());
        // A zero time step still computes, because the first update computes at once.
        audio->update(0.0f, s.park, nullptr, kListener, 0.0f, 0.5f);
        // Destroying the object while the device thread is running checks that the stream stops
        // before the synthesiser is freed; three rounds repeat the open and close.
        audio.reset(); // the device thread may be inside the callback right now
    }
}

} // namespace
} // namespace zlvr::environment
