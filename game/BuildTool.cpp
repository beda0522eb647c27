/*
 * Implements the build tool. Each frame updateInput turns the mouse ray into a placement point by
 * choosing the nearer of an object face and the ground, then applying grid or wall snapping, roof
 * height and the height offset. It fills `preview` with ghosts and, when the left button is
 * released, places either one piece or a row. dragStart carries the press point across frames
 * until that release. The scripted edits wrap each store change in one undo step of paired
 * closures, and drawUi edits the same fields that the input path reads on the next frame.
 */
#include "game/BuildTool.h"

// [SECTION] Scripted edits: placeObject, placeRow, removeObject
// [SECTION] Row layout
// [SECTION] Frame input
// [SECTION] Panel

#include "buildings/PieceSnapping.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "engine/render/TextureToolkit.h"
#include "game/UndoHistory.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

namespace zlvr::game {

namespace {

// The step choices in the panel's "Paso" combo; a gridStep matching none of them leaves the
// combo's label empty.
constexpr std::array<float, 5> kGridSteps = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

// Adds `deltaDeg` to an angle in radians, the result wrapped into -180..180 degrees.
float turnWrapped(float angle, float deltaDeg) {
    // Example: 170° plus 15 gives 185, which wraps to -175; the loops handle a delta of any size.
    float deg = angle / kDegree + deltaDeg;
    while (deg > 180.0f) deg -= 360.0f;
    while (deg < -180.0f) deg += 360.0f;
    return deg * kDegree;
}

} // namespace

BuildTool::BuildTool(terrain::TerrainGrid& terrain, buildings::PlacedObjectStore& objects,
                     buildings::BuildingRenderer& buildingRenderer, UndoHistory& undo)
    : terrain(&terrain), objects(&objects), buildingRenderer(&buildingRenderer), undo(&undo) {}

std::string BuildTool::pieceName(buildings::PieceId id) const {
    // An unknown id gives "?", which then appears in undo step names.
    return catalog().contains(id) ? catalog()[id].name : std::string("?");
}

// Without a callback every piece can be built; with one, a piece is locked exactly when its hint
// is non-empty.
bool BuildTool::pieceLocked(buildings::PieceId id) const { return lockedPieceHint && !lockedPieceHint(id).empty(); }

// Clears the ghosts and the highlight so none are drawn after the switch. It also drops a
// half-made drag, so returning to the tool does not place anything.
void BuildTool::onDeactivate() {
    preview.clear();
    dragStart.reset();
    hoveredObject = -1;
}

// Returns true only when a drag was cancelled; the cancelled drag places nothing.
bool BuildTool::onEscape() {
    if (!dragStart) return false;
    dragStart.reset();
    return true;
}

// [SECTION] Scripted edits: placeObject, placeRow, removeObject

uint32_t BuildTool::placeObject(const buildings::PlacedObject& object) {
    // The record is read back from the store rather than taken from the argument, so redo restores
    // exactly what the store holds. The closures capture the store pointer and the index, not the
    // tool.
    undo->begin(fmt::format("Colocar {}", pieceName(object.piece)));
    buildings::PlacedObjectStore* store = objects;
    const uint32_t index = store->add(object);
    const buildings::PlacedObject stored = *store->find(index);
    undo->add([store, index] { store->removeAt(index); },
              [store, index, stored] { store->restoreAt(index, stored); });
    undo->commit(*terrain);
    return index;
}

uint64_t BuildTool::placeRow(glm::vec3 from, glm::vec3 to) {
    const std::vector<buildings::PlacedObject> row = layoutRow(from, to);
    if (row.empty()) return 0;
    // Every piece gets its own pair of closures inside a single step, so one undo removes the
    // whole row.
    undo->begin(fmt::format("Hilera de {} {}", row.size(), pieceName(piece)));
    buildings::PlacedObjectStore* store = objects;
    for (const buildings::PlacedObject& object : row) {
        const uint32_t index = store->add(object);
        const buildings::PlacedObject stored = *store->find(index);
        undo->add([store, index] { store->removeAt(index); },
                  [store, index, stored] { store->restoreAt(index, stored); });
    }
    undo->commit(*terrain);
    return row.size();
}

bool BuildTool::removeObject(uint32_t index) {
    const buildings::PlacedObject* found = objects->find(index);
    if (!found) return false;
    // The record is copied before removeAt, so the undo closure holds its values rather than a
    // pointer into the store; a null find returns false without opening a step.
    const buildings::PlacedObject copy = *found;
    undo->begin(fmt::format("Borrar {}", pieceName(copy.piece)));
    buildings::PlacedObjectStore* store = objects;
    store->removeAt(index);
    undo->add([store, index, copy] { store->restoreAt(index, copy); }, [store, index] { store->removeAt(index); });
    undo->commit(*terrain);
    return true;
}

// [SECTION] Row layout

std::vector<buildings::PlacedObject> BuildTool::layoutRow(glm::vec3 from, glm::vec3 to) const {
    std::vector<buildings::PlacedObject> row;
    const float ddx = to.x - from.x;
    const float ddz = to.z - from.z;
    // Only the horizontal distance counts; heights are ignored. Below 1 cm there is no row.
    const float d = std::sqrt(ddx * ddx + ddz * ddz);
    if (d < 0.01f) return row;
    const float dx = ddx / d;
    const float dz = ddz / d;
    // With orientRows the piece turns to follow the row's direction on top of the user's yaw. A
    // row along +x adds atan2(0, 1) = 0, and a row along +z adds atan2(-1, 0) = -90°.
    const float rowYaw = orientRows ? yaw + std::atan2(-dz, dx) : yaw;

    // Half extents: 0.5 m for an unknown piece, otherwise the larger reach from the origin on each
    // axis, so a piece with an off-centre origin still gets room on both sides.
    float hx = 0.5f, hz = 0.5f;
    if (catalog().contains(piece)) {
        const buildings::PieceInfo& info = catalog()[piece];
        hx = std::max(info.boundsMax.x, -info.boundsMin.x);
        hz = std::max(info.boundsMax.z, -info.boundsMin.z);
    }
    const float c = std::cos(rowYaw);
    const float s = std::sin(rowYaw);
    // The rotated footprint's length along the row. Example: hx 1, hz 0.5, rowYaw 0 and a row
    // along x give 2 × (1 × 1 + 0 × 0.5) = 2 m; with the default rowGap of 0.5 the spacing is 2.5
    // m.
    const float extent = 2.0f * (std::fabs(dx * c - dz * s) * hx + std::fabs(dz * c + dx * s) * hz);
    const float spacing = std::max(extent + rowGap, kMinRowSpacing);
    // The count includes the start piece, so no piece goes past `to`. Example: d 10 and spacing
    // 2.5 give floor(4) + 1 = 5 pieces at 0, 2.5, 5, 7.5 and 10 m. The count is capped at 200.
    const uint64_t count = std::min<uint64_t>(uint64_t(std::floor(d / spacing)) + 1, kMaxRowPieces);

    row.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        buildings::PlacedObject o;
        o.piece = piece;
        o.colour = colour;
        o.x = from.x + float(i) * spacing * dx;
        o.z = from.z + float(i) * spacing * dz;
        // On the terrain each piece follows the ground under it, rounded to 0.25 m when grid snap
        // is on, plus the offset. A start stacked on another object therefore does not lift the
        // rest of the row.
        if (terrain->contains(o.x, o.z)) {
            float h = terrain->heightAt(o.x, o.z);
            if (gridSnap) h = roundTo(h, 0.25f);
            o.y = h + heightOffset;
        } else {
            // The start already carries the height offset: off the terrain the
            // piece keeps the start's height exactly.
            o.y = from.y;
        }
        o.yaw = rowYaw;
        o.tiltX = tiltX;
        o.tiltZ = tiltZ;
        o.alive = 1;
        row.push_back(o);
    }
    return row;
}

