/*
 * Edits the track of a tracked ride: appending pieces at the open end, closing and reopening the
 * circuit, inserting, replacing or deleting a piece in the middle, and nudging one piece's offset.
 * Start cursors, the end cursor and the closure plan are cached per record version, so per-frame
 * UI queries need not rebuild the path. Middle edits are planned on a copy of the record by
 * planPieceEdit, which also inserts Level pieces where they are needed. applyPieceEdit then
 * commits only the planned piece list through editCoaster and moves the selection. The edit
 * lambdas return false where a change does not apply.
 */
#include "game/CoasterTool.h"

// [SECTION] Track caches
// [SECTION] Appending and closing
// [SECTION] Editing in the middle
// [SECTION] Nudging the selected piece

#include "coasters/RideSystem.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zlvr::game {

using coasters::Coaster;
using coasters::PieceType;
using coasters::TrackCursor;
using coasters::TrackPiece;

namespace {

// Station, brake and booster pieces never carry the chain.
TrackPiece pieceWithChain(PieceType type, bool chain) {
    TrackPiece p;
    p.type = uint8_t(type);
    // chainLift is set only when it is asked for and the piece type has no flags in its pieceInfo.
    p.chainLift = chain && coasters::pieceInfo(type).flags == 0 ? 1 : 0;
    return p;
}

bool isStation(const Coaster& c, uint64_t index) {
    // An index past the end counts as not a station.
    return index < c.pieces.size() && c.pieces[index].type == uint8_t(PieceType::Station);
}

} // namespace

// [SECTION] Track caches

const TrackCursor& CoasterTool::cachedEndCursor(const Coaster& record) {
    // A cache is rebuilt when the record's version differs from the stored one. Version 0 always
    // rebuilds, so a record without a version is never served an old result. trackCacheBuilds
    // counts every rebuild.
    if (endCursorCache.version != record.version || record.version == 0) {
        endCursorCache.version = record.version;
        // The end cursor is taken as the last entry of the start cursors.
        endCursorCache.cursor = coasters::pieceStartCursors(record).back();
        ++trackCacheBuilds;
    }
    return endCursorCache.cursor;
}

const std::vector<TrackCursor>& CoasterTool::cachedPieceCursors(const Coaster& record) {
    if (pieceCursorCache.version != record.version || record.version == 0) {
        pieceCursorCache.version = record.version;
        pieceCursorCache.cursors = coasters::pieceStartCursors(record);
        ++trackCacheBuilds;
    }
    return pieceCursorCache.cursors;
}

const coasters::ClosurePreview& CoasterTool::cachedClosure(const Coaster& record) {
    if (closureCache.version != record.version || record.version == 0) {
        closureCache.version = record.version;
        closureCache.closure = coasters::planClosure(record);
        ++trackCacheBuilds;
    }
    return closureCache.closure;
}

bool CoasterTool::hasSelectedPiece() const {
    // True only for an existing, non-flat ride whose selected index is in range and is not a
    // station piece, which the middle edits refuse.
    if (!selectedRide || !selectedPiece) return false;
    const Coaster* c = store->find(*selectedRide);
    if (!c || c->kind == coasters::FlatRide) return false;
    return *selectedPiece < c->pieces.size() && !isStation(*c, *selectedPiece);
}

// [SECTION] Appending and closing

bool CoasterTool::canAppendPiece(const Coaster& record, PieceType type, bool& needsLevel) {
    // needsLevel is cleared first, so a refusal never leaves an earlier true in it.
    needsLevel = false;
    if (record.closed || !coasters::pieceAllowedForKind(record.kind, type)) return false;
    const TrackCursor& end = cachedEndCursor(record);
    if (end.acceptsPiece(type)) return true;
    // When the end does not accept the type, one Level piece is traced, with no output, onto a
    // copy of the end cursor to see whether the type fits after it. Only a single Level is tried.
    TrackCursor levelled = end;
    coasters::tracePiece(nullptr, levelled, {uint8_t(PieceType::Level), 0, {}}, 0, record.bankDegrees, false, false);
    if (levelled.acceptsPiece(type)) {
        needsLevel = true;
        return true;
    }
    return false;
}

