/*
 * Tests thought bubbles. thoughtIconFor picks an optional icon and colour from a guest's needs and
 * live thought. collectThoughtBubbles refills ThoughtBubbleLists with disc instances and per-icon
 * symbol instances for guests the camera should see. buildThoughtIconMesh builds each symbol's
 * geometry. The Bubbles fixture keeps a GuestPark, a camera at the origin looking down -z, and
 * lists that are reused across calls.
 */
#include "guests/render/ThoughtBubbles.h"

#include "engine/render/CameraView.h"
#include "support/GuestPark.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::guests {
namespace {

// Starts from a default Guest and sets only the listed needs, the thought and its timer.
Guest guestWith(std::initializer_list<std::pair<Need, float>> needs, uint8_t thought = NoThought,
                float thoughtTimer = 0.0f) {
    Guest g;
    for (auto [need, value] : needs) g.needs[need] = value;
    g.thought = thought;
    g.thoughtTimer = thoughtTimer;
    return g;
}

TEST(ThoughtIcon, PressingNeedOrLiveThoughtPicksTheSymbolAndColour) {
    const glm::vec4 orange{0.95f, 0.55f, 0.2f, 1.0f}, green{0.3f, 0.75f, 0.45f, 1.0f}, red{0.9f, 0.3f, 0.25f, 1.0f};
    struct Case { const char* what; Guest guest; int icon; glm::vec4 colour; };
    // Hunger wins a tie with thirst, and Toilet wins a tie with hunger. Tiredness shows at 88 but
    // not at 80, and hunger not at 71.9, where boredom alone gives no icon. A thought counts only
    // while its timer is above zero. Tasty, expensive, queue, sick and hungry thoughts override
    // needs, even a higher thirst. A live bored thought does not override, and crowded has no
    // symbol.
    const Case cases[] = {
        {"hambre y sed iguales", guestWith({{Hunger, 80}, {Thirst, 80}}), 0, orange},
        {"más sed", guestWith({{Hunger, 80}, {Thirst, 81}}), 1, orange},
        {"baño empata y va primero", guestWith({{Hunger, 80}, {Toilet, 80}}), 2, orange},
        {"cansancio bajo el umbral", guestWith({{Tiredness, 80}}), -1, orange},
        {"cansancio", guestWith({{Tiredness, 88}}), 3, orange},
        {"hambre bajo el umbral", guestWith({{Hunger, 71.9f}, {Boredom, 100}}), -1, orange},
        {"qué rico con hambre", guestWith({{Hunger, 95}}, ThinkTasty, 2.0f), 7, green},
        {"qué rico ya pasado", guestWith({{Hunger, 95}}, ThinkTasty, 0.0f), 0, orange},
        {"aburrido con hambre", guestWith({{Hunger, 80}}, ThinkBored, 2.0f), 0, orange},
        {"pensamientos sin símbolo", guestWith({}, ThinkCrowded, 2.0f), -1, orange},
        {"caro", guestWith({}, ThinkTooExpensive, 1.0f), 6, red},
        {"cola", guestWith({}, ThinkQueueTooLong, 1.0f), 5, red},
        {"mareo", guestWith({}, ThinkSick, 1.0f), 8, glm::vec4(0.55f, 0.75f, 0.25f, 1.0f)},
        {"pensar en hambre", guestWith({{Thirst, 99}}, ThinkHungry, 1.0f), 0, orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ThoughtIcon> got = thoughtIconFor(c.guest);
        if (c.icon < 0) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->icon, c.icon);
        EXPECT_EQ(got->colour, c.colour);
    }
}

struct Bubbles : ::testing::Test {
    testing::GuestPark park;
    render::CameraView camera;
    ThoughtBubbleLists lists;

