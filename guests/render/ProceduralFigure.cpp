/*
 * Turns one person's appearance, pose and distance from the eye into instances of the shared
 * person part meshes. addProceduralFigure culls by distance, direction and frustum, then takes the
 * world frames of body, head and limbs from figureFrames and the derived colours from
 * figureColours, and appends one instance per visible part to the per-part lists of
 * FigureInstances. Those lists only grow across calls until clear empties them for the next frame,
 * which keeps their storage.
 */
#include "guests/render/ProceduralFigure.h"

#include "guests/render/PersonMeshes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {

namespace {

const glm::vec3 xAxis(1.0f, 0.0f, 0.0f);
const glm::vec3 zAxis(0.0f, 0.0f, 1.0f);

const glm::vec3 eyeWhite(0.93f, 0.92f, 0.9f);
const glm::vec3 pupilBlack(0.02f, 0.02f, 0.02f);

// Replaces only the translation column, so m keeps its rotation and scale while its origin moves
// to the world point t.
glm::mat4 withTranslation(glm::mat4 m, glm::vec3 t) {
    m[3] = glm::vec4(t, 1.0f);
    return m;
}

} // namespace

void FigureInstances::clear() {
    for (auto& list : parts) list.clear();
    shadowProxies.clear();
}

// Part numbers at or past FigurePartCount are dropped without notice; alpha is always 1.
void FigureInstances::addPartInstance(uint8_t part, const glm::mat4& frame, glm::vec3 colour) {
    if (part >= FigurePartCount) return;
    parts[part].push_back({frame, glm::vec4(colour, 1.0f)});
}

FigureColours figureColours(const PersonAppearance& app, bool sick) {
    FigureColours c;
    // Sick skin is 55 % of the person's own colour and 45 % of a fixed green: skin (0.8, 0.6, 0.5)
    // becomes (0.6425, 0.6225, 0.41).
    c.skin = sick ? 0.55f * app.skinColor + 0.45f * glm::vec3(0.45f, 0.65f, 0.3f) : app.skinColor;
    c.leg = app.shorts ? c.skin : app.trousersColor;
    c.arm = app.longSleeves ? app.topColor : c.skin;
    // Channel sum above 1.5 (light shoes, e.g. white at 3.0) gives a dark grey sole; darker shoes
    // get a light one.
    c.sole = app.shoeColor.x + app.shoeColor.y + app.shoeColor.z > 1.5f ? glm::vec3(0.35f, 0.35f, 0.35f)
                                                                         : glm::vec3(0.88f, 0.87f, 0.84f);
    // Lips scale the derived skin, so a sick tint reaches them too.
    c.lips = glm::vec3(0.78f * c.skin.x, 0.55f * c.skin.y, 0.55f * c.skin.z);
    return c;
}

FigureFrames figureFrames(glm::vec3 position, float yaw, float phase, bool walking, const PersonAppearance& app) {
    const float h = app.heightScale;
    const float w = app.widthScale;
    const float sway = walking ? std::sin(phase) : 0.0f;
    // Sway runs -1..1 once per stride; bob uses |cos| and so peaks twice per stride, at most 0.028
    // m before the height scale.
    const float bob = walking ? std::abs(std::cos(phase)) * 0.028f : 0.0f;

    const glm::mat4 TR = glm::rotate(glm::translate(glm::mat4(1.0f), position + glm::vec3(0.0f, bob * h, 0.0f)),
                                     yaw, yAxis);
    FigureFrames f;
    // Depth takes 45 % of the width scale: w = 1.2 gives z = 1.09 h.
    f.body = glm::scale(TR, glm::vec3(h * w, h, h * (0.45f * w + 0.55f)));
    f.upright = glm::scale(TR, glm::vec3(h));
    f.head = f.upright;
    if (isChild(app)) {
        // Scales the head by 1.14 about y = 1.45, so points at that height stay put and the head
        // grows up and out from there.
        f.head = f.upright * glm::translate(glm::mat4(1.0f), {0.0f, 1.45f, 0.0f}) *
                 glm::scale(glm::mat4(1.0f), glm::vec3(1.14f)) *
                 glm::translate(glm::mat4(1.0f), {0.0f, -1.45f, 0.0f});
    }

    for (int i = 0; i < 2; ++i) {
        const float g = i == 0 ? -1.0f : 1.0f;
        // Legs swing in opposite phase; arms swing against the legs.
        const glm::vec3 hip = glm::vec3(f.upright * glm::vec4(g * 0.088f * w, 0.88f, 0.0f, 1.0f));
        // Sign g swings the two thighs in opposite directions, by at most 0.42 rad.
        f.thigh[i] = glm::rotate(withTranslation(f.upright, hip), 0.42f * sway * g, xAxis);
        // Only the leg where -g·cos(phase) is positive bends further: at phase 0 side -1 bends
        // 0.68 rad and side +1 only 0.08; a standing figure keeps 0.03.
        const float kneeBend = walking ? std::max(0.0f, -g * std::cos(phase)) * 0.6f + 0.08f : 0.03f;
        f.knee[i] = glm::rotate(glm::translate(f.thigh[i], {0.0f, -0.42f, 0.0f}), kneeBend, xAxis);

        const glm::vec3 shoulder = glm::vec3(f.upright * glm::vec4(g * 0.178f * w, 1.39f, 0.0f, 1.0f));
        // For side +1, positive sway turns the thigh backwards and the arm forwards; the 0.1·g
        // roll about z splays each arm outwards.
        f.arm[i] = glm::rotate(glm::rotate(withTranslation(f.upright, shoulder), -0.33f * sway * g, xAxis),
                               0.1f * g, zAxis);
        // Negative angles bend the forearm forward: 0.22 rad, plus up to 0.25 while that arm
        // swings forward; standing 0.1.
        const float elbowBend = walking ? std::max(0.0f, g * sway) * 0.25f + 0.22f : 0.1f;
        f.elbow[i] = glm::rotate(glm::translate(f.arm[i], {0.0f, -0.285f, 0.0f}), -elbowBend, xAxis);
    }
    return f;
}

