#pragma once
// The whole saved park in memory: one aggregate of the stores every subsystem
// works on.
//
// The App holds exactly one live ParkState for its whole life and hands
// references to its members to the subsystems it builds, so the live object is
// never replaced: a load or a new park fills a temporary ParkState and moves it
// in member by member with replaceWith, keeping every reference valid.
// Members are built in declaration order and destroyed in reverse. A
// ParkState is never copied as a whole. Main thread only.

#include "buildings/PlacedObjectStore.h"
#include "coasters/CoasterStore.h"
#include "environment/TimeOfDay.h"
#include "guests/GuestPopulation.h"
#include "management/ManagementState.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"
#include "vegetation/PlantStore.h"
#include "water/WaterParkStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zlvr {

struct ParkState {
    static constexpr uint32_t kTerrainSize = 1025; // samples per side of every park
    static constexpr float kWorldSize = 1024.0f;   // metres covered by the plant grid

    terrain::TerrainGrid terrain;
    paths::PathNetwork paths;
    buildings::PlacedObjectStore objects;
    vegetation::PlantStore plants{kWorldSize};
    coasters::CoasterStore coasters;
    water::WaterParkStore water;
    guests::GuestPopulation guests;
    environment::TimeOfDay time;
    management::ManagementState management;
    // modelFiles[k] names the model file of piece id modelBaseId + k as it was
    // numbered when the park was saved; base 0 means no model list.
    uint32_t modelBaseId = 0;
    std::vector<std::string> modelFiles;

    // A new park: flat 1025 x 1025 terrain of 1 m cells, everything else empty
    // or at its defaults. The terrain is not generated here.
    ParkState() : ParkState(kTerrainSize, 1.0f) {}
    // The same with another terrain size; the park reader builds its
    // temporary park with a one-sample terrain that the "TERR" chunk replaces.
    ParkState(uint32_t terrainSize, float cellSize) : terrain(terrainSize, cellSize) {}

    ParkState(const ParkState&) = delete;
    ParkState& operator=(const ParkState&) = delete;

    // Moves a freshly read park into this live one. Every revision counter
    // (terrain, paths, objects, plants, water) ends one above the larger of the
    // live and the read value and every ride gets a fresh version, so every
    // consumer rebuilds. `read` is left unusable, holding the live terrain's
    // old arrays.
    void replaceWith(ParkState& read);
};

} // namespace zlvr
