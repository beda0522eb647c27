/*
 * Creates, moves, turns and deletes rides by editing the records of the CoasterStore, and wraps
 * each change in one undo step. Every change goes through editCoaster or addRide. Each of these
 * copies the whole ride vector before and after the change, and recordRestore registers closures
 * that put either copy back with assignFrom. editCoaster drops an edit that leaves the record
 * equal under sameRecord, so a move or turn that changes nothing leaves no step. Creation builds a
 * record with newRecord, fills in the kind's name, colours and station pieces, and hands it to
 * addRide, which also selects the new ride.
 */
#include "game/CoasterTool.h"

// [SECTION] Rules shared with the panels
// [SECTION] State and the edit transaction
// [SECTION] Creation
// [SECTION] Flat-ride placement
// [SECTION] Move, turn and delete

#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "game/UndoHistory.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>
#include <imgui.h>

namespace zlvr::game {

using coasters::Coaster;
using coasters::CoasterStore;
using coasters::FlatRideType;
using coasters::RideKind;

namespace {

// Palette indices for a flat ride's three colour slots; createFlatRide copies them into mainColor,
// supportColor and carColor.
struct FlatColours {
    uint8_t main, structure, third;
};
// One entry per flat ride type, indexed by the type's numeric value; createFlatRide clamps the
// index to the last entry.
constexpr FlatColours kFlatColours[coasters::kFlatRideTypeCount] = {
    {2, 0, 0}, {6, 0, 4}, {2, 9, 8}, {7, 4, 6}, {5, 0, 3}, {1, 9, 8}, {4, 0, 2},
};

// Field-by-field equality of two queue settings, used by sameRecord so that a queue-only edit
// still counts as a change.
bool sameQueue(const coasters::QueueSettings& a, const coasters::QueueSettings& b) {
    return a.mazeEnabled == b.mazeEnabled && a.legacyRows == b.legacyRows && a.legacyRowLength == b.legacyRowLength &&
           a.fenceStyle == b.fenceStyle && a.awning == b.awning && a.waitingCabins == b.waitingCabins &&
           a.side == b.side && a.capacity == b.capacity && a.customPlacement == b.customPlacement &&
           a.customX == b.customX && a.customZ == b.customZ && a.quarterTurns == b.quarterTurns;
}

// Everything but the version: an edit that leaves this equal changed nothing.
bool sameRecord(const Coaster& a, const Coaster& b) {
    // A different piece count is already a change. Otherwise the pieces are compared one by one,
    // on type, chain flag and offset only.
    if (a.pieces.size() != b.pieces.size()) return false;
    for (size_t i = 0; i < a.pieces.size(); ++i) {
        const coasters::TrackPiece& p = a.pieces[i];
        const coasters::TrackPiece& q = b.pieces[i];
        if (p.type != q.type || p.chainLift != q.chainLift || p.offset != q.offset) return false;
    }
    return a.kind == b.kind && a.flatType == b.flatType && a.name == b.name && a.station == b.station &&
           a.stationYaw == b.stationYaw && a.closed == b.closed && a.bankDegrees == b.bankDegrees &&
           a.mainColor == b.mainColor && a.supportColor == b.supportColor && a.supportStyle == b.supportStyle &&
           a.carColor == b.carColor && a.carsPerTrain == b.carsPerTrain && a.trainCount == b.trainCount &&
           a.blendDistance == b.blendDistance && sameQueue(a.queue, b.queue) && a.exists == b.exists;
}

// Undo and redo restore whole-vector copies; the store restamps every
// version so that every ride is rebuilt from what was restored.
void recordRestore(UndoHistory& undo, const terrain::TerrainGrid& terrain, CoasterStore* store, const char* label,
                   std::shared_ptr<const std::vector<Coaster>> before,
                   std::shared_ptr<const std::vector<Coaster>> after) {
    undo.begin(label);
    // Both closures hold the shared copies, so each undo or redo restores the full vector as it
    // was, including rides other than the edited one.
    undo.add([store, before] { store->assignFrom(*before); }, [store, after] { store->assignFrom(*after); });
    undo.commit(terrain);
}

} // namespace

// [SECTION] Rules shared with the panels

uint32_t maxTrainsFor(bool closed, float pathLength, uint32_t carsPerTrain, float carSpacing) {
    // An open track runs one train, whatever its length.
    if (!closed) return 1;
    // Each train needs the length of its cars plus a gap of 25, and a carsPerTrain of 0 counts as
    // 1. Example: length 200, 5 cars and spacing 10 give 200 / 75 = 2.67, truncated to 2.
    const float fit = std::trunc(pathLength / (float(std::max<uint32_t>(carsPerTrain, 1)) * carSpacing + 25.0f));
    // Clamped to 1..6. Length 600, 4 cars and spacing 12.5 give 8, which is returned as 6; a track
    // too short for one train still gets 1.
    return uint32_t(std::clamp(fit, 1.0f, 6.0f));
}

// RollerCoaster, and any kind not listed here, falls to the default coaster message.
std::string pieceNotForKindMessage(RideKind kind) {
    switch (kind) {
    case coasters::WaterSlide: return "Esta pieza no se puede usar en un tobogán";
    case coasters::BoatRiver: return "Esta pieza no se puede usar en un río de barcas";
    case coasters::MotorbikeCircuit: return "Esta pieza no se puede usar en un circuito de motos";
    case coasters::FlatRide: return "Esta pieza no se puede usar en una atracción plana";
    default: return "Esta pieza no se puede usar en una montaña rusa";
    }
}

// [SECTION] State and the edit transaction

CoasterTool::CoasterTool(terrain::TerrainGrid& terrain, CoasterStore& store, coasters::RideSystem& rides,
                         UndoHistory& undo)
    : terrain(&terrain), store(&store), rides(&rides), undo(&undo) {}

// Edits check this first, so a stale index left in the selection or move state is refused before
// the vector is indexed.
bool CoasterTool::live(uint64_t ride) const { return store->find(ride) != nullptr; }

// The bounds are inclusive: a point exactly on 0 or on the extent counts as on the terrain.
bool CoasterTool::onTerrain(float x, float z) const {
    const float S = terrain->extent();
    return x >= 0.0f && x <= S && z >= 0.0f && z <= S;
}

// Deleted records stay in the vector with exists clear, so the vector's size would overcount. This
// count numbers the names of new rides.
uint64_t CoasterTool::liveRideCount() const {
    uint64_t n = 0;
    for (const Coaster& c : store->coasters) n += c.exists ? 1 : 0;
    return n;
}

// statusTime falls back to 0 when no ImGui context exists, so the call also works outside a frame.
void CoasterTool::setStatus(std::string text, int32_t warning) {
    statusText = std::move(text);
    statusWarning = warning;
    statusTime = ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
}

// The before snapshot is taken before edit runs, and the record is then compared with that
// snapshot's copy of the same index. An edit that writes back the same values therefore records no
// step and marks nothing changed.
bool CoasterTool::editCoaster(uint64_t ride, const char* label, const std::function<bool(Coaster&)>& edit) {
    if (!live(ride)) return false;
    auto before = std::make_shared<const std::vector<Coaster>>(store->coasters);
    Coaster& record = store->coasters[ride];
    if (!edit(record)) return false;
    if (sameRecord(record, (*before)[ride])) return false;
    // The after snapshot is taken only once the change is marked, so it holds the store's state
    // following markChanged.
    store->markChanged(ride);
    auto after = std::make_shared<const std::vector<Coaster>>(store->coasters);
    recordRestore(*undo, *terrain, store, label, std::move(before), std::move(after));
    return true;
}

// Unlike editCoaster, there is no sameRecord check here: adding a ride always records a step, and
// the new ride becomes the selection.
uint64_t CoasterTool::addRide(Coaster record, const char* label) {
    auto before = std::make_shared<const std::vector<Coaster>>(store->coasters);
    const uint64_t index = store->add(std::move(record));
    auto after = std::make_shared<const std::vector<Coaster>>(store->coasters);
    recordRestore(*undo, *terrain, store, label, std::move(before), std::move(after));
    selectedRide = index;
    return index;
}

// Version 0 marks a record that was never stamped, and the track caches trace such a record every
// time. Values that depend on the kind are left to the callers.
Coaster CoasterTool::newRecord(RideKind kind) const {
    Coaster c;
    c.kind = kind;
    c.queue = coasters::QueueSettings{};
    c.exists = 1;
    c.version = 0;
    return c;
}

// [SECTION] Creation

uint64_t CoasterTool::createCoaster(glm::vec3 position, float yaw, RideKind kind) {
    // Only the station's horizontal position is tested; its height is taken as given.
    if (!onTerrain(position.x, position.z)) {
        setStatus("La estación tiene que quedar dentro del terreno", 1);
        return kNoRide;
    }
    // Counted before the new record is added, so the first ride in an empty park is numbered 1.
    // Rides of every kind count.
    const uint64_t liveCount = liveRideCount();
    Coaster c = newRecord(kind);
    const char* kindName = "?";
    switch (kind) {
    case coasters::RollerCoaster: kindName = "Montaña rusa"; break;
    case coasters::WaterSlide: kindName = "Tobogán"; break;
    case coasters::FlatRide: kindName = "Atracción plana"; break;
    case coasters::BoatRiver: kindName = "Río de barcas"; break;
    case coasters::MotorbikeCircuit: kindName = "Circuito de motos"; break;
    }
    c.name = fmt::format("{} {}", kindName, liveCount + 1);
    switch (kind) {
    case coasters::MotorbikeCircuit:
        c.mainColor = 3;
        c.supportColor = 8;
        c.bankDegrees = 45.0f;
        break;
    case coasters::BoatRiver:
        c.mainColor = 8;
        c.supportColor = 8;
        c.carColor = 8;
        c.carsPerTrain = 3;
        break;
    case coasters::WaterSlide:
        // Slides cycle through five main colours by the live ride count: with 7 live rides, 7 % 5
        // + 3 = 5.
        c.mainColor = uint8_t(liveCount % 5 + 3);
        c.supportColor = 0;
        break;
    default: break;
    }
    c.station = position;
    c.stationYaw = yaw;
    // Station length depends on the kind: one piece for slides and motorbike circuits, three for
    // boat rivers, and the panel's stationPieces (5 unless changed) for the others.
    int32_t stations = stationPieces;
    if (kind == coasters::WaterSlide || kind == coasters::MotorbikeCircuit) stations = 1;
    else if (kind == coasters::BoatRiver) stations = 3;
    // Each station piece starts without chain lift and with a default-constructed offset.
    for (int32_t i = 0; i < stations; ++i) c.pieces.push_back({uint8_t(coasters::PieceType::Station), 0, {}});
    return addRide(std::move(c), "Nueva montaña rusa");
}

uint64_t CoasterTool::createFlatRide(FlatRideType type, glm::vec3 position, float yaw) {
    if (!onTerrain(position.x, position.z)) {
        setStatus("No cabe aquí: está demasiado cerca de otra atracción o del borde", 1);
        return kNoRide;
    }
    // Counts only live flat rides of the same type, so names are numbered per type: with two
    // carousels live, the next one gets 3.
    uint64_t sameType = 0;
    for (const Coaster& c : store->coasters)
        if (c.exists && c.kind == coasters::FlatRide && c.flatType == uint8_t(type)) ++sameType;
    Coaster c = newRecord(coasters::FlatRide);
    c.flatType = uint8_t(type);
    c.name = fmt::format("{} {}", coasters::flatRideInfo(type).name, sameType + 1);
    // The station's height is the highest ground under the footprint; the y of position is
    // ignored.
    c.station = {position.x, groundHeightUnder(type, position.x, position.z), position.z};
    c.stationYaw = yaw;
    const FlatColours& colours = kFlatColours[std::min<uint32_t>(uint8_t(type), coasters::kFlatRideTypeCount - 1)];
    c.mainColor = colours.main;
    c.supportColor = colours.structure;
    c.carColor = colours.third;
    return addRide(std::move(c), "Nueva atracción");
}

// [SECTION] Flat-ride placement

float CoasterTool::groundHeightUnder(FlatRideType type, float x, float z) const {
    // Samples the centre and eight points 45 degrees apart at 0.6 x radius, so with radius 10 the
    // ring lies 6 m out. Ring points off the terrain are skipped but the centre never is, so the
    // result is at least the centre's height.
    const float r = coasters::flatRideInfo(type).radius;
    float h = terrain->heightAt(x, z);
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4.0f;
        const float px = x + 0.6f * r * std::cos(a);
        const float pz = z + 0.6f * r * std::sin(a);
        if (onTerrain(px, pz)) h = std::max(h, terrain->heightAt(px, pz));
    }
    return h;
}

