// The rides section of the park file.
//
// Layout: u32 ride count, one core record per ride, then optional blocks that
// each hold one entry per ride (trains, queue, queue placement, piece offsets,
// supports). Older files stop after any block; a missing block keeps the
// record defaults. The writer always writes every block.

#include "coasters/CoasterStore.h"
#include "coasters/QueueLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zlvr::coasters {

namespace {

// Caps checked before anything is sized from a count read from the file.
constexpr uint32_t kMaxRides = 10000;
constexpr uint32_t kMaxPieces = 100000;
constexpr uint32_t kMaxOffsetEntries = 100000;
// Ride names over 1 MiB are rejected.
constexpr uint64_t kMaxNameBytes = 0x100000;
constexpr const char* kDamagedRides = "Atracciones dañadas";
// Parks are about a kilometre across. A station much farther out (or not a
// number at all) can only come from damage, and every mesh, support column,
// tower stair and queue fence measured from it would grow without bound.
constexpr float kMaxStationPlan = 20000.0f;
// Station height gets its own, lower cap than the plan axes.
constexpr float kMaxStationHeight = 5000.0f;

// NaN and infinities fail `isfinite`, so they count as out of range.
bool within(float v, float limit) { return std::isfinite(v) && std::abs(v) <= limit; }

uint8_t clampByte(uint8_t v, uint8_t lo, uint8_t hi) { return std::clamp(v, lo, hi); }

// Written as !(x == 0), so -0.0 counts as unset and NaN as set. Only set offsets are written.
bool offsetSet(const glm::vec3& o) { return !(o.x == 0.0f) || !(o.y == 0.0f) || !(o.z == 0.0f); }

// Without kinds, the kind and flat type stay at the Coaster defaults.
Coaster readCore(ByteReader& in, bool withKinds) {
    Coaster ride;
    if (withKinds) {
        const uint8_t kind = in.readU8();
        // The flat-ride type byte is present only for flat rides, matching the writer.
        if (kind > 4) throw std::runtime_error("Tipo de atracción desconocido");
        ride.kind = RideKind(kind);
        if (kind == FlatRide) {
            const uint8_t flat = in.readU8();
            if (flat >= kFlatRideTypeCount) throw std::runtime_error("Atracción plana desconocida");
            ride.flatType = flat;
        }
    }
    const uint64_t nameBytes = in.readU64();
    // The length is checked against the cap, then against the bytes left, before any copy.
    if (nameBytes > kMaxNameBytes) throw std::runtime_error(kArrayTooLargeMessage);
    if (nameBytes > in.remaining()) throw std::runtime_error(kIncompleteDataMessage);
    ride.name.assign(reinterpret_cast<const char*>(in.data + in.position), size_t(nameBytes));
    in.position += nameBytes;
    ride.station.x = in.readFloat();
    ride.station.y = in.readFloat();
    ride.station.z = in.readFloat();
    ride.stationYaw = in.readFloat();
    if (!within(ride.station.x, kMaxStationPlan) || !within(ride.station.z, kMaxStationPlan) ||
        !within(ride.station.y, kMaxStationHeight) || !std::isfinite(ride.stationYaw))
        throw std::runtime_error(kDamagedRides);
    ride.closed = in.readU8() != 0 ? 1 : 0;
    ride.bankDegrees = in.readFloat();
    ride.mainColor = in.readU8();
    ride.supportColor = in.readU8();
    ride.carColor = in.readU8();
    // The car count is clamped to 1..12 instead of rejected.
    ride.carsPerTrain = clampByte(in.readU8(), 1, 12);
    const uint32_t pieceCount = in.readU32();
    if (pieceCount > kMaxPieces) throw std::runtime_error("Vía dañada");
    // Two bytes per piece: a count the payload cannot hold is cut short here,
    // before anything is reserved for it.
    if (pieceCount > in.recordsLeft(2)) throw std::runtime_error(kIncompleteDataMessage);
    ride.pieces.resize(pieceCount);
    for (TrackPiece& piece : ride.pieces) {
        const uint8_t type = in.readU8();
        if (type >= kPieceTypeCount) throw std::runtime_error("Pieza de vía desconocida");
        piece.type = type;
        piece.chainLift = in.readU8() != 0 ? 1 : 0;
    }
    return ride;
}

} // namespace

