/*
 * Checks where and how guests are drawn rather than where they are: smoothing of drawn positions,
 * rounded corners at path bends, the stages of a shop visit, ray picking, and headingOf against
 * std::atan2 bit for bit. Cases set guest fields by hand and call smoothDrawPose, cornerCut,
 * cornerPoint, guestPose or pickGuest directly, after refreshWorldCache where path or shop
 * geometry is needed.
 */
#include "support/GuestPark.h"

#include "engine/render/CameraView.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace zlvr;
using zlvr::testing::GuestPark;

TEST(GuestPose, SmallJumpsGlideAndLargeOnesSnap) {
    GuestPark park;
    park.population.guests.push_back({});
    guests::Guest& g = park.population.guests[0];
    g.state = guests::Queuing;
    g.position = {10, 0, 10};
    // The first call gives a valid drawn pose at the guest's position.
    park.system->smoothDrawPose(0, 0.1f);
    ASSERT_TRUE(g.drawnValid);
    g.position = {13, 0, 10};
    // A 3 m jump glides: 1.5 m after 0.75 s, all 3 m after 1.5 s.
    park.system->smoothDrawPose(0, 0.75f);
    EXPECT_NEAR(g.drawnPosition.x, 11.5f, 1e-4f) << "halfway after 0.75 s";
    park.system->smoothDrawPose(0, 0.75f);
    EXPECT_NEAR(g.drawnPosition.x, 13.0f, 1e-4f);
    // Once smoothed, displayPosition reports the drawn point.
    EXPECT_EQ(park.system->displayPosition(g), g.drawnPosition);

    g.position = {30, 0, 10};
    // A 17 m jump is drawn at once, with no glide.
    park.system->smoothDrawPose(0, 0.1f);
    EXPECT_NEAR(g.drawnPosition.x, 30.0f, 1e-4f);

    g.state = guests::OnRide;
    // Riding guests lose their drawn pose.
    park.system->smoothDrawPose(0, 0.1f);
    EXPECT_FALSE(g.drawnValid);
}

TEST(GuestPose, BendsAreRoundedButJunctionsAreNot) {
    GuestPark park;
    // bend turns 90° at (40, 50); the third line makes cross[1] at (120, 50) a junction.
    const auto bend = park.line({{20, 0, 50}, {40, 0, 50}, {40, 0, 70}});
    const auto cross = park.line({{100, 0, 50}, {120, 0, 50}, {140, 0, 50}});
    park.line({{120, 0, 50}, {120, 0, 70}});
    park.system->refreshWorldCache();
    // cornerPoint answers 0.5c before the node but not 1.5c before it.
    const float c = park.system->cornerCut(int32_t(bend[1]));
    ASSERT_GT(c, 0.1f);
    EXPECT_FLOAT_EQ(park.system->cornerCut(int32_t(cross[1])), 0.0f);

    guests::Guest g;
    g.fromNode = int32_t(bend[0]);
    g.toNode = int32_t(bend[1]);
    g.position = {40.0f - c * 0.5f, 0, 50};
    glm::vec3 p = g.position;
    float angle = 0.0f;
    ASSERT_TRUE(park.system->cornerPoint(g, p, angle));
    EXPECT_GT(p.z, 50.0f) << "cuts inside the bend";
    g.position = {40.0f - c * 1.5f, 0, 50};
    EXPECT_FALSE(park.system->cornerPoint(g, p, angle));

    g.position = {40.0f, 0, 50}; // at the node: the middle of the curve
    ASSERT_TRUE(park.system->cornerPoint(g, p, angle));
    // (40 − c/4, 50 + c/4) lies halfway between the node and the midpoint of the chord from c
    // before the node to c after it; π/4 is midway between +x (π/2) and +z (0).
    EXPECT_NEAR(p.x, 40.0f - c * 0.25f, 1e-3f);
    EXPECT_NEAR(p.z, 50.0f + c * 0.25f, 1e-3f);
    EXPECT_NEAR(angle, 0.7853982f, 1e-3f);

    g.fromNode = int32_t(cross[0]);
    g.toNode = int32_t(cross[1]);
    g.position = {119.5f, 0, 50};
    // At a junction the path stays straight, so there is no corner point.
    EXPECT_FALSE(park.system->cornerPoint(g, p, angle));
}

