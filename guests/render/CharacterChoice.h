#pragma once
// Per-frame character logic of the people drawing: the walk clip's time from
// the walk phase, and the head turn of a seated rider towards a camera that
// looks it in the face from close by (delay, fade-in, hold, fade-out,
// cooldown). Model choice and clip sampling live on CharacterLibrary and
// CharacterModel. Pure apart from the state passed in; nothing allocates.

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace zlvr::guests {

struct CharacterModel;

// Clip time that loops the walk clip once per 1.7 m and the run clip once
// per 3.6 m, from a walk phase that advances 3.2 per metre.
float walkClipTime(const CharacterModel& model, float phase, bool running);

struct HeadLookParams {
    float delay = 0.35f;       // seconds looked at before turning
    float fadeIn = 0.32f;
    float hold = 1.25f;
    float fadeOut = 0.55f;
    float cooldown = 3.5f;     // after a turn, looking does not count
    float maxDistance = 3.2f;  // metres from the camera eye to the head
    float facing = 0.93f;      // cosine between the view and the direction to the head
    float yawLimit = 1.15f;    // radians
    float pitchLimit = 0.45f;
};

struct HeadLookInput {
    glm::vec3 headPosition{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};  // the head's axes, unit
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 cameraEye{0.0f};
    glm::vec3 cameraForward{0.0f, 0.0f, -1.0f};  // unit
};

// Where a seated rider's character stands: the seat's frame looks along its
// -z and sits the hips 0.42 m (scaled) below the seat point; the character,
// which faces its own +z, is turned half round to match and scaled.
glm::mat4 riderModelMatrix(const glm::mat4& seat, float scale);

// One rider's turn; a new state is all zero.
struct HeadLookState {
    float weight = 0.0f;
    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    float turnTimer = 0.0f;
    float lookTimer = 0.0f;
    float cooldown = 0.0f;
    uint8_t active = 0;
};

// (yaw, pitch) in radians to turn the head by this frame. dt is clamped to
// 0..0.1 s, so a long pause advances the timers by one short step only.
glm::vec2 updateHeadLook(HeadLookState& state, const HeadLookInput& in, float dt, const HeadLookParams& params);

} // namespace zlvr::guests