std::vector<Coaster> readRides(ByteReader& in, bool withKinds) {
    const uint32_t count = in.readU32();
    if (count > kMaxRides) throw std::runtime_error(kDamagedRides);
    std::vector<Coaster> rides;
    // The reservation is bounded by the bytes left, so a large count in a short file cannot
    // reserve beyond it.
    rides.reserve(std::min<uint64_t>(count, in.remaining()));
    for (uint32_t i = 0; i < count; ++i) rides.push_back(readCore(in, withKinds));

    // Each optional block is read for every ride or not at all. A file ending here keeps the
    // defaults.
    if (!in.hasMore()) return rides;
    for (Coaster& r : rides) r.trainCount = clampByte(in.readU8(), 1, 8);

    if (!in.hasMore()) return rides;
    for (Coaster& r : rides) {
        QueueSettings& q = r.queue;
        q.mazeEnabled = in.readU8() != 0 ? 1 : 0;
        q.legacyRows = clampByte(in.readU8(), 1, 12);
        q.legacyRowLength = clampByte(in.readU8(), 4, 24);
        q.fenceStyle = std::min<uint8_t>(in.readU8(), 2);
        q.awning = in.readU8() != 0 ? 1 : 0;
        q.waitingCabins = std::min<uint8_t>(in.readU8(), 4);
        // Only the high bit matters. The writer stores -1 as 255, which reads back as -1.
        q.side = (in.readU8() & 0x80) != 0 ? -1 : 1;
        // Capacity derived for files that end before the next block. For example, 3 rows of length
        // 10 give (9·3·4)/3 = 36, clamped to 10..200.
        const int derived = ((q.legacyRowLength - 1) * q.legacyRows * 4) / 3;
        q.capacity = uint8_t(std::clamp(derived, 10, 200));
    }

    if (!in.hasMore()) return rides;
    for (Coaster& r : rides) {
        QueueSettings& q = r.queue;
        // When present, this block's capacity replaces the derived one.
        q.capacity = clampByte(in.readU8(), 10, 200);
        q.customPlacement = in.readU8() != 0 ? 1 : 0;
        q.customX = in.readFloat();
        q.customZ = in.readFloat();
        if (!within(q.customX, kMaxQueueOffset) || !within(q.customZ, kMaxQueueOffset))
            throw std::runtime_error(kDamagedRides);
        // Only the low two bits are kept, giving 0..3 quarter turns.
        q.quarterTurns = in.readU8() & 3;
    }

    if (!in.hasMore()) return rides;
    for (Coaster& r : rides) {
        // std::clamp passes a NaN through; a NaN blend would poison every
        // offset of the ride, so it falls back to the default.
        const float blend = in.readFloat();
        r.blendDistance = std::isnan(blend) ? 16.0f : std::clamp(blend, 6.0f, 40.0f);
        const uint32_t entries = in.readU32();
        if (entries > kMaxOffsetEntries) throw std::runtime_error("Ajustes de vía dañados");
        // Each entry is 16 bytes: a u32 index and three floats.
        if (entries > in.recordsLeft(16)) throw std::runtime_error(kIncompleteDataMessage);
        for (uint32_t e = 0; e < entries; ++e) {
            const uint32_t piece = in.readU32();
            glm::vec3 o;
            o.x = in.readFloat();
            o.y = in.readFloat();
            o.z = in.readFloat();
            // Entries for a piece index past the ride's pieces are read and dropped.
            if (piece < r.pieces.size()) r.pieces[piece].offset = o;
        }
    }

    if (!in.hasMore()) return rides;
    for (Coaster& r : rides) {
        const uint8_t style = in.readU8();
        // Unknown styles fall back to 0.
        r.supportStyle = style <= 1 ? style : 0;
    }
    return rides;
}

void writeRides(const CoasterStore& store, std::vector<uint8_t>& out) {
    std::vector<const Coaster*> live;
    // Only existing rides are written, so a ride's position in the file is its rank among live
    // rides.
    for (const Coaster& r : store.coasters)
        if (r.exists) live.push_back(&r);

    appendU32(out, uint32_t(live.size()));
    for (const Coaster* r : live) {
        // The kind byte is always written, so the file carries kinds.
        appendU8(out, uint8_t(r->kind));
        if (r->kind == FlatRide) appendU8(out, r->flatType);
        appendString(out, r->name);
        appendFloat(out, r->station.x);
        appendFloat(out, r->station.y);
        appendFloat(out, r->station.z);
        appendFloat(out, r->stationYaw);
        appendU8(out, r->closed ? 1 : 0);
        appendFloat(out, r->bankDegrees);
        appendU8(out, r->mainColor);
        appendU8(out, r->supportColor);
        appendU8(out, r->carColor);
        appendU8(out, r->carsPerTrain);
        appendU32(out, uint32_t(r->pieces.size()));
        for (const TrackPiece& p : r->pieces) {
            appendU8(out, p.type);
            appendU8(out, p.chainLift ? 1 : 0);
        }
    }
    for (const Coaster* r : live) appendU8(out, r->trainCount);
    for (const Coaster* r : live) {
        const QueueSettings& q = r->queue;
        appendU8(out, q.mazeEnabled ? 1 : 0);
        appendU8(out, q.legacyRows);
        appendU8(out, q.legacyRowLength);
        appendU8(out, q.fenceStyle);
        appendU8(out, q.awning ? 1 : 0);
        appendU8(out, q.waitingCabins);
        appendU8(out, uint8_t(q.side));
    }
    for (const Coaster* r : live) {
        const QueueSettings& q = r->queue;
        appendU8(out, q.capacity);
        appendU8(out, q.customPlacement ? 1 : 0);
        appendFloat(out, q.customX);
        appendFloat(out, q.customZ);
        appendU8(out, q.quarterTurns);
    }
    for (const Coaster* r : live) {
        appendFloat(out, r->blendDistance);
        uint32_t n = 0;
        // The count of non-zero offsets is written first, then only those entries; the reader
        // fills the rest with defaults.
        for (const TrackPiece& p : r->pieces) n += offsetSet(p.offset) ? 1 : 0;
        appendU32(out, n);
        for (uint32_t i = 0; i < r->pieces.size(); ++i) {
            const glm::vec3& o = r->pieces[i].offset;
            if (!offsetSet(o)) continue;
            // The index is the piece's position within its own ride.
            appendU32(out, i);
            appendFloat(out, o.x);
            appendFloat(out, o.y);
            appendFloat(out, o.z);
        }
    }
    for (const Coaster* r : live) appendU8(out, r->supportStyle);
}

} // namespace zlvr::coasters
