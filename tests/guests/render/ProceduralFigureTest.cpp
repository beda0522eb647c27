/*
 * Tests the procedural guest figure through two entry points. addProceduralFigure appends
 * instanced body parts and shadow proxies for one figure to a FigureInstances and reports whether
 * the body was drawn. figureFrames returns only the joint matrices for a position, phase, walking
 * flag and appearance. Helpers build an all-accepting camera context and a plain adult, so each
 * test changes one input at a time. Joint bends are measured by expressing a child joint in its
 * parent's frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/CameraView.h"
#include "guests/render/ProceduralFigure.h"

namespace zlvr::guests {
namespace {

// A camera at the origin looking down -z; planes that accept everything
// unless a test wants the real frustum.
FigureContext openContext() {
    FigureContext ctx;
    ctx.eye = glm::vec3(0.0f);
    ctx.forward = glm::vec3(0.0f, 0.0f, -1.0f);
    // Each plane is (0,0,0,1), so its dot product with any homogeneous point (x,y,z,1) is 1. No
    // position can fall outside it.
    for (glm::vec4& p : ctx.planes) p = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return ctx;
}

// The scales, accessories and hair are pinned after makeAppearance(2). Part counts and joint
// positions in these tests then do not depend on what makeAppearance picks for those fields.
PersonAppearance adult() {
    PersonAppearance a = makeAppearance(2);
    a.heightScale = 1.0f;
    a.widthScale = 1.0f;
    a.beard = a.cap = a.backpack = 0;
    a.hairStyle = HairShort;
    return a;
}

// Sums instances over an inclusive range of part indices. This relies on related parts sitting
// next to each other in the part enumeration, for example FigureUpperThigh through FigureHand for
// the posed limbs.
size_t countParts(const FigureInstances& f, int first, int last) {
    size_t n = 0;
    for (int i = first; i <= last; ++i) n += f.parts[i].size();
    return n;
}

// Column 3 of a glm matrix holds the translation, which is the frame's origin in world space.
glm::vec3 originInProceduralFigure(const glm::mat4& m) { return glm::vec3(m[3]); }

// Bend of a joint relative to its parent frame, positive forward for the
// elbow and backward for the knee.
float kneeBend(const FigureFrames& f, int side) {
    // rel is the knee frame seen from the thigh frame. Its y axis tilted towards +z gives a
    // positive angle about x; a 0.03 rad bend gives rel[1] of about (0, cos 0.03, sin 0.03).
    const glm::mat4 rel = glm::inverse(f.thigh[side]) * f.knee[side];
    return std::atan2(rel[1].z, rel[1].y);
}
float elbowBend(const FigureFrames& f, int side) {
    const glm::mat4 rel = glm::inverse(f.arm[side]) * f.elbow[side];
    // The z component is negated so that an elbow bending towards -z also reads as a positive
    // angle.
    return std::atan2(-rel[1].z, rel[1].y);
}

// The table brackets each level-of-detail cut. The face is drawn up to between 34.9 and 35.1 m,
// and 18 posed limb instances up to between 119 and 121 m. Beyond that two simple limb parts are
// used, up to 350.0 m inclusive; at 350.1 m nothing is drawn. The torso is present exactly when
// the figure is drawn.
TEST(ProceduralFigure, DetailFallsWithDistance) {
    struct Case { float distance; bool drawn; size_t posedLimbs; size_t simpleLimbs; size_t face; };
    const Case cases[] = {
        {10.0f, true, 18, 0, 6},  {34.9f, true, 18, 0, 6}, {35.1f, true, 18, 0, 0}, {119.0f, true, 18, 0, 0},
        {121.0f, true, 0, 2, 0},  {350.0f, true, 0, 2, 0}, {350.1f, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FigureInstances out;
        // Each figure stands straight down -z from the eye, so the distance in the table is also
        // the distance along the view direction.
        const bool drawn = addProceduralFigure(out, openContext(), {0.0f, 0.0f, -c.distance}, 0.0f, 0.0f, false,
                                               adult(), MoodHappy, false);
        EXPECT_EQ(drawn, c.drawn) << c.distance;
        EXPECT_EQ(countParts(out, FigureUpperThigh, FigureHand), c.posedLimbs) << c.distance;
        EXPECT_EQ(countParts(out, FigureSimpleLegs, FigureSimpleArms), c.simpleLimbs) << c.distance;
        EXPECT_EQ(countParts(out, FigureEyeWhites, FigureOpenMouth), c.face) << c.distance;
        EXPECT_EQ(out.parts[FigureTorso].size(), c.drawn ? 1u : 0u) << c.distance;
    }
}

// Uses the real side planes of a 16:9 projection, and hasCharacterModel, which turns on shadow
// proxies, so that frustum culling and proxy queuing can be told apart.
TEST(ProceduralFigure, BehindTheCameraCullingAndShadowProxies) {
    // A real frustum looking down -z.
    render::CameraView view;
    view.eye = glm::vec3(0.0f, 1.7f, 0.0f);
    view.target = glm::vec3(0.0f, 1.7f, -10.0f);
    FigureContext ctx = openContext();
    ctx.eye = view.eye;
    ctx.planes = render::frustumSidePlanes(view.projectionMatrix(16.0f / 9.0f) * view.viewMatrix());
    ctx.hasCharacterModel = true;

    FigureInstances out;
    // 15 m behind: the facing test spares it, the frustum does not; its
    // shadow proxy is still queued.
    EXPECT_FALSE(addProceduralFigure(out, ctx, {0.0f, 0.0f, 15.0f}, 0.0f, 0.0f, false, adult(), 0, false));
    EXPECT_EQ(out.shadowProxies.size(), 1u);
    // Parts 0 to FigurePartCount - 1 span every part list, so no instance of any kind was added.
    EXPECT_EQ(countParts(out, 0, FigurePartCount - 1), 0u);
    // 25 m behind: gone before the proxy.
    EXPECT_FALSE(addProceduralFigure(out, ctx, {0.0f, 0.0f, 25.0f}, 0.0f, 0.0f, false, adult(), 0, false));
    EXPECT_EQ(out.shadowProxies.size(), 1u);
    // In view: drawn, with a proxy scaled to the figure.
    PersonAppearance small = adult();
    small.heightScale = 0.8f;
    EXPECT_TRUE(addProceduralFigure(out, ctx, {0.0f, 0.0f, -30.0f}, 0.0f, 0.0f, false, small, 0, false));
    // The proxy's y scale, column 1 row 1, carries the figure's heightScale of 0.8.
    EXPECT_FLOAT_EQ(out.shadowProxies.back().model[1][1], 0.8f);
    // Without characters, no proxies at all.
    ctx.hasCharacterModel = false;
    // clear empties the shadow proxies as well as the part lists, which is why the empty check
    // below means nothing was queued.
    out.clear();
    EXPECT_TRUE(addProceduralFigure(out, ctx, {0.0f, 0.0f, -30.0f}, 0.0f, 0.0f, false, adult(), 0, false));
    EXPECT_TRUE(out.shadowProxies.empty());
}

TEST(ProceduralFigure, ChildHeadIsLargerAboutTheNeck) {
    PersonAppearance child = adult();
    child.heightScale = 0.7f;
    const FigureFrames c = figureFrames({3.0f, 1.0f, 2.0f}, 0.4f, 0.0f, false, child);
    const glm::vec3 neck = glm::vec3(c.upright * glm::vec4(0, 1.45f, 0, 1));
    EXPECT_LT(glm::distance(glm::vec3(c.head * glm::vec4(0, 1.45f, 0, 1)), neck), 1e-5f);
    const glm::vec3 crown = glm::vec3(c.head * glm::vec4(0, 1.75f, 0, 1));
    EXPECT_NEAR(crown.y - neck.y, 0.3f * 1.14f * 0.7f, 1e-5f);

    const FigureFrames a = figureFrames({3.0f, 1.0f, 2.0f}, 0.4f, 0.0f, false, adult());
    EXPECT_EQ(a.head, a.upright);
}

TEST(ProceduralFigure, StandingPoseHasFixedBendsNoSwayNoBob) {
    const PersonAppearance app = adult();
    const glm::vec3 pos(5.0f, 2.0f, -4.0f);
    for (float phase : {0.0f, 1.3f, 2.9f}) {
        const FigureFrames f = figureFrames(pos, 0.0f, phase, false, app);
        // Standing, the body origin equals the given position at every phase, so there is no bob
        // or sway.
        EXPECT_EQ(originInProceduralFigure(f.body), pos);
        for (int i = 0; i < 2; ++i) {
            // Thigh hangs straight; the lower leg bends back 0.03 rad, the
            // forearm forward 0.1 rad.
            EXPECT_NEAR(f.thigh[i][1].y, 1.0f, 1e-6f);
            EXPECT_NEAR(kneeBend(f, i), 0.03f, 1e-5f);
            EXPECT_NEAR(elbowBend(f, i), 0.1f, 1e-5f);
        }
    }
    // Walking at phase 0: full bob, no sway; the back leg's knee bends more.
    const FigureFrames w = figureFrames(pos, 0.0f, 0.0f, true, app);
    // At phase 0 while walking the body rises by the full 0.028 bob.
    EXPECT_NEAR(originInProceduralFigure(w.body).y, pos.y + 0.028f, 1e-6f);
    EXPECT_NEAR(kneeBend(w, 0), 0.68f, 1e-5f);
    EXPECT_NEAR(kneeBend(w, 1), 0.08f, 1e-5f);
    // Mid-stride: legs and arms swing in opposite directions on each side.
    const FigureFrames m = figureFrames(pos, 0.0f, 1.5707964f, true, app);
    // A negative product means the two z components have opposite signs: the legs swing opposite
    // ways, and each arm swings against the leg on its own side.
    EXPECT_LT(m.thigh[1][1].z * m.thigh[0][1].z, 0.0f);
    EXPECT_LT(m.thigh[1][1].z * m.arm[1][1].z, 0.0f);
}

// With heightScale 1.1 and widthScale 1.2, the hip sits at x = 0.088 * 1.2 * 1.1 = 0.11616 and the
// shoulder at y = 1.39 * 1.1 = 1.529. The body's z axis has length 1.1 * (0.45 * 1.2 + 0.55) =
// 1.199, so only part of the depth follows the width.
TEST(ProceduralFigure, JointsFollowTheWidthAndHeight) {
    PersonAppearance app = adult();
    app.heightScale = 1.1f;
    app.widthScale = 1.2f;
    const FigureFrames f = figureFrames({0, 0, 0}, 0.0f, 0.0f, false, app);
    // Side 1 is the +x hip, side 0 the -x hip.
    EXPECT_NEAR(originInProceduralFigure(f.thigh[1]).x, 0.088f * 1.2f * 1.1f, 1e-6f);
    EXPECT_NEAR(originInProceduralFigure(f.thigh[0]).x, -0.088f * 1.2f * 1.1f, 1e-6f);
    EXPECT_NEAR(originInProceduralFigure(f.arm[1]).y, 1.39f * 1.1f, 1e-5f);
    EXPECT_NEAR(f.body[2].z, 1.1f * (0.45f * 1.2f + 0.55f), 1e-6f);
}

// Shorts, short sleeves and the final sickness flag together leave every listed bare-skin part in
// the green-blended skin colour. That colour is 55% skin and 45% a fixed green.
TEST(ProceduralFigure, ColoursFollowTheAppearanceAndSickness) {
    PersonAppearance app = adult();
    app.shorts = 1;
    app.longSleeves = 0;
    app.shoeColor = {0.85f, 0.85f, 0.85f};
    FigureInstances out;
    ASSERT_TRUE(addProceduralFigure(out, openContext(), {0, 0, -5}, 0.0f, 0.0f, false, app, MoodUnhappy, true));
    const glm::vec3 green = 0.55f * app.skinColor + 0.45f * glm::vec3(0.45f, 0.65f, 0.3f);
    for (int part : {FigureHead, FigureHand, FigureEarsLids, FigureLowerThigh, FigureLowerLeg, FigureUpperArmLow,
                     FigureForearm}) {
        EXPECT_EQ(glm::vec3(out.parts[part][0].params), green) << part;
    }
    EXPECT_EQ(glm::vec3(out.parts[FigureUpperThigh][0].params), app.trousersColor);
    // A light shoe (0.85) gets a dark 0.35 sole, while a dark shoe (0.04) gets a pale sole.
    EXPECT_EQ(glm::vec3(out.parts[FigureSole][0].params), glm::vec3(0.35f));
    // The frown is a fixed tint multiplied by the skin colour in use, so sickness reaches the
    // mouth too.
    EXPECT_EQ(glm::vec3(out.parts[FigureFrown][0].params), glm::vec3(0.78f, 0.55f, 0.55f) * green);
    EXPECT_EQ(out.parts[FigureWorriedBrows].size(), 1u);
    EXPECT_TRUE(out.parts[FigureBrows].empty());
    EXPECT_EQ(out.parts[FigureUpperThigh][0].params.w, 1.0f);

    app.longSleeves = 1;
    app.shoeColor = {0.04f, 0.04f, 0.04f};
    // Without sickness the skin colour passes through unchanged. Long sleeves give the arm the top
    // colour.
    const FigureColours c = figureColours(app, false);
    EXPECT_EQ(c.arm, app.topColor);
    EXPECT_EQ(c.skin, app.skinColor);
    EXPECT_EQ(c.sole, glm::vec3(0.88f, 0.87f, 0.84f));
}

// Each mood selects one brow part and exactly one of the mouth parts FigureSmile..FigureOpenMouth.
TEST(ProceduralFigure, MoodHairAndAccessoriesPickTheirParts) {
    struct Case { uint8_t mood; int brows; int mouth; };
    for (const Case& c : {Case{MoodHappy, FigureBrows, FigureSmile}, Case{MoodNeutral, FigureBrows, FigureNeutralMouth},
                          Case{MoodUnhappy, FigureWorriedBrows, FigureFrown}}) {
        FigureInstances out;
        addProceduralFigure(out, openContext(), {0, 0, -5}, 0.0f, 0.0f, false, adult(), c.mood, false);
        EXPECT_EQ(out.parts[c.brows].size(), 1u);
        EXPECT_EQ(out.parts[c.mouth].size(), 1u);
        EXPECT_EQ(countParts(out, FigureSmile, FigureOpenMouth), 1u);
    }
    // At 200 m the face is already cut, yet hair, beard, cap and backpack are still emitted. The
    // four hair parts from FigureHairShort are indexed by the style, and bald emits none.
    for (uint8_t style = HairShort; style <= HairBald; ++style) {
        PersonAppearance app = adult();
        app.hairStyle = style;
        app.beard = app.cap = app.backpack = 1;
        FigureInstances out;
        addProceduralFigure(out, openContext(), {0, 0, -200}, 0.0f, 0.0f, false, app, 0, false);
        EXPECT_EQ(countParts(out, FigureHairShort, FigureHairShort + 3), style == HairBald ? 0u : 1u);
        if (style != HairBald) {
            EXPECT_EQ(out.parts[FigureHairShort + style].size(), 1u);
        }
        EXPECT_EQ(countParts(out, FigureBeard, FigureBackpack), 3u);
        EXPECT_EQ(glm::vec3(out.parts[FigureCap][0].params), app.capColor);
    }
}

} // namespace
} // namespace zlvr::guests