bool CoasterTool::addPiece(uint64_t ride, PieceType type, bool chain) {
    bool appended = false;
    // Checked again inside the edit, against a freshly built path rather than the cache. appended
    // tells the caller whether the piece was actually pushed.
    editCoaster(ride, "Pieza de vía", [&](Coaster& c) {
        if (c.closed || !coasters::pieceAllowedForKind(c.kind, type)) return false;
        if (!coasters::buildTrackPath(c).endCursor.acceptsPiece(type)) return false;
        c.pieces.push_back(pieceWithChain(type, chain));
        appended = true;
        return true;
    });
    return appended;
}

bool CoasterTool::addPieceAssisted(uint64_t ride, PieceType type, bool chain) {
    if (!live(ride)) {
        setStatus("Esa pieza no encaja aquí", 1);
        return false;
    }
    bool needsLevel = false;
    // The check uses the cached end cursor of this record. The edit then pushes the Level piece
    // first when one is needed.
    const Coaster& record = store->coasters[ride];
    if (!canAppendPiece(record, type, needsLevel)) {
        if (!coasters::pieceAllowedForKind(record.kind, type))
            setStatus(pieceNotForKindMessage(record.kind), 1);
        else
            setStatus("Esa pieza no encaja aquí", 1);
        return false;
    }
    editCoaster(ride, "Pieza de vía", [&](Coaster& c) {
        if (needsLevel) c.pieces.push_back({uint8_t(PieceType::Level), uint8_t(chain ? 1 : 0), {}});
        c.pieces.push_back(pieceWithChain(type, chain));
        return true;
    });
    if (needsLevel)
        setStatus(fmt::format("Se ha puesto \"Nivelar\" antes: \"{}\" necesita la vía horizontal",
                              coasters::pieceInfo(type).name),
                  0);
    else
        setStatus("", 0);

    // Read again from the store, so the closure is planned on the track that includes the new
    // pieces.
    const Coaster& now = store->coasters[ride];
    // Auto-closing needs a roller coaster or boat river with at least six pieces. The gap back to
    // the start must also be smooth, shorter than 14, aligned better than 0.95, and within 1.5 in
    // height. When all this holds, the circuit is closed and the ride is started.
    if ((now.kind == coasters::RollerCoaster || now.kind == coasters::BoatRiver) && now.pieces.size() >= 6) {
        const coasters::ClosurePreview closure = coasters::planClosure(now);
        if (closure.smooth && closure.length < 14.0f && closure.alignment > 0.95f &&
            std::fabs(closure.heightDifference) < 1.5f && closeCircuit(ride)) {
            rides->setRunning(ride, true);
            setStatus("¡Circuito cerrado! El tren ya funciona.", 0);
        }
    }
    return true;
}

bool CoasterTool::closeCircuit(uint64_t ride) {
    return editCoaster(ride, "Cerrar circuito", [](Coaster& c) {
        // Refused when already closed or when there are fewer than three pieces.
        if (c.closed || c.pieces.size() < 3) return false;
        c.closed = 1;
        return true;
    });
}

bool CoasterTool::removeLastPiece(uint64_t ride) {
    return editCoaster(ride, "Quitar pieza", [](Coaster& c) {
        // On a closed circuit the first removal only reopens it. Later removals pop pieces, always
        // leaving at least one.
        if (c.closed) {
            c.closed = 0;
            return true;
        }
        if (c.pieces.size() < 2) return false;
        c.pieces.pop_back();
        return true;
    });
}

// [SECTION] Editing in the middle

