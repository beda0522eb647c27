/*
 * Turns mouse input and scripted calls into plant additions and removals in the plant store, and
 * groups each stroke's changes into one undo step. updateInput reads the cursor each frame, opens
 * a stroke on a left press and closes it once the button is up. While a stroke is open, update
 * spends a density-based budget every tick, and every attempt passes through plantAt's checks. The
 * added and removed lists, strokeOpen and plantCarry are shared by these calls and mean something
 * only between beginStroke and endStroke. plantArea and eraseCircle drive the same stroke steps
 * directly, saving and restoring the brush settings they override.
 */
#include "game/VegetationTool.h"

// [SECTION] Strokes and their undo steps
// [SECTION] Planting
// [SECTION] Scripted edits: plantArea, eraseCircle
// [SECTION] Frame input
// [SECTION] Panel

#include "buildings/PlacedObjectStore.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "engine/render/TextureToolkit.h"
#include "game/UndoHistory.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainRenderer.h"
#include "vegetation/VegetationRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <imgui.h>

namespace zlvr::game {

namespace {

} // namespace

// Keeps only the addresses of the given objects and owns none of them.
VegetationTool::VegetationTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer,
                               vegetation::PlantStore& plants, vegetation::VegetationRenderer& vegetationRenderer,
                               paths::PathNetwork& network, buildings::PlacedObjectStore& objects,
                               const buildings::PieceCatalog& catalog, UndoHistory& undo)
    : terrain(&terrain), terrainRenderer(&terrainRenderer), plants(&plants), vegetationRenderer(&vegetationRenderer),
      network(&network), objects(&objects), catalog(&catalog), undo(&undo) {}

// Any open stroke is closed first so its plants still form one step; then the cursor and the
// terrain renderer's brush (no position, radius 0) are cleared.
void VegetationTool::onDeactivate() {
    endStroke();
    cursor.reset();
    terrainRenderer->setBrush(std::nullopt, 0.0f);
}

// Escape is taken only while a stroke is open, and it commits the stroke rather than discarding
// it, so the plants stay.
bool VegetationTool::onEscape() {
    if (!strokeOpen) return false;
    endStroke();
    return true;
}

// [SECTION] Strokes and their undo steps

void VegetationTool::beginStroke() {
    // A stroke still open keeps its plants undoable: it is recorded first.
    endStroke();
    strokeOpen = true;
    added.clear();
    removed.clear();
    // The fractional budget restarts at zero so a new stroke never inherits leftover attempts from
    // the previous one.
    plantCarry = 0.0f;
}

void VegetationTool::endStroke() {
    if (!strokeOpen) return;
    strokeOpen = false;
    // A stroke that neither added nor removed anything leaves no undo step.
    if (added.empty() && removed.empty()) return;

    // Any removal makes this an erase step; otherwise it is a planting step.
    undo->begin(removed.empty() ? "Plantar" : "Borrar plantas");
    // The lists are moved into shared immutable vectors so both lambdas can hold them for as long
    // as the step lives; the members are left moved-from, hence the clears below.
    auto addedShared = std::make_shared<const std::vector<IndexedPlant>>(std::move(added));
    auto removedShared = std::make_shared<const std::vector<IndexedPlant>>(std::move(removed));
    vegetation::PlantStore* store = plants;
    undo->add(
        [store, addedShared, removedShared] {
            // Undo takes this stroke's plants out and puts erased ones back at their old indices;
            // redo does the reverse.
            for (const IndexedPlant& p : *addedShared) store->remove(p.first);
            for (const IndexedPlant& p : *removedShared) store->restoreAt(p.first, p.second);
        },
        [store, addedShared, removedShared] {
            for (const IndexedPlant& p : *addedShared) store->restoreAt(p.first, p.second);
            for (const IndexedPlant& p : *removedShared) store->remove(p.first);
        });
    undo->commit(*terrain);
    // Moved-from vectors have unspecified contents, so they are emptied for the next stroke.
    added.clear();
    removed.clear();
}

// [SECTION] Planting

