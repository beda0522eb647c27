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

// A failed save names its file: a long message stays long enough to be read.
TEST(TopBar, LongStatusMessagesStayLonger) {
    const std::string forty(40, 'a');
    EXPECT_EQ(statusNoticeSeconds(forty), 4.0);
    EXPECT_DOUBLE_EQ(statusNoticeSeconds(forty + std::string(60, 'a')), 10.0);
    // Letters, not bytes: "ñ" is one letter in two bytes.
    std::string spanish;
    for (int i = 0; i < 40; ++i) spanish += "ñ";
    EXPECT_EQ(statusNoticeSeconds(spanish), 4.0);
    const std::string error = "Error al guardar: filesystem error: cannot create directories: Not a directory "
                              "[/home/ana/.local/share/Zelvora/parques/bloqueo/Mi parque.zlvr]";
    EXPECT_TRUE(statusNoticeVisible(error, 100.0, 100.0 + 9.0));
}

// The notice stays centred while it fits, and otherwise keeps inside the room
// between the tool column and the tool panel, never under either.
TEST(TopBar, NoticeKeepsOutOfTheColumnAndThePanel) {
    struct Case {
        const char* name;
        float roomLeft, roomRight, textWidth;
        float x, wrapWidth;
    };
    const Case cases[] = {
        {"short, centred", 172.0f, 1116.0f, 200.0f, 692.0f, 200.0f},
        {"too wide for the centre: slides left", 172.0f, 1116.0f, 800.0f, 300.0f, 800.0f},
        {"wider than the room: wraps", 172.0f, 1116.0f, 1400.0f, 172.0f, 928.0f},
        {"no panel: centred on the screen", 172.0f, 1592.0f, 1000.0f, 292.0f, 1000.0f},
        {"no room at all: still a window", 600.0f, 500.0f, 300.0f, 600.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const NoticeBox box = statusNoticeBox(1600.0f, c.roomLeft, c.roomRight, c.textWidth, 8.0f);
        EXPECT_FLOAT_EQ(box.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(box.wrapWidth, c.wrapWidth) << c.name;
    }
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