TEST(GuestPose, ShopVisitsWalkInStayAndWalkOut) {
    GuestPark park;
    park.line({{20, 0, 50}, {80, 0, 50}});
    park.place(15, {40, 0, 60}, 3.14159265f); // toilets
    park.place(13, {60, 0, 60}, 3.14159265f); // food
    park.system->refreshWorldCache();
    park.population.guests.push_back({});
    guests::Guest& g = park.population.guests[0];
    g.state = guests::Shopping;
    g.position = park.system->destinations[0].accessPoint;
    g.destination = 0;
    // Stages of a toilet visit by remaining stateTimer: walking in at 11, hidden at 9.4 and 2.6,
    // walking out at 1.
    const struct {
        float timer;
        uint8_t walking, visible;
    } toilet[] = {{11.0f, 1, 1}, {9.4f, 0, 0}, {2.6f, 0, 0}, {1.0f, 1, 1}};
    for (const auto& c : toilet) {
        g.stateTimer = c.timer;
        const guests::GuestPose pose = park.system->guestPose(0);
        EXPECT_EQ(pose.walking, c.walking) << c.timer;
        EXPECT_EQ(pose.visible, c.visible) << c.timer;
        // While hidden, the pose sits at the shop's innerPoint.
        if (!c.visible) EXPECT_EQ(pose.position, park.system->destinations[0].innerPoint);
    }

    g.destination = 1;
    g.seed = 4; // the outermost of five slots
    g.stateTimer = 4.0f;
    const guests::Destination& food = park.system->destinations[1];
    const guests::GuestPose atCounter = park.system->guestPose(0);
    // Slot 4 of five lies 1.2 along sideAxis from servicePoint.
    const glm::vec3 slot = food.servicePoint + food.sideAxis * 1.2f;
    EXPECT_NEAR(glm::distance(atCounter.position, slot), 0.0f, 1e-4f);
    EXPECT_EQ(atCounter.walking, 0);
    g.stateTimer = 7.99f;
    EXPECT_LT(glm::distance(park.system->guestPose(0).position, g.position), 0.01f) << "starts where it stood";
}

TEST(GuestPose, PickingFindsTheNearestGuestOnTheRay) {
    GuestPark park;
    for (float x : {10.0f, 20.0f}) {
        guests::Guest g;
        g.state = guests::Queuing;
        g.position = {x, 0, 10};
        park.population.guests.push_back(g);
    }
    // A copy of guest 0 at the same spot, made OnRide so picking must pass over it.
    park.population.guests.push_back(park.population.guests[0]);
    park.population.guests[2].state = guests::OnRide;
    // A ray at 0.9 m height along +x through both queuing guests.
    render::Ray ray{{0, 0.9f, 10}, {1, 0, 0}};
    EXPECT_EQ(park.system->pickGuest(ray, 0.5f), std::optional<uint32_t>(0));
    ray.origin = {30, 0.9f, 10};
    ray.direction = {-1, 0, 0};
    // From x = 30 looking back, guest 1 at x = 20 is nearest.
    EXPECT_EQ(park.system->pickGuest(ray, 0.5f), std::optional<uint32_t>(1));
    ray.direction = {1, 0, 0};
    // Looking away from both guests finds nothing.
    EXPECT_FALSE(park.system->pickGuest(ray, 0.5f).has_value());
}

// Steps along an axis skip the arc tangent; every heading must still be the
// library's own, to the bit, or guests would walk differently.
TEST(GuestPose, HeadingOfIsTheArcTangentToTheBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Signed zeros, subnormals, values near the float maximum, infinities and NaN, plus a sweep
    // from about −36 to 37.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, 3.5e38f, -3.5e38f, inf, -inf, nan};
    for (int k = 1; k < 200; ++k) values.push_back(float(k) * 0.37f - 36.0f);
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (float x : values)
        for (float z : values)
            if (!std::isnan(x) && !std::isnan(z)) {
                ASSERT_EQ(bits(guests::headingOf(x, z)), bits(std::atan2(x, z))) << x << ", " << z;
            } else {
                // With a NaN input only NaN-ness is checked, since NaN payload bits may differ.
                ASSERT_TRUE(std::isnan(guests::headingOf(x, z))) << x << ", " << z;
            }
}
