/*
 * Walks a ride's pieces with a cursor from the station, calling tracePiece without a sink so only
 * the cursor moves, and checks each piece's entry orientation against its table rules.
 * insertLevelPieces repeats that check, putting a Level piece in front of the first unfit piece
 * until the list fits or no level can help. The same walk gives piece-start cursors and partial
 * paths, while planClosure cuts the closing section out of the full closed path.
 */
#include "coasters/TrackFitting.h"

#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {

constexpr float kTolerance = 0.05235988f; // 3 degrees

// remainder wraps the angle into plus or minus half the period, so with period pi a half turn
// counts too: near(3.14, pi) holds, near(3.14, 2pi) does not.
bool near(float angle, float period) { return std::fabs(std::remainder(angle, period)) < kTolerance; }

bool continuesAt(const Coaster& ride, size_t a, size_t b) {
    return b < ride.pieces.size() && bankContinues(ride.pieces[a].type, ride.pieces[b].type);
}

// Uses the same continuation flags as buildTrackPath, so the cursor lands where that piece ends in
// the full path, before offsets.
void advance(const Coaster& ride, TrackCursor& cursor, size_t k) {
    const bool prev = k > 0 && continuesAt(ride, k - 1, k);
    const bool next = continuesAt(ride, k, k + 1);
    tracePiece(nullptr, cursor, ride.pieces[k], uint16_t(k), ride.bankDegrees, prev, next);
}

} // namespace

bool TrackCursor::isLevel() const { return near(pitch, kTwoPi) && near(roll, kTwoPi); }

// Checked in this order: level-entry pieces need pitch and roll at whole turns; roll turns need
// both at half turns; pitch turns need roll at a half turn; pieces that set pitch need cos(pitch)
// above -0.05 (under about 93 degrees) and upright roll.
bool TrackCursor::acceptsPiece(PieceType type) const {
    const PieceInfo& P = pieceInfo(type);
    if (P.needsLevelEntry) return isLevel();
    if (P.rollTurn != 0.0f) return near(roll, kPi) && near(pitch, kPi);
    if (P.pitchTurn != 0.0f) return near(roll, kPi);
    if (!P.setsPitch) return true;
    return std::cos(pitch) > -0.05f && near(roll, kTwoPi);
}

// Without a given cursor the walk starts at the station and at piece 0, ignoring start; a given
// cursor is taken as the one at the start of piece start. Type 0 skips the kind check, and piece 0
// skips the fit test.
bool Coaster::findUnfitPiece(int32_t& badIndex, uint64_t start, const TrackCursor* given) const {
    TrackCursor cursor = given ? *given : stationCursor(*this);
    if (!given) start = 0;
    for (uint64_t a = start; a < pieces.size(); ++a) {
        const uint8_t t = pieces[a].type;
        if (t != 0 && !pieceAllowedForKind(kind, PieceType(t))) {
            badIndex = int32_t(a);
            return false;
        }
        if (a > 0) {
            TrackCursor test = cursor;
            if (bankContinues(pieces[a - 1].type, t)) test.roll = 0.0f;
            if (!test.acceptsPiece(PieceType(t))) {
                badIndex = int32_t(a);
                return false;
            }
        }
        advance(*this, cursor, size_t(a));
    }
    return true;
}

bool Coaster::insertLevelPieces(std::vector<int32_t>* insertedBefore, uint64_t start, const TrackCursor* cursor) {
    const size_t n = pieces.size();
    // map holds each slot's original index, -1 for an inserted level; for example [A,B,C] with a
    // level before C gives map [0,1,-1,2] and insertedBefore [0,0,1].
    std::vector<int32_t> map(n);
    for (size_t i = 0; i < n; ++i) map[i] = int32_t(i);
    size_t inserted = 0;
    for (;;) {
        int32_t bad = -1;
        if (findUnfitPiece(bad, start, cursor)) {
            if (insertedBefore) {
                insertedBefore->assign(n, 0);
                int32_t run = 0;
                for (int32_t entry : map) {
                    if (entry < 0) {
                        ++run;
                    } else {
                        (*insertedBefore)[size_t(entry)] = run;
                        run = 0;
                    }
                }
            }
            return true;
        }
        const size_t b = size_t(bad);
        const uint8_t t = pieces[b].type;
        if (t != 0 && !pieceAllowedForKind(kind, PieceType(t))) return false;
        // A level already in front that did not help means no fix; a false return keeps any levels
        // already inserted.
        if (b > 0 && pieces[b - 1].type == uint8_t(PieceType::Level)) return false;
        TrackPiece level;
        level.type = uint8_t(PieceType::Level);
        // Keeps the chain lift so a chain stretch is not broken by the new level.
        level.chainLift = pieces[b].chainLift;
        pieces.insert(pieces.begin() + std::ptrdiff_t(b), level);
        map.insert(map.begin() + std::ptrdiff_t(b), -1);
        if (++inserted > n + 1) return false;
    }
}

