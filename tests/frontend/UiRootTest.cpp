/*
 * Checks planUi, which turns a set of UiModes flags into the interface pieces to draw, and the
 * ride tooltip text. The riding modes take over the screen in a fixed order of precedence, while
 * the orbit view shows the top bar plus whichever windows are open.
 */
#include "frontend/UiRoot.h"

#include <gtest/gtest.h>

namespace zlvr {
namespace {

TEST(UiRoot, RidingModesReplaceTheTopBarAndOnlyTheMenuQuestionStays) {
    UiModes all;
    // Every other flag is on, so the riding cases show that those windows stay hidden even when
    // they are requested.
    all.following = all.toolActive = all.settingsOpen = all.parksOpen = all.parksFolderKnown = all.backToMenu = true;

    struct Case {
        const char* what;
        bool onBike, riding, walking;
        bool bike, pov, walk;
    } cases[] = {
        {"motorbike wins over everything", true, true, true, true, false, false},
        {"ride view wins over walking", false, true, true, false, true, false},
        {"walking", false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        UiModes m = all;
        m.onBike = c.onBike;
        m.riding = c.riding;
        m.walking = c.walking;
        const UiPlan plan = planUi(m);
        // The back-to-menu question is the one window kept in every riding case.
        EXPECT_TRUE(plan.backToMenuDialog) << c.what;
        EXPECT_EQ(plan.motorbikeHud, c.bike) << c.what;
        EXPECT_EQ(plan.ridePov, c.pov) << c.what;
        EXPECT_EQ(plan.walkHud, c.walk) << c.what;
        EXPECT_FALSE(plan.topBar || plan.toolPanel || plan.followWindow || plan.worldTooltip || plan.settingsWindow ||
                     plan.parksWindow)
            << c.what;
    }
}

TEST(UiRoot, OrbitViewShowsTheBarAndTheWindowsThatAreOpen) {
    UiModes m;
    // With default modes, the orbit view with nothing open shows only the top bar and the world
    // tooltip.
    UiPlan plan = planUi(m);
    EXPECT_TRUE(plan.topBar);
    EXPECT_TRUE(plan.worldTooltip);
    EXPECT_FALSE(plan.backToMenuDialog || plan.followWindow || plan.toolPanel || plan.settingsWindow ||
                 plan.parksWindow || plan.motorbikeHud || plan.ridePov || plan.walkHud);

    m.following = m.toolActive = m.settingsOpen = m.parksOpen = true;
    plan = planUi(m);
    EXPECT_TRUE(plan.followWindow && plan.topBar && plan.toolPanel && plan.settingsWindow);
    EXPECT_FALSE(plan.parksWindow) << "no parks window without a parks folder";
    m.parksFolderKnown = true;
    EXPECT_TRUE(planUi(m).parksWindow);
}

TEST(UiRoot, RideTooltipSaysWhatAClickDoes) {
    EXPECT_EQ(rideHoverText("Dragón", false), "Dragón\nClic: ver y editar  |  F: montarse");
    // true switches the click hint from 'ver y editar' to 'seleccionar'; the F hint stays the
    // same.
    EXPECT_EQ(rideHoverText("Dragón", true), "Dragón\nClic: seleccionar  |  F: montarse");
    // A name with printf directives is shown as typed.
    EXPECT_EQ(rideHoverText("100%s", false), "100%s\nClic: ver y editar  |  F: montarse");
}

} // namespace
} // namespace zlvr
