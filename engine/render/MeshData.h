#pragma once
// A mesh in memory: flat-shaded or smooth vertices and a 32-bit triangle list.
//
// Built on the CPU by the mesh primitives and the model loaders, uploaded once
// with Renderer::createMesh. Held by value; nothing in it refers to the GPU.
// Triangles are counter-clockwise seen from the side their normal points to.

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render {

// Eight consecutive floats, also the GPU vertex layout (stride 32 bytes):
// attribute 0 position, 1 normal, 2 texture coordinate.
struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 uv{0.0f};
};
static_assert(sizeof(Vertex) == 32, "the vertex is the GPU layout");

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    // Per-axis extremes of the positions; an empty mesh gives the inverted
    // extremes (+max float for the minimum, -max float for the maximum).
    glm::vec3 boundsMin() const {
        glm::vec3 m(std::numeric_limits<float>::max());
        for (const Vertex& v : vertices) m = glm::min(m, v.position);
        return m;
    }
    glm::vec3 boundsMax() const {
        glm::vec3 m(-std::numeric_limits<float>::max());
        for (const Vertex& v : vertices) m = glm::max(m, v.position);
        return m;
    }
};

} // namespace zlvr::render
