#include "app/ParkState.h"

#include <algorithm>
#include <utility>

namespace zlvr {

void ParkState::replaceWith(ParkState& read) {
    // Terrain: the arrays are taken whole, and the old ones go back to `read`
    // so that the park reader can fill them on the next load instead of
    // touching megabytes of fresh memory. Its counter follows the same rule as
    // the stores, so nothing that built from the old grid can mistake the new
    // one for it.
    const uint64_t readTerrainRevision = read.terrain.revision;
    terrain.size = read.terrain.size;
    terrain.cellSize = read.terrain.cellSize;
    terrain.heights.swap(read.terrain.heights);
    terrain.splat.swap(read.terrain.splat);
    terrain.restoreRevision(readTerrainRevision);

    paths.nodes = std::move(read.paths.nodes);
    paths.segments = std::move(read.paths.segments);
    paths.revision = std::max(paths.revision, read.paths.revision) + 1;

    objects.objects = std::move(read.objects.objects);
    objects.liveCount = read.objects.liveCount;
    objects.revision = std::max(objects.revision, read.objects.revision) + 1;

    plants.assign(read.plants);

    coasters.coasters = std::move(read.coasters.coasters);
    for (coasters::Coaster& ride : coasters.coasters) ride.version = ++coasters.changeCounter;

    water.assign(read.water);
    guests = std::move(read.guests);
    time = read.time;
    management = std::move(read.management);
    modelBaseId = read.modelBaseId;
    modelFiles = std::move(read.modelFiles);
}

} // namespace zlvr
