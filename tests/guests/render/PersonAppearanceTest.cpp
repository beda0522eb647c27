/*
 * Pins down the person look that makeAppearance derives from an id. It checks exact values for ids
 * 0 and 2, byte-for-byte repeatability, the population mix and the plausibility rules over 20000
 * ids, the hair style to mesh part mapping, and the mood class thresholds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "guests/render/PersonAppearance.h"

namespace zlvr::guests {
namespace {

// Exact equality with no tolerance, because the colours are expected to come out exactly as the
// values written here.
bool sameColour(glm::vec3 a, glm::vec3 b) { return a == b; }

TEST(PersonAppearance, IdZeroIsABoyInTheFirstRows) {
    const PersonAppearance a = makeAppearance(0);
    EXPECT_TRUE(sameColour(a.topColor, {0.7f, 0.1f, 0.08f}));
    EXPECT_TRUE(sameColour(a.trousersColor, {0.06f, 0.1f, 0.24f}));
    EXPECT_TRUE(sameColour(a.skinColor, {0.85f, 0.62f, 0.48f}));
    EXPECT_TRUE(sameColour(a.hairColor, {0.03f, 0.025f, 0.02f}));
    EXPECT_TRUE(sameColour(a.shoeColor, {0.04f, 0.04f, 0.04f}));
    EXPECT_TRUE(sameColour(a.eyeColor, {0.1f, 0.25f, 0.45f}));
    EXPECT_TRUE(sameColour(a.capColor, {0.75f, 0.08f, 0.08f}));
    // Id 0 gets the child height scale of 0.66, which isChild reports as a child.
    EXPECT_FLOAT_EQ(a.heightScale, 0.66f);
    EXPECT_FLOAT_EQ(a.widthScale, 1.08f);
    EXPECT_TRUE(isChild(a));
    EXPECT_EQ(a.female, 0);
    EXPECT_EQ(a.hairStyle, HairShort);
    EXPECT_EQ(a.longSleeves, 1);
    EXPECT_EQ(a.cap, 1);
    EXPECT_EQ(a.shorts, 0);
    EXPECT_EQ(a.backpack, 0);
    EXPECT_EQ(a.beard, 0);
}

TEST(PersonAppearance, IdTwoIsAWomanWithAPonytail) {
    const PersonAppearance a = makeAppearance(2);
    EXPECT_EQ(a.female, 1);
    EXPECT_EQ(a.hairStyle, HairPonytail);
    EXPECT_FLOAT_EQ(a.heightScale, 0.96192f);
    EXPECT_FLOAT_EQ(a.widthScale, 1.045f);
    EXPECT_EQ(a.shorts, 1);
    EXPECT_EQ(a.longSleeves, 1);
    EXPECT_EQ(a.cap, 1);
    EXPECT_TRUE(sameColour(a.capColor, {0.2f, 0.45f, 0.25f}));
    EXPECT_FALSE(isChild(a));
}

TEST(PersonAppearance, SameIdGivesBitIdenticalLook) {
    for (uint32_t id : {0u, 1u, 77u, 123456u, 0xFFFFFFFFu}) {
        const PersonAppearance a = makeAppearance(id);
        const PersonAppearance b = makeAppearance(id);
        // memcmp compares every byte of the struct, padding included, so the two results must
        // match bit for bit.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << id;
    }
}

// Over many ids: the population mix and the rules that keep a look plausible.
TEST(PersonAppearance, PopulationMixAndPlausibleCombinations) {
    const int n = 20000;
    int children = 0, women = 0, childGreyKept = 0, childFairHair = 0;
    for (uint32_t id = 0; id < static_cast<uint32_t>(n); ++id) {
        // Multiplying and offsetting the loop index spreads the sampled ids instead of testing
        // only 0 to 19999.
        const PersonAppearance a = makeAppearance(id * 7919u + 13u);
        const bool child = isChild(a);
        children += child;
        women += a.female;
        // The height bounds run from 0.66 * 0.96 = 0.6336 to 0.93 + 0.12 = 1.05, and the width
        // bounds from 0.874 to 1.18.
        EXPECT_GE(a.heightScale, 0.66f * 0.96f - 1e-6f);
        EXPECT_LE(a.heightScale, 0.93f + 0.008f * 15.0f + 1e-6f);
        EXPECT_GE(a.widthScale, 0.92f * 0.95f - 1e-6f);
        EXPECT_LE(a.widthScale, 0.92f + 0.02f * 13.0f + 1e-6f);
        // HairBald is treated as the highest style value, so anything above it is out of range.
        EXPECT_LE(a.hairStyle, HairBald);
        if (a.female) {
            EXPECT_NE(a.hairStyle, HairBald) << id;
        }
        if (a.female || child) {
            EXPECT_EQ(a.beard, 0) << id;
        }
        if (a.hairStyle == HairBun) {
            EXPECT_EQ(a.cap, 0) << id;
        }
        if (child) {
            // Grey hair must never survive on a child.
            childGreyKept += a.hairColor == glm::vec3(0.55f, 0.55f, 0.55f);
            childFairHair += a.hairColor == glm::vec3(0.72f, 0.55f, 0.28f) ||
                             a.hairColor == glm::vec3(0.85f, 0.72f, 0.45f);
        }
    }
    // About 14% children and half women, each within 2 percentage points over 20000 ids.
    EXPECT_NEAR(children / double(n), 0.14, 0.02);
    EXPECT_NEAR(women / double(n), 0.5, 0.02);
    EXPECT_EQ(childGreyKept, 0);
    // Fair hair is not grey: children keep it.
    EXPECT_GT(childFairHair, 0);
}

TEST(PersonAppearance, HairStyleSelectsItsPart) {
    // The four hair styles map to consecutive mesh parts 12 to 15, and bald maps to -1, meaning no
    // hair mesh.
    EXPECT_EQ(hairPartIndex(HairShort), 12);
    EXPECT_EQ(hairPartIndex(HairLong), 13);
    EXPECT_EQ(hairPartIndex(HairPonytail), 14);
    EXPECT_EQ(hairPartIndex(HairBun), 15);
    EXPECT_EQ(hairPartIndex(HairBald), -1);
}

TEST(PersonAppearance, MoodClassBoundaries) {
    struct Case { float value; bool forced; uint8_t mood; };
    // Below 35 is unhappy, 35 to 65 inclusive is neutral, above 65 is happy, and the forced flag
    // makes even 90 unhappy.
    const Case cases[] = {
        {0.0f, false, MoodUnhappy}, {34.99f, false, MoodUnhappy}, {35.0f, false, MoodNeutral},
        {65.0f, false, MoodNeutral}, {65.01f, false, MoodHappy},   {100.0f, false, MoodHappy},
        {90.0f, true, MoodUnhappy},
    };
    for (const Case& c : cases) EXPECT_EQ(moodClass(c.value, c.forced), c.mood) << c.value << " " << c.forced;
}

} // namespace
} // namespace zlvr::guests
