// Index
// [SECTION] Anchors and polylines
// [SECTION] Pieces and deletion
// [SECTION] Input
// [SECTION] Previews and panel

#include "game/PathTool.h"

#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "paths/PathRenderer.h"
#include "paths/TerrainUnderPaths.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

namespace zlvr::game {

namespace {

// Shortest plan length any stretch of a piece may have. Both validatePolyline and the
// straight-line preview in updateInput refuse anything shorter.
constexpr float kMinStretch = 1.5f;     // metres in plan
// Largest rise over plan distance (as slopeBetween returns it) accepted for any stretch. The panel
// shows it times 100 as a percentage, so 0.35 reads as 35 %.
constexpr float kMaxSlope = 0.35f;      // rise over plan distance
// Handed as the falloff both to segmentTerrainRect, which sizes the undo record, and to
// levelTerrainUnderSegment, which does the levelling, so the recorded area matches the changed
// one.
constexpr float kLevelFalloff = 3.0f;   // metres of eased ground beside a levelled piece
// Height gap handed to findCrossings each time a stretch of a new piece looks for paths it meets.
constexpr float kCrossingHeightGap = 2.5f;
// Plan distance within which makeAnchor moves a point onto a ride access point. The first access
// point in the list that is close enough wins, not the nearest.
constexpr float kAccessSnap = 3.0f;     // metres to a ride entrance or exit

} // namespace

// Keeps pointers to every collaborator, so all of them must outlive the tool.
PathTool::PathTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer,
                   paths::PathNetwork& network, paths::PathRenderer& pathRenderer, UndoHistory& undo)
    : terrain(&terrain), terrainRenderer(&terrainRenderer), network(&network), pathRenderer(&pathRenderer),
      undo(&undo) {}

// [SECTION] Anchors and polylines

glm::vec3 PathTool::onGround(glm::vec3 p) const { return {p.x, terrain->heightAt(p.x, p.z), p.z}; }

// Snapping happens in stages. The grid and access points move the raw point first. A node within
// 0.6 × width then wins over a segment within 0.5 m, and only a point that snaps to neither stays
// free.
PathTool::Anchor PathTool::makeAnchor(glm::vec3 point, bool applyExtraHeight) const {
    glm::vec3 p = point;
    // Rounding x and z discards the incoming height and puts the point back on the terrain at the
    // rounded spot.
    if (gridSnap) p = onGround({std::round(p.x), p.y, std::round(p.z)});
    if (accessPoints) {
        for (const glm::vec3& access : accessPoints()) {
            if (paths::horizontalDistance(access, p) < kAccessSnap) {
                p = onGround(access);
                break;
            }
        }
    }

    Anchor anchor;
    // The node radius grows with the path width. At the default width of 4 m, a node up to 2.4 m
    // away in the search is taken.
    const uint32_t node = network->nearestNode(p, 0.6f * width);
    if (node != paths::kNoIndex) {
        anchor.node = int32_t(node);
        anchor.position = network->nodes[node].position;
        return anchor;
    }
    // A segment hit takes the hit point's position, so extraHeight is not added to anchors that
    // land on a segment.
    if (const auto hit = network->nearestSegment(p, 0.5f)) {
        anchor.segmentHit = hit;
        anchor.position = hit->point;
        return anchor;
    }
    anchor.position = p;
    // Only free anchors are raised, which keeps snapped ends at the height of the existing
    // network.
    if (applyExtraHeight) anchor.position.y += extraHeight;
    return anchor;
}

// Anchors may be older than the network, for example after a split earlier in the same piece. So a
// node or segment is re-checked before use, and a new node is added at the anchor's position when
// the node is gone, the segment is dead, or the split returns kNoIndex.
uint32_t PathTool::resolveAnchor(const Anchor& anchor) {
    if (anchor.node >= 0 && network->findNode(uint32_t(anchor.node))) return uint32_t(anchor.node);
    if (anchor.segmentHit) {
        const uint32_t s = anchor.segmentHit->segment;
        if (s < network->segments.size() && network->segments[s].alive) {
            const uint32_t node = network->splitSegment(s, anchor.position);
            if (node != paths::kNoIndex) return node;
        }
    }
    return network->addNode(anchor.position);
}

