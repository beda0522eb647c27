#pragma once
// Stand-in until the water meshes land: draws nothing.

namespace zlvr::render { class Renderer; }

namespace zlvr::water {

struct WaterParkStore;
class WaterRenderer;

class WaterMeshes {
public:
    WaterMeshes(render::Renderer&, WaterRenderer&, WaterParkStore&) {}
    void draw() {}
};

} // namespace zlvr::water
