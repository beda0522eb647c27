#pragma once
// A ride system on the recording fake device over a small flat terrain, with
// helpers to make ride records, for the riding and on-ride camera tests.

#include "coasters/RideSystem.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"

#include <cmath>
#include <initializer_list>

namespace zlvr::test {

inline constexpr float kRideTick = 1.0f / 60.0f;

inline coasters::Coaster rideRecord(coasters::RideKind kind, std::initializer_list<coasters::PieceType> types,
                                    glm::vec3 station, bool closed) {
    coasters::Coaster ride;
    ride.kind = kind;
    for (coasters::PieceType t : types) ride.pieces.push_back({uint8_t(t), 0, {}});
    ride.station = station;
    ride.closed = closed;
    return ride;
}

inline coasters::Coaster flatRideRecord(coasters::FlatRideType type, glm::vec3 station) {
    coasters::Coaster ride;
    ride.kind = coasters::FlatRide;
    ride.flatType = uint8_t(type);
    ride.station = station;
    return ride;
}

struct RidePark {
    RidePark() : terrain(129, 1.0f), rides(*gpu.renderer, store, terrain) {}

    uint64_t add(coasters::Coaster ride) {
        const uint64_t i = store.add(std::move(ride));
        rides.tick(kRideTick);
        return i;
    }
    // Ticks for `seconds` of fixed steps.
    void run(float seconds) {
        for (int i = 0; i < int(std::lround(seconds / kRideTick)); ++i) rides.tick(kRideTick);
    }

    RendererOnFake gpu;
    terrain::TerrainGrid terrain;
    coasters::CoasterStore store;
    coasters::RideSystem rides;
};

} // namespace zlvr::test
