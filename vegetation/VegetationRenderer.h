#pragma once
// Stand-in until the vegetation renderer lands: accepts the queue footprints
// that keep grass away from ride queues, draws nothing.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace zlvr::render { class Renderer; struct CameraView; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::buildings { struct PlacedObjectStore; struct PieceCatalog; }

namespace zlvr::vegetation {

class PlantStore;

class VegetationRenderer {
public:
    VegetationRenderer(render::Renderer&, PlantStore&, terrain::TerrainGrid&, paths::PathNetwork&,
                       buildings::PlacedObjectStore&, const buildings::PieceCatalog&) {}

    void setRideFootprints(std::vector<glm::vec2> points, uint64_t hash) { footprintHash = hash; }
    void draw(const render::CameraView&, float aspect) {}

    uint64_t footprintHash = 0;
};

} // namespace zlvr::vegetation