bool addProceduralFigure(FigureInstances& out, const FigureContext& ctx, glm::vec3 position, float yaw,
                         float phase, bool walking, const PersonAppearance& app, uint8_t mood, bool sick) {
    const glm::vec3 toFigure = position - ctx.eye;
    const float d2 = glm::dot(toFigure, toFigure);
    // Written as a negated <= so that a NaN distance is also rejected.
    if (!(d2 <= ctx.drawLimitSq)) return false;
    // Only figures beyond 20 m that lie behind the eye are dropped here; nearer ones behind the
    // eye still reach the shadow step.
    if (d2 > 20.0f * 20.0f && glm::dot(toFigure, ctx.forward) < 0.0f) return false;
    const float h = app.heightScale;
    // Before the frustum test: figures just off screen still throw their
    // shadow into the picture.
    if (ctx.hasCharacterModel) {
        // The proxy carries position and height scale only, with no yaw.
        out.shadowProxies.push_back(
            {glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(h)), glm::vec4(1.0f)});
    }
    // Box 1.2 m square around the feet and 2.2 h tall.
    if (!render::boxInFrustum(ctx.planes, position - glm::vec3(0.6f, 0.0f, 0.6f),
                              position + glm::vec3(0.6f, 2.2f * h, 0.6f))) {
        return false;
    }

    const FigureFrames f = figureFrames(position, yaw, phase, walking, app);
    const FigureColours c = figureColours(app, sick);

    out.addPartInstance(FigureTorso, f.body, app.topColor);
    out.addPartInstance(FigureHips, f.body, app.trousersColor);
    out.addPartInstance(FigureHead, f.head, c.skin);
    // Styles below HairBald pick part FigureHairShort plus the style number; HairBald and above
    // draw no hair.
    if (app.hairStyle < HairBald) {
        out.addPartInstance(static_cast<uint8_t>(FigureHairShort + app.hairStyle), f.head, app.hairColor);
    }
    if (app.beard) out.addPartInstance(FigureBeard, f.head, app.hairColor);
    if (app.cap) out.addPartInstance(FigureCap, f.head, app.capColor);
    if (app.backpack) out.addPartInstance(FigureBackpack, f.body, app.backpackColor);

    // Posed limbs: the top thigh and upper-arm pieces always wear trousers and top, the lower
    // pieces take the leg and arm colours, so shorts and short sleeves show skin.
    if (d2 < ctx.nearLimbLimitSq) {
        for (int i = 0; i < 2; ++i) {
            out.addPartInstance(FigureUpperThigh, f.thigh[i], app.trousersColor);
            out.addPartInstance(FigureLowerThigh, f.thigh[i], c.leg);
            out.addPartInstance(FigureLowerLeg, f.knee[i], c.leg);
            out.addPartInstance(FigureShoe, f.knee[i], app.shoeColor);
            out.addPartInstance(FigureSole, f.knee[i], c.sole);
            out.addPartInstance(FigureUpperArmTop, f.arm[i], app.topColor);
            out.addPartInstance(FigureUpperArmLow, f.arm[i], c.arm);
            out.addPartInstance(FigureForearm, f.elbow[i], c.arm);
            out.addPartInstance(FigureHand, f.elbow[i], c.skin);
        }
    } else {
        // Far limbs sit in the width-scaled body frame and always show trousers and top, whatever
        // the shorts or sleeves.
        out.addPartInstance(FigureSimpleLegs, f.body, app.trousersColor);
        out.addPartInstance(FigureSimpleArms, f.body, app.topColor);
    }

    if (d2 < ctx.faceLimitSq) {
        const glm::vec3 brows = app.hairColor * 0.75f;
        out.addPartInstance(FigureEyeWhites, f.head, eyeWhite);
        out.addPartInstance(FigureIrises, f.head, app.eyeColor);
        out.addPartInstance(FigurePupils, f.head, pupilBlack);
        out.addPartInstance(FigureEarsLids, f.head, c.skin);
        // Moods at or above MoodUnhappy get worried brows; FigureOpenMouth is never chosen here.
        out.addPartInstance(mood >= MoodUnhappy ? FigureWorriedBrows : FigureBrows, f.head, brows);
        const uint8_t mouth = mood == MoodHappy ? FigureSmile : mood == MoodNeutral ? FigureNeutralMouth : FigureFrown;
        out.addPartInstance(mouth, f.head, c.lips);
    }
    return true;
}

} // namespace zlvr::guests