std::optional<Coaster> CoasterTool::planPieceEdit(const Coaster& record, uint64_t index,
                                                  std::optional<PieceType> type, bool insert, bool chain,
                                                  uint64_t& newIndex) {
    // Returns the edited copy, or nullopt in several cases: the index is out of range or a station
    // piece, or the new type is a station or not allowed for this kind. newIndex receives the
    // index the selection should move to.
    if (index >= record.pieces.size() || isStation(record, index)) return std::nullopt;
    if (type && (*type == PieceType::Station || !coasters::pieceAllowedForKind(record.kind, *type)))
        return std::nullopt;

    Coaster plan = record;
    uint64_t selection = 0, relevel = 0;
    // With no type the piece is deleted and the selection moves to the piece before it.
    if (!type) {
        plan.pieces.erase(plan.pieces.begin() + std::ptrdiff_t(index));
        selection = index > 0 ? index - 1 : 0;
        relevel = insert ? index + 1 : index;
    } else if (insert) {
        plan.pieces.insert(plan.pieces.begin() + std::ptrdiff_t(index + 1), pieceWithChain(*type, chain));
        selection = relevel = index + 1;
    } else {
        // A replacement keeps the old piece's offset.
        const glm::vec3 offset = plan.pieces[index].offset;
        plan.pieces[index] = pieceWithChain(*type, chain);
        plan.pieces[index].offset = offset;
        selection = relevel = index;
    }

    // relevel is the first index from which Level pieces may go into the plan. Its start cursor
    // comes from the unedited record, and it still fits the plan. After a replace, piece index
    // starts where it did. After an insert, cursor index+1 is the end of piece index, which is
    // where the new piece starts. After a delete, the piece now at index starts where the deleted
    // one did.
    const std::vector<TrackCursor>& cursors = cachedPieceCursors(record);
    const TrackCursor* start = relevel < cursors.size() ? &cursors[relevel] : nullptr;
    std::vector<int32_t> insertedBefore;
    // Fails when the plan cannot be made to fit even with Level pieces.
    if (!plan.insertLevelPieces(&insertedBefore, relevel, start)) return std::nullopt;
    uint64_t shift = 0;
    // insertedBefore[k] counts the Level pieces put before piece k. Summing them up to and
    // including the selection gives the shift: with selection 4 and counts {0,0,1,0,1}, newIndex
    // is 6.
    for (uint64_t k = 0; k <= selection && k < insertedBefore.size(); ++k) shift += uint64_t(insertedBefore[k]);
    newIndex = selection + shift;
    return plan;
}

bool CoasterTool::applyPieceEdit(uint64_t ride, uint64_t index, std::optional<PieceType> type, bool insert,
                                 bool chain, const char* label) {
    if (!live(ride)) return false;
    const Coaster& record = store->coasters[ride];
    uint64_t newIndex = 0;
    const std::optional<Coaster> plan = planPieceEdit(record, index, type, insert, chain, newIndex);
    if (!plan) {
        if (isStation(record, index))
            setStatus("Las piezas de la estación no se pueden cambiar", 1);
        else
            setStatus("Esa pieza no encaja ahí (ni poniendo \"Nivelar\" antes)", 1);
        return false;
    }
    const int64_t oldCount = int64_t(record.pieces.size());
    // Only the planned piece list is committed. The plan's other fields are not copied.
    const std::vector<TrackPiece> pieces = plan->pieces;
    if (!editCoaster(ride, label, [&](Coaster& c) {
            c.pieces = pieces;
            return true;
        }))
        return false;
    // The selection follows the edited piece, shifted past any added Level pieces.
    selectedRide = ride;
    selectedPiece = newIndex;

    const int64_t planned = int64_t(pieces.size());
    // The Level pieces added equal the size change minus the edit's own change: -1 for a delete,
    // +1 for an insert, 0 for a replace. For example, inserting into 10 pieces and ending with 12
    // means one Level.
    const int64_t levels = !type ? planned - oldCount + 1 : insert ? planned - oldCount - 1 : planned - oldCount;
    if (levels < 1)
        setStatus("Hecho: el resto del recorrido se ha recolocado.", 0);
    else
        setStatus(fmt::format("Hecho. Se ha puesto \"Nivelar\" {} {} para que encaje.", levels,
                              levels == 1 ? "vez" : "veces"),
                  0);
    const Coaster& now = store->coasters[ride];
    // On a closed circuit whose closure is no longer smooth, this warning replaces the success
    // message.
    if (now.closed && !coasters::planClosure(now).smooth)
        setStatus("Hecho, pero ahora la unión con la estación es brusca (en rojo): ajusta otras piezas.", 1);
    return true;
}

