/*
 * A unit box from -0.5 to 0.5 on each axis, built with addBoxMinMax for renderer tests.
 */
#include "RendererFixture.h"

#include "engine/render/MeshPrimitives.h"

namespace zlvr::test {

render::MeshData testBox() {
    render::MeshData mesh;
    render::addBoxMinMax(mesh, glm::vec3(-0.5f), glm::vec3(0.5f), 1.0f, 0.0f);
    return mesh;
}

} // namespace zlvr::test