    void SetUp() override {
        camera.eye = {0.0f, 0.0f, 0.0f};
        camera.target = {0.0f, 0.0f, -10.0f};
    }
    // Hunger 90 is enough for icon 0. drawnPosition and drawnValid are set as well as position.
    // The returned reference is into the guest vector, so it is used before the next push_back.
    Guest& hungryAt(glm::vec3 p) {
        Guest g = guestWith({{Hunger, 90}});
        g.position = p;
        g.drawnPosition = p;
        g.drawnValid = 1;
        park.population.guests.push_back(g);
        return park.population.guests.back();
    }
    size_t collect(double time = 0.0) {
        collectThoughtBubbles(park.population, *park.system, camera, time, lists);
        return lists.bubbleInstances.size();
    }
};

// Straight ahead, 3.9 m is too near, and 4.0 and 20.0 m both show. 20.1 m is too far. A guest 10 m
// behind, or 10 m to the side and 1 m ahead, shows nothing.
TEST_F(Bubbles, OnlyGuestsFourToTwentyMetresAwayInFrontShowOne) {
    struct Case { glm::vec3 at; size_t shown; };
    for (const Case c : {Case{{0, 0, -3.9f}, 0}, {{0, 0, -4.0f}, 1}, {{0, 0, -20.0f}, 1}, {{0, 0, -20.1f}, 0},
                         {{0, 0, 10.0f}, 0}, {{10.0f, 0, -1.0f}, 0}}) {
        park.population.guests.clear();
        hungryAt(c.at);
        SCOPED_TRACE(c.at.z);
        EXPECT_EQ(collect(), c.shown);
    }
    park.population.guests.clear();
    // A guest on a ride, or a dead one, is skipped even when well placed.
    hungryAt({0, 0, -8}).state = OnRide;
    hungryAt({3, 0, -8}).alive = 0;
    EXPECT_EQ(collect(), 0u);
}

// Bubbles are taken nearest first and capped at six. A guest within 2.5 m across the ground of one
// already taken is dropped, so the eight guests 2.7 m apart can still fill the remaining slots.
TEST_F(Bubbles, NearestFirstSpacedApartAndAtMostSix) {
    hungryAt({0, 0, -10});
    hungryAt({2, 0, -10}); // 2 m from the first and farther: left out
    for (int k = 0; k < 8; ++k) hungryAt({-8.0f + 2.7f * float(k), 0, -16.0f}); // farther, 2.7 m apart
    ASSERT_EQ(collect(), 6u);
    const glm::vec3 first = glm::vec3(lists.bubbleInstances[0].model[3]);
    EXPECT_NEAR(first.x, 0.0f, 1e-5f);
    // The guest stands at y = 0, so the disc floats about 2.15 above its feet.
    EXPECT_NEAR(first.y, 2.15f, 0.051f);
    for (size_t a = 0; a < 6; ++a)
        for (size_t b = a + 1; b < 6; ++b) {
            const glm::vec3 pa(lists.bubbleInstances[a].model[3]), pb(lists.bubbleInstances[b].model[3]);
            EXPECT_GT(glm::length(glm::vec2(pa.x, pa.z) - glm::vec2(pb.x, pb.z)), 2.5f);
        }
    // The symbol sits 4 cm in front of its disc, towards the camera, at 0.7 scale.
    ASSERT_EQ(lists.iconInstances[0].size(), 6u);
    const glm::mat4& disc = lists.bubbleInstances[0].model;
    const glm::mat4& symbol = lists.iconInstances[0][0].model;
    // The camera is at z = 0 and the disc near z = -10, so 4 cm towards the camera is +0.04 in z.
    EXPECT_NEAR(glm::vec3(symbol[3]).z - glm::vec3(disc[3]).z, 0.04f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(symbol[0])), 0.7f, 1e-5f);
    // The disc takes the need's orange and the symbol is drawn in plain white.
    EXPECT_EQ(lists.bubbleInstances[0].params, glm::vec4(0.95f, 0.55f, 0.2f, 1.0f));
    EXPECT_EQ(lists.iconInstances[0][0].params, glm::vec4(1.0f));

    park.population.guests.clear();
    // Collecting with no guests must also empty the per-icon lists, not only the disc list.
    EXPECT_EQ(collect(), 0u); // the lists are refilled, not appended to
    EXPECT_TRUE(lists.iconInstances[0].empty());
}

TEST(ThoughtIconMeshes, EveryIconHasGeometryAndTheMouthShowsFromBothSides) {
    for (uint8_t icon = 0; icon < kThoughtIconCount; ++icon) {
        const render::MeshData m = buildThoughtIconMesh(icon);
        EXPECT_FALSE(m.vertices.empty()) << int(icon);
        EXPECT_EQ(m.indices.size() % 3, 0u);
    }
    // Index 9 is past the icons and yields an empty mesh.
    EXPECT_TRUE(buildThoughtIconMesh(9).vertices.empty());
    const render::MeshData face = buildThoughtIconMesh(7);
    const size_t n = face.indices.size();
    // The last two triangles of icon 7 are checked: each geometric normal agrees with its stored
    // vertex normal.
    for (size_t t = n - 6; t < n; t += 3) {
        const glm::vec3 a = face.vertices[face.indices[t]].position, b = face.vertices[face.indices[t + 1]].position,
                        c = face.vertices[face.indices[t + 2]].position;
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), face.vertices[face.indices[t]].normal), 0.0f);
    }
}

} // namespace
} // namespace zlvr::guests