bool CoasterTool::insertPiece(uint64_t ride, uint64_t index, PieceType type, bool chain) {
    return applyPieceEdit(ride, index, type, true, chain, "Insertar pieza");
}

bool CoasterTool::replacePiece(uint64_t ride, uint64_t index, PieceType type, bool chain) {
    return applyPieceEdit(ride, index, type, false, chain, "Sustituir pieza");
}

bool CoasterTool::deletePiece(uint64_t ride, uint64_t index) {
    if (!applyPieceEdit(ride, index, std::nullopt, false, false, "Borrar pieza")) return false;
    // The selection moved to the piece before the deleted one, which may be a station piece, so it
    // is dropped in that case.
    if (selectedPiece && isStation(store->coasters[ride], *selectedPiece)) selectedPiece.reset();
    return true;
}

// [SECTION] Nudging the selected piece

void CoasterTool::nudgeSelectedPiece(int32_t up, int32_t side, glm::vec3 right, float step) {
    // The sideways direction starts as the given right vector. When the runtime has samples for
    // this piece, it is replaced by the horizontal perpendicular of the forward vector at the
    // piece's middle sample. Samples of the closing stretch are ignored.
    if (!hasSelectedPiece()) return;
    const uint64_t ride = *selectedRide;
    const uint64_t piece = *selectedPiece;
    glm::vec3 change(0.0f, float(up) * step, 0.0f);
    if (side != 0) {
        glm::vec3 dir = right;
        if (const coasters::CoasterRuntime* R = rides->runtime(ride)) {
            int64_t first = -1, last = -1;
            const std::vector<coasters::TrackSample>& samples = R->path.samples;
            for (size_t k = 0; k < samples.size(); ++k) {
                if (samples[k].piece != piece || (samples[k].flags & coasters::kFlagClosing)) continue;
                if (first < 0) first = int64_t(k);
                last = int64_t(k);
            }
            if (first >= 0) {
                const glm::vec3 f = samples[size_t((first + last) / 2)].forward;
                const glm::vec3 r(-f.z, 0.0f, f.x);
                // A nearly vertical forward gives a near-zero perpendicular, so the given right
                // vector is kept.
                if (glm::length(r) >= 0.001f) dir = r;
            }
        }
        if (glm::length(dir) > 0.0f) dir = glm::normalize(dir);
        // Flipped to point to the same side as the given right vector, so a positive side step
        // always moves toward that side.
        if (glm::dot(dir, right) < 0.0f) dir = -dir;
        change += dir * float(side) * step;
    }
    glm::vec3 result(0.0f);
    editCoaster(ride, "Mover trozo de vía", [&](Coaster& c) {
        glm::vec3 o = c.pieces[piece].offset + change;
        // Offsets are rounded to hundredths, and the height is clamped to ±60.
        o = glm::round(o * 100.0f) / 100.0f;
        o.y = std::clamp(o.y, -60.0f, 60.0f);
        c.pieces[piece].offset = o;
        result = o;
        return true;
    });
    // Read back from the store for the status, which shows the height and the horizontal distance
    // of the offset from zero.
    result = store->coasters[ride].pieces[piece].offset;
    setStatus(fmt::format("Trozo movido: altura {:+.1f} m, de lado {:.1f} m", result.y,
                          glm::length(glm::vec2(result.x, result.z))),
              0);
}

} // namespace zlvr::game
