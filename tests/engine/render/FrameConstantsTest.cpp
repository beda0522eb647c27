// The light terms, the cascade fit and the constant block every shader reads.
#include "engine/render/FrameConstants.h"
#include "support/RendererFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zlvr::render {
namespace {

// Same finiteness check as in the camera tests: all 16 matrix elements.
bool allFiniteInFrameConstants(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r])) return false;
        }
    }
    return true;
}

TEST(FrameConstants, LightDirectionDayFactorAndLowSunColour) {
    struct Case {
        float azimuth, elevation;
        // A NaN marks a direction that is not checked; only the unit length is required then.
        glm::vec3 direction; // NaN x: not checked
        float dayFactor, blend;
    };
    const float skip = NAN;
    // Azimuth 0 points along -z and 90 along +x; elevation 90 is straight up. The day factor is 1
    // with the sun well up and 0 at or below the horizon.
    const std::vector<Case> cases{
        {0.0f, 90.0f, {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f},
        {90.0f, 0.0f, {1.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {0.0f, 0.0f, {0.0f, 0.0f, -1.0f}, 0.0f, 0.0f},
        {45.0f, -10.0f, {skip, 0.0f, 0.0f}, 0.0f, 0.0f},
        {140.0f, 14.5f, {skip, 0.0f, 0.0f}, 1.0f, 0.8f},
        {140.0f, 30.0f, {skip, 0.0f, 0.0f}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elevation);
        const LightTerms t = computeLightTerms(c.azimuth, c.elevation);
        EXPECT_NEAR(glm::length(t.direction), 1.0f, 1e-6f);
        if (!std::isnan(c.direction.x)) {
            EXPECT_NEAR(t.direction.x, c.direction.x, 1e-6f);
            EXPECT_NEAR(t.direction.y, c.direction.y, 1e-6f);
            EXPECT_NEAR(t.direction.z, c.direction.z, 1e-6f);
        }
        EXPECT_NEAR(t.dayFactor, c.dayFactor, 1e-3f);
        // Blends strictly between 0 and 1 are only required to be below 1.
        if (c.blend == 1.0f || c.blend == 0.0f) EXPECT_NEAR(t.colourBlend, c.blend, 1e-3f);
        else EXPECT_LT(t.colourBlend, 1.0f);
    }
}

TEST(FrameConstants, CascadeSplitsFollowTheLambdaBlend) {
    CameraView camera;
    camera.nearPlane = 0.1f;
    const glm::vec3 sun = computeLightTerms(140.0f, 42.0f).direction;
    // Near 0.1, far 250, lambda 0.8 and three slices; the values fit lambda·log +
    // (1−lambda)·uniform: 0.8·0.1·2500^(1/3) + 0.2·(0.1 + 249.9/3) ≈ 1.086 + 16.68 = 17.77.
    const ShadowCascades c = computeShadowCascades(camera, 16.0f / 9.0f, sun, 250.0f, 0.8f, 2048, 150.0f);
    EXPECT_NEAR(c.splitFar[0], 17.77f, 0.01f);
    EXPECT_NEAR(c.splitFar[1], 48.08f, 0.01f);
    EXPECT_EQ(c.splitFar[2], 250.0f);

    const ShadowCascades tiny = computeShadowCascades(camera, 1.0f, sun, 0.5f, 0.8f, 2048, 150.0f);
    // A shadow distance of 0.5 gives a last split of 1.1 here and again with near 0.01, so the
    // near floor of 0.1 applies before the far end is set.
    EXPECT_FLOAT_EQ(tiny.splitFar[2], 1.1f);
    camera.nearPlane = 0.01f; // below the 0.1 floor
    const ShadowCascades floored = computeShadowCascades(camera, 1.0f, sun, 0.5f, 0.8f, 2048, 150.0f);
    EXPECT_FLOAT_EQ(floored.splitFar[2], 1.1f);
}

TEST(FrameConstants, CascadesSnapToTexelsAndSixteenthsOfAMetre) {
    struct Case {
        glm::vec3 eye, target;
        float elevation;
        uint32_t mapSize;
    };
    // Ordinary views, a sun almost overhead, and cameras looking straight up
    // and straight down (the on-ride camera in a loop).
    const std::vector<Case> cases{
        {{13.3f, 20.0f, 41.7f}, {0.0f, 0.0f, 0.0f}, 42.0f, 2048},
        {{-250.7f, 3.0f, 88.1f}, {-240.0f, 2.0f, 80.0f}, 25.0f, 1536},
        {{5.0f, 10.0f, 5.0f}, {5.0f, 10.0f, 5.0f}, 42.0f, 2048},
        {{0.0f, 30.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 89.7f, 1024},
        {{1.0f, 10.0f, 2.0f}, {1.0f, 80.0f, 2.0f}, 42.0f, 2048},
        {{1.0f, 10.0f, 2.0f}, {1.0f, -80.0f, 2.0f}, 60.0f, 3072},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target.y);
        CameraView camera;
        camera.eye = k.eye;
        camera.target = k.target;
        const glm::vec3 sun = computeLightTerms(75.0f, k.elevation).direction;
        const ShadowCascades c = computeShadowCascades(camera, 1.6f, sun, 250.0f, 0.8f, k.mapSize, 150.0f);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(allFiniteInFrameConstants(c.viewProj[i])) << i;
            const float R = c.radius[i];
            EXPECT_GT(R, 0.0f);
            // Each radius must be a whole number of sixteenths of a metre.
            EXPECT_EQ(R * 16.0f, std::round(R * 16.0f));
            // The light view has no translation, so column 3 is the projection's centre term.
            const float texel = 2.0f * R / float(k.mapSize);
            for (int axis = 0; axis < 2; ++axis) {
                // Undoing the 1/R scale recovers the cascade centre in light space, which must sit
                // on a whole texel to within 2e-3 of a texel.
                const double centre = -double(c.viewProj[i][3][axis]) * R;
                EXPECT_NEAR(centre / texel, std::round(centre / texel), 2e-3) << i << " " << axis;
            }
            // The slice's far centre lies inside the cascade, at a depth between 0 and 1.
            const glm::vec3 f = glm::length(k.target - k.eye) > 0.0f ? glm::normalize(k.target - k.eye)
                                                                    : glm::vec3(0.0f, 0.0f, -1.0f);
            // 0.99 keeps the point just inside the slice's far end.
            const glm::vec4 p = c.viewProj[i] * glm::vec4(k.eye + f * c.splitFar[i] * 0.99f, 1.0f);
            EXPECT_LE(std::abs(p.x), 1.0f);
            EXPECT_LE(std::abs(p.y), 1.0f);
            EXPECT_GT(p.z, 0.0f);
            EXPECT_LT(p.z, 1.0f);
        }
        // A point further towards the sun is nearer the light: greater depth.
        const glm::vec4 low = c.viewProj[0] * glm::vec4(k.eye, 1.0f);
        const glm::vec4 high = c.viewProj[0] * glm::vec4(k.eye + sun * 2.0f, 1.0f);
        EXPECT_GT(high.z, low.z);
    }
}

TEST(FrameConstants, BlockCarriesSettingsCascadesAndGrid) {
    // The 1600 by 900 size set here is what the screen width, inverse height and projection aspect
    // below must match.
    test::RendererOnFake f(1600, 900);
    Renderer& r = *f.renderer;
    // Sun on the horizon, light and star factors outside 0..1 (clamped to 1 and 0 below), cascade
    // display on, fog off.
    r.settings.lightElevation = 0.0f;
    r.settings.lightsFactor = 3.0f;
    r.settings.starsFactor = -1.0f;
    r.settings.showCascades = 1;
    r.settings.fog = 0;
    r.lights.push_back(PointLight{.position = glm::vec3(30.0f, 0.0f, -5.0f)});
    CameraView camera;
    camera.eye = glm::vec3(13.0f, 8.0f, -25.0f);
    // Lights are uploaded first; lightCount reflects the list uploaded with this camera.
    r.uploadLights(camera);
    r.updateFrameConstants(camera, 4.0);
    const FrameConstants& fc = r.frameConstants;

    EXPECT_EQ(fc.viewProj, fc.projection * fc.view);
    EXPECT_EQ(fc.projection, camera.projectionMatrix(1600.0f / 900.0f));
    // Only the diagonal of invViewProj · viewProj is checked against identity.
    const glm::mat4 identity = fc.invViewProj * fc.viewProj;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(identity[i][i], 1.0f, 1e-4f);
    EXPECT_EQ(fc.eye, camera.eye);
    EXPECT_EQ(fc.lightIntensity, 0.0f); // sun on the horizon
    EXPECT_EQ(fc.lightColour, glm::vec3(1.0f, 0.55f, 0.3f));
    EXPECT_EQ(fc.shadowsActive, 0.0f);
    EXPECT_EQ(fc.showCascades, 1.0f);
    EXPECT_EQ(fc.zenithColour, r.settings.zenithColour);
    EXPECT_NEAR(fc.shadowFadeStart, 212.5f, 1e-4f);
    EXPECT_EQ(fc.invShadowMapSize, 1.0f / 2048.0f);
    EXPECT_EQ(fc.shadowFilterRadius, 1.5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fc.cascadeViewProj[i], r.cascades.viewProj[i]);
        // Each cascade slot is the bindless index of that cascade's shadow map, stored as a float.
        EXPECT_EQ(fc.shadowMapSlots[i], float(f.device.textureBindlessIndex(r.shadowMaps[i])));
        EXPECT_EQ(fc.cascadeTexelSize[i], 2.0f * r.cascades.radius[i] / 2048.0f);
    }
    EXPECT_EQ(fc.screenWidth, 1600.0f);
    EXPECT_EQ(fc.invScreenHeight, 1.0f / 900.0f);
    EXPECT_EQ(fc.exposure, 0.75f);
    // With 12 m cells, eye x 13 snaps to 12 and z −25 floors to −36; half of 96 cells is 576 m, so
    // the grid starts 576 m before each.
    EXPECT_EQ(fc.gridOriginX, 12.0f - 576.0f);
    EXPECT_EQ(fc.gridOriginZ, -36.0f - 576.0f);
    EXPECT_EQ(fc.gridCellSize, 12.0f);
    EXPECT_EQ(fc.gridCells, 96.0f);
    EXPECT_EQ(fc.lightCount, 1.0f);
    EXPECT_EQ(fc.lightHeaderOffset, 2.0f);
    EXPECT_EQ(fc.lightsFactor, 1.0f);
    EXPECT_EQ(fc.starsFactor, 0.0f);
    EXPECT_EQ(fc.clouds, 0.45f);
    EXPECT_EQ(fc.fogDensity, 0.00048f);
    EXPECT_EQ(fc.fogParam, 0.006f);
    EXPECT_EQ(fc.fogEnabled, 0.0f);
    // Padding fields must be zero.
    for (float zero : {fc.zero0, fc.zero1, fc.zero2, fc.zero3, fc.zero4, fc.zero5[0], fc.zero5[2], fc.zero6[1],
                       fc.zero7}) {
        EXPECT_EQ(zero, 0.0f);
    }

    // At 42 degrees shadows switch on, and the colour changes from the low-sun colour (1, 0.55,
    // 0.3) to the colour set in settings.
    r.settings.lightElevation = 42.0f;
    r.updateFrameConstants(camera, 4.0);
    EXPECT_EQ(fc.shadowsActive, 1.0f);
    EXPECT_EQ(fc.lightIntensity, 3.0f);
    EXPECT_EQ(fc.lightColour, r.settings.lightColour);
}

} // namespace
} // namespace zlvr::render