// Builds a quadratic curve in plan with roughly one stretch per 4 m of the two legs a→bend→c,
// clamped to 2..40 stretches. For example, legs of 10 m and 14 m give ceil(24 × 0.25) = 6
// stretches, which is 7 points.
std::vector<glm::vec3> PathTool::curvePolyline(const Anchor& from, const Anchor& to, glm::vec3 bend) const {
    const glm::vec3 a = from.position, c = to.position, m = bend;
    const float length = paths::horizontalDistance(a, m) + paths::horizontalDistance(m, c);
    const int32_t n = std::clamp(int32_t(std::ceil(length * 0.25f)), 2, 40);
    // Ground-following is used only when both ends sit within 0.3 m of the terrain. A raised
    // walkway instead keeps a straight height ramp between its ends.
    const bool followTerrain =
        std::fabs(a.y - terrain->heightAt(a.x, a.z)) < 0.3f && std::fabs(c.y - terrain->heightAt(c.x, c.z)) < 0.3f;
    // The control point that puts the curve's middle through the bend.
    const glm::vec3 q = 2.0f * m - (a + c) * 0.5f;

    std::vector<glm::vec3> points;
    points.reserve(size_t(n) + 1);
    points.push_back(a);
    for (int32_t i = 1; i < n; ++i) {
        const float u = float(i) / float(n), v = 1.0f - u;
        glm::vec3 p;
        p.x = a.x * v * v + q.x * 2.0f * u * v + c.x * u * u;
        p.z = a.z * v * v + q.z * 2.0f * u * v + c.z * u * u;
        // Height is interpolated linearly along the parameter, not along the curve, and is
        // replaced below when following the ground.
        p.y = v * a.y + u * c.y;
        // Points outside the grid keep the interpolated height instead of sampling the terrain
        // there.
        if (followTerrain && terrain->contains(p.x, p.z)) p.y = terrain->heightAt(p.x, p.z);
        points.push_back(p);
    }
    // The exact end positions are pushed rather than computed, so the first and last points match
    // the anchors.
    points.push_back(c);
    return points;
}

// Every consecutive pair is checked. A curve with a tiny span fails this way: legs totalling 2 m
// give n = 2, so two stretches of about 1 m each, both under 1.5 m.
bool PathTool::validatePolyline(const std::vector<glm::vec3>& points) const {
    if (points.size() < 2) return false;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (paths::horizontalDistance(points[i], points[i + 1]) < kMinStretch) return false;
        if (paths::slopeBetween(points[i], points[i + 1]) > kMaxSlope) return false;
    }
    return true;
}

// [SECTION] Pieces and deletion

void PathTool::finishNetworkStep(std::shared_ptr<const paths::PathNetwork> before) {
    // The after copy is taken once the whole piece is built. Each closure holds its own shared
    // copy plus the live pointer, so undo and redo swap the complete network rather than replaying
    // edits.
    auto after = std::make_shared<const paths::PathNetwork>(*network);
    paths::PathNetwork* live = network;
    undo->add([live, before] { live->restoreFrom(*before); }, [live, after] { live->restoreFrom(*after); });
    // Committing also captures the after state of any terrain chunks recorded while levelling.
    undo->commit(*terrain);
}

// A straight piece is just a two-point polyline, so it goes through the same checks and building
// as a curve.
bool PathTool::commitStraight(const Anchor& a, const Anchor& b) {
    return commitPolyline(a, b, {a.position, b.position});
}

