// [SECTION] Model choice
// [SECTION] Clip sampling
// [SECTION] Head look

#include "guests/render/CharacterChoice.h"

#include "guests/render/CharacterLibrary.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {

// [SECTION] Model choice

namespace {

// Mixes the id into a well-spread index, so the same id always gets the same model from the same
// list. The list must not be empty, and guestPick checks this before calling.
uint32_t hashPick(const std::vector<uint32_t>& list, uint32_t id) {
    uint32_t x = id * 0x9E3779B1u;
    const uint32_t h = x ^ (x >> 13);
    return list[h % list.size()];
}

// The guest lists by sex, the other sex's when that one is empty; 0 when both are.
uint32_t guestPick(const CharacterLibrary& lib, uint32_t id, bool female) {
    const std::vector<uint32_t>* list = female ? &lib.womenGuests : &lib.menGuests;
    if (list->empty()) list = female ? &lib.menGuests : &lib.womenGuests;
    return list->empty() ? 0u : hashPick(*list, id);
}

} // namespace

uint32_t CharacterLibrary::pickGuestModel(uint32_t id, bool female) const { return guestPick(*this, id, female); }

// Staff are not hashed. An even index draws from men workers and an odd one from women workers,
// round robin. For example, index 3 with two women workers gets womenWorkers[1]. With no workers
// at all, a guest model is chosen, female for odd indices.
uint32_t CharacterLibrary::pickWorkerModel(uint32_t staffIndex) const {
    const bool even = staffIndex % 2 == 0;
    const std::vector<uint32_t>* list = even ? &menWorkers : &womenWorkers;
    if (list->empty()) list = even ? &womenWorkers : &menWorkers;
    if (!list->empty()) return (*list)[staffIndex % list->size()];
    return guestPick(*this, staffIndex, !even);
}

// Chefs are shared by both sexes. Without chefs, the chef looks like a guest picked by this index.
uint32_t CharacterLibrary::pickChefModel(uint32_t index, bool female) const {
    if (!chefs.empty()) return chefs[index % chefs.size()];
    return guestPick(*this, index, female);
}

// [SECTION] Clip sampling

glm::vec4 CharacterModel::sampleLoop(uint8_t clip, float time) const {
    // Clip indices past the last slot are clamped. A zero frame count or duration falls back to
    // one frame and one second, so the modulo and fmod below never divide by zero.
    const ClipRecord& c = clips[std::min<uint8_t>(clip, CharacterClipCount - 1)];
    const uint32_t frames = std::max<uint32_t>(1, c.frameCount);
    const float duration = c.duration > 0.0f ? c.duration : 1.0f;
    const float t = std::fmod(std::max(0.0f, time), duration) * c.fps;
    const uint32_t f = uint32_t(t) % frames;
    const float R = float(c.firstRow), B = float(boneCount);
    // The result holds the first palette row of this frame and of the next (wrapping to frame 0),
    // plus the blend between them. For example, firstRow 0, 20 bones, 30 fps, 30 frames, time 0.5
    // gives t 15, rows 300 and 320, blend 0.
    return {R + B * float(f), R + B * float((f + 1) % frames), t - std::floor(t), 0.0f};
}

glm::vec4 CharacterModel::sampleClamped(uint8_t clip, float phase) const {
    const ClipRecord& c = clips[std::min<uint8_t>(clip, CharacterClipCount - 1)];
    const float p = std::clamp(phase, 0.0f, 1.0f);
    const float last = c.frameCount > 0 ? float(c.frameCount - 1) : 0.0f;
    // The phase picks the nearest frame with no blending, so both rows are the same. Phase 0.5
    // over 31 frames gives frame 15.
    const float row = std::round(last * p) * float(boneCount) + float(c.firstRow);
    return {row, row, 0.0f, 0.0f};
}

float walkClipTime(const CharacterModel& model, float phase, bool running) {
    const float metresPerLoop = running ? 3.6f : 1.7f;
    const float duration = model.clips[running ? ClipRun : ClipWalk].duration;
    // phase / 3.2 is metres walked, and dividing by metres per loop counts loops. For example,
    // phase 5.44 is 1.7 m, which is one walk loop, so the result is the walk clip's duration.
    return phase / 3.2f / metresPerLoop * duration;
}

// [SECTION] Head look

glm::mat4 riderModelMatrix(const glm::mat4& seat, float scale) {
    glm::mat4 M = seat;
    // Moves the origin down along the seat's own up axis, not world y, so a tilted seat keeps the
    // hips under it.
    M[3] -= glm::vec4(glm::vec3(seat[1]) * (0.42f * scale), 0.0f);
    return glm::scale(glm::rotate(M, 3.14159265358979f, glm::vec3(0.0f, 1.0f, 0.0f)), glm::vec3(scale));
}

glm::vec2 updateHeadLook(HeadLookState& state, const HeadLookInput& in, float dt, const HeadLookParams& params) {
    const float step = std::clamp(dt, 0.0f, 0.1f);
    state.cooldown = std::max(0.0f, state.cooldown - step);

    const glm::vec3 d = in.cameraEye - in.headPosition;
    const float L = glm::length(d);
    const bool lookedAt =
        L >= 0.25f && L <= params.maxDistance && glm::dot(-d / L, in.cameraForward) > params.facing;

    // While a turn is active, looking is ignored. The weight ramps up over fadeIn, holds, ramps
    // down over fadeOut, and then the cooldown starts.
    if (state.active) {
        state.turnTimer += step;
        const float t = state.turnTimer;
        if (t < params.fadeIn) {
            state.weight = params.fadeIn > 0.0f ? t / params.fadeIn : 1.0f;
        } else if (t < params.fadeIn + params.hold) {
            state.weight = 1.0f;
        } else if (t < params.fadeIn + params.hold + params.fadeOut) {
            state.weight = params.fadeOut > 0.0f ? 1.0f - (t - params.fadeIn - params.hold) / params.fadeOut : 0.0f;
        } else {
            state.weight = 0.0f;
            state.active = 0;
            state.cooldown = params.cooldown;
        }
    } else if (lookedAt && state.cooldown <= 0.0f) {
        state.lookTimer += step;
        // The target is taken once, from the direction to the camera in the head's own axes, and
        // stays fixed for the whole turn.
        if (state.lookTimer >= params.delay) {
            const glm::vec3 u = d / L;
            state.targetYaw = std::clamp(std::atan2(glm::dot(u, in.right), glm::dot(u, in.forward)),
                                         -params.yawLimit, params.yawLimit);
            state.targetPitch = std::clamp(std::asin(std::clamp(glm::dot(u, in.up), -1.0f, 1.0f)),
                                           -params.pitchLimit, params.pitchLimit);
            state.turnTimer = 0.0f;
            state.lookTimer = 0.0f;
            state.active = 1;
        }
    } else {
        // Looking away drains the look timer twice as fast as looking fills it, so brief glances
        // do not add up.
        state.lookTimer = std::max(0.0f, state.lookTimer - 2.0f * step);
    }

    const float w = std::clamp(state.weight, 0.0f, 1.0f);
    // Smoothstep of the weight, so the head starts and stops turning without a jolt.
    const float s = w * w * (3.0f - 2.0f * w);
    return {state.targetYaw * s, state.targetPitch * s};
}

} // namespace zlvr::guests