std::vector<TrackCursor> pieceStartCursors(const Coaster& ride) {
    std::vector<TrackCursor> out;
    out.reserve(ride.pieces.size() + 1);
    TrackCursor cursor = stationCursor(ride);
    for (size_t k = 0; k < ride.pieces.size(); ++k) {
        out.push_back(cursor);
        advance(ride, cursor, k);
    }
    out.push_back(cursor);
    return out;
}

float piecesLength(const Coaster& ride, uint64_t count) {
    float sum = 0.0f;
    const uint64_t n = std::min<uint64_t>(count, ride.pieces.size());
    for (uint64_t k = 0; k < n; ++k) sum += pieceInfo(ride.pieces[k].type).length;
    return sum;
}

// Samples keep their absolute piece index, which applyPieceOffsets uses to find nominal distances,
// so the offsets match the full path; first past the list gives an empty path.
TrackPath buildPathSection(const Coaster& ride, uint64_t first, uint64_t last, const TrackCursor* start) {
    TrackPath path;
    TrackCursor cursor;
    if (start) {
        cursor = *start;
    } else {
        if (first >= ride.pieces.size()) return path;
        cursor = stationCursor(ride);
        for (uint64_t k = 0; k < first; ++k) advance(ride, cursor, size_t(k));
    }
    if (ride.pieces.empty()) return path;
    const uint64_t end = std::min<uint64_t>(last, ride.pieces.size() - 1);
    for (uint64_t k = first; k <= end; ++k) {
        const bool prev = k > 0 && continuesAt(ride, size_t(k - 1), size_t(k));
        const bool next = continuesAt(ride, size_t(k), size_t(k + 1));
        tracePiece(&path, cursor, ride.pieces[size_t(k)], uint16_t(k), ride.bankDegrees, prev, next);
    }
    if (ride.hasPieceOffsets()) ride.applyPieceOffsets(path);
    return path;
}

// A ride already ending within 5 cm of the station has no closing samples and reports smooth with
// alignment 1; fewer than 2 samples return the default preview.
ClosurePreview planClosure(const Coaster& ride) {
    ClosurePreview preview;
    Coaster closed = ride;
    closed.closed = 1;
    const TrackPath path = buildTrackPath(closed);
    if (path.samples.size() <= 1) return preview;
    size_t i = 0;
    while (i < path.samples.size() && !(path.samples[i].flags & kFlagClosing)) ++i;
    if (i == path.samples.size()) {
        preview.smooth = 1;
        preview.alignment = 1.0f;
        return preview;
    }
    const size_t j = i > 0 ? i - 1 : 0;
    const float base = path.samples[j].distance;
    for (size_t k = j; k < path.samples.size(); ++k) {
        TrackSample s = path.samples[k];
        s.distance -= base;
        preview.samples.push_back(s);
    }
    TrackSample station = path.samples.front();
    // The station sample ends the list, its distance grown by the straight gap to it.
    station.distance = preview.samples.back().distance + glm::distance(station.position, preview.samples.back().position);
    preview.samples.push_back(station);
    preview.length = preview.samples.back().distance;
    preview.smooth = path.smoothClosure;

    const glm::vec3 endForward = path.endCursor.forward();
    const glm::vec2 a(endForward.x, endForward.z);
    const glm::vec2 b(path.samples.front().forward.x, path.samples.front().forward.z);
    if (glm::length(a) > 0.001f && glm::length(b) > 0.001f)
        preview.alignment = glm::dot(glm::normalize(a), glm::normalize(b));
    preview.heightDifference = path.endCursor.position.y - ride.station.y;
    return preview;
}

} // namespace zlvr::coasters
