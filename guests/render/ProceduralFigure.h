#pragma once
// One person as instances of the 31 person part meshes: body, head, hair and
// accessories, posed legs and arms that swing while walking, and a face that
// shows the mood. Detail falls with distance: faces within 35 m, posed limbs
// within 120 m, simple one-piece limbs beyond, nothing beyond 350 m.
//
// The part meshes themselves (standing parts 0-15 and 17-21, then the ten face
// parts) are uploaded by the people drawing; this only decides, per frame,
// where each part goes and which colour it carries. Instances go to per-part
// lists that are cleared, never freed, between frames.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Frustum.h"
#include "engine/render/RenderTypes.h"
#include "guests/render/PersonAppearance.h"

namespace zlvr::guests {

enum FigurePart : uint8_t {
    FigureTorso = 0,
    FigureHips = 1,
    FigureUpperThigh = 2,
    FigureLowerThigh = 3,
    FigureLowerLeg = 4,
    FigureShoe = 5,
    FigureSole = 6,
    FigureUpperArmTop = 7,
    FigureUpperArmLow = 8,
    FigureForearm = 9,
    FigureHand = 10,
    FigureHead = 11,
    FigureHairShort = 12,  // 12-15 follow the hair styles 0-3
    FigureBeard = 16,
    FigureCap = 17,
    FigureBackpack = 18,
    FigureSimpleLegs = 19,
    FigureSimpleArms = 20,
    FigureEyeWhites = 21,
    FigureIrises = 22,
    FigurePupils = 23,
    FigureEarsLids = 24,
    FigureBrows = 25,
    FigureWorriedBrows = 26,
    FigureSmile = 27,
    FigureNeutralMouth = 28,
    FigureFrown = 29,
    FigureOpenMouth = 30,  // never selected by a standing figure
    FigurePartCount = 31,
};

// What a frame's figures are judged against. Limits are squared distances.
struct FigureContext {
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};   // unit
    render::FrustumPlanes planes{};
    float drawLimitSq = 350.0f * 350.0f;
    float nearLimbLimitSq = 120.0f * 120.0f;
    float faceLimitSq = 35.0f * 35.0f;
    bool hasCharacterModel = false;          // figures then also cast proxy shadows
    // Characters: drawn within 75 m, the full mesh within 35 m (beyond it the
    // far mesh and a shadow proxy), the near mesh within the near radius.
    float characterLimitSq = 75.0f * 75.0f;
    float characterMainLimitSq = 35.0f * 35.0f;
    float nearRadiusSq = 0.0f;
};

struct FigureInstances {
    std::array<std::vector<render::InstanceData>, FigurePartCount> parts;
    std::vector<render::InstanceData> shadowProxies;

    void clear();
    void addPartInstance(uint8_t part, const glm::mat4& frame, glm::vec3 colour);
};

// Colours derived from an appearance: a sick person's skin has a green tinge
// that every skin-coloured part shares.
struct FigureColours {
    glm::vec3 skin{0.0f};
    glm::vec3 leg{0.0f};   // bare skin with shorts, else trousers
    glm::vec3 arm{0.0f};   // shirt with long sleeves, else skin
    glm::vec3 sole{0.0f};  // dark under light shoes, light under dark ones
    glm::vec3 lips{0.0f};
};
FigureColours figureColours(const PersonAppearance& app, bool sick);

// The frames a figure's parts are placed in (world space), for one pose.
struct FigureFrames {
    glm::mat4 body{1.0f};     // width scales x fully and depth by 45 %
    glm::mat4 upright{1.0f};  // uniform height scale only
    glm::mat4 head{1.0f};     // children's heads 14 % larger about the neck
    std::array<glm::mat4, 2> thigh{};     // [0] side -1, [1] side +1
    std::array<glm::mat4, 2> knee{};
    std::array<glm::mat4, 2> arm{};
    std::array<glm::mat4, 2> elbow{};
};
FigureFrames figureFrames(glm::vec3 position, float yaw, float phase, bool walking, const PersonAppearance& app);

// Queues one figure's part instances (and its shadow proxy when characters
// exist). Returns false when the figure was culled and no part was queued.
// `mood` is a MoodClass.
bool addProceduralFigure(FigureInstances& out, const FigureContext& ctx, glm::vec3 position, float yaw,
                         float phase, bool walking, const PersonAppearance& app, uint8_t mood, bool sick);

} // namespace zlvr::guests
