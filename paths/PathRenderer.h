#pragma once
// Stand-in until path drawing lands: draws nothing.

namespace zlvr::render { class Renderer; }

namespace zlvr::paths {

struct PathNetwork;

class PathRenderer {
public:
    PathRenderer(render::Renderer&, PathNetwork&) {}
    void draw() {}
};

} // namespace zlvr::paths
