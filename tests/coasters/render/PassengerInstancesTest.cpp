/*
 * Checks appendPassenger, which adds one instance per body part to a fixed set of per-part lists.
 * Each instance carries the seat matrix scaled by a clamped height and a colour in params, and
 * pose and hair style decide which lists get filled. The file also checks that passengerMeshOf
 * gives each list a mesh of its own.
 */
#include "coasters/render/PassengerInstances.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {
namespace {

// Distinct colours, so that each part's params can be traced back to a single appearance field.
guests::PersonAppearance look(float heightScale, uint8_t hair = guests::HairShort) {
    guests::PersonAppearance a;
    a.topColor = {0.1f, 0.2f, 0.3f};
    a.trousersColor = {0.4f, 0.5f, 0.6f};
    a.skinColor = {0.8f, 0.6f, 0.5f};
    a.hairColor = {0.2f, 0.1f, 0.05f};
    a.eyeColor = {0.1f, 0.4f, 0.2f};
    a.heightScale = heightScale;
    a.hairStyle = hair;
    return a;
}

// Indices of the non-empty lists, in ascending order.
std::vector<uint32_t> filledLists(const PassengerLists& lists) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < PassengerListCount; ++k)
        if (!lists[k].empty()) out.push_back(k);
    return out;
}

TEST(PassengerInstances, HeightScaleIsClampedAndTheSeatStaysPut) {
    const glm::mat4 seat = glm::rotate(glm::translate(glm::mat4(1.0f), {4, 5, 6}), 0.7f, glm::vec3(0, 1, 0));
    struct Case {
        float height, scale;
    };
    // The height scale is clamped to [0.8, 1.05]: 1.2 becomes 1.05, 0.5 becomes 0.8, and 0.9 is
    // kept. Each basis column's length equals that scale, and the translation column stays the
    // seat's.
    for (const Case& c : {Case{1.2f, 1.05f}, Case{0.5f, 0.8f}, Case{0.9f, 0.9f}}) {
        PassengerLists lists;
        appendPassenger(lists, seat, look(c.height), 0);
        const glm::mat4& m = lists[ListTorso].at(0).model;
        EXPECT_NEAR(glm::length(glm::vec3(m[0])), c.scale, 1e-6f) << c.height;
        EXPECT_NEAR(glm::length(glm::vec3(m[1])), c.scale, 1e-6f) << c.height;
        EXPECT_NEAR(glm::length(glm::vec3(m[2])), c.scale, 1e-6f) << c.height;
        EXPECT_EQ(m[3], seat[3]) << c.height;
        for (uint32_t k : filledLists(lists)) EXPECT_EQ(lists[k][0].model, m) << "every part shares the matrix";
    }
}

TEST(PassengerInstances, PoseChoosesArmsAndMouthAndBaldRidersKeepTheirBrows) {
    struct Case {
        uint8_t hair, pose;
        std::vector<uint32_t> lists;
    };
    // Pose 0 fills lists 2, 4 and 13, while poses 1 and 3 fill 3, 5 and 14 in their place. Bald
    // riders lose list 7 only and keep every other list, brows included.
    const Case cases[] = {
        {guests::HairShort, 0, {0, 1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13}},
        {guests::HairLong, 3, {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14}},
        {guests::HairBald, 0, {0, 1, 2, 4, 6, 8, 9, 10, 11, 12, 13}},
        {guests::HairBald, 1, {0, 1, 3, 5, 6, 8, 9, 10, 11, 12, 14}},
    };
    for (const Case& c : cases) {
        PassengerLists lists;
        appendPassenger(lists, glm::mat4(1.0f), look(1.0f, c.hair), c.pose);
        EXPECT_EQ(filledLists(lists), c.lists) << "hair " << int(c.hair) << " pose " << int(c.pose);
        for (uint32_t k : c.lists) EXPECT_EQ(lists[k].size(), 1u);
    }
    PassengerLists lists;
    const guests::PersonAppearance a = look(1.0f);
    appendPassenger(lists, glm::mat4(1.0f), a, 0);
    // Brows take the hair colour at 75 %, and the smile is the skin colour tinted by (0.78, 0.55,
    // 0.55).
    EXPECT_EQ(glm::vec3(lists[ListBrows][0].params), 0.75f * a.hairColor);
    EXPECT_EQ(glm::vec3(lists[ListSmile][0].params), (glm::vec3(0.78f, 0.55f, 0.55f) * a.skinColor));
    EXPECT_EQ(glm::vec3(lists[ListArmSkin][0].params), a.skinColor);
    EXPECT_EQ(glm::vec3(lists[ListIris][0].params), a.eyeColor);
    EXPECT_EQ(lists[ListTorso][0].params.a, 1.0f);
}

TEST(PassengerInstances, ListsMapOntoTheirOwnPartMeshes) {
    // Each mesh is drawn by exactly one list.
    std::array<int, PassengerListCount> uses{};
    // .at throws on a mesh index past the table, and a count of exactly 1 for every mesh makes the
    // map one-to-one.
    for (uint32_t mesh : passengerMeshOf) uses.at(mesh) += 1;
    for (int n : uses) EXPECT_EQ(n, 1);
    EXPECT_EQ(passengerMeshOf[ListArmSkin], 13u);
    EXPECT_EQ(passengerMeshOf[ListIris], 12u);
    EXPECT_EQ(passengerMeshOf[ListHead], 4u);
}

} // namespace
} // namespace zlvr::coasters
