/*
 * Drives the landscape brush. updateInput picks the mode, adjusts radius and strength from the
 * wheel, finds the terrain point under the mouse, and opens or closes a stroke. update then
 * applies one brush step per fixed tick while a stroke is open and the cursor is on the ground.
 * Every step goes through brushStep, which records the affected rectangle with the undo history
 * before changing it and marks the changed rectangle dirty for the renderer. Each stroke is one
 * undo step, opened by begin and closed by closeStroke or, in applyStroke, by commit.
 */
#include "game/TerrainTool.h"

#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "terrain/TerrainRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <imgui.h>

namespace zlvr::game {

namespace {

// An out-of-range mode is clamped to the last entry, so the undo label always comes from the
// table.
std::string modeLabel(terrain::BrushMode mode) {
    const size_t i = std::min<size_t>(size_t(mode), terrain::kBrushModes.size() - 1);
    return std::string(terrain::kBrushModes[i].name);
}

} // namespace

TerrainTool::TerrainTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer, UndoHistory& undo)
    : terrain(&terrain), terrainRenderer(&terrainRenderer), undo(&undo) {}

// Calling this twice commits only once. The flag is cleared before committing, so a second call
// returns immediately.
void TerrainTool::closeStroke() {
    if (!strokeOpen) return;
    strokeOpen = false;
    undo->commit(*terrain);
}

