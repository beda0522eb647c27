#pragma once
// The free game camera: circles a target on the ground at a yaw, pitch and
// distance; pans with keys, screen edges and a middle drag; turns with Q/E
// and a right drag; zooms with the wheel toward the ground under the mouse.
//
// Every input moves a goal pose, and the current pose follows it with
// exponential smoothing that does not depend on the frame time. The eye never
// sinks below 2.5 m above the ground. Yaw 0 puts the eye on the +z side.

#include "engine/platform/InputState.h"
#include "engine/render/CameraView.h"

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/glm.hpp>

namespace zlvr {

// One frame of input for the orbit camera.
struct CameraInput {
    const InputState* input = nullptr;
    float viewportWidth = 1.0f;
    float viewportHeight = 1.0f;
    uint8_t uiWantsMouse = 0;
    uint8_t uiWantsKeys = 0;
    uint8_t wheelFree = 1;
    uint8_t arrowKeysFree = 1;
};

class OrbitCamera {
public:
    using HeightQuery = std::function<float(float, float)>;
    using GroundPick = std::function<std::optional<glm::vec3>(const render::Ray&)>;

    OrbitCamera();

    void setTerrainQueries(HeightQuery height, GroundPick pick, glm::vec2 boundsMin, glm::vec2 boundsMax);
    // Cut to a pose (no smoothing). Angles in radians.
    void setPose(glm::vec3 target, float yaw, float pitch, float distance);
    // Glide to a target at a distance, looking down at least 0.45 rad.
    void lookAt(glm::vec3 target, float distance);
    void update(const CameraInput& input, float dt);
    const render::CameraView& view() const { return view_; }

    float panSpeed = 1.1f;
    float fastFactor = 3.0f;
    float turnSpeed = 1.6f;
    float dragYawRate = 0.005f;
    float dragPitchRate = 0.004f;
    float wheelFactor = 0.85f;
    float minDistance = 6.0f;
    float maxDistance = 800.0f;
    float minPitchDegrees = 12.0f;
    float maxPitchDegrees = 85.0f;
    float minEyeHeight = 2.5f;
    uint8_t edgeScrolling = 1;
    float edgeMargin = 6.0f;
    float smoothingRate = 14.0f;
    HeightQuery heightQuery;
    GroundPick groundPick;
    glm::vec2 boundsMin{0.0f, 0.0f};
    glm::vec2 boundsMax{1024.0f, 1024.0f};
    glm::vec3 goalTarget{512.0f, 0.0f, 512.0f};
    float goalYaw = 0.0f;
    float goalPitch = 0.6f;
    float goalDistance = 120.0f;
    glm::vec3 target{512.0f, 0.0f, 512.0f};
    float yaw = 0.0f;
    float pitch = 0.6f;
    float distance = 120.0f;
    uint8_t rotating = 0;
    uint8_t panning = 0;

private:
    void clampGoal();
    void updateEye();
    void snapToGoal();
    float groundAt(float x, float z) const { return heightQuery ? heightQuery(x, z) : 0.0f; }

    render::CameraView view_;
};

} // namespace zlvr