bool CoasterTool::canPlaceFlatRide(FlatRideType type, glm::vec3 position, std::optional<uint64_t> ignore) const {
    const float r = coasters::flatRideInfo(type).radius;
    const float S = terrain->extent();
    // The whole radius must stay inside the terrain: with extent 256 and radius 8, the centre must
    // lie within 8..248 on both axes. The negated form also rejects NaN coordinates.
    if (!(position.x >= r && position.x <= S - r && position.z >= r && position.z <= S - r)) return false;
    for (uint64_t i = 0; i < store->coasters.size(); ++i) {
        const Coaster& c = store->coasters[i];
        // Only live flat rides block one another; track rides are not tested. `ignore` lets a ride
        // that is being moved skip itself.
        if (!c.exists || c.kind != coasters::FlatRide || (ignore && *ignore == i)) continue;
        const float r2 = coasters::flatRideInfo(c.flatType).radius;
        const float d = glm::length(glm::vec2(c.station.x - position.x, c.station.z - position.z));
        // Footprints may overlap by a fifth: radii 8 and 6 need at least 0.8 x 14 = 11.2 m between
        // the centres.
        if (d < 0.8f * (r + r2)) return false;
    }
    return true;
}

// [SECTION] Move, turn and delete

Coaster CoasterTool::transformRide(const Coaster& record, glm::vec3 position, int32_t steps) const {
    Coaster c = record;
    // Flat rides turn in 45-degree steps and track rides in 90-degree steps; negative steps turn
    // the other way.
    const float a = float(steps) * (record.kind == coasters::FlatRide ? kPi / 4.0f : kPi / 2.0f);
    c.station = position;
    c.stationYaw += a;
    // Each piece offset is rotated by the same angle as the yaw. With one track step (a = 90
    // degrees), an offset (2, 0, 0) becomes (0, 0, -2); y is untouched.
    const float ca = std::cos(a), sa = std::sin(a);
    for (coasters::TrackPiece& p : c.pieces) {
        // About +Y, the same sense as the yaw.
        const glm::vec3 o = p.offset;
        p.offset = {ca * o.x + sa * o.z, o.y, -sa * o.x + ca * o.z};
    }
    return c;
}

