/*
 * Turns clicks on the terrain into pools, fountains and rivers in the water store, carves the
 * ground for pools and rivers, and wraps each change into one undo step through commit.
 * updateInput dispatches by mode: a pool takes two clicks, with the first held in firstCorner; a
 * fountain takes one click; a river gathers riverPoints until it is finished. A right click
 * cancels a pending corner or deletes what is under the cursor. poolFromCorners and
 * riverFromPoints build shapes from the tool's current settings, and both placement and the
 * previews in drawOverlay use them. Changing mode through setMode drops any half-drawn pool or
 * river.
 */
#include "game/WaterTool.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainRenderer.h"
#include "water/WaterCarving.h"
#include "water/WaterMeshes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>
#include <imgui.h>

namespace zlvr::game {

namespace {

// The R key's rotation step for pools, in radians.
constexpr float kYawStep = 15.0f * kPi / 180.0f;

// Sides of the rectangle between two corners, in the pool's own axes.
glm::vec2 poolSides(glm::vec2 a, glm::vec2 b, float yaw) {
    // Rotates the corner-to-corner vector by yaw and keeps the signs so the centre can be found
    // from corner a; with yaw 0, corners (0,0) and (4,−5) give sides 4 and −5.
    const float dx = b.x - a.x, dz = b.y - a.y;
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {dx * c - dz * s, dx * s + dz * c};
}

} // namespace

WaterTool::WaterTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer,
                     water::WaterParkStore& water, water::WaterMeshes& waterMeshes, UndoHistory& undo)
    : terrain(&terrain), terrainRenderer(&terrainRenderer), water(&water), waterMeshes(&waterMeshes), undo(&undo) {}

// [SECTION] Steps

void WaterTool::commit(const char* label, const std::function<void()>& edit, const terrain::SampleRect& rect) {
    // The before copy and the terrain record are taken before edit runs, and the after copy once
    // it has finished; swapping that order would store the edited state as "before".
    undo->begin(label);
    // Each step holds two complete copies of the store, so its size grows with the number of
    // pools, fountains and rivers, not with the edit.
    auto before = std::make_shared<water::WaterParkStore>(*water);
    // An empty rect, as for fountains and deletions, records no terrain.
    if (!rect.empty()) undo->recordTerrain(*terrain, rect);
    edit();
    auto after = std::make_shared<water::WaterParkStore>(*water);
    water::WaterParkStore* store = water;
    // Undo and redo assign whole copies back instead of replaying the edit.
    undo->add([store, before] { store->assign(*before); }, [store, after] { store->assign(*after); });
    undo->commit(*terrain);
}

std::optional<water::Pool> WaterTool::poolFromCorners(glm::vec2 a, glm::vec2 b) const {
    // Corners snap to 0.5 m only for an unrotated pool; rotated corners stay where they were
    // clicked.
    if (poolYaw == 0.0f) {
        a = {roundTo(a.x, 0.5f), roundTo(a.y, 0.5f)};
        b = {roundTo(b.x, 0.5f), roundTo(b.y, 0.5f)};
    }
    const glm::vec2 side = poolSides(a, b, poolYaw);
    const float u = side.x, v = side.y;
    const float au = std::fabs(u), av = std::fabs(v);
    // The negated form also refuses NaN sides, since every comparison with NaN is false; each side
    // must be 3..80 m.
    if (!(au >= 3.0f && av >= 3.0f && au <= 80.0f && av <= 80.0f)) return std::nullopt;
    const float c = std::cos(poolYaw), s = std::sin(poolYaw);
    water::Pool pool;
    // The centre is corner a plus half of each side, rotated back into world axes; with yaw 0 and
    // sides 4 and −5 from (0,0), it is (2, −2.5).
    pool.centreX = a.x + (u * 0.5f) * c + (v * 0.5f) * s;
    pool.centreZ = a.y + (v * 0.5f) * c - (u * 0.5f) * s;
    pool.width = au;
    pool.length = av;
    // The rim height comes from the ground at corner a only, rounded to 0.25 m.
    pool.rimHeight = roundTo(terrain->heightAt(a.x, a.y), 0.25f);
    pool.depth = poolDepth;
    pool.yaw = poolYaw;
    pool.alive = 1;
    return pool;
}

water::River WaterTool::riverFromPoints(const std::vector<glm::vec3>& points) const {
    water::River river;
    river.width = riverWidth;
    river.depth = riverDepth;
    river.alive = 1;
    river.points.reserve(points.size());
    for (const glm::vec3& p : points) {
        // Points off the terrain use their own y as the ground.
        const float ground = terrain->contains(p.x, p.z) ? terrain->heightAt(p.x, p.z) : p.y;
        // The water line sits 0.35 m below the ground; for example, grounds of 10, 12 and 9 give
        // 9.65, 9.65 and 8.65 after the clamp below.
        glm::vec3 q(p.x, ground - 0.35f, p.z);
        // Water never runs uphill.
        if (!river.points.empty()) q.y = std::min(q.y, river.points.back().y);
        river.points.push_back(q);
    }
    return river;
}

