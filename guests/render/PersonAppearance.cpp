/*
 * Derives a person's look from the id alone. The id is mixed into two 32-bit hashes, h1 and h2,
 * whose bit fields pick rows of the constant colour tables below and act as percent rolls for
 * height, width, hair style and the optional parts. The file also maps a hair style to its
 * standing part and a happiness value to a mood class; nothing is kept between calls.
 */
#include "guests/render/PersonAppearance.h"

namespace zlvr::guests {

namespace {

constexpr glm::vec3 shirtRows[16] = {
    {0.7f, 0.1f, 0.08f},   {0.1f, 0.25f, 0.6f},   {0.92f, 0.72f, 0.12f}, {0.15f, 0.42f, 0.2f},
    {0.88f, 0.88f, 0.86f}, {0.4f, 0.16f, 0.5f},   {0.85f, 0.38f, 0.1f},  {0.06f, 0.06f, 0.07f},
    {0.2f, 0.58f, 0.66f},  {0.8f, 0.35f, 0.5f},   {0.45f, 0.5f, 0.58f},  {0.5f, 0.6f, 0.28f},
    {0.3f, 0.3f, 0.32f},   {0.05f, 0.09f, 0.22f}, {0.62f, 0.55f, 0.42f}, {0.95f, 0.6f, 0.62f},
};
constexpr glm::vec3 trousersRows[8] = {
    {0.06f, 0.1f, 0.24f}, {0.1f, 0.18f, 0.36f},  {0.2f, 0.16f, 0.1f},   {0.28f, 0.28f, 0.3f},
    {0.52f, 0.45f, 0.32f}, {0.04f, 0.04f, 0.05f}, {0.22f, 0.3f, 0.44f}, {0.3f, 0.34f, 0.22f},
};
constexpr glm::vec3 skinRows[6] = {
    {0.85f, 0.62f, 0.48f}, {0.65f, 0.44f, 0.3f},  {0.42f, 0.27f, 0.17f},
    {0.93f, 0.74f, 0.62f}, {0.75f, 0.53f, 0.38f}, {0.3f, 0.19f, 0.12f},
};
constexpr glm::vec3 hairRows[8] = {
    {0.03f, 0.025f, 0.02f}, {0.12f, 0.07f, 0.03f}, {0.26f, 0.15f, 0.07f}, {0.72f, 0.55f, 0.28f},
    {0.42f, 0.13f, 0.05f},  {0.55f, 0.55f, 0.55f}, {0.08f, 0.05f, 0.03f}, {0.85f, 0.72f, 0.45f},
};
constexpr glm::vec3 shoeRows[5] = {
    {0.04f, 0.04f, 0.04f}, {0.85f, 0.85f, 0.85f}, {0.25f, 0.14f, 0.07f},
    {0.1f, 0.15f, 0.35f},  {0.55f, 0.1f, 0.08f},
};
constexpr glm::vec3 eyeRows[4] = {
    {0.18f, 0.1f, 0.05f}, {0.3f, 0.18f, 0.08f}, {0.1f, 0.25f, 0.45f}, {0.2f, 0.35f, 0.18f},
};
constexpr glm::vec3 accessoryRows[6] = {
    {0.75f, 0.08f, 0.08f}, {0.08f, 0.15f, 0.4f}, {0.9f, 0.9f, 0.88f},
    {0.1f, 0.1f, 0.1f},    {0.9f, 0.55f, 0.1f},  {0.2f, 0.45f, 0.25f},
};

} // namespace

int hairPartIndex(uint8_t hairStyle) {
    switch (hairStyle) {
        case HairShort: return 12;
        case HairLong: return 13;
        case HairPonytail: return 14;
        case HairBun: return 15;
        default: return -1;
    }
}

PersonAppearance makeAppearance(uint32_t id) {
    // Two separate multiply and xor-shift mixes. For id 0, h1 stays 0, so every h1 field picks row
    // 0 and a short height, while the added constant keeps h2 nonzero.
    uint32_t h1 = id * 0x9E3779B1u;
    h1 ^= h1 >> 15;
    h1 *= 0x2C1B3C6Du;
    h1 ^= h1 >> 12;
    uint32_t h2 = id * 0x297A2D39u + 0x9DE99F31u;
    h2 ^= h2 >> 15;

    PersonAppearance a;
    a.topColor = shirtRows[h1 & 15u];
    a.trousersColor = trousersRows[(h1 >> 4) & 7u];
    a.skinColor = skinRows[(h1 >> 8) % 6u];
    a.hairColor = hairRows[(h1 >> 12) & 7u];
    a.shoeColor = shoeRows[(h1 >> 16) % 5u];
    a.eyeColor = eyeRows[h2 & 3u];
    a.capColor = accessoryRows[(h2 >> 3) % 6u];
    a.backpackColor = accessoryRows[(h2 >> 7) % 6u];

    // m is in 0..99. Below 14 the scale is 0.66 to 0.738, otherwise 0.93 to 1.05 from another
    // field. Even after the 0.96 female factor the two ranges stay on either side of
    // childHeightScale (0.709 at most against 0.893 at least), so m alone decides who is a child.
    const uint32_t m = (h1 >> 19) % 100u;
    if (m < 14u) {
        a.heightScale = 0.66f + 0.006f * static_cast<float>(m);
    } else {
        a.heightScale = 0.93f + 0.008f * static_cast<float>((h1 >> 23) & 15u);
    }

    a.female = static_cast<uint8_t>((h2 >> 11) & 1u);
    a.widthScale = 0.92f + 0.02f * static_cast<float>((h2 >> 12) % 14u);

    const uint32_t u = (h2 >> 16) % 100u;
    if (a.female) {
        a.heightScale *= 0.96f;
        a.widthScale *= 0.95f;
        // Out of u in 0..99: women get 40 long, 30 ponytail, 15 bun and 15 short; men get 78
        // short, 10 bald and 12 long, so only men are bald.
        a.hairStyle = u < 40u ? HairLong : u < 70u ? HairPonytail : u < 85u ? HairBun : HairShort;
    } else {
        a.hairStyle = u < 78u ? HairShort : u < 88u ? HairBald : HairLong;
    }

    const bool child = a.heightScale < childHeightScale;
    // Grey hair reads as old age; a child drawing it gets dark brown.
    if (child && a.hairColor.x > 0.5f && a.hairColor.y > 0.5f && a.hairColor.z > 0.5f) {
        // Of the hair rows, only row 5 has all three channels above 0.5.
        a.hairColor = hairRows[1];
    }

    a.beard = static_cast<uint8_t>(!a.female && !child && (h2 >> 23) % 100u < 26u);
    a.shorts = static_cast<uint8_t>((h2 >> 25) % 100u < 45u);
    // h1 >> 27 is 0..31, so 18 of the 32 values, about 56 %, give long sleeves.
    a.longSleeves = static_cast<uint8_t>((h1 >> 27) < 18u);
    a.cap = static_cast<uint8_t>((h2 >> 18) % 100u < 17u && a.hairStyle != HairBun);
    a.backpack = static_cast<uint8_t>((h2 >> 21) % 100u < 22u);
    return a;
}

// 35 and 65 both fall in neutral; only values above 65 are happy.
uint8_t moodClass(float value, bool forced) {
    if (forced || value < 35.0f) return MoodUnhappy;
    if (value <= 65.0f) return MoodNeutral;
    return MoodHappy;
}

} // namespace zlvr::guests