// [SECTION] Frame input

void BuildTool::updateInput(const ToolContext& ctx) {
    // Reset first, so the renderer only ever sees this frame's result; every early return leaves
    // both empty.
    preview.clear();
    hoveredObject = -1;
    if (!ctx.input || !ctx.camera) return;
    const InputState& in = *ctx.input;
    const bool shift = shiftHeld(in);

    // Shortcuts are ignored while a text field has the keyboard. R turns the yaw by 90° without
    // wrapping it, T and Y tilt by 15° with wrapping, and PageUp or PageDown step the offset by 3
    // m within 0 to 30.
    if (!ctx.uiWantsKeyboard) {
        if (in.pressed(keys::letter('R'))) yaw += (shift ? -90.0f : 90.0f) * kDegree;
        if (in.pressed(keys::letter('T'))) tiltX = turnWrapped(tiltX, shift ? -15.0f : 15.0f);
        if (in.pressed(keys::letter('Y'))) tiltZ = turnWrapped(tiltZ, shift ? -15.0f : 15.0f);
        if (in.pressed(keys::letter('U'))) tiltX = tiltZ = 0.0f;
        if (in.pressed(keys::PageUp)) heightOffset = std::min(heightOffset + 3.0f, 30.0f);
        if (in.pressed(keys::PageDown)) heightOffset = std::max(heightOffset - 3.0f, 0.0f);
        if (in.pressed(keys::Home)) heightOffset = 0.0f;
        if (in.pressed(keys::letter('G'))) gridSnap = !gridSnap;
    }

    // While the pointer is over the UI there is no picking and no ghost. A drag survives as long
    // as the button stays held, so it can continue once the pointer leaves the panel.
    if (ctx.uiWantsMouse) {
        // A drag that ends over the panel places nothing.
        if (!in.buttonDown(0)) dragStart.reset();
        return;
    }

    // Ctrl+wheel turns the yaw 15° per notch, or 1° with Shift; capturesWheel reports the wheel as
    // taken while Ctrl is held.
    if (ctrlHeld(in) && in.wheel != 0.0f) yaw += in.wheel * (shift ? 1.0f : 15.0f) * kDegree;

    const render::Ray ray = ctx.camera->screenRay(in.mousePos, {ctx.viewportWidth, ctx.viewportHeight});
    // Both hits are computed; further down, the nearer one decides the point.
    const std::optional<glm::vec3> ground = terrain->raycast(ray, kPickRange);
    const std::optional<buildings::ObjectHit> hit = objects->pick(ray, catalog());
    const bool alt = altHeld(in);
    const bool leftDown = in.buttonDown(0);

    if (hit) {
        // Alt+click picks an object up: its piece, rotation and colour go into the tool and it is
        // deleted as an undo step, so the next click places it again. The early return draws no
        // ghost this frame.
        if (alt && in.buttonPressed(0)) {
            if (const buildings::PlacedObject* o = objects->find(uint32_t(hit->object))) {
                piece = o->piece;
                yaw = o->yaw;
                tiltX = o->tiltX;
                tiltZ = o->tiltZ;
                colour = o->colour;
                removeObject(uint32_t(hit->object));
            }
            return;
        }
        if (alt) hoveredObject = hit->object;
        // Holding the middle button only highlights the object; a right click deletes it. Both
        // return before any ghost is built over the target.
        if (in.buttonDown(2) || ctx.rightClick) {
            hoveredObject = hit->object;
            if (ctx.rightClick) {
                removeObject(uint32_t(hit->object));
                hoveredObject = -1;
            }
            return;
        }
    }

    glm::vec3 point;
    bool onTop = false;
    const float groundDistance = ground ? glm::length(*ground - ray.origin) : 0.0f;
    if (hit && (!ground || hit->distance < groundDistance)) {
        const buildings::PlacedObject* under = objects->find(uint32_t(hit->object));
        const bool stairs = under && under->piece == buildings::kStairsPiece;
        // An upward face (normal.y above 0.7, a slope under about 46°) that is not stairs lets the
        // piece stack on top. A side face or stairs keeps the hit's x and z but drops the height
        // to the ground where the terrain covers the point.
        if (hit->normal.y > 0.7f && !stairs) {
            point = hit->point;
            onTop = true;
        } else {
            point = hit->point;
            if (terrain->contains(point.x, point.z)) point.y = terrain->heightAt(point.x, point.z);
        }
    } else if (ground) {
        point = *ground;
    } else {
        // Released over nothing at all: the drag ends without a placement
        // rather than waiting for the mouse to come back over the ground.
        if (dragStart && !leftDown) dragStart.reset();
        return;
    }

    // Wall snapping is tried only for an upright piece that is not stacked on top. Failing that, x
    // and z are rounded to gridStep and, off the top of objects, the height to the ground rounded
    // to 0.25 m.
    if (gridSnap) {
        std::optional<buildings::WallSnap> snap;
        if (!onTop && tiltX == 0.0f && tiltZ == 0.0f)
            snap = buildings::snapToWall(*objects, catalog(), piece, yaw, point);
        if (snap) {
            point = snap->position;
        } else {
            point.x = roundTo(point.x, gridStep);
            point.z = roundTo(point.z, gridStep);
            if (!onTop) point.y = roundTo(terrain->heightAt(point.x, point.z), 0.25f);
        }
    }

    // A roof takes the structure's top height found within a margin of half its larger side plus
    // 0.5 m (6 by 4 m gives 3.5 m); with no structure found, the height is kept.
    if (roofsOnWalls && catalog().contains(piece) && catalog()[piece].category == buildings::kCategoryRoof) {
        const buildings::PieceInfo& info = catalog()[piece];
        const glm::vec3 size = info.boundsMax - info.boundsMin;
        const float margin = std::max(size.x, size.z) * 0.5f + 0.5f;
        if (const std::optional<float> top =
                buildings::structureTopAt(*objects, catalog(), glm::vec2(point.x, point.z), margin))
            point.y = *top;
    }

    // The offset is added after all snapping, so rounding never swallows it.
    point.y += heightOffset;
    buildings::PlacedObject candidate;
    candidate.piece = piece;
    candidate.colour = colour;
    candidate.x = point.x;
    candidate.y = point.y;
    candidate.z = point.z;
    candidate.yaw = yaw;
    candidate.tiltX = tiltX;
    candidate.tiltZ = tiltZ;
    candidate.alive = 1;
    // A point off the terrain, or a locked piece, gives a ghost flagged as not placeable and
    // cannot start a drag.
    const bool valid = terrain->contains(point.x, point.z);
    const bool locked = pieceLocked(piece);

    // A drag starts only on the press frame and stores the final point, offset included; Alt
    // presses never start one.
    if (in.buttonPressed(0) && !alt && valid && !locked) dragStart = point;

    bool isRow = false;
    if (dragStart) {
        const float hx = point.x - dragStart->x;
        const float hz = point.z - dragStart->z;
        // Only more than 1 m of horizontal movement makes a row; less places a single piece at the
        // press point.
        isRow = std::sqrt(hx * hx + hz * hz) > 1.0f;
    }
    if (dragStart && isRow) {
        for (const buildings::PlacedObject& o : layoutRow(*dragStart, point))
            preview.push_back({o, uint8_t(!locked && terrain->contains(o.x, o.z))});
    } else if (dragStart) {
        // While the pointer stays near the press point, the ghost stays there, but with the tool's
        // current rotation and colour.
        buildings::PlacedObject moved = candidate;
        moved.x = dragStart->x;
        moved.y = dragStart->y;
        moved.z = dragStart->z;
        preview.push_back({moved, uint8_t(!locked && terrain->contains(moved.x, moved.z))});
    } else {
        preview.push_back({candidate, uint8_t(valid && !locked)});
    }

    // Release commits the placement. A row is laid out again from the same two points, so it
    // matches the last ghosts. A single piece goes at the press point.
    if (dragStart && !leftDown) {
        if (isRow) {
            placeRow(*dragStart, point);
        } else {
            buildings::PlacedObject placed = candidate;
            placed.x = dragStart->x;
            placed.y = dragStart->y;
            placed.z = dragStart->z;
            placeObject(placed);
        }
        dragStart.reset();
    }
}

