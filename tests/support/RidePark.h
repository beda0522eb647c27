#pragma once
// A ride system on the recording fake device over a small flat terrain, with
// the ride records of RideRecords.h, for the riding and on-ride camera tests.

#include "coasters/RideSystem.h"
#include "support/RideRecords.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"

#include <cmath>
#include <initializer_list>

namespace zlvr::test {

inline constexpr float kRideTick = 1.0f / 60.0f;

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
