/*
 * Checks CameraView against hand-built references: the view matrix against glm::lookAtRH, the
 * reversed infinite projection, screen rays that project back to their pixels, and orientation for
 * top-down and degenerate views. toPixel runs a world point through projection and view to window
 * pixels and depth, so ray and matrix tests share one path; lookingFrom sets only eye and target
 * and leaves other defaults.
 */
#include "engine/render/CameraView.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

using namespace zlvr::render;

namespace {

// A degenerate look-at, with up parallel to the view direction, would show up as NaN or infinity.
bool allFinite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// Projects a world point to window pixels (top-left origin, y down) and depth.
glm::vec3 toPixel(const CameraView& view, glm::vec3 p, glm::vec2 viewport) {
    // The aspect ratio is width over height, the same ratio screenRay gets from the viewport.
    const glm::vec4 clip = view.projectionMatrix(viewport.x / viewport.y) * view.viewMatrix() * glm::vec4(p, 1.0f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // NDC x from -1 to 1 maps to 0 to width; y is flipped because NDC y points up and window y
    // points down.
    return {(ndc.x + 1.0f) * 0.5f * viewport.x, (1.0f - ndc.y) * 0.5f * viewport.y, ndc.z};
}

CameraView lookingFrom(glm::vec3 eye, glm::vec3 target) {
    CameraView v;
    v.eye = eye;
    v.target = target;
    return v;
}

} // namespace

TEST(CameraView, DefaultViewAndRays) {
    const CameraView view;
    const glm::vec2 viewport(1600, 900);
    const Ray centre = view.screenRay(viewport * 0.5f, viewport);
    // The default eye is (0, 20, 30) looking at the origin, so the centre ray runs along (0, -20,
    // -30).
    EXPECT_EQ(centre.origin, glm::vec3(0, 20, 30));
    EXPECT_NEAR(glm::distance(centre.direction, glm::normalize(glm::vec3(0, -20, -30))), 0.0f, 1e-6f);

    // Top-left pixel: up and to the left of the view direction by tan(fov/2).
    const float t = std::tan(0.5f * view.fovY);
    const glm::vec3 f = glm::normalize(glm::vec3(0, -20, -30));
    const glm::vec3 r(1, 0, 0);
    const glm::vec3 u = glm::cross(r, f);
    // The horizontal offset is scaled by the aspect, 1600 / 900.
    const glm::vec3 expected = glm::normalize(f - t * 1600.0f / 900.0f * r + t * u);
    EXPECT_NEAR(glm::distance(view.screenRay({0, 0}, viewport).direction, expected), 0.0f, 1e-6f);

    // The view matrix is the usual right-handed look-at.
    const glm::mat4 ref = glm::lookAtRH(view.eye, view.target, view.up);
    const glm::mat4 m = view.viewMatrix();
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[c][k], ref[c][k], 1e-5f) << c << "," << k;
}

TEST(CameraView, ReversedInfiniteDepth) {
    // Looking along -z from z = 3, so a point 0.25 ahead lies at z = 2.75.
    CameraView view = lookingFrom({1, 2, 3}, {1, 2, -10});
    view.nearPlane = 0.25f;
    const glm::vec2 viewport(640, 480);
    // Depth is near over distance: 0.25 / 0.25 = 1 at the near plane, and 0.25 / 0.5 = 0.5 at
    // twice that distance.
    EXPECT_NEAR(toPixel(view, {1, 2, 3 - 0.25f}, viewport).z, 1.0f, 1e-6f);
    EXPECT_NEAR(toPixel(view, {1, 2, 3 - 0.5f}, viewport).z, 0.5f, 1e-6f);
    const float farDepth = toPixel(view, {1, 2, -1e6f}, viewport).z;
    EXPECT_GT(farDepth, 0.0f);
    EXPECT_LT(farDepth, 1e-6f);

    const glm::mat4 p = view.projectionMatrix(2.0f);
    // These entries give clip z = near and clip w = distance, so depth tends to 0 far away but
    // never reaches it.
    EXPECT_EQ(p[2][2], 0.0f);
    EXPECT_EQ(p[3][3], 0.0f);
    EXPECT_EQ(p[3][2], 0.25f);
    EXPECT_EQ(p[2][3], -1.0f);
    EXPECT_GT(p[1][1], 0.0f); // no y flip
}

TEST(CameraView, PointOnScreenRayProjectsBackToItsPixel) {
    struct Case { const char* name; glm::vec3 eye, target, up; };
    // Straight down, straight up and up along z each put up parallel to the view direction, the
    // degenerate look-at case.
    const Case cases[] = {
        {"oblique", {12, 30, -7}, {0, 2, 5}, {0, 1, 0}},
        {"tilted up vector", {0, 5, 10}, {3, 0, 0}, {0.2f, 3, 0.1f}},
        {"straight down", {4, 50, 4}, {4, 0, 4}, {0, 1, 0}},
        {"straight up", {0, 0, 0}, {0, 10, 0}, {0, 1, 0}},
        {"along z, up along z", {0, 1, 5}, {0, 1, -5}, {0, 0, 1}},
    };
    const glm::vec2 viewport(1280, 720);
    const glm::vec2 pixels[] = {{0, 0}, {1279, 719}, {640, 360}, {100, 600}, {1000, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraView view = lookingFrom(c.eye, c.target);
        view.up = c.up;
        ASSERT_TRUE(allFinite(view.viewMatrix()));
        for (glm::vec2 px : pixels) {
            const Ray ray = view.screenRay(px, viewport);
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // A point 37 units along the ray must land within 0.05 pixels of the pixel it came
            // from.
            const glm::vec3 back = toPixel(view, ray.origin + 37.0f * ray.direction, viewport);
            EXPECT_NEAR(back.x, px.x, 0.05f);
            EXPECT_NEAR(back.y, px.y, 0.05f);
        }
    }
}

TEST(CameraView, TopDownViewsKeepNorthUp) {
    // Looking straight down, screen-up is -z: a point north (-z) of the target
    // appears above the centre, one east (+x) to its right.
    const CameraView view = lookingFrom({0, 40, 0}, {0, 0, 0});
    const glm::vec2 viewport(800, 800);
    const glm::vec3 north = toPixel(view, {0, 0, -5}, viewport);
    const glm::vec3 east = toPixel(view, {5, 0, 0}, viewport);
    EXPECT_LT(north.y, 400.0f);
    EXPECT_NEAR(north.x, 400.0f, 1e-3f);
    EXPECT_GT(east.x, 400.0f);

    // An eye on its target still gives a usable view, looking down -z.
    const CameraView still = lookingFrom({1, 1, 1}, {1, 1, 1});
    EXPECT_TRUE(allFinite(still.viewMatrix()));
    EXPECT_NEAR(glm::distance(still.screenRay({400, 400}, viewport).direction, glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
}