bool WaterTool::createPool(glm::vec2 cornerA, glm::vec2 cornerB) {
    const std::optional<water::Pool> pool = poolFromCorners(cornerA, cornerB);
    if (!pool) return false;
    const water::Pool p = *pool;
    // The rect is computed before commit, so its chunks are recorded before the carving changes
    // them.
    const terrain::SampleRect rect = water::poolTerrainRect(*terrain, p);
    commit("Piscina", [&] {
        // The region returned by the carve is passed to markDirty.
        terrainRenderer->markDirty(water::carvePool(*terrain, p));
        water->addPool(p);
    }, rect);
    return true;
}

bool WaterTool::createFountain(glm::vec3 point) {
    if (!terrain->contains(point.x, point.z)) return false;
    water::Fountain f;
    f.x = point.x;
    // The fountain sits 0.05 m below the ground; it carves nothing, so no terrain is recorded.
    f.y = terrain->heightAt(point.x, point.z) - 0.05f;
    f.z = point.z;
    f.size = jetHeight;
    f.alive = 1;
    commit("Fuente", [&] { water->addFountain(f); }, terrain::SampleRect{});
    return true;
}

bool WaterTool::createRiver(const std::vector<glm::vec3>& points) {
    // A river needs at least two points.
    if (points.size() < 2) return false;
    const water::River river = riverFromPoints(points);
    const terrain::SampleRect rect = water::riverTerrainRect(*terrain, river);
    commit("Río", [&] {
        terrainRenderer->markDirty(water::carveRiver(*terrain, river));
        water->addRiver(river);
    }, rect);
    return true;
}

bool WaterTool::deleteAt(glm::vec2 xz) {
    // Precedence is a river under the point, then a pool, then the first live fountain within 2 m
    // in plan.
    if (const auto r = water->riverAt(xz)) {
        commit("Borrar río", [&] {
            // Deletion only marks the item dead and raises revision; nothing is taken out of the
            // vectors, so other indices are unchanged.
            water->rivers[*r].alive = 0;
            ++water->revision;
        }, terrain::SampleRect{});
        return true;
    }
    if (const auto p = water->poolAt(xz)) {
        commit("Borrar piscina", [&] {
            water->pools[*p].alive = 0;
            ++water->revision;
        }, terrain::SampleRect{});
        return true;
    }
    for (size_t i = 0; i < water->fountains.size(); ++i) {
        const water::Fountain& f = water->fountains[i];
        if (!f.alive || glm::length(glm::vec2(f.x, f.z) - xz) >= 2.0f) continue;
        commit("Borrar fuente", [&] {
            water->fountains[i].alive = 0;
            ++water->revision;
        }, terrain::SampleRect{});
        return true;
    }
    return false;
}

// [SECTION] Input

void WaterTool::updateInput(const ToolContext& ctx) {
    const InputState& in = *ctx.input;
    // The cursor is cleared first so previews disappear while the UI has the mouse or the ray
    // misses the terrain.
    cursor.reset();
    if (ctx.uiWantsMouse) return;

    // Rotation is read before the camera check, so it works even without a cursor.
    if (mode == PoolMode && !ctx.uiWantsKeyboard && in.pressed(keys::letter('R'))) {
        const bool shift = in.down(keys::LShift) || in.down(keys::RShift);
        poolYaw += shift ? -kYawStep : kYawStep;
    }

    if (!ctx.camera) return;
    const render::Ray ray = ctx.camera->screenRay(in.mousePos, {ctx.viewportWidth, ctx.viewportHeight});
    cursor = terrain->raycast(ray, kPickRange);
    if (!cursor) return;
    const glm::vec2 c(cursor->x, cursor->z);

    // Finishing a river comes before the right-click delete below; with a single point, the point
    // is dropped and no river is made.
    if (mode == RiverMode && !riverPoints.empty()) {
        const bool finish = ctx.rightClick || (!ctx.uiWantsKeyboard && in.pressed(keys::Return));
        if (finish) {
            if (riverPoints.size() >= 2) createRiver(riverPoints);
            riverPoints.clear();
            return;
        }
    }

    // A pending first corner is cancelled instead of deleting anything; setMode leaves firstCorner
    // set only in pool mode.
    if (ctx.rightClick) {
        if (firstCorner)
            firstCorner.reset();
        else
            deleteAt(c);
    }

    if (!in.buttonPressed(0)) return;
    switch (mode) {
    case FountainMode:
        createFountain(*cursor);
        break;
    case RiverMode:
        // A click within 2 m in plan of the last point is ignored, which keeps river points apart.
        if (!riverPoints.empty() && paths::horizontalDistance(riverPoints.back(), *cursor) <= 2.0f) break;
        riverPoints.push_back(*cursor);
        break;
    default:
        if (!firstCorner) {
            firstCorner = c;
        } else if (poolFromCorners(*firstCorner, c)) {
            createPool(*firstCorner, c);
            firstCorner.reset();
        }
        break;
    }
}

