// The riding overlays "POV" and "Moto".

#include "frontend/RideOverlays.h"

#include "app/App.h"
#include "frontend/TopBar.h"
#include "frontend/UiStyle.h"

#include <fmt/format.h>
#include <imgui.h>

namespace zlvr {

// The G readout appears only when neither flag is set: a train ride with both onSlide and
// onFlatRide false gets it, while a slide or a flat ride does not.
bool povShowsGForces(const coasters::RideCameraInfo& info) { return !info.onSlide && !info.onFlatRide; }

// Both bounds are strict, so exactly 4.5 or exactly -1.0 keeps the normal colour, while 4.6 or
// -1.1 switches to the warning colour.
bool verticalGWarning(float verticalG) { return verticalG > 4.5f || verticalG < -1.0f; }

std::string povViewLine(const coasters::RideCameraInfo& info) {
    std::string view;
    // The order of the checks decides the name: the exterior camera (viewMode 2) wins even on a
    // flat ride, a flat ride's seat text wins over viewMode 1, and a slide in viewMode 1 reads
    // "último vagón".
    if (info.viewMode == 2) view = "cámara exterior";
    else if (info.onFlatRide) view = info.seatText;
    else if (info.viewMode == 1) view = "último vagón";
    else if (info.onSlide) view = "sobre el flotador";
    else view = "primer vagón";
    // The "2" option is dropped on slides. On a train the result is "Vista: primer vagón  |  1
    // delante  2 detrás   3 exterior", and on a slide it is "Vista: sobre el flotador  |  1
    // delante  3 exterior".
    const char* middle = info.onSlide ? "" : info.onFlatRide ? "  2 otro asiento " : "  2 detrás ";
    return fmt::format("Vista: {}  |  1 delante{}  3 exterior", view, middle);
}

BikeStatusLine bikeStatusLine(const coasters::BikeState& bike) {
    BikeStatusLine line;
    // Mode 1 and mode 2 set their own tone; any other mode value keeps the struct's default Normal
    // tone and shows laps and crashes.
    if (bike.mode == 1) {
        line.text = fmt::format("  ¡POR EL AIRE!  {:.1f} m  (W/S mueven el morro)", bike.height);
        line.tone = BikeStatusLine::Airborne;
    } else if (bike.mode == 2) {
        line.text = "  ¡Al suelo! Levantándose...";
        line.tone = BikeStatusLine::Fallen;
    } else {
        line.text = fmt::format("  Vueltas {}  |  Caídas {}", bike.laps, bike.crashes);
    }
    return line;
}

namespace {

// Both ride overlays share these flags: they size themselves to their text, never scroll, and do
// not take keyboard focus when they appear, so ride controls keep working.
constexpr ImGuiWindowFlags kRideOverlayFlags = ui::kOverlayFlags | ImGuiWindowFlags_AlwaysAutoResize |
                                               ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoFocusOnAppearing;

void placeAtTopCentre(float alpha) {
    // The pivot (0.5, 0) anchors the window's top centre at half the display width, so an
    // auto-resized window stays centred; ImGuiCond_Always reapplies this every frame.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, 14.0f), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(alpha);
}

} // namespace

void App::drawRidePovOverlay() {
    // The camera's HUD data is fetched once per frame and every line below reads this one
    // snapshot.
    const coasters::RideCameraInfo info = rideCamera->hudInfo();
    placeAtTopCentre(0.7f);
    // End is called whether or not Begin returned true, as ImGui requires for every Begin.
    if (ImGui::Begin("POV", nullptr, kRideOverlayFlags)) {
        ImGui::Text("%s  |  %s", info.rideName.c_str(), info.status.c_str());
        // The current font is used at 1.6 times its size for the speed only; PopFont must follow
        // before any other text.
        ImGui::PushFont(nullptr, ImGui::GetFontSize() * 1.6f);
        ImGui::Text("%.0f km/h", info.speedKmh);
        ImGui::PopFont();
        if (povShowsGForces(info)) {
            // SameLine puts the G readout on the same row as the large speed.
            ImGui::SameLine();
            const ImVec4 colour =
                verticalGWarning(info.verticalG) ? ImVec4(1.0f, 0.5f, 0.35f, 1.0f) : ImVec4(0.8f, 0.9f, 1.0f, 1.0f);
            ImGui::TextColored(colour, "   G vertical %.1f   lateral %.1f", info.verticalG, info.lateralG);
        }
        const std::string view = povViewLine(info);
        ImGui::TextColored(ui::kSoftText, "%s", view.c_str());
        ImGui::TextColored(ui::kSoftText, "Botón der.: mirar  |  R: centrar  |  Rueda: zoom  |  Esc: bajarse");
        // The status notice is repeated here because planUi draws no top bar while riding, and the
        // top bar is where the notice normally appears.
        if (statusNoticeVisible(statusText, statusTime, clock))
            ImGui::TextColored(statusWarning ? ui::kStatusWarning : ui::kStatusGood, "%s", statusText.c_str());
    }
    ImGui::End();
}

void App::drawMotorbikeHud() {
    const coasters::CoasterRuntime* rt = rideSystem->runtime(bikeRide);
    // Without a runtime for bikeRide nothing is drawn and no window is begun, so no End is owed.
    if (!rt) return;
    const auto& rides = park.coasters.coasters;
    // An out-of-range bikeRide gives an empty name instead of indexing past the list.
    const std::string name = bikeRide < rides.size() ? rides[bikeRide].name : std::string();
    placeAtTopCentre(0.72f);
    if (ImGui::Begin("Moto", nullptr, kRideOverlayFlags)) {
        ImGui::Text("En la moto de %s", name.c_str());
        ImGui::PushFont(nullptr, ImGui::GetFontSize() * 1.6f);
        // The factor 3.6 turns metres per second into km/h, so 12.5 becomes 45. The "%3" width
        // keeps the number three characters wide so the line beside it does not shift.
        ImGui::Text("%3.0f km/h", rt->bike.speed * 3.6f);
        ImGui::PopFont();
        ImGui::SameLine();
        const BikeStatusLine line = bikeStatusLine(rt->bike);
        // The colour follows the tone: yellow when airborne, red when fallen, soft text otherwise.
        const ImVec4 colour = line.tone == BikeStatusLine::Airborne ? ImVec4(1.0f, 0.85f, 0.3f, 1.0f)
                              : line.tone == BikeStatusLine::Fallen  ? ImVec4(1.0f, 0.45f, 0.35f, 1.0f)
                                                                     : ui::kSoftText;
        ImGui::TextColored(colour, "%s", line.text.c_str());
        ImGui::TextColored(ui::kSoftText, "W acelerar  |  S frenar  |  A/D girar  |  Espacio saltar  |  E o Esc: bajarte");
    }
    ImGui::End();
}

} // namespace zlvr