bool VegetationTool::plantAt(glm::vec2 point, uint8_t species) {
    const float x = point.x;
    const float z = point.y;
    if (!terrain->contains(x, z)) return false;
    // Each attempt that lands on the terrain takes one counter value, refused or not, so the
    // random sequence depends on the number of attempts.
    const uint32_t k = uint32_t(randomCounter);
    ++randomCounter;

    const std::vector<vegetation::PlantSpecies>& table = vegetationRenderer->species;
    if (species >= table.size()) return false;
    const vegetation::PlantSpecies& s = table[species];
    // Scale is interpolated between the species' minimum and maximum with hash channel 1, then
    // multiplied by sizeFactor; for example, min 0.8, max 1.2, hash 0.5 and factor 2 give 2.0.
    const float scale = (s.minScale + (s.maxScale - s.minScale) * render::hash2DUnit(k, 1, 777)) * sizeFactor;

    // 1 − normal.y is 0 on flat ground and rises with slope; a spot is refused once this exceeds
    // the species' maxSlope.
    if (1.0f - terrain->normalAt(x, z).y > s.maxSlope) return false;
    const float footprint = s.footprintRadius * scale;
    // Refused when nearestSegment finds a path within 0.6 × the scaled footprint.
    if (network->nearestSegment(glm::vec3(x, 0.0f, z), footprint * 0.6f)) return false;
    render::Ray down;
    // A vertical ray from high above finds any placed object over the spot.
    down.origin = glm::vec3(x, 10000.0f, z);
    down.direction = glm::vec3(0.0f, -1.0f, 0.0f);
    if (objects->pick(down, *catalog)) return false;
    if (!plants->isAreaFree(glm::vec2(x, z), footprint, table)) return false;

    vegetation::PlantInstance plant;
    plant.species = species;
    plant.x = x;
    // The plant base sits 0.05 below the ground height.
    plant.y = terrain->heightAt(x, z) - 0.05f;
    plant.z = z;
    // Random yaw covers 0..2π from hash channel 2; otherwise the fixed angle set by R or the panel
    // is used.
    plant.yaw = randomYaw ? 2.0f * kPi * render::hash2DUnit(k, 2, 777) : fixedYaw;
    plant.scale = scale;
    plant.seed = render::hash2D(k, 3, 777);
    plant.alive = 1;
    // The returned index is stored with a copy of the stored plant, and that pair is what undo and
    // redo put back.
    const uint32_t index = plants->add(plant);
    added.emplace_back(index, plants->plants[index]);
    return true;
}

void VegetationTool::update(float dt) {
    if (!strokeOpen || !cursor) return;
    std::vector<uint8_t> selected;
    for (uint8_t s = 0; s < speciesSelected.size(); ++s)
        if (speciesSelected[s]) selected.push_back(s);
    // With no species checked, nothing is attempted and the carry is left unchanged.
    if (selected.empty()) return;

    // Attempts this tick are circle area × density per 100 m² × dt × 1.5, plus the carried
    // fraction; for example, radius 15, density 3 and dt 1/60 give about 0.53, so roughly every
    // second tick makes one attempt.
    float budget = kPi * radius * radius * density / 100.0f * dt * 1.5f + plantCarry;
    plantCarry = budget;
    while (budget >= 1.0f) {
        budget -= 1.0f;
        plantCarry = budget;
        const uint32_t k = uint32_t(randomCounter);
        ++randomCounter;
        const float angle = 2.0f * kPi * render::hash2DUnit(k, 10, 99);
        // The square root of a uniform value spreads points evenly over the disc's area instead of
        // bunching them at the centre.
        const float r = radius * std::sqrt(render::hash2DUnit(k, 11, 99));
        const glm::vec2 point(cursor->x + r * std::cos(angle), cursor->z + r * std::sin(angle));
        // The min below keeps the index in range should the hash reach 1.
        const size_t pick = size_t(render::hash2DUnit(k, 12, 99) * float(selected.size()));
        plantAt(point, selected[std::min(pick, selected.size() - 1)]);
    }
}

// [SECTION] Scripted edits: plantArea, eraseCircle

uint64_t VegetationTool::eraseCircle(glm::vec3 centre, float circleRadius) {
    // beginStroke commits any open stroke first, so the erase becomes its own step.
    beginStroke();
    for (uint32_t index : plants->queryRadius(glm::vec2(centre.x, centre.z), circleRadius)) {
        // The plant is copied before removal so undo can restore it at the same index.
        removed.emplace_back(index, plants->plants[index]);
        plants->remove(index);
    }
    // The count is taken before endStroke moves the list away.
    const uint64_t count = removed.size();
    endStroke();
    return count;
}

uint64_t VegetationTool::plantArea(glm::vec3 centre, float areaRadius, float seconds,
                                   const std::vector<uint8_t>& species) {
    // The selection and radius are saved because this call overrides them; mode is forced to brush
    // and is not restored.
    const std::array<bool, vegetation::kSpeciesCount> savedSelection = speciesSelected;
    const float savedRadius = radius;
    speciesSelected.fill(false);
    for (uint8_t s : species)
        if (s < speciesSelected.size()) speciesSelected[s] = true;
    mode = 0;
    radius = areaRadius;
    cursor = centre;

    beginStroke();
    // Planting is run at 60 ticks per second, so 2.5 s becomes 150 updates of 1/60 s; zero or
    // negative seconds plant nothing.
    const int64_t ticks = seconds > 0.0f ? int64_t(std::floor(seconds * 60.0f)) : 0;
    for (int64_t i = 0; i < ticks; ++i) update(kTick);
    // The count is read before endStroke empties added.
    const uint64_t planted = added.size();
    endStroke();

    speciesSelected = savedSelection;
    radius = savedRadius;
    // The cursor is cleared, not restored.
    cursor.reset();
    return planted;
}

// [SECTION] Frame input

