// The "Ajustes" window.

#include "frontend/SettingsWindow.h"

#include "app/App.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "environment/AmbientAudio.h"
#include "environment/TimeOfDay.h"
#include "frontend/UiStyle.h"
#include "guests/render/GuestRenderer.h"
#include "vegetation/VegetationRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace zlvr {

float nearRadiusForQuality(render::Quality quality) {
    // Every preset other than High and Maximum, including any value added later, yields 0.
    switch (quality) {
    case render::Quality::High: return 11.0f;
    case render::Quality::Maximum: return 16.0f;
    default: return 0.0f;
    }
}

// The scale is linear in the detail distance: 900 gives 1.0 and 1800 gives 2.0.
float vegetationScaleForDetail(float detailDistance) { return detailDistance / 900.0f; }

std::string profilerLine(const ProfileSection& section) {
    char line[160];
    // The name is left-aligned in 24 columns and a null name prints as empty. snprintf cuts
    // anything past the 160-byte buffer and still terminates it.
    std::snprintf(line, sizeof line, "%-24s %6.2f  (pico %.1f)", section.name ? section.name : "", section.averageMs,
                  section.shownPeakMs);
    return line;
}

// For example, 500 becomes 360 and 10 becomes 30.
int clampFpsCap(int fps) { return std::clamp(fps, kMinFpsCap, kMaxFpsCap); }

namespace {

// A value typed into a slider stays inside the slider's range as well.
bool slider(const char* label, float* value, float min, float max, const char* format) {
    // AlwaysClamp also bounds a value typed in with Ctrl+click, not only a value set by dragging.
    return ImGui::SliderFloat(label, value, min, max, format, ImGuiSliderFlags_AlwaysClamp);
}

} // namespace

void App::chooseQuality(render::Quality quality) {
    // setQuality must run first: the next line reads detailDistance, which has to be the new
    // preset's value.
    renderer->setQuality(quality);
    vegetationRenderer->distanceScale = vegetationScaleForDetail(renderer->detailDistance);
    guestRenderer->nearRadius = nearRadiusForQuality(quality);
}