bool PathTool::commitPolyline(const Anchor& a, const Anchor& b, const std::vector<glm::vec3>& points) {
    if (!validatePolyline(points)) return false;
    // Only a straight piece from a node back to that same node is refused here. A curve may start
    // and end on one node, making a loop through the bend.
    if (a.node != -1 && a.node == b.node && points.size() == 2) return false;

    // `a` may be strokeStart itself, which this function replaces at the end.
    const Anchor start = a;
    // Kept mutable because the end anchor is rebuilt when a split on an earlier stretch killed the
    // segment it lay on.
    Anchor end = b;
    // The undo label tells curves (more than two points) apart from straight pieces.
    undo->begin(points.size() > 2 ? "Camino curvo" : "Camino");
    // The network copy is taken before any node is added or split. Terrain is recorded separately,
    // chunk by chunk, through recordTerrain.
    auto before = std::make_shared<const paths::PathNetwork>(*network);

    // For each stretch, the area is recorded for undo before levelTerrainUnderSegment changes it.
    // Swapping the order would snapshot the already-levelled ground.
    if (levelTerrain) {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            undo->recordTerrain(*terrain,
                                paths::segmentTerrainRect(*terrain, points[i], points[i + 1], width, kLevelFalloff));
            terrainRenderer->markDirty(
                paths::levelTerrainUnderSegment(*terrain, points[i], points[i + 1], width, kLevelFalloff));
        }
    }

    // Splits kill segments during this piece, so any segment index is checked for range and
    // liveness before it is split or trusted.
    const auto segmentAlive = [&](uint32_t s) { return s < network->segments.size() && network->segments[s].alive; };
    // `current` is the node the next stretch grows from. It advances through every crossing and
    // intermediate point.
    uint32_t current = resolveAnchor(start);
    for (size_t l = 0; l + 1 < points.size(); ++l) {
        const glm::vec3 target = points[l + 1];
        const bool last = l + 2 == points.size();
        // On the last stretch, the end's own node or segment is excluded from the crossing search,
        // so the end is joined once, below, instead of also as a crossing.
        uint32_t skipNode = paths::kNoIndex, skipSegment = paths::kNoIndex;
        if (last) {
            // A split earlier in this piece may have killed the segment the end lay on.
            if (end.segmentHit && !segmentAlive(end.segmentHit->segment)) end = makeAnchor(end.position, false);
            if (end.node >= 0) skipNode = uint32_t(end.node);
            if (end.segmentHit) skipSegment = end.segmentHit->segment;
        }

        // The stretch starts from the current node's stored position, which can differ from
        // points[l] when a crossing or snapped node was joined.
        const glm::vec3 from = network->nodes[current].position;
        // Each crossing becomes a node: either an existing one, or a new one from splitting the
        // crossed segment. It is then linked from `current`, so the stretch is chained through
        // every path it meets.
        for (const paths::PathCrossing& crossing :
             network->findCrossings(from, target, width, current, skipNode, skipSegment, kCrossingHeightGap)) {
            uint32_t node = paths::kNoIndex;
            if (crossing.node >= 0)
                node = uint32_t(crossing.node);
            else if (crossing.segment >= 0 && segmentAlive(uint32_t(crossing.segment)))
                node = network->splitSegment(uint32_t(crossing.segment), crossing.point);
            // Crossings that yield no live node, or that land on the node the chain is already at,
            // are skipped. Otherwise a segment would join a node to itself.
            if (node == paths::kNoIndex || node == current || !network->findNode(node)) continue;
            network->addSegment(current, node, width, style);
            current = node;
        }

        // Intermediate curve points always become fresh nodes. Only the last point uses the end
        // anchor's node, a split of its segment, or a new node as the fallback.
        uint32_t endNode = paths::kNoIndex;
        if (!last) {
            endNode = network->addNode(target);
        } else if (end.node >= 0 && network->findNode(uint32_t(end.node))) {
            endNode = uint32_t(end.node);
        } else {
            if (end.segmentHit && segmentAlive(end.segmentHit->segment))
                endNode = network->splitSegment(end.segmentHit->segment, end.position);
            if (endNode == paths::kNoIndex) endNode = network->addNode(end.position);
        }
        // This guard stops a self-loop when the last crossing already landed on the end node.
        if (endNode != current) network->addSegment(current, endNode, width, style);
        current = endNode;
    }

    // After the undo step is closed, the drawing goes on from the piece's final node, so the next
    // click starts a new piece there.
    finishNetworkStep(std::move(before));
    Anchor next;
    next.position = network->nodes[current].position;
    next.node = int32_t(current);
    strokeStart = next;
    return true;
}

bool PathTool::placeStraight(glm::vec3 a, glm::vec3 b) {
    // Scripted points are first put on the terrain and snapped with extra height off. This matches
    // a click except that clicks add extraHeight to free anchors.
    return commitStraight(makeAnchor(onGround(a), false), makeAnchor(onGround(b), false));
}

bool PathTool::placeCurve(glm::vec3 a, glm::vec3 bend, glm::vec3 b) {
    const Anchor from = makeAnchor(onGround(a), false);
    const Anchor to = makeAnchor(onGround(b), false);
    // The bend is put on the ground too, so only its x and z matter to the curve's shape.
    return commitPolyline(from, to, curvePolyline(from, to, onGround(bend)));
}

