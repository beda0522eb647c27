// Side-plane culling from a real camera's view-projection.
#include "engine/render/CameraView.h"
#include "engine/render/Frustum.h"

#include <gtest/gtest.h>

namespace zlvr::render {
namespace {

TEST(Frustum, SidePlanesAreUnitAndKeepOnlyBoxesBesideTheView) {
    CameraView view;
    view.eye = {0.0f, 10.0f, 0.0f};
    view.target = {0.0f, 10.0f, -100.0f}; // looking down -z
    // The planes are extracted from projection times view, in that order. The eye sits at height
    // 10 looking along -z, so the test boxes below are centred near y = 10.
    const FrustumPlanes planes = frustumSidePlanes(view.projectionMatrix(2.0f) * view.viewMatrix());
    // Each plane's xyz part must have length 1, so the fourth component is a distance in world
    // units.
    for (const glm::vec4& p : planes) EXPECT_NEAR(glm::length(glm::vec3(p)), 1.0f, 1e-5f);
    // Order: left, right, bottom, top. The left plane's normal points right.
    EXPECT_GT(planes[0].x, 0.0f);
    EXPECT_LT(planes[1].x, 0.0f);
    EXPECT_GT(planes[2].y, 0.0f);
    EXPECT_LT(planes[3].y, 0.0f);

    // lo and hi are the box's min and max corners; in is the expected result; what labels a
    // failing case.
    struct Case { glm::vec3 lo, hi; bool in; const char* what; };
    const Case cases[] = {
        {{-1, 9, -51}, {1, 11, -49}, true, "delante"},
        {{-1, 9, 49}, {1, 11, 51}, false, "detrás"},
        {{-500, 9, -51}, {-400, 11, -49}, false, "a la izquierda"},
        {{400, 9, -51}, {500, 11, -49}, false, "a la derecha"},
        {{-1, 200, -51}, {1, 210, -49}, false, "encima"},
        {{-500, 9, -51}, {0, 11, -49}, true, "cruza el borde izquierdo"},
        {{-1, 9, -1e6f}, {1, 11, -1e6f + 2}, true, "muy lejos: no hay plano lejano"},
        {{-5, 5, -5}, {5, 15, 5}, true, "contiene el ojo"},
    };
    // A box is rejected only when it lies wholly outside one side plane. That is why a box
    // straddling the left edge is kept, and a box a million units ahead is kept because there is
    // no far plane. The box behind the eye fails because behind the apex the side planes cannot
    // all be satisfied.
    for (const Case& c : cases) EXPECT_EQ(boxInFrustum(planes, c.lo, c.hi), c.in) << c.what;
}

} // namespace
} // namespace zlvr::render