bool WaterTool::onEscape() {
    if (!riverPoints.empty()) {
        riverPoints.clear();
        return true;
    }
    if (firstCorner) {
        firstCorner.reset();
        return true;
    }
    return false;
}

void WaterTool::onDeactivate() {
    firstCorner.reset();
    riverPoints.clear();
    cursor.reset();
}

void WaterTool::setMode(int32_t newMode) {
    // Re-selecting the current mode keeps any half-drawn shape; switching mode drops it.
    if (newMode == mode) return;
    mode = newMode;
    firstCorner.reset();
    riverPoints.clear();
}

// [SECTION] Previews and panel

void WaterTool::drawOverlay(render::Renderer&) {
    if (mode == RiverMode && !riverPoints.empty()) {
        std::vector<glm::vec3> points = riverPoints;
        // The preview uses the cursor as a provisional last river point.
        if (cursor) points.push_back(*cursor);
        waterMeshes->drawRiverPreview(riverFromPoints(points));
    } else if (mode == PoolMode && firstCorner && cursor) {
        // No pool preview is drawn while the size is out of range.
        if (const auto pool = poolFromCorners(*firstCorner, {cursor->x, cursor->z}))
            waterMeshes->drawPoolPreview(*pool, true);
    }
}

void WaterTool::drawUi() {
    // The radio buttons write into a copy so the change goes through setMode and clears pending
    // input.
    int selected = mode;
    const char* modeNames[] = {"Piscina", "Fuente", "Río"};
    for (int m = 0; m < 3; ++m) {
        if (m > 0) ImGui::SameLine();
        ImGui::RadioButton(modeNames[m], &selected, m);
    }
    setMode(selected);

    if (mode == PoolMode) {
        ImGui::SliderFloat("Profundidad", &poolDepth, 0.4f, 4.0f, "%.1f m", ImGuiSliderFlags_AlwaysClamp);
        // SliderAngle shows degrees but stores radians into poolYaw.
        ImGui::SliderAngle("Giro", &poolYaw, -180.0f, 180.0f, "%.0f°");
        ImGui::TextUnformatted("R / Mayús+R: girar 15°");
        if (firstCorner && cursor) {
            const glm::vec2 side = poolSides(*firstCorner, {cursor->x, cursor->z}, poolYaw);
            // The sizes shown come from the raw corners, before the 0.5 m snap.
            ImGui::Text("Tamaño: %.1f x %.1f m (mín. 3, máx. 80)", std::fabs(side.x), std::fabs(side.y));
            ImGui::TextUnformatted("Clic: segunda esquina | Clic der./Esc: cancelar");
        } else {
            ImGui::TextUnformatted("Clic: primera esquina de la piscina");
        }
    } else if (mode == FountainMode) {
        ImGui::SliderFloat("Altura del chorro", &jetHeight, 1.0f, 8.0f, "%.1f m", ImGuiSliderFlags_AlwaysClamp);
    } else {
        ImGui::SliderFloat("Anchura", &riverWidth, 3.0f, 30.0f, "%.0f m", ImGuiSliderFlags_AlwaysClamp);
        ImGui::SliderFloat("Profundidad##rio", &riverDepth, 0.5f, 4.0f, "%.1f m", ImGuiSliderFlags_AlwaysClamp);
        if (riverPoints.empty()) {
            ImGui::TextWrapped("Clic: primer punto del río. Ve marcando su recorrido; el agua baja siguiendo el "
                               "terreno.");
        } else {
            ImGui::Text("Puntos: %zu", riverPoints.size());
            ImGui::TextUnformatted("Clic: siguiente punto | Clic der. o Intro: terminar | Esc: cancelar");
            // With a single point, the button does nothing and the point stays.
            if (ImGui::Button("Terminar río") && riverPoints.size() >= 2) {
                createRiver(riverPoints);
                riverPoints.clear();
            }
        }
    }

    ImGui::Separator();
    ImGui::TextUnformatted("Clic der.: borrar la piscina, fuente o río bajo el cursor");
    // Only live items are counted, since deleted ones stay in the vectors.
    const auto alive = [](const auto& list) {
        return size_t(std::count_if(list.begin(), list.end(), [](const auto& item) { return item.alive != 0; }));
    };
    ImGui::Text("Piscinas: %zu  |  Fuentes: %zu  |  Ríos: %zu", alive(water->pools), alive(water->fountains),
                alive(water->rivers));
    ImGui::TextUnformatted("Los toboganes: herramienta Montañas rusas (C) → Nuevo tobogán");
}

} // namespace zlvr::game
