#pragma once
// The look of a person (guest, staff member, vendor or seated passenger),
// derived from nothing but a 32-bit person id.
//
// makeAppearance is a pure, allocation-free function: the same id gives a
// bit-identical appearance on every call and on every run, so a guest looks
// the same walking, queuing and riding. Part numbers named below are those of
// StandingPersonMeshes.

#include <cstdint>

#include <glm/vec3.hpp>

namespace zlvr::guests {

enum HairStyle : uint8_t {
    HairShort = 0,
    HairLong = 1,
    HairPonytail = 2,
    HairBun = 3,
    HairBald = 4,
};

enum MoodClass : uint8_t {
    MoodHappy = 0,
    MoodNeutral = 1,
    MoodUnhappy = 2,
};

struct PersonAppearance {
    glm::vec3 topColor{0.0f};       // shirt
    glm::vec3 trousersColor{0.0f};
    glm::vec3 skinColor{0.0f};
    glm::vec3 hairColor{0.0f};      // hair, beard and eyebrows
    glm::vec3 shoeColor{0.0f};
    glm::vec3 eyeColor{0.0f};       // iris
    glm::vec3 capColor{0.0f};
    glm::vec3 backpackColor{0.0f};
    float heightScale = 1.0f;       // uniform scale of the whole figure
    float widthScale = 1.0f;        // width of the body only
    uint8_t hairStyle = HairShort;  // HairStyle
    uint8_t female = 0;
    uint8_t shorts = 0;             // lower legs bare, in the skin colour
    uint8_t longSleeves = 0;        // lower arms in the shirt colour
    uint8_t beard = 0;              // part 17 in hairColor
    uint8_t cap = 0;                // part 18 in capColor
    uint8_t backpack = 0;           // part 19 in backpackColor
};

// Below this height scale a person is a child (bigger head, no beard).
inline constexpr float childHeightScale = 0.85f;

inline bool isChild(const PersonAppearance& a) { return a.heightScale < childHeightScale; }

// Standing part that holds the hair of a style, or -1 for bald (or an
// unknown style).
int hairPartIndex(uint8_t hairStyle);

PersonAppearance makeAppearance(uint32_t id);

// Face mood from a happiness value in 0..100: unhappy below 35 or when
// forced (a sick guest), neutral up to 65 inclusive, happy above.
uint8_t moodClass(float value, bool forced);

} // namespace zlvr::guests
