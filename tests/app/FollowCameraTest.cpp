#include "app/FollowCamera.h"

#include "guests/GuestSystem.h"
#include "terrain/OccupancyGrid.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zlvr;

namespace {

guests::Guest guest(guests::GuestState state, int32_t destination = -1, uint8_t alive = 1) {
    guests::Guest g;
    g.state = state;
    g.destination = destination;
    g.alive = alive;
    return g;
}

void expectNear(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A guest walking along +z at (50, 0, 50).
FollowPose walkingPose() { return {{50.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, false}; }

} // namespace

TEST(FollowCamera, PicksBusyGuestsFirstAndNeverLeavingOnes) {
    EXPECT_FALSE(pickGuestToFollow({}, 12.0));
    EXPECT_FALSE(pickGuestToFollow({guest(guests::Leaving), guest(guests::Leaving)}, 12.0));
    EXPECT_FALSE(pickGuestToFollow({guest(guests::OnRide, -1, 0)}, 12.0)) << "dead records do not count";

    // Idle walkers 0 and 3; busy: 1 (queuing), 2 (walking to a destination), 5 (riding).
    const std::vector<guests::Guest> crowd = {guest(guests::Walking), guest(guests::Queuing),
                                              guest(guests::Walking, 4), guest(guests::Walking),
                                              guest(guests::Leaving, 2), guest(guests::OnRide)};
    const uint32_t busy[] = {1, 2, 5};
    // The pick is the clock in whole milliseconds modulo the pool.
    for (int ms = 10000; ms < 10006; ++ms) EXPECT_EQ(pickGuestToFollow(crowd, (ms + 0.25) / 1000.0), busy[ms % 3]);

    // Only idle walkers: any of them.
    const std::vector<guests::Guest> idle = {guest(guests::Leaving), guest(guests::Walking), guest(guests::Walking)};
    EXPECT_EQ(pickGuestToFollow(idle, 1.25 / 1000.0), 2u);
    EXPECT_EQ(pickGuestToFollow(idle, 2.25 / 1000.0), 1u);
}

TEST(FollowCamera, WantedEyeBehindTheGuest) {
    OccupancyGrid open(128.0f);
    const FollowPose walking = walkingPose();
    // Behind, above and a little to the side (up x forward = +x).
    expectNear(followWantedEye(walking, {}, open), {50.8f, 2.8f, 45.5f});

    FollowPose seated = walking;
    seated.seated = true;
    seated.up = {0.0f, 0.0f, -1.0f};  // upside down in a loop, moving +y
    seated.forward = {0.0f, 1.0f, 0.0f};
    const glm::vec3 head = followHead(seated);
    expectNear(head, {50.0f, 0.0f, 48.8f});
    expectNear(followWantedEye(seated, {}, open), head - glm::vec3(0, 6, 0) + glm::vec3(0, 0, -2));

    // Over a hill the eye keeps 1.2 m above the terrain; off the terrain no rule.
    auto hill = [](float, float) -> std::optional<float> { return 5.0f; };
    EXPECT_NEAR(followWantedEye(walking, hill, open).y, 6.2f, 1e-5f);
    auto outside = [](float, float) -> std::optional<float> { return std::nullopt; };
    EXPECT_NEAR(followWantedEye(walking, outside, open).y, 2.8f, 1e-5f);
}

TEST(FollowCamera, EyeComesOutOfWallsButNotCloserThanOneMetreTwo) {
    const FollowPose walking = walkingPose();
    const glm::vec3 head = followHead(walking);
    const glm::vec3 free = followWantedEye(walking, {}, OccupancyGrid(128.0f));
    const float full = glm::length(free - head);

    // A wall 3 m behind the guest and beyond: the eye steps in 0.4 m at a time
    // until its ground point is 0.4 m clear of it.
    OccupancyGrid wall(128.0f);
    wall.markRect({50.0f, 40.0f}, {20.0f, 7.0f}, 0.0f);  // z 33..47
    const glm::vec3 eye = followWantedEye(walking, {}, wall);
    const float d = glm::length(eye - head);
    const float stepsTaken = (full - d) / 0.4f;
    EXPECT_NEAR(stepsTaken, std::round(stepsTaken), 1e-3f);
    EXPECT_GT(eye.z, 47.0f + 0.4f - 0.25f);
    EXPECT_FALSE(wall.isBlocked({eye.x, eye.z}, 0.4f));
    expectNear(glm::normalize(eye - head), glm::normalize(free - head));

    // Walled in everywhere: held at 1.2 m.
    OccupancyGrid box(128.0f);
    box.markDisc({50.0f, 50.0f}, 20.0f);
    EXPECT_NEAR(glm::length(followWantedEye(walking, {}, box) - head), 1.2f, 1e-4f);
}

TEST(FollowCamera, ViewGlidesAndLocksOntoASeatAfterTheHold) {
    render::CameraView view;
    uint8_t valid = 0, seatedLast = 0;
    float hold = 0.0f;
    FollowViewState state{view, valid, seatedLast, hold};
    FollowPose pose = walkingPose();

    // First frame: straight to the wanted view.
    advanceFollowView(state, pose, {1, 2, 3}, 0.016f);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(view.eye, glm::vec3(1, 2, 3));
    EXPECT_EQ(view.target, followHead(pose));
    EXPECT_NEAR(view.fovY, 0.9599311f, 1e-7f);

    // Then a glide by 1 - exp(-4 dt).
    const float k = 1.0f - std::exp(-4.0f * 0.25f);
    advanceFollowView(state, pose, {11, 2, 3}, 0.25f);
    EXPECT_NEAR(view.eye.x, 1.0f + 10.0f * k, 1e-4f);

    // Sitting down: glides for 0.6 s, then rigid.
    pose.seated = true;
    advanceFollowView(state, pose, {21, 2, 3}, 0.25f);
    EXPECT_NEAR(hold, 0.35f, 1e-6f);
    EXPECT_LT(view.eye.x, 21.0f);
    advanceFollowView(state, pose, {21, 2, 3}, 0.25f);
    EXPECT_LT(view.eye.x, 21.0f);
    advanceFollowView(state, pose, {21, 2, 3}, 0.25f);
    EXPECT_EQ(view.eye, glm::vec3(21, 2, 3));

    // A head 25 m or more away is a cut.
    pose.seated = false;
    advanceFollowView(state, pose, {21, 2, 3}, 0.25f);
    pose.position.x += 30.0f;
    advanceFollowView(state, pose, {90, 9, 9}, 0.016f);
    EXPECT_EQ(view.eye, glm::vec3(90, 9, 9));
    EXPECT_EQ(view.target, followHead(pose));
}

TEST(FollowCamera, StandingGuestIsSeenAtItsShopCounterOnly) {
    guests::GuestPose standing;
    standing.position = {30.0f, 1.0f, 30.0f};
    standing.yaw = 0.0f;
    guests::Destination shop;
    shop.kind = 0;
    shop.position = {40.0f, 1.0f, 30.0f};
    shop.servicePoint = {38.0f, 1.0f, 30.0f};
    FollowPose p = followPoseOnFoot(standing, &shop);
    expectNear(p.position, shop.servicePoint);
    expectNear(p.forward, {1, 0, 0});

    // A queuing guest's ride has no counter: the guest stays where it stands
    // instead of the camera flying to the ride's unset service point.
    guests::Destination ride;
    ride.kind = 1;
    p = followPoseOnFoot(standing, &ride);
    expectNear(p.position, standing.position);
    expectNear(p.forward, {0, 0, 1});

    guests::GuestPose walking = standing;
    walking.walking = 1;
    walking.yaw = 1.5707964f;
    p = followPoseOnFoot(walking, &shop);
    expectNear(p.position, walking.position);
    expectNear(p.forward, {1, 0, 0});
}
