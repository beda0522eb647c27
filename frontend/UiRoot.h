#pragma once
// Which of the in-game screens a frame draws, decided from the App's modes so
// that the choice can be checked without a window. App::drawUi (UiRoot.cpp)
// draws what the plan says, in the plan's order: the way back to the menu,
// then one riding overlay or the walking window, or else the follow window,
// top bar, tooltip, tool panel and the two windows.

#include <string>

namespace zlvr {

struct UiModes {
    bool onBike = false;
    bool riding = false;    // first-person ride view
    bool walking = false;
    bool following = false;
    bool toolActive = false;
    bool settingsOpen = false;
    bool parksOpen = false;
    bool parksFolderKnown = false;
    bool backToMenu = false;
};

struct UiPlan {
    bool backToMenuDialog = false;
    bool motorbikeHud = false;
    bool ridePov = false;
    bool walkHud = false;
    bool followWindow = false;
    bool topBar = false;    // with the tool column and the status notice
    bool worldTooltip = false;
    bool toolPanel = false;
    bool settingsWindow = false;
    bool parksWindow = false;
};

UiPlan planUi(const UiModes& modes);

// The tooltip of a ride under the pointer: its name, then what a click does.
std::string rideHoverText(const std::string& rideName, bool toolActive);

} // namespace zlvr