bool CoasterTool::moveRide(uint64_t ride, glm::vec3 position, int32_t steps) {
    if (!live(ride)) return false;
    // The moved record is built before the transaction, from the stored record. The lambda then
    // copies it over but keeps the version that is currently stored.
    const Coaster moved = transformRide(store->coasters[ride], position, steps);
    // Returns true for any live ride, even when no step is recorded. For example, zero steps to
    // the current station leave sin 0 and cos 1, so sameRecord finds no change.
    editCoaster(ride, "Mover atracción", [&](Coaster& c) {
        const uint64_t version = c.version;
        c = moved;
        c.version = version;
        return true;
    });
    return true;
}

void CoasterTool::startMove(uint64_t ride) {
    if (!live(ride)) return;
    // Ends the placement modes and drops the piece selection so that only the move drives the
    // mouse. Clearing the target and preview flags makes drawOverlay wait for the next raycast.
    movingRide = ride;
    moving = true;
    moveSteps = 0;
    moveTargetValid = false;
    movePreviewValid = false;
    placingTrack = placingFlat = placingQueue = false;
    selectedPiece.reset();
    setStatus("Moviendo: mueve el ratón, R para girar, clic para dejarla (clic derecho o Esc: cancelar)", 0);
}

bool CoasterTool::turnRide(uint64_t ride, float radians) {
    // Only the yaw changes; piece offsets stay as stored. A turn by 0 records no step.
    return editCoaster(ride, "Girar atracción", [&](Coaster& c) {
        c.stationYaw += radians;
        return true;
    });
}

bool CoasterTool::deleteRide(uint64_t ride) {
    // Deleting is an edit that clears exists. The record keeps its index, so the indices of other
    // rides stay valid and undo restores the ride in place.
    const bool done = editCoaster(ride, "Borrar atracción", [](Coaster& c) {
        c.exists = 0;
        return true;
    });
    // The selection is cleared only when a step was recorded; a refused delete keeps it.
    if (done) {
        selectedRide.reset();
        selectedPiece.reset();
    }
    return done;
}

} // namespace zlvr::game