// [SECTION] Panel

void BuildTool::drawUi() {
    // The panel writes the same fields that updateInput reads, so a change takes effect on the
    // next frame's input.
    ImGui::TextUnformatted("Clic: colocar  |  Clic der.: borrar  |  Alt+clic: coger para mover o girar");
    ImGui::TextUnformatted("Arrastrar con el clic: hilera de piezas");
    ImGui::TextUnformatted("R girar  |  T y Y inclinar  |  U poner recta  |  Re Pág / Av Pág subir de planta");

    ImGui::Checkbox("Los tejados se apoyan en las paredes", &roofsOnWalls);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Al poner un tejado sobre una habitación, se coloca solo a la altura de sus muros. "
                          "Desactívalo para ponerlo a la altura que quieras con Re Pág y Av Pág.");

    ImGui::SeparatorText("Inclinación");
    // The sliders show degrees and write back only on a change, so untouched angles gain no
    // rounding error.
    float tiltXDeg = tiltX / kDegree;
    if (ImGui::SliderFloat("Volcar (T)", &tiltXDeg, -180.0f, 180.0f, "%.0f grados")) tiltX = tiltXDeg * kDegree;
    float tiltZDeg = tiltZ / kDegree;
    if (ImGui::SliderFloat("Tumbar (Y)", &tiltZDeg, -180.0f, 180.0f, "%.0f grados")) tiltZ = tiltZDeg * kDegree;
    if (ImGui::Button("Recta")) tiltX = tiltZ = 0.0f;
    ImGui::SameLine();
    if (ImGui::Button("Tumbada (techo)")) {
        tiltX = 90.0f * kDegree;
        tiltZ = 0.0f;
    }
    ImGui::SameLine();
    if (ImGui::Button("En pendiente")) {
        tiltX = 30.0f * kDegree;
        tiltZ = 0.0f;
    }
    if (tiltX != 0.0f || tiltZ != 0.0f) ImGui::TextUnformatted("Inclinada: no se engancha sola con las vecinas.");

    // -1 lists every theme; the combo offers themes 0 to 3.
    const std::string themeLabel =
        themeFilter < 0 ? std::string("Todos") : std::string(buildings::themeName(buildings::PieceTheme(themeFilter)));
    if (ImGui::BeginCombo("Tema", themeLabel.c_str())) {
        if (ImGui::Selectable("Todos", themeFilter < 0)) themeFilter = -1;
        for (int32_t t = 0; t < 4; ++t) {
            const std::string name(buildings::themeName(buildings::PieceTheme(t)));
            if (ImGui::Selectable(name.c_str(), themeFilter == t)) themeFilter = t;
        }
        ImGui::EndCombo();
    }

    const buildings::PieceCatalog& pieces = catalog();
    // Categories 0 to 4 are each under a header, with the first one open by default.
    for (uint8_t category = 0; category < 5; ++category) {
        const std::string header(buildings::categoryName(category));
        if (!ImGui::CollapsingHeader(header.c_str(), category == 0 ? ImGuiTreeNodeFlags_DefaultOpen : 0)) continue;
        const float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
        int shown = 0;
        for (size_t id = 0; id < pieces.size(); ++id) {
            const buildings::PieceInfo& info = pieces[id];
            if (info.category != category) continue;
            if (themeFilter >= 0 && info.theme != themeFilter) continue;
            // Pieces are laid out in two columns: every second shown piece goes on the same line,
            // and each is half the row's width minus the spacing.
            if (shown % 2 == 1) ImGui::SameLine();
            ++shown;
            const std::string hint = lockedPieceHint ? lockedPieceHint(buildings::PieceId(id)) : std::string();
            const bool selected = id == piece;
            ImGui::PushID(int(id));
            // The highlight is pushed before BeginDisabled and popped after EndDisabled.
            // AllowWhenDisabled keeps the hint tooltip working on a locked piece.
            if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            ImGui::BeginDisabled(!hint.empty());
            if (ImGui::Button(info.name.c_str(), ImVec2(width, 0.0f))) piece = buildings::PieceId(id);
            ImGui::EndDisabled();
            if (selected) ImGui::PopStyleColor();
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
                if (!hint.empty())
                    ImGui::SetTooltip("%s", hint.c_str());
                else if (!info.modelFile.empty())
                    ImGui::SetTooltip("Modelo 3D: %s", info.modelFile.c_str());
            }
            ImGui::PopID();
        }
        // An empty model category shows how to add models instead of an empty list.
        if (category == buildings::kCategoryModel && shown == 0)
            ImGui::TextWrapped("Exporta tus modelos desde Blender como .glb y ponlos en la carpeta assets/models "
                               "junto al juego. Aparecerán aquí al volver a abrirlo.");
    }

    ImGui::SeparatorText("Color");
    for (uint8_t i = 0; i < buildings::colourPalette.size(); ++i) {
        // The palette is converted from linear to sRGB for display; a white 2 px outline marks the
        // current colour.
        const glm::vec3 c = render::linearToSrgb(buildings::colourPalette[i]);
        ImGui::PushID(i);
        if (i > 0) ImGui::SameLine();
        if (ImGui::ColorButton("##color", ImVec4(c.r, c.g, c.b, 1.0f), ImGuiColorEditFlags_NoTooltip,
                               ImVec2(24.0f, 24.0f)))
            colour = i;
        if (i == colour)
            ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                IM_COL32(255, 255, 255, 255), 0.0f, 0, 2.0f);
        ImGui::PopID();
    }

    float yawDeg = yaw / kDegree;
    if (ImGui::SliderFloat("Giro", &yawDeg, -360.0f, 360.0f, "%.0f°")) yaw = yawDeg * kDegree;
    constexpr std::array<std::pair<const char*, float>, 4> turns = {
        std::pair{"-15°", -15.0f}, std::pair{"-1°", -1.0f}, std::pair{"+1°", 1.0f}, std::pair{"+15°", 15.0f}};
    for (size_t i = 0; i < turns.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        if (ImGui::Button(turns[i].first)) yaw += turns[i].second * kDegree;
    }
    // This uses the same 0 to 30 m range that PageUp and PageDown clamp to.
    ImGui::SliderFloat("Altura", &heightOffset, 0.0f, 30.0f, "%.1f m");

    ImGui::SeparatorText("Hileras");
    ImGui::Checkbox("Orientar a lo largo de la hilera", &orientRows);
    ImGui::SliderFloat("Separación", &rowGap, 0.0f, 10.0f, "%.1f m");

    ImGui::Checkbox("Rejilla (G)", &gridSnap);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90.0f);
    constexpr std::array<const char*, 5> stepNames = {"0.25 m", "0.5 m", "1 m", "2 m", "4 m"};
    int current = -1;
    // The current step is found with a 0.01 tolerance, so a float that is only nearly equal still
    // selects its name.
    for (size_t i = 0; i < kGridSteps.size(); ++i)
        if (std::fabs(kGridSteps[i] - gridStep) < 0.01f) current = int(i);
    if (ImGui::BeginCombo("Paso", current >= 0 ? stepNames[size_t(current)] : "")) {
        for (size_t i = 0; i < kGridSteps.size(); ++i)
            if (ImGui::Selectable(stepNames[i], int(i) == current)) gridStep = kGridSteps[i];
        ImGui::EndCombo();
    }

    ImGui::TextUnformatted("R girar | RePág/AvPág piso | Ctrl+rueda giro fino");
    // The count of live objects in the store, next to how many the building renderer drew.
    ImGui::Text("Objetos: %zu  (visibles: %u)", size_t(objects->liveCount), buildingRenderer->drawnCount);
}

} // namespace zlvr::game
