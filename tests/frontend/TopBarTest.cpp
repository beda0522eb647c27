#include "frontend/TopBar.h"

#include "guests/GuestPopulation.h"

#include <gtest/gtest.h>

#include <array>

namespace zlvr {
namespace {

TEST(TopBar, StatusNoticeShowsForFourSeconds) {
    const struct {
        std::string text;
        double age;
        bool shown;
    } cases[] = {
        {"Parque guardado", 0.0, true},
        {"Parque guardado", 3.9, true},
        {"Parque guardado", 4.0, false},
        {"Parque guardado", 60.0, false},
        {"", 0.5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(statusNoticeVisible(c.text, 100.0, 100.0 + c.age), c.shown) << c.age;
    // Never set: the App starts its status time far in the past.
    EXPECT_FALSE(statusNoticeVisible("x", -100.0, 0.0));
}

TEST(TopBar, ChipsCountLiveGuestsAndFormatMoneyAndClock) {
    guests::GuestPopulation population;
    EXPECT_EQ(countGuests(population).guests, 0u);
    EXPECT_EQ(countGuests(population).averageHappiness, 0.0f);

    population.guests.resize(3);
    population.guests[0].happiness = 90.0f;
    population.guests[1].happiness = 10.0f;
    population.guests[1].alive = 0;  // a freed slot counts for nothing
    population.guests[2].happiness = 61.0f;
    const Headcount count = countGuests(population);
    EXPECT_EQ(count.guests, 2u);
    EXPECT_FLOAT_EQ(count.averageHappiness, 75.5f);

    const TopBarChips chips = topBarChips(50000.4f, count, 13.5f);
    EXPECT_EQ(chips.money, "50000 $");
    EXPECT_EQ(chips.visitors, "2 visitantes");
    EXPECT_EQ(chips.happiness, "76 % contentos");
    EXPECT_EQ(chips.clock, "13:30");
    EXPECT_EQ(topBarChips(-1250.0f, {}, 0.0f).money, "-1250 $");
}

TEST(TopBar, CommandGroupEndsAtTheRightMarginUnlessThatOverlapsTheChips) {
    const std::array<float, 9> widths{14, 14, 14, 60, 55, 50, 52, 48, 36};
    // Each button adds its text, two frame paddings and a spacing; so does the FPS text.
    float group = 0.0f;
    for (float w : widths) group += w + 2 * 6 + 8;
    group += 40 + 2 * 6 + 8;
    EXPECT_FLOAT_EQ(commandGroupStart(300, 1600, widths, 40, 6, 8, 14), 1600 - group - 14);
    // A narrow screen: the group follows the chips instead of covering them.
    EXPECT_FLOAT_EQ(commandGroupStart(300, 700, widths, 40, 6, 8, 14), 300);
}

} // namespace
} // namespace zlvr
