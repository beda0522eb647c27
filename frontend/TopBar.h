#pragma once
// The in-game strip across the top ("BarraSuperior"), the tool column at the
// left ("Herramientas") and the status notice ("Aviso"). App::drawTopBar
// (TopBar.cpp) draws them; the decisions and texts below are its testable part.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zlvr::guests { struct GuestPopulation; }
namespace zlvr::game { class Tool; }

namespace zlvr {

// How long a status message stays on screen at least, seconds of the App clock.
inline constexpr double kStatusShowSeconds = 4.0;

// How long a status message stays on screen: 4 s, and a tenth of a second
// more for every letter past 40, so that a long message (a failed save with
// its file path) can be read to its end.
double statusNoticeSeconds(const std::string& text);

// The status notice shows a non-empty text set less than
// statusNoticeSeconds ago.
bool statusNoticeVisible(const std::string& text, double setAt, double now);

// Where the notice goes: centred on the screen while it fits in the room
// between the tool column and what stands at the right (the tool panel, or
// the screen's edge); a wider notice takes the room's width, wrapping its
// text, and slides toward the wider side rather than under either.
struct NoticeBox {
    float x = 0.0f;          // left edge
    float wrapWidth = 0.0f;  // the text's width
};
NoticeBox statusNoticeBox(float screenWidth, float roomLeft, float roomRight, float textWidth, float paddingX);

// The live guests of the park and their mean happiness (0 without guests).
struct Headcount {
    uint64_t guests = 0;
    float averageHappiness = 0.0f;
};
Headcount countGuests(const guests::GuestPopulation& population);

// The four chips of the top bar.
struct TopBarChips {
    std::string money;      // "{:.0f} $"
    std::string visitors;   // "{} visitantes"
    std::string happiness;  // "{:.0f} % contentos"
    std::string clock;      // "HH:MM"
};
TopBarChips topBarChips(float money, const Headcount& headcount, float hour);

// Where the right-aligned command group starts: at the cursor, or further
// right so that it ends `margin` before the screen's right edge.
// `buttonWidths` are the text widths of the nine buttons, `fpsWidth` the
// width of the FPS text.
float commandGroupStart(float cursorX, float screenWidth, std::span<const float> buttonWidths, float fpsWidth,
                        float framePaddingX, float itemSpacingX, float margin);

// The tool active after its button in the column is pressed: none when it
// was the active one, else the pressed tool.
game::Tool* toolAfterPress(game::Tool* active, game::Tool* pressed);

} // namespace zlvr