void App::drawSettingsWindow() {
    // FirstUseEver applies the position and size only the first time, so later moves and resizes
    // by the player are kept.
    ImGui::SetNextWindowPos(ImVec2(16, 70), ImGuiCond_FirstUseEver);
    // The first-use height reaches down the screen: fitting the contents
    // once would measure them before they exist.
    const float height = std::max(200.0f, ImGui::GetIO().DisplaySize.y - 70.0f - 16.0f);
    ImGui::SetNextWindowSize(ImVec2(460.0f * ui::scale(), height), ImGuiCond_FirstUseEver);
    bool open = true;
    // Begin clears open when the close button is pressed; the window is still drawn this frame.
    const bool shown = ImGui::Begin("Ajustes", &open);
    // Clearing settingsOpen makes planUi leave the window out from the next frame on.
    if (!open) settingsOpen = 0;
    // Begin returns false when the window is collapsed. End is still required, and returning here,
    // before the pushes below, keeps every push matched by its pop.
    if (!shown) {
        ImGui::End();
        return;
    }
    render::RenderSettings& rs = renderer->settings;
    // Sliders leave room for the longest label beside them; texts wrap.
    ImGui::PushItemWidth(-ui::labelRoom({"Intensidad del halo", "Densidad de la bruma", "Duración del día",
                                         "Volumen general", "Voces de la gente", "Atracciones y agua",
                                         "Reparto (lambda)", "FPS máximos"}));
    // A wrap position of 0 wraps text at the window's right edge.
    ImGui::PushTextWrapPos(0.0f);

    // Readout.
    ImGui::Text("%d FPS  |  %.2f ms", lastFps, frameMs);
    // The name is held in a local string so that its c_str stays valid during the Text call.
    const std::string gpu = device->gpuName();
    ImGui::Text("GPU: %s", gpu.c_str());
    const rhi::DeviceStats stats = device->stats();
    ImGui::Text("Draw calls: %u  |  VRAM: %.1f MB", unsigned(stats.drawCalls),
                double(stats.gpuMemoryBytes) / 1048576.0);
    ImGui::Text("Historial: %.1f MB", double(undoHistory.bytes()) / 1048576.0);
    if (ImGui::CollapsingHeader("Rendimiento (ms por imagen)")) {
        // The table has one line per profiler section, formatted by profilerLine.
        for (const ProfileSection& section : profiler.sections) {
            const std::string line = profilerLine(section);
            ImGui::TextUnformatted(line.c_str());
        }
        ImGui::TextDisabled("Esperar GPU alto = la tarjeta gráfica va justa.");
    }
    // The validation line appears only when the device reports at least one error.
    if (stats.validationErrors > 0)
        ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.4f, 1.0f), "Errores de validación: %u", unsigned(stats.validationErrors));
    ImGui::TextDisabled("WASD mover | Botón der. girar | Rueda zoom | Botón central arrastrar");
    ImGui::TextDisabled("Ctrl+Z/Y deshacer/rehacer | Ctrl+S guardar | Ctrl+O parques | F1 ocultar UI");

    if (ImGui::CollapsingHeader("Día y noche", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The clock text holds only digits and a colon, so it is a safe format.
        const std::string clockText = environment::formatClock(park.time.hour);
        // The slider's label text is the formatted clock instead of a number. The 23.99 maximum
        // keeps the hour below 24.
        slider("Hora", &park.time.hour, 0.0f, 23.99f, clockText.c_str());
        ui::checkbox("El tiempo avanza", park.time.running);
        slider("Duración del día", &park.time.minutesPerDay, 2.0f, 120.0f, "%.0f min");
        ImGui::TextDisabled("Luces encendidas este frame: %u", unsigned(renderer->stats.lightsUsed));
    }

    if (ImGui::CollapsingHeader("Imagen", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::TextUnformatted("Calidad gráfica");
        // The preset becomes the combo index. The names array lists four entries, and the clamp
        // keeps the cast back within those four presets.
        int quality = int(renderer->quality);
        const char* names[] = {"Baja", "Media", "Alta", "Máxima"};
        if (ImGui::Combo("##calidad", &quality, names, 4)) {
            // chooseQuality is used instead of setting the renderer alone, so the vegetation scale
            // and the people near-radius follow the preset too.
            chooseQuality(render::Quality(std::clamp(quality, 0, 3)));
        }
        ImGui::TextDisabled("Baja = para equipos justos. Si te va a tirones, prueba aquí primero.");
        ImGui::Separator();
        ui::checkbox("Antialiasing (FXAA)", rs.fxaa);
        ui::checkbox("Halo de luces (bloom)", rs.bloom);
        slider("Intensidad del halo", &rs.bloomIntensity, 0.0f, 0.3f, "%.3f");
        slider("Umbral del halo", &rs.bloomThreshold, 0.2f, 5.0f, "%.3f");
        ui::checkbox("Sombras de contacto (SSAO)", rs.ssao);
        slider("Intensidad SSAO", &rs.ssaoStrength, 0.0f, 1.0f, "%.3f");
        slider("Radio SSAO", &rs.ssaoRadius, 0.3f, 4.0f, "%.1f m");
        ui::checkbox("Bruma atmosférica", rs.fog);
        slider("Densidad de la bruma", &rs.fogDensity, 0.0f, 0.004f, "%.4f");
        slider("Nubes", &rs.clouds, 0.0f, 1.0f, "%.3f");
        slider("Saturación", &rs.saturation, 0.5f, 1.5f, "%.3f");
        slider("Contraste", &rs.contrast, 0.8f, 1.6f, "%.3f");
        slider("Tinte de cine", &rs.filmTint, 0.0f, 1.0f, "%.3f");
        // IsItemHovered refers to the last item drawn, so this tooltip must come directly after
        // the "Tinte de cine" slider.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Sombras azuladas y luces doradas, como en las películas.");
        slider("Viñeteado", &rs.vignette, 0.0f, 0.6f, "%.3f");
    }

    if (ImGui::CollapsingHeader("Sonido")) {
        // Without a sound stream the warning is shown, but the sliders below still edit the stored
        // volumes.
        if (!ambientAudio->hasStream())
            ImGui::TextColored(ImVec4(1.0f, 0.6f, 0.3f, 1.0f), "No se encontró tarjeta de sonido");
        environment::AudioVolumes& v = ambientAudio->volumes;
        ui::checkbox("Silenciar", v.mute);
        slider("Volumen general", &v.master, 0.0f, 1.0f, "%.3f");
        slider("Naturaleza", &v.nature, 0.0f, 1.0f, "%.3f");
        slider("Voces de la gente", &v.voices, 0.0f, 1.0f, "%.3f");
        // This tooltip belongs to the "Voces de la gente" slider just above it.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Murmullo de los visitantes. Apagado de fábrica.");
        slider("Atracciones y agua", &v.ridesAndWater, 0.0f, 1.0f, "%.3f");
    }

    if (ImGui::CollapsingHeader("Sombras")) {
        ui::checkbox("Activadas", rs.shadows);
        ui::checkbox("Ver cascadas", rs.showCascades);
        slider("Distancia", &rs.shadowDistance, 30.0f, 800.0f, "%.0f m");
        slider("Reparto (lambda)", &rs.splitLambda, 0.0f, 1.0f, "%.3f");
    }

    if (ImGui::CollapsingHeader("Cámara y rendimiento")) {
        ui::checkbox("Mover con el borde de la pantalla", orbitCamera.edgeScrolling);
        slider("Velocidad", &orbitCamera.panSpeed, 0.2f, 3.0f, "%.3f");
        slider("Suavizado", &orbitCamera.smoothingRate, 2.0f, 30.0f, "%.3f");
        // targetFps is a double; adding 0.5 before truncating rounds to the nearest integer, so
        // 59.7 shows as 60.
        int fps = int(pacer.targetFps + 0.5);
        // setTargetFps is called only when the slider reports a change, and clampFpsCap bounds the
        // value once more before it reaches the pacer.
        if (ImGui::SliderInt("FPS máximos", &fps, kMinFpsCap, kMaxFpsCap, "%d", ImGuiSliderFlags_AlwaysClamp))
            pacer.setTargetFps(double(clampFpsCap(fps)));
    }
    // The pops run in the reverse order of the pushes near the top, and they run only on the path
    // where Begin returned true.
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::End();
}

} // namespace zlvr