// This uses the same 0.5 m tolerance as the hover highlight. No terrain is recorded, so the step
// holds only the network swap closures.
bool PathTool::deleteSegmentAt(glm::vec3 point) {
    const auto hit = network->nearestSegment(point, 0.5f);
    if (!hit) return false;
    undo->begin("Borrar camino");
    auto before = std::make_shared<const paths::PathNetwork>(*network);
    network->removeSegment(hit->segment);
    finishNetworkStep(std::move(before));
    return true;
}

// [SECTION] Input

void PathTool::updateInput(const ToolContext& ctx) {
    const InputState& in = *ctx.input;
    // Per-frame results are cleared first, so each early return below leaves no stale cursor,
    // highlight or valid flag behind.
    cursor.reset();
    hoveredSegment.reset();
    previewValid = false;
    // Left over from an earlier frame the curve would stay drawn whenever
    // this frame stops early (mouse over the panel or off the ground).
    curvePoints.clear();

    if (!ctx.uiWantsKeyboard) {
        // Shift gives fine 0.1 m height steps instead of 0.5 m.
        const float step = shiftHeld(in) ? 0.1f : 0.5f;
        if (in.pressed(keys::PageUp)) extraHeight += step;
        if (in.pressed(keys::PageDown)) extraHeight -= step;
        if (in.pressed(keys::Home)) extraHeight = 0.0f;
        if (in.pressed(keys::letter('G'))) gridSnap = !gridSnap;
    }
    // Keys are read above this point, so height and grid toggles still work while the mouse is
    // over the panel.
    if (ctx.uiWantsMouse) return;

    const bool ctrl = ctrlHeld(in);
    // Each wheel notch changes the width by 0.5 m, clamped to the same 2..10 m as the panel
    // slider. capturesWheel reports Ctrl for this reason.
    if (ctrl && in.wheel != 0.0f) width = std::clamp(width + 0.5f * in.wheel, 2.0f, 10.0f);

    if (!ctx.camera) return;
    const render::Ray ray = ctx.camera->screenRay(in.mousePos, {ctx.viewportWidth, ctx.viewportHeight});
    const std::optional<glm::vec3> hit = terrain->raycast(ray, kPickRange);
    if (!hit) return;
    const glm::vec3 h = *hit;

    // A right click is handled before any snapping. It cancels a drawing under way, or else
    // deletes the segment under the mouse.
    if (ctx.rightClick) {
        if (strokeStart) {
            strokeStart.reset();
            curveEnd.reset();
        } else {
            deleteSegmentAt(h);
        }
        return;
    }
    // The deletion highlight shows only when idle and while button 2 is held, and drawOverlay
    // gives it priority over the other previews.
    if (!strokeStart && in.buttonDown(2)) hoveredSegment = network->nearestSegment(h, 0.5f);

    // The cursor anchor adds extraHeight to free points, unlike the scripted entry points.
    cursor = makeAnchor(h, true);

    // With Ctrl held, curveEnd is frozen at the cursor from the first such frame and the mouse
    // then acts as the bend. Releasing Ctrl clears it, so the next Ctrl press picks a new end.
    if (strokeStart && ctrl) {
        if (!curveEnd) curveEnd = cursor;
        curvePoints = curvePolyline(*strokeStart, *curveEnd, h);
        previewValid = validatePolyline(curvePoints);
        // The points and anchors are copied out before commitPolyline runs, because it overwrites
        // strokeStart.
        if (in.buttonPressed(0) && previewValid) {
            const std::vector<glm::vec3> points = curvePoints;
            const Anchor start = *strokeStart;
            const Anchor end = *curveEnd;
            curveEnd.reset();
            curvePoints.clear();
            commitPolyline(start, end, points);
        }
        return;
    }

    curveEnd.reset();
    bool valid = true;
    // The straight preview repeats validatePolyline's length and slope tests and commitPolyline's
    // same-node rule, so the colour matches what a click would do.
    if (strokeStart) {
        const glm::vec3 a = strokeStart->position, b = cursor->position;
        valid = paths::horizontalDistance(a, b) >= kMinStretch && paths::slopeBetween(a, b) <= kMaxSlope &&
                !(strokeStart->node >= 0 && cursor->node == strokeStart->node);
    }
    previewValid = valid;

    // The first click only sets the start. Later clicks commit when valid and are ignored
    // otherwise, leaving the drawing open.
    if (!in.buttonPressed(0)) return;
    if (!strokeStart) {
        strokeStart = cursor;
    } else if (valid) {
        const Anchor start = *strokeStart;
        // The start is copied because commitStraight replaces strokeStart with the new end node.
        commitStraight(start, *cursor);
    }
}