void TerrainTool::brushStep(terrain::BrushMode stepMode, const terrain::BrushSettings& settings, glm::vec3 centre,
                            const terrain::BrushAnchor& anchor, float dt) {
    // The timing covers recording, applying and marking, and is shown in the panel as the brush
    // cost.
    const auto start = std::chrono::steady_clock::now();
    const terrain::SampleRect rect = terrain::brushRect(*terrain, stepMode, settings, centre, anchor);
    // The rectangle is recorded before applyBrush runs, so its chunk snapshots hold the pre-change
    // heights and splat.
    undo->recordTerrain(*terrain, rect);
    const terrain::SampleRect changed = terrain::applyBrush(*terrain, stepMode, settings, centre, anchor, dt);
    // The rectangle that applyBrush reports is marked, not the recorded one, so only changed
    // samples are re-uploaded.
    terrainRenderer->markDirty(changed);
    brushMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void TerrainTool::updateInput(const ToolContext& ctx) {
    const InputState& in = *ctx.input;
    // Digits 1..6 select modes 0..5. They are ignored with Ctrl held.
    if (!ctx.uiWantsKeyboard && !ctrlHeld(in)) {
        for (int d = 1; d <= 6; ++d)
            if (in.pressed(keys::digit(d))) mode = terrain::BrushMode(d - 1);
    }
    if (!ctx.uiWantsMouse && in.wheel != 0.0f) {
        // The radius scales by 1.15 per notch. For example, 10 m grows to 11.5 m in one notch up
        // and shrinks to about 8.7 m in one notch down, clamped to 1..120 m. Strength moves
        // linearly by 0.05 per notch.
        if (ctrlHeld(in))
            brush.radius = std::clamp(brush.radius * std::pow(1.15f, in.wheel), 1.0f, 120.0f);
        else if (altHeld(in))
            brush.strength = std::clamp(brush.strength + 0.05f * in.wheel, 0.02f, 1.0f);
    }

    // The cursor is cleared each frame, so update stops painting while the mouse is over the UI or
    // off the terrain, even with the stroke still open.
    cursor.reset();
    if (!ctx.uiWantsMouse && ctx.camera) {
        const render::Ray ray = ctx.camera->screenRay(in.mousePos, {ctx.viewportWidth, ctx.viewportHeight});
        cursor = terrain->raycast(ray, kPickRange);
    }
    // An empty cursor hides the brush ring.
    terrainRenderer->setBrush(cursor, brush.radius);

    if (cursor && !ctx.uiWantsMouse && in.buttonPressed(0)) {
        // A release the tool never saw (focus lost between frames) must not
        // cost the previous stroke its undo step.
        closeStroke();
        // The press point and its height become the anchor passed to every step of this stroke.
        strokeOrigin.point = *cursor;
        strokeOrigin.height = cursor->y;
        strokeOpen = true;
        undo->begin(modeLabel(mode));
    }
    // A press and release within one frame opens and commits a step with nothing recorded, which
    // commit discards.
    if (strokeOpen && !in.buttonDown(0)) closeStroke();
}

// Ticks without a cursor do nothing but leave the stroke open, so painting resumes when the mouse
// returns to the ground.
void TerrainTool::update(float dt) {
    if (!strokeOpen || !cursor) return;
    brushStep(mode, brush, *cursor, strokeOrigin, dt);
}

bool TerrainTool::onEscape() {
    if (!strokeOpen) return false;
    closeStroke();
    return true;
}

// Commits any open stroke and hides the ring, so switching tools never leaves an undo step open.
void TerrainTool::onDeactivate() {
    closeStroke();
    cursor.reset();
    terrainRenderer->setBrush(std::nullopt, 0.0f);
}

// The start is put on the ground and used as the anchor for every step. Each step's height is
// sampled at that moment, after earlier steps may have changed it.
void TerrainTool::applyStroke(terrain::BrushMode strokeMode, const terrain::BrushSettings& settings, glm::vec3 from,
                              glm::vec3 to, int32_t steps, float dt) {
    closeStroke();
    from.y = terrain->heightAt(from.x, from.z);
    terrain::BrushAnchor anchor;
    anchor.point = from;
    anchor.height = from.y;
    undo->begin(modeLabel(strokeMode));
    for (int32_t i = 0; i < steps; ++i) {
        // With steps = 3, t is 0, 0.5 and 1. With steps = 1, t is 1, so only `to` is brushed. With
        // steps ≤ 0 nothing runs and the empty step is discarded.
        const float t = steps < 2 ? 1.0f : float(i) / float(steps - 1);
        glm::vec3 p(from.x + t * (to.x - from.x), 0.0f, from.z + t * (to.z - from.z));
        p.y = terrain->heightAt(p.x, p.z);
        brushStep(strokeMode, settings, p, anchor, dt);
    }
    undo->commit(*terrain);
}

// [SECTION] Panel

void TerrainTool::drawUi() {
    // Mode buttons are laid out two per row. The available width is never taken below 240 px.
    const float avail = std::max(ImGui::GetContentRegionAvail().x, 240.0f);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The left width is floored and the right one takes the remainder, so both buttons plus the
    // spacing fill the row exactly.
    const float leftWidth = std::floor((avail - spacing) * 0.5f);
    const float rightWidth = avail - spacing - leftWidth;
    for (size_t i = 0; i < terrain::kBrushModes.size(); ++i) {
        const terrain::BrushModeInfo& info = terrain::kBrushModes[i];
        const bool current = info.mode == mode;
        // The current mode's button borrows the active colour. The push and pop are paired within
        // the same iteration.
        if (current) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        const std::string label = std::to_string(i + 1) + " " + std::string(info.name);
        // Odd indices go beside the previous button, forming the second column.
        if (i % 2 == 1) ImGui::SameLine();
        if (ImGui::Button(label.c_str(), ImVec2(i % 2 == 0 ? leftWidth : rightWidth, 0.0f))) mode = info.mode;
        if (current) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(info.description).c_str());
    }

    ImGui::SliderFloat("Radio", &brush.radius, 1.0f, 120.0f, "%.1f m", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Fuerza", &brush.strength, 0.02f, 1.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Dureza", &brush.hardness, 0.0f, 0.95f, "%.2f", ImGuiSliderFlags_AlwaysClamp);

    if (mode == terrain::BrushMode::Paint) {
        int material = brush.paintMaterial;
        const char* names[] = {"Hierba", "Tierra", "Roca", "Arena"};
        // Materials 0..3 are offered as radio buttons and written back as a byte.
        for (int m = 0; m < 4; ++m) {
            if (m > 0) ImGui::SameLine();
            ImGui::RadioButton(names[m], &material, m);
        }
        brush.paintMaterial = uint8_t(material);
    }
    if (mode == terrain::BrushMode::Flatten || mode == terrain::BrushMode::Ramp) {
        bool snap = brush.snapHeights != 0;
        if (ImGui::Checkbox("Encajar alturas", &snap)) brush.snapHeights = snap ? 1 : 0;
        ImGui::SameLine();
        ImGui::SetNextItemWidth(100.0f);
        // The step is clamped only after an edit, to 0.05..10 m.
        if (ImGui::InputFloat("Paso", &brush.snapStep, 0.0f, 0.0f, "%.2f m"))
            brush.snapStep = std::clamp(brush.snapStep, 0.05f, 10.0f);
    }
    ImGui::TextUnformatted("Ctrl+rueda: radio  |  Alt+rueda: fuerza");

    ImGui::Separator();
    ImGui::Checkbox("Rejilla", &terrainRenderer->showGrid);
    ImGui::SameLine();
    ImGui::Checkbox("Alambre", &terrainRenderer->wireframe);
    ImGui::SliderFloat("Distancia LOD", &terrainRenderer->lodDistance, 40.0f, 400.0f, "%.0f m");
    const auto& lod = terrainRenderer->chunksPerLod;
    ImGui::Text("Chunks: %u (LOD %u/%u/%u/%u)  sombras: %u", terrainRenderer->chunksDrawn, lod[0], lod[1], lod[2],
                lod[3], terrainRenderer->shadowChunksDrawn);
    ImGui::Text("Pincel: %.2f ms  |  Subida GPU: %.2f ms", brushMs, terrainRenderer->lastUploadMs);
    if (cursor) ImGui::Text("Cursor: (%.1f, %.2f, %.1f)", cursor->x, cursor->y, cursor->z);
}

} // namespace zlvr::game
