#pragma once
// The first-person camera on a ride: in the front or the back of a train or
// boat, on a water-slide swimmer's float, in a flat ride's seat, or outside
// behind the ride.
//
// The App owns one beside the ride system. It boards with `enterRide`, hands
// the frame's input to `handleInput`, calls `update` every frame before
// drawing and draws with `view` while that returns true; `seat` tells the
// ride drawing which passengers to hide and `hudInfo` feeds the riding
// overlay. `update` gets off by itself when the ride is deleted, its circuit
// is opened or no pose can be found any more. The motorbike circuit is not
// ridden here: its bike has its own chase view. Main thread only.

#include "coasters/RideSystem.h"
#include "engine/platform/InputState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>

namespace zlvr::coasters {

// What the riding overlay shows of the ride being ridden.
struct RideCameraInfo {
    std::string rideName;
    std::string status;
    float speedKmh = 0.0f;
    float verticalG = 1.0f, lateralG = 0.0f, longitudinalG = 0.0f;
    uint8_t onSlide = 0;
    uint8_t onFlatRide = 0;
    std::string seatText;  // flat rides: which seat the camera sits on
    uint8_t viewMode = 0;  // 0 front, 1 back, 2 outside
};

// The car seat the camera occupies: car 0 or the last car of the first
// train, a seat row of the seat-anchor table and the row in front of it.
using CameraSeat = SeatRecord;

// The rotation whose columns are right, up and -direction: the camera's -Z
// looks along `direction`. Quaternion components are (x, y, z, w).
glm::quat lookRotation(glm::vec3 direction, glm::vec3 up);
// From a towards b by k along the shorter arc; nearly equal rotations blend
// linearly, and a result of zero length is the identity.
glm::quat slerpShorter(glm::quat a, glm::quat b, float k);

class RideCamera {
public:
    RideCamera(RideSystem& rides, CoasterStore& coasters) : rides(&rides), coasters(&coasters) {}

    // The seat the camera takes among a car's or boat's four seat points in
    // vehicle space (-z forward): the frontmost left one, or the rearmost
    // left one when `rear` is set.
    static uint32_t pickSeatSlot(const std::array<glm::vec3, 4>& points, bool rear) {
        uint32_t best = 0;
        for (uint32_t i = 1; i < 4; ++i) {
            if (!(points[i].x < 0.0f)) continue;
            const glm::vec3& b = points[best];
            const bool further = points[i].z != b.z && (rear ? points[i].z > b.z : points[i].z < b.z);
            if (b.x >= 0.0f || further) best = i;
        }
        return best;
    }

    // Empty on success (a stopped ride is started), else why not.
    std::string enterRide(uint64_t index);
    void leave();
    bool riding() const { return ride.has_value(); }
    // A new mode resets the look and snaps to the new seat.
    void setViewMode(uint8_t mode);
    // Keys 1/2/3 and R act on the press; right button looks, wheel zooms.
    void handleInput(const InputState& input, bool uiWantsMouse, bool uiWantsKeyboard);
    // alpha: blend between the last two ticks; dt: frame seconds. True when
    // `view` holds this frame's camera.
    bool update(float alpha, float dt);
    std::optional<CameraSeat> seat() const;
    float currentSpeed() const;  // m/s
    RideCameraInfo hudInfo() const;

    RideSystem* rides = nullptr;
    CoasterStore* coasters = nullptr;
    std::optional<uint64_t> ride;  // riding exactly while set
    uint8_t viewMode = 0;          // 0 front / float / first seat, 1 back / other seat, 2 outside
    uint32_t followedRider = 0;    // water slides: the swimmer ridden with, while `following`
    uint8_t following = 0;
    uint32_t lastRider = 0;        // waits for a swimmer with a larger id
    float lookYaw = 0.0f;          // -2.2..2.2
    float lookPitch = 0.0f;        // -1.2..1.2
    float fovDegrees = 80.0f;      // 50..110
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};  // smoothed seat orientation; glm takes w first
    uint8_t snap = 1;              // the next update takes the seat orientation at once
    render::CameraView view{{0.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.8726646f, 0.1f};

private:
    struct Pose {
        glm::vec3 position{0.0f}, forward{0.0f, 0.0f, -1.0f}, up{0.0f, 1.0f, 0.0f};
        bool smooth = false;
    };
    const Coaster* ridden() const;
    std::optional<Pose> seatPose(float alpha);
    std::optional<Pose> slidePose(const CoasterRuntime& R, float alpha);
    std::optional<Pose> trainPose(const CoasterRuntime& R, bool boats, float alpha) const;
    uint32_t flatSeatIndex() const;
};

} // namespace zlvr::coasters
