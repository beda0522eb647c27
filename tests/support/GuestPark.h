#pragma once
// A small park for the guest simulation tests: flat terrain, a path network
// built from polylines, built-in shop pieces, rides with snapshots the test
// sets, and a guest system wired to all of it.

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/CoasterStore.h"
#include "guests/GuestSystem.h"
#include "management/ManagementState.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"

#include <map>
#include <memory>
#include <vector>

namespace zlvr::testing {

struct GuestPark {
    guests::GuestPopulation population;
    paths::PathNetwork paths;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    coasters::CoasterStore rides;
    terrain::TerrainGrid terrain{257, 1.0f};
    management::ManagementState management;
    std::map<uint64_t, guests::RideRuntimeInfo> infos; // snapshot per ride; defaults otherwise
    std::unique_ptr<guests::GuestSystem> system;

    GuestPark() {
        for (uint16_t id = 0; id < 18; ++id) catalog.pieces.push_back(buildings::buildPiece(id));
        system = std::make_unique<guests::GuestSystem>(
            population, paths, objects, catalog, rides, terrain, [this](uint64_t ride) {
                const auto it = infos.find(ride);
                return it == infos.end() ? guests::RideRuntimeInfo{} : it->second;
            });
        system->management = &management;
    }

    // Nodes at the points joined in order; returns the node indices.
    std::vector<uint32_t> line(const std::vector<glm::vec3>& points, float width = 3.0f) {
        std::vector<uint32_t> nodes;
        for (const glm::vec3& p : points) {
            const uint32_t existing = paths.nearestNode(p, 0.01f);
            nodes.push_back(existing != paths::kNoIndex ? existing : paths.addNode(p));
        }
        for (size_t k = 0; k + 1 < nodes.size(); ++k) paths.addSegment(nodes[k], nodes[k + 1], width, 0);
        return nodes;
    }

    uint32_t place(uint16_t piece, glm::vec3 position, float yaw = 0.0f) {
        buildings::PlacedObject o;
        o.piece = piece;
        o.x = position.x;
        o.y = position.y;
        o.z = position.z;
        o.yaw = yaw;
        return objects.add(o);
    }

    uint64_t addRide(coasters::RideKind kind, glm::vec3 station, const guests::RideRuntimeInfo& info) {
        coasters::Coaster c;
        c.kind = kind;
        c.station = station;
        c.name = "Atracción";
        const uint64_t index = rides.add(c);
        infos[index] = info;
        return index;
    }

    void run(float seconds, float dt = 1.0f / 60.0f) {
        const int steps = int(seconds / dt + 0.5f);
        for (int i = 0; i < steps; ++i) system->update(dt);
    }

    // A guest standing on node `node` (already attached), appended directly.
    uint32_t guestAt(uint32_t node) {
        guests::Guest g;
        g.position = g.waypoint = paths.nodes[node].position;
        g.fromNode = g.toNode = int32_t(node);
        g.seed = 0;
        population.guests.push_back(g);
        return uint32_t(population.guests.size() - 1);
    }
};

} // namespace zlvr::testing
