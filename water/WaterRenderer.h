#pragma once
// Stand-in until the water renderer lands: draws nothing.

namespace zlvr::render { class Renderer; }

namespace zlvr::water {

class WaterRenderer {
public:
    explicit WaterRenderer(render::Renderer&) {}
};

} // namespace zlvr::water