void VegetationTool::updateInput(const ToolContext& ctx) {
    // Without input or a camera nothing happens this frame, and an open stroke stays open.
    if (!ctx.input || !ctx.camera) return;
    const InputState& in = *ctx.input;

    if (!ctx.uiWantsMouse && ctrlHeld(in) && in.wheel != 0.0f)
        radius = std::clamp(radius * std::pow(1.15f, in.wheel), 1.0f, 100.0f);
    if (!ctx.uiWantsKeyboard && in.pressed(keys::letter('R'))) {
        randomYaw = false;
        // R turns random yaw off and steps the fixed yaw by 15° (Shift steps back), wrapped into
        // [0, 2π); for example, 0 with Shift gives −15°, which wraps to 345°.
        fixedYaw += (shiftHeld(in) ? -15.0f : 15.0f) * kDegree;
        fixedYaw = std::fmod(fixedYaw, 2.0f * kPi);
        if (fixedYaw < 0.0f) fixedYaw += 2.0f * kPi;
    }

    // The cursor is rebuilt every frame and stays empty while the UI has the mouse, which also
    // stops update from planting.
    cursor.reset();
    if (!ctx.uiWantsMouse) {
        const render::Ray ray = ctx.camera->screenRay(in.mousePos, {ctx.viewportWidth, ctx.viewportHeight});
        cursor = terrain->raycast(ray, kPickRange);
    }
    // In single mode the brush shows a 1 m radius.
    terrainRenderer->setBrush(cursor, mode == 1 ? 1.0f : radius);

    if (cursor) {
        // A right click erases only when no stroke is open; single mode erases a fixed 1.5 m
        // circle.
        if (ctx.rightClick && !strokeOpen) {
            eraseCircle(*cursor, mode == 1 ? 1.5f : radius);
            return;
        }
        if (in.buttonPressed(0)) {
            beginStroke();
            // Single mode plants one plant of the lowest-numbered checked species at the cursor
            // and commits it at once as its own step.
            if (mode == 1) {
                for (uint8_t s = 0; s < speciesSelected.size(); ++s) {
                    if (!speciesSelected[s]) continue;
                    plantAt(glm::vec2(cursor->x, cursor->z), s);
                    break;
                }
                endStroke();
            }
        }
    }
    // Releasing the left button closes the stroke, even on frames when the cursor is off the
    // terrain.
    if (strokeOpen && !in.buttonDown(0)) endStroke();
}

// [SECTION] Panel

void VegetationTool::drawUi() {
    ImGui::RadioButton("Pincel", &mode, 0);
    ImGui::SameLine();
    ImGui::RadioButton("Una a una", &mode, 1);
    ImGui::TextUnformatted("Clic: plantar  |  Clic der.: borrar dentro del círculo");

    ImGui::SeparatorText("Especies");
    const std::vector<vegetation::PlantSpecies>& table = vegetationRenderer->species;
    int shown = 0;
    // Only species that are in both the selection array and the renderer's table and are marked
    // plantable get a checkbox, laid out two per row.
    for (uint8_t s = 0; s < speciesSelected.size() && s < table.size(); ++s) {
        if (!table[s].plantable) continue;
        if (shown % 2 == 1) ImGui::SameLine(ImGui::GetContentRegionAvail().x * 0.5f);
        ++shown;
        const std::string label(vegetation::speciesName(s));
        ImGui::Checkbox(label.c_str(), &speciesSelected[s]);
    }

    ImGui::SliderFloat("Radio", &radius, 1.0f, 100.0f, "%.0f m");
    ImGui::SliderFloat("Densidad", &density, 0.2f, 20.0f, "%.1f / 100 m²");
    ImGui::SliderFloat("Tamaño", &sizeFactor, 0.5f, 2.0f, "x%.2f");
    ImGui::Checkbox("Giro al azar", &randomYaw);
    if (!randomYaw) {
        // The slider works in degrees, and fixedYaw is written back only when the slider changed.
        float deg = fixedYaw / kDegree;
        if (ImGui::SliderFloat("Giro", &deg, 0.0f, 360.0f, "%.0f°")) fixedYaw = deg * kDegree;
    }
    ImGui::TextUnformatted("R: girar 15° (desactiva el giro al azar)");

    ImGui::SeparatorText("Ajustes");
    vegetation::VegetationRenderer& veg = *vegetationRenderer;
    // grassOn is an integer flag, so it is edited through a bool copy.
    bool grass = veg.grassOn != 0;
    if (ImGui::Checkbox("Hierba automática", &grass)) veg.grassOn = grass ? 1 : 0;
    ImGui::SliderFloat("Radio de hierba", &veg.grassRadius, 20.0f, 120.0f, "%.0f m");
    ImGui::SliderFloat("Densidad de hierba", &veg.grassDensity, 0.2f, 3.0f, "%.1f / m²");
    ImGui::SliderFloat("Distancia de dibujo", &veg.distanceScale, 0.3f, 2.0f, "x%.1f");
    ImGui::SliderFloat("Viento", &veg.wind, 0.0f, 3.0f, "%.1f");

    ImGui::Text("Plantas: %zu  visibles: %u  hierba: %u", size_t(plants->liveCount), veg.plantsDrawn, veg.grassDrawn);
    ImGui::TextUnformatted("Ctrl+rueda: radio");
}

} // namespace zlvr::game
