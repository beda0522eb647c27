/*
 * Turns each frame's mouse and keys into ride-tool actions and draws the matching 3D ghosts.
 * updateInput first handles keys that work in any mode: Ctrl+wheel yaw, M to start a move, and
 * arrow nudges. It then gives the mouse to one mode, in priority order: queue placement, move,
 * flat placement, track placement, else picking. The modes leave their results in shared fields
 * (hoverPoint, moveTarget, moveFits, queueDraft and the valid flags), which drawOverlay reads to
 * pick one preview. Previews that need a track trace are cached by steps, target, version and
 * piece, and are retraced only when these change.
 */
#include "game/CoasterTool.h"

// [SECTION] Tool interface: deactivation, Escape, captures
// [SECTION] Frame input
// [SECTION] Modes: queue placement, move, flat-ride and track-ride placement
// [SECTION] Picking
// [SECTION] Previews

#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "terrain/TerrainGrid.h"

#include <cmath>

namespace zlvr::game {

using coasters::Coaster;
using coasters::PieceType;

namespace {

// World-space radius handed to the ride system for picking track pieces and rides.
constexpr float kPickRadius = 3.0f;

// Keys typed into a panel widget do not reach the tool's shortcuts.
bool keyPressed(const ToolContext& ctx, Key k) { return !ctx.uiWantsKeyboard && ctx.input->pressed(k); }

render::Ray mouseRay(const ToolContext& ctx) {
    return ctx.camera->screenRay(ctx.input->mousePos, {ctx.viewportWidth, ctx.viewportHeight});
}

} // namespace

// [SECTION] Tool interface: deactivation, Escape, captures

void CoasterTool::endPlacements() {
    // Leaves `moving` alone; onEscape and onDeactivate end a move separately.
    placingTrack = false;
    placingFlat = false;
    placingQueue = false;
}

// Clearing the hover and palette-hover flags keeps drawOverlay from showing a stale ghost or piece
// preview once the tool is off.
void CoasterTool::onDeactivate() {
    moving = false;
    endPlacements();
    hoverValid = false;
    pieceHovered = false;
}

// Claims the wheel only while Ctrl is held during a placement, the same condition under which
// updateInput turns placementYaw. The plain wheel stays uncaptured.
bool CoasterTool::capturesWheel(const InputState& in) const { return ctrlHeld(in) && (placingTrack || placingFlat); }

// Each press removes one layer: a move first, then the selected piece, then any placement.
// Returning false means nothing was consumed.
bool CoasterTool::onEscape() {
    if (moving) {
        moving = false;
        setStatus("Movimiento cancelado", 0);
        return true;
    }
    if (selectedPiece) {
        selectedPiece.reset();
        return true;
    }
    if (placingTrack || placingFlat || placingQueue) {
        endPlacements();
        return true;
    }
    return false;
}

// [SECTION] Frame input

void CoasterTool::updateInput(const ToolContext& ctx) {
    // Cleared every frame, before any early return, so a ghost is drawn only on frames whose
    // raycast hit.
    hoverValid = false;
    if (!ctx.input || !ctx.camera) return;
    const InputState& in = *ctx.input;

    // Each wheel unit turns the placement by 15 degrees, so a wheel of -2 turns it by -30.
    if (!ctx.uiWantsMouse && ctrlHeld(in) && in.wheel != 0.0f && (placingTrack || placingFlat))
        placementYaw += in.wheel * 15.0f * kDegree;

    // The App's shortcuts take M for the park tool first; the key only
    // reaches this tool when those shortcuts are off.
    if (!ctx.uiWantsKeyboard && !moving && selectedRide && live(*selectedRide) && in.pressed(keys::letter('M')) &&
        !ctrlHeld(in))
        startMove(*selectedRide);

    // This keyboard work runs before the uiWantsMouse check, so arrow nudges still work while the
    // cursor is over a panel.
    if (!ctx.uiWantsKeyboard && hasSelectedPiece()) {
        const glm::vec3 f = glm::normalize(ctx.camera->target - ctx.camera->eye);
        // Screen right is the camera's forward direction turned a quarter in the ground plane:
        // looking along (0, 0, -1) gives (1, 0, 0).
        viewRight = {-f.z, 0.0f, f.x};
        const int32_t up = int32_t(in.pressed(keys::Up)) - int32_t(in.pressed(keys::Down));
        const int32_t side = int32_t(in.pressed(keys::Right)) - int32_t(in.pressed(keys::Left));
        // Shift makes each step 2 m instead of 0.5 m. Opposite arrows pressed together cancel to
        // 0.
        if (up != 0 || side != 0) nudgeSelectedPiece(up, side, viewRight, shiftHeld(in) ? 2.0f : 0.5f);
    }

    if (ctx.uiWantsMouse) return;

    // Only one mode runs per frame, in this priority; picking happens only when no mode is active.
    if (placingQueue) updateQueuePlacement(ctx);
    else if (moving) updateMove(ctx);
    else if (placingFlat) updateFlatPlacement(ctx);
    else if (placingTrack) updateTrackPlacement(ctx);
    else updatePicking(ctx);
}

// [SECTION] Modes: queue placement, move, flat-ride and track-ride placement

void CoasterTool::updateQueuePlacement(const ToolContext& ctx) {
    queuePreviewValid = false;
    // R cycles the maze's quarter turns through 0, 1, 2, 3 and back to 0.
    if (keyPressed(ctx, keys::letter('R'))) queueDraft.quarterTurns = uint8_t((queueDraft.quarterTurns + 1) % 4);
    const coasters::RideGates gates = rides->rideGates(queueRide);
    const std::optional<glm::vec3> hit = terrain->raycast(mouseRay(ctx), kPickRange);
    if (gates.valid && hit) {
        // Only the horizontal part of the entrance direction counts. A vertical or zero direction
        // gives no preview and blocks the click.
        glm::vec3 d(gates.entranceDir.x, 0.0f, gates.entranceDir.z);
        if (glm::length(d) > 1e-6f) {
            d = glm::normalize(d);
            const glm::vec3 delta = *hit - gates.entrance;
            queueDraft.customPlacement = 1;
            // The hit is expressed in the entrance's frame: customZ is the distance along the
            // entrance direction and customX the distance across it, each rounded to 0.5. Example:
            // direction (0, 0, 1) and a hit 3.2 m in x and 4.7 m in z from the entrance give -3.2
            // across and 4.7 along, before rounding.
            queueDraft.customX = roundTo(-d.z * delta.x + d.x * delta.z, 0.5f);
            queueDraft.customZ = roundTo(d.x * delta.x + d.z * delta.z, 0.5f);
            queuePreviewValid = true;
        }
    }
    if (queuePreviewValid && ctx.input->buttonPressed(0)) {
        // The draft is copied, so the committed queue is the one previewed this frame. The maze is
        // switched on whatever the draft held.
        const coasters::QueueSettings draft = queueDraft;
        editCoaster(queueRide, "Colocar la cola", [&](Coaster& c) {
            c.queue = draft;
            c.queue.mazeEnabled = 1;
            return true;
        });
        // Placement ends on the click even when editCoaster records no step because the queue
        // already matched.
        placingQueue = false;
        setStatus("Laberinto colocado: une un camino al arco verde de su entrada.", 0);
        return;
    }
    // A right click leaves queue placement without changing the record.
    if (ctx.rightClick) placingQueue = false;
}

void CoasterTool::updateMove(const ToolContext& ctx) {
    const Coaster* record = store->find(movingRide);
    // When the ride is no longer live, move mode ends without a message.
    if (!record) {
        moving = false;
        return;
    }
    // R adds a step and Shift+R removes one. The count is unbounded, and only transformRide turns
    // it into an angle.
    if (keyPressed(ctx, keys::letter('R'))) moveSteps += shiftHeld(*ctx.input) ? -1 : 1;
    moveTargetValid = false;
    const std::optional<glm::vec3> hit = terrain->raycast(mouseRay(ctx), kPickRange);
    if (hit) {
        glm::vec3 target;
        // Flat rides snap to whole metres and stand on the highest ground under their footprint.
        // They must pass canPlaceFlatRide with themselves ignored.
        if (record->kind == coasters::FlatRide) {
            const coasters::FlatRideType type = coasters::FlatRideType(record->flatType);
            target.x = std::round(hit->x);
            target.z = std::round(hit->z);
            target.y = groundHeightUnder(type, target.x, target.z);
            moveFits = canPlaceFlatRide(type, target, movingRide);
        } else {
            const glm::vec3 s = record->station;
            // Track rides keep the station's height above the ground. A station at 16 over ground
            // 12 gives h = 4, so a target over ground 9.3 lands at 13.3 before the 0.25 snap. A
            // station off the terrain uses 1.5.
            const float h = onTerrain(s.x, s.z) ? s.y - terrain->heightAt(s.x, s.z) : 1.5f;
            target.x = roundTo(hit->x, 2.0f);
            target.z = roundTo(hit->z, 2.0f);
            target.y = roundTo(terrain->heightAt(target.x, target.z) + h, 0.25f);
            // There is no fit test for track rides, so a move of one is always accepted.
            moveFits = true;
        }
        moveTarget = target;
        moveTargetValid = true;
        // A click on a spot that does not fit only warns, and move mode stays on.
        if (ctx.input->buttonPressed(0)) {
            if (moveFits) {
                const bool flat = record->kind == coasters::FlatRide;
                moveRide(movingRide, moveTarget, moveSteps);
                selectedRide = movingRide;
                moving = false;
                setStatus(flat ? "Atracción movida. Conecta un camino hasta ella."
                               : "Montaña rusa movida con toda su vía. Une un camino a su entrada.",
                          0);
                return;
            }
            setStatus("No cabe aquí: está demasiado cerca de otra atracción o del borde", 1);
        }
    }
    // A right click ends the move and leaves the record untouched.
    if (ctx.rightClick) {
        moving = false;
        setStatus("Movimiento cancelado", 0);
    }
}

void CoasterTool::updateFlatPlacement(const ToolContext& ctx) {
    // R turns the ghost by 45 degrees and Shift+R turns it back.
    if (keyPressed(ctx, keys::letter('R'))) placementYaw += (shiftHeld(*ctx.input) ? -45.0f : 45.0f) * kDegree;
    const std::optional<glm::vec3> hit = terrain->raycast(mouseRay(ctx), kPickRange);
    if (hit) {
        const float x = std::round(hit->x), z = std::round(hit->z);
        hoverPoint = {x, groundHeightUnder(placingFlatType, x, z), z};
        hoverValid = true;
        flatGhostFits = canPlaceFlatRide(placingFlatType, hoverPoint, std::nullopt);
        if (ctx.input->buttonPressed(0)) {
            // The fit test runs before createFlatRide, which only checks that the centre is on the
            // terrain. Either refusal leaves the same warning.
            if (flatGhostFits && createFlatRide(placingFlatType, hoverPoint, placementYaw) != kNoRide) {
                placingFlat = false;
                setStatus("¡Atracción colocada! Ya funciona: conecta un camino cerca para que lleguen visitantes.", 0);
                return;
            }
            setStatus("No cabe aquí: está demasiado cerca de otra atracción o del borde", 1);
        }
    }
    if (ctx.rightClick) placingFlat = false;
}

void CoasterTool::updateTrackPlacement(const ToolContext& ctx) {
    // R turns the station by 90 degrees and Shift+R turns it back.
    if (keyPressed(ctx, keys::letter('R'))) placementYaw += (shiftHeld(*ctx.input) ? -90.0f : 90.0f) * kDegree;
    const std::optional<glm::vec3> hit = terrain->raycast(mouseRay(ctx), kPickRange);
    // Without a hit the old hoverPoint is kept, but hoverValid stays false, so no ghost is drawn.
    if (!hit) return;
    const float x = roundTo(hit->x, 2.0f), z = roundTo(hit->z, 2.0f);
    // Slides start at the chosen tower height above the ground and other kinds 1.5 m up. x and z
    // snap to 2 m and the height to 0.25 m, as in updateMove.
    const float lift = placingKind == coasters::WaterSlide ? towerHeight : 1.5f;
    hoverPoint = {x, roundTo(terrain->heightAt(x, z) + lift, 0.25f), z};
    hoverValid = true;
    // Placement ends only when creation succeeds; otherwise createCoaster's warning stays and the
    // player can click again.
    if (ctx.input->buttonPressed(0) && createCoaster(hoverPoint, placementYaw, placingKind) != kNoRide)
        placingTrack = false;
}

// [SECTION] Picking

void CoasterTool::updatePicking(const ToolContext& ctx) {
    const bool left = ctx.input->buttonPressed(0);
    // Nothing is picked without a click.
    if (!left && !ctx.rightClick) return;
    const render::Ray ray = mouseRay(ctx);
    // Track pieces are tried first for both buttons; the result holds the ride index and the piece
    // index.
    const std::optional<std::pair<uint64_t, uint64_t>> piece = rides->pickTrackPiece(ray, kPickRadius);
    if (left) {
        if (piece) {
            selectedRide = piece->first;
            const Coaster* c = store->find(piece->first);
            // A station piece selects its ride but never a piece, so it cannot be nudged or edited
            // through the selection.
            if (c && piece->second < c->pieces.size() && c->pieces[piece->second].type != uint8_t(PieceType::Station))
                selectedPiece = piece->second;
            else
                selectedPiece.reset();
        } else {
            selectedPiece.reset();
            // A miss on every ride keeps the current ride selected and only drops the piece.
            if (const std::optional<uint64_t> ride = rides->pickRide(ray, kPickRadius)) selectedRide = *ride;
        }
        return;
    }
    if (!piece) return;
    const Coaster* c = store->find(piece->first);
    // A right click deletes the picked piece unless it is a station piece; deletePiece records its
    // own step.
    if (c && piece->second < c->pieces.size() && c->pieces[piece->second].type != uint8_t(PieceType::Station))
        deletePiece(piece->first, piece->second);
}

// [SECTION] Previews

void CoasterTool::drawOverlay(render::Renderer&) {
    // Previews follow their own priority: move, queue, flat ghost, track ghost, then the selected
    // ride.
    if (moving && moveTargetValid) {
        const Coaster* record = store->find(movingRide);
        if (!record) return;
        // The moved record is rebuilt every frame from the stored one, so it follows any change
        // made to the ride during the move.
        const Coaster moved = transformRide(*record, moveTarget, moveSteps);
        if (moved.kind == coasters::FlatRide) {
            rides->drawFlatRideGhost(coasters::FlatRideType(moved.flatType), moved.station, moved.stationYaw, moveFits);
            return;
        }
        // The track path is retraced only when the step count or the target has changed since the
        // last trace.
        if (!movePreviewValid || movePreviewKey.first != moveSteps || movePreviewKey.second != moveTarget) {
            movePreviewPath = coasters::buildTrackPath(moved);
            movePreviewKey = {moveSteps, moveTarget};
            movePreviewValid = true;
        }
        rides->drawTrackPreview(movePreviewPath, moveFits);
        return;
    }
    if (placingQueue && queuePreviewValid) {
        rides->drawQueuePreview(queueRide, queueDraft, true);
        return;
    }
    if (placingFlat && hoverValid) {
        rides->drawFlatRideGhost(placingFlatType, hoverPoint, placementYaw, flatGhostFits);
        return;
    }
    if (placingTrack && hoverValid) {
        // The ghost uses the same station counts as createCoaster, so its length matches what a
        // click creates, though its kind stays RollerCoaster.
        Coaster ghost = newRecord(coasters::RollerCoaster);
        ghost.station = hoverPoint;
        ghost.stationYaw = placementYaw;
        int32_t stations = stationPieces;
        if (placingKind == coasters::WaterSlide || placingKind == coasters::MotorbikeCircuit) stations = 1;
        else if (placingKind == coasters::BoatRiver) stations = 3;
        for (int32_t i = 0; i < stations; ++i) ghost.pieces.push_back({uint8_t(PieceType::Station), 0, {}});
        rides->drawTrackPreview(coasters::buildTrackPath(ghost), true);
        return;
    }
    if (!selectedRide) return;
    const Coaster* record = store->find(*selectedRide);
    // Flat rides have no track previews.
    if (!record || record->kind == coasters::FlatRide) return;
    drawSelectionPreviews(*record);
}

void CoasterTool::drawSelectionPreviews(const Coaster& R) {
    const bool chain = hoveredChain ? *hoveredChain : chainEverywhere;
    if (!hasSelectedPiece()) {
        // Closing is offered only for open roller coasters and boat rivers with at least six
        // pieces.
        const bool closable = !R.closed && (R.kind == coasters::RollerCoaster || R.kind == coasters::BoatRiver) &&
                              R.pieces.size() >= 6;
        // Shown while no palette button is hovered, or while the close hint itself is hovered.
        if (closable && (!pieceHovered || closeHintHovered)) {
            const coasters::ClosurePreview& closure = cachedClosure(R);
            coasters::TrackPath path;
            path.samples = closure.samples;
            rides->drawClosurePreview(path, closure.smooth != 0);
        }
        // The append preview needs a hovered palette piece and an open track.
        if (!pieceHovered || R.closed) return;
        bool needsLevel = false;
        const bool fits = canAppendPiece(R, hoveredPiece, needsLevel);
        coasters::TrackPath path;
        coasters::TrackCursor cursor = cachedEndCursor(R);
        const uint16_t next = uint16_t(R.pieces.size());
        coasters::TrackPiece piece{uint8_t(hoveredPiece), uint8_t(chain ? 1 : 0), {}};
        // When the end must be levelled first, a Level piece is traced at index next and the
        // hovered piece at next + 1, both from the same cursor.
        if (needsLevel) {
            coasters::tracePiece(&path, cursor, {uint8_t(PieceType::Level), uint8_t(chain ? 1 : 0), {}}, next,
                                 R.bankDegrees, false, false);
            coasters::tracePiece(&path, cursor, piece, uint16_t(next + 1), R.bankDegrees, false, false);
        } else {
            // Banking carries over from the last piece only when bankContinues says the two types
            // join.
            const bool continues = !R.pieces.empty() && coasters::bankContinues(R.pieces.back().type, piece.type);
            coasters::tracePiece(&path, cursor, piece, next, R.bankDegrees, continues, false);
        }
        if (R.hasPieceOffsets()) R.applyOffsetsFrom(path, coasters::piecesLength(R, R.pieces.size()));
        bool valid = fits;
        for (const coasters::TrackSample& s : path.samples) {
            if (!terrain->contains(s.position.x, s.position.z)) continue;
            // A sample on the terrain makes the preview invalid when it lies below ground + 0.75:
            // over ground 10, y 10.7 gives 9.75 < 9.8. Samples off the terrain are not tested.
            if (s.position.y - 0.95f < terrain->heightAt(s.position.x, s.position.z) - 0.2f) valid = false;
        }
        rides->drawTrackPreview(path, valid);
        return;
    }

    const uint64_t c = *selectedPiece;
    const std::vector<coasters::TrackCursor>& C = cachedPieceCursors(R);
    if (!pieceHovered) {
        // The selected piece's path is cached by (ride version, piece index) and retraced only
        // when either changes.
        if (selectedPieceKey != std::pair<uint64_t, uint64_t>(R.version, c)) {
            selectedPiecePath = coasters::buildPathSection(R, c, c, c < C.size() ? &C[c] : nullptr);
            selectedPieceKey = {R.version, c};
        }
        rides->drawSelectedPiece(selectedPiecePath);
        return;
    }
    // The edit is replanned only when the chain flag, insert mode, hovered type, piece or version
    // differs from the last key.
    const EditPreviewKey key{chain, insertAfter, uint8_t(hoveredPiece), c, R.version, true};
    if (!(key == editPreviewKey)) {
        editPreviewKey = key;
        uint64_t newIndex = 0;
        const std::optional<Coaster> plan = planPieceEdit(R, c, hoveredPiece, insertAfter, chain, newIndex);
        editPlanValid = plan.has_value();
        if (plan) {
            // The preview runs from the inserted or replaced piece to the end; when inserting
            // after, it starts one past the selection. It starts from the original record's cursor
            // at that index when one exists.
            const uint64_t from = insertAfter ? c + 1 : c;
            editPreviewPath = coasters::buildPathSection(*plan, from, plan->pieces.size() - 1,
                                                         from < C.size() ? &C[from] : nullptr);
            editPlanClosed = plan->closed != 0;
            if (editPlanClosed) {
                // A closed plan also gets its closing curve, which is drawn only while the plan is
                // valid.
                const coasters::ClosurePreview closure = coasters::planClosure(*plan);
                editPreviewClosure.samples = closure.samples;
                editPreviewClosureSmooth = closure.smooth;
            }
        } else {
            // An edit that cannot be planned shows just the selected piece, drawn as invalid.
            editPreviewPath = coasters::buildPathSection(R, c, c, c < C.size() ? &C[c] : nullptr);
            editPlanClosed = false;
        }
    }
    rides->drawTrackPreview(editPreviewPath, editPlanValid);
    if (editPlanValid && editPlanClosed) rides->drawClosurePreview(editPreviewClosure, editPreviewClosureSmooth != 0);
}

} // namespace zlvr::game