// Clears the drawing state only. Pieces already committed stay in the network.
bool PathTool::onEscape() {
    if (!strokeStart) return false;
    strokeStart.reset();
    curveEnd.reset();
    curvePoints.clear();
    return true;
}

// Drops any drawing under way, so reactivating starts idle. The network is not changed.
void PathTool::onDeactivate() {
    strokeStart.reset();
    curveEnd.reset();
    curvePoints.clear();
}

// [SECTION] Previews and panel

void PathTool::drawOverlay(render::Renderer&) {
    // The priority is: deletion highlight, then curve, then straight preview. The hovered index is
    // re-checked because the segment may have been removed since it was found.
    if (hoveredSegment && hoveredSegment->segment < network->segments.size()) {
        const paths::PathSegment& s = network->segments[hoveredSegment->segment];
        const paths::PathNode* a = network->findNode(s.nodeA);
        const paths::PathNode* b = network->findNode(s.nodeB);
        if (s.alive && a && b) {
            // The highlight is drawn 0.2 m wider than the segment and with the valid flag false.
            pathRenderer->drawPreview(a->position, b->position, s.width + 0.2f, false);
            return;
        }
    }
    if (curvePoints.size() > 1) {
        pathRenderer->drawCurvePreview(curvePoints, width, previewValid);
        return;
    }
    if (cursor) {
        // When idle, both ends are the cursor, so the preview marks only the spot a click would
        // start from.
        const glm::vec3 from = strokeStart ? strokeStart->position : cursor->position;
        pathRenderer->drawPreview(from, cursor->position, width, previewValid);
    }
}

void PathTool::drawUi() {
    const char* styleNames[] = {"Piedra", "Asfalto", "Madera"};
    // The stored style is clamped into the combo's range before it is shown.
    int selected = std::min<int>(style, int(paths::kPathStyleCount) - 1);
    if (ImGui::Combo("Estilo", &selected, styleNames, int(paths::kPathStyleCount))) style = uint8_t(selected);
    ImGui::SliderFloat("Anchura", &width, 2.0f, 10.0f, "%.1f m", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SliderFloat("Altura extra", &extraHeight, -10.0f, 20.0f, "%.1f m", ImGuiSliderFlags_AlwaysClamp);
    ImGui::Checkbox("Nivelar terreno", &levelTerrain);
    ImGui::SameLine();
    ImGui::Checkbox("Rejilla (G)", &gridSnap);

    const ImVec4 colour = previewValid ? ImVec4(0.6f, 1.0f, 0.7f, 1.0f) : ImVec4(1.0f, 0.5f, 0.4f, 1.0f);
    // For a curve, the panel sums plan length and keeps the steepest stretch, shown as a
    // percentage.
    if (curvePoints.size() > 2) {
        float length = 0.0f, steepest = 0.0f;
        for (size_t i = 0; i + 1 < curvePoints.size(); ++i) {
            length += paths::horizontalDistance(curvePoints[i], curvePoints[i + 1]);
            steepest = std::max(steepest, paths::slopeBetween(curvePoints[i], curvePoints[i + 1]));
        }
        ImGui::TextColored(colour, "Curva: %.1f m, pendiente máx. %.0f %%", length, steepest * 100.0f);
    } else if (strokeStart && cursor) {
        ImGui::TextColored(colour, "Tramo: %.1f m, pendiente %.0f %% (máx. %.0f %%)",
                           paths::horizontalDistance(strokeStart->position, cursor->position),
                           paths::slopeBetween(strokeStart->position, cursor->position) * 100.0f, kMaxSlope * 100.0f);
    }

    ImGui::TextUnformatted("Clic: añadir punto | Clic der.: terminar / borrar tramo");
    ImGui::TextUnformatted("Mantén Ctrl y mueve el ratón: camino curvo");
    ImGui::TextUnformatted("RePág/AvPág: altura | Ctrl+rueda: anchura");
    ImGui::Text("Nodos: %zu  Tramos: %zu  Malla: %.1f ms", size_t(network->liveNodeCount()),
                size_t(network->liveSegmentCount()), pathRenderer->lastBuildMs);
}

} // namespace zlvr::game
