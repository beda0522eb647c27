// [SECTION] Cursor
// [SECTION] Tracing a piece
// [SECTION] Piece offsets
// [SECTION] Building a ride's path and its closing section
// [SECTION] Queries

#include "coasters/TrackPath.h"

#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {

glm::vec3 normalizedOr(glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : fallback;
}

} // namespace

// [SECTION] Cursor

glm::quat TrackCursor::orientation() const {
    // Yaw turns about world up, then pitch about local x, then roll about forward: positive yaw
    // turns forward toward -x, positive pitch raises the nose, and positive roll tilts up toward
    // +x.
    return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) *
           glm::angleAxis(roll, glm::vec3(0, 0, -1));
}

glm::vec3 TrackCursor::forward() const { return orientation() * glm::vec3(0, 0, -1); }

TrackCursor stationCursor(const Coaster& ride) {
    TrackCursor c;
    c.position = ride.station;
    c.yaw = ride.stationYaw;
    return c;
}

// [SECTION] Tracing a piece

void TrackPath::appendSample(const TrackCursor& cursor, uint8_t flags, uint16_t piece) {
    // The distance is the chord to the previous sample, 0 for the first.
    const glm::quat q = cursor.orientation();
    TrackSample s;
    s.position = cursor.position;
    s.forward = q * glm::vec3(0, 0, -1);
    s.up = q * glm::vec3(0, 1, 0);
    s.right = q * glm::vec3(1, 0, 0);
    s.flags = flags;
    s.piece = piece;
    s.distance = samples.empty() ? 0.0f : samples.back().distance + glm::distance(samples.back().position, s.position);
    samples.push_back(s);
}

void TrackPath::appendPiece(TrackCursor& cursor, const TrackPiece& piece, uint16_t pieceIndex, float bankDegrees,
                            bool previousContinues, bool nextContinues) {
    tracePiece(this, cursor, piece, pieceIndex, bankDegrees, previousContinues, nextContinues);
}

// Steps of about 0.25 m: a 10 m piece gives 40 steps, and a zero-length piece one step of zero.
void tracePiece(TrackPath* sink, TrackCursor& cursor, const TrackPiece& piece, uint16_t pieceIndex,
                float bankDegrees, bool previousContinues, bool nextContinues) {
    const PieceInfo& P = pieceInfo(piece.type);
    const int n = std::max(1, int(std::ceil(4.0f * P.length)));
    const float step = P.length / float(n);
    const float yaw0 = cursor.yaw, pitch0 = cursor.pitch, roll0 = cursor.roll;
    const uint8_t flags = uint8_t(P.flags + (piece.chainLift ? kFlagChain : 0));

    // A pitch-setting piece aims at its target within the current whole turn: from 2pi+0.1 with a
    // 20 degree target the end is 2pi+0.35.
    const float pitchEnd = P.setsPitch ? pitch0 - std::remainder(pitch0, kTwoPi) + P.targetPitch * kDegree
                                       : pitch0 + P.pitchTurn * kDegree;
    const float yawTotal = P.yawChange * kDegree;
    const float rollTotal = P.rollTurn * kDegree;
    const float pitchHold = P.pitchWhileTurning * kDegree;
    const bool isLoop = std::fabs(P.pitchTurn) >= 359.0f;
    const bool isVerticalCurve = P.pitchTurn != 0.0f && !isLoop;

    // The ramp width as a fraction of the piece is 31.5/|yaw| capped at 0.35, so straights and 90
    // degree turns ramp over 35% and a 180 degree turn over 17.5%.
    const float w = std::min(31.5f / std::max(1.0f, std::fabs(P.yawChange)), 0.35f);
    // A continuing end keeps the full bank and pitch hold, so they run through the joint.
    auto rampIn = [&](float x) { return previousContinues ? 1.0f : smoothstep01(x / w); };
    auto rampOut = [&](float x) { return nextContinues ? 1.0f : smoothstep01((1.0f - x) / w); };
    float bankRoll = bankDegrees * kDegree;
    // Positive yaw turns left, so the bank is negated to tilt up toward the inside of the turn.
    if (P.yawChange > 0.0f) bankRoll = -bankRoll;

    const glm::vec3 side(std::cos(yaw0), 0.0f, -std::sin(yaw0));
    // A loop drifts 3.5 m sideways in total along the entry's right in plan (to the left for a
    // negative pitch turn), so its exit lies beside its entry.
    const float shift = isLoop ? (P.pitchTurn > 0.0f ? 3.5f : -3.5f) : 0.0f;

    auto pitchProfile = [&](float x) {
        // The slope (0.85 - 0.5cos 2pi x)/0.85 is about 0.41 at entry and exit and 1.59 at the
        // top, so the pitch turns fastest at the top; p(1) is 1.
        if (isLoop) return (0.85f * x - std::sin(kTwoPi * x) / (4.0f * kPi)) / 0.85f;
        if (isVerticalCurve) return x;
        return smoothstep01(x);
    };
    // Yaw runs linearly; pitch blends from start to end plus the ramped hold; roll adds the eased
    // roll turn and, on banked pieces, the ramped bank.
    auto anglesAt = [&](float x, TrackCursor& c) {
        const float p = pitchProfile(x);
        const float ramp = rampIn(x) * rampOut(x);
        c.yaw = yaw0 + x * yawTotal;
        c.pitch = (1.0f - p) * pitch0 + p * pitchEnd + ramp * pitchHold;
        c.roll = smoothstep01(x) * rollTotal + roll0 + (P.banked ? ramp * bankRoll : 0.0f);
    };

    // Only the first piece writes its start sample; later pieces start on the previous piece's
    // last sample.
    if (sink && sink->samples.empty()) sink->appendSample(cursor, flags, pieceIndex);

    for (int i = 1; i <= n; ++i) {
        // Moves along the direction at the step's midpoint, which follows curves more closely than
        // the end direction.
        const float m = (float(i) - 0.5f) / float(n);
        TrackCursor mid = cursor;
        anglesAt(m, mid);
        cursor.position += mid.forward() * step;
        const float s = float(i) / float(n);
        if (isLoop)
            cursor.position += side * ((smoothstep01(s) - smoothstep01(float(i - 1) / float(n))) * shift);
        anglesAt(s, cursor);
        if (sink) sink->appendSample(cursor, flags, pieceIndex);
    }

    // The bank lives in the samples only; the next piece picks it up through
    // previousContinues.
    if (P.banked) cursor.roll = roll0 + rollTotal;
    if (pitchHold != 0.0f) cursor.pitch = pitchEnd;

    // Upside down and pitched a half turn is the same as upright and turned
    // round; expressed upright, the level-entry rules keep working.
    if (std::fabs(std::remainder(cursor.pitch - kPi, kTwoPi)) < kDegree &&
        std::fabs(std::remainder(cursor.roll - kPi, kTwoPi)) < kDegree) {
        cursor.yaw += kPi;
        cursor.pitch -= kPi;
        cursor.roll -= kPi;
    }
}

// [SECTION] Piece offsets

glm::vec3 Coaster::offsetAt(float x) const {
    // x is a nominal distance along the table lengths. Each piece with an offset adds that offset
    // weighted by 1 - smoothstep(d/f), where d is how far x lies outside that piece; with f 10 and
    // x 5 m past it, half the offset is added. Overlapping offsets add up, and the sum fades to
    // zero near a station piece.
    const float f = std::clamp(blendDistance, 6.0f, 40.0f);
    float start = 0.0f;
    float nearestStation = 1e9f;
    glm::vec3 sum(0.0f);
    for (const TrackPiece& p : pieces) {
        const float end = start + pieceInfo(p.type).length;
        const float d = std::max({start - x, x - end, 0.0f});
        if (p.type == 0) {
            nearestStation = std::min(nearestStation, d);
        } else if (!(p.offset == glm::vec3(0.0f))) {
            sum += (1.0f - smoothstep01(d / f)) * p.offset;
        }
        start = end;
    }
    return sum * smoothstep01(nearestStation / 6.0f);
}

void Coaster::applyPieceOffsets(TrackPath& path) const {
    const size_t count = path.samples.size();
    std::vector<float> nominal(count, 0.0f);
    float total = 0.0f;
    for (const TrackPiece& p : pieces) total += pieceInfo(p.type).length;
    // Each run of samples of one piece is mapped linearly onto that piece's table span, measured
    // from the sample before the run; with 20 m of pieces before it, a 10 m piece traced from 19.8
    // to 29.9 puts a sample at 24.85 at 25.
    size_t i = 0;
    while (i < count) {
        const uint16_t p = path.samples[i].piece;
        size_t j = i;
        while (j + 1 < count && path.samples[j + 1].piece == p) ++j;
        // Samples past the last piece, such as a closing section, all sit at the total length.
        if (p >= pieces.size()) {
            for (size_t k = i; k <= j; ++k) nominal[k] = total;
        } else {
            float before = 0.0f;
            for (size_t q = 0; q < p; ++q) before += pieceInfo(pieces[q].type).length;
            const float len = pieceInfo(pieces[p].type).length;
            const float b = path.samples[i == 0 ? 0 : i - 1].distance;
            const float c = path.samples[j].distance;
            for (size_t k = i; k <= j; ++k)
                nominal[k] = b < c ? before + (path.samples[k].distance - b) / (c - b) * len : before + len;
        }
        i = j + 1;
    }
    applyOffsetsCore(path, nominal);
}

void Coaster::applyOffsetsCore(TrackPath& path, const std::vector<float>& nominal) const {
    const size_t count = path.samples.size();
    if (count < 2 || nominal.size() < count) return;
    std::vector<glm::vec3> off(count);
    for (size_t k = 0; k < count; ++k) off[k] = offsetAt(nominal[k]);
    const size_t last = count - 1;
    for (size_t j = 0; j < count; ++j) {
        TrackSample& s = path.samples[j];
        const size_t a = std::min(j + 1, last);
        const size_t b = j == 0 ? 0 : j - 1;
        const float delta = nominal[a] - nominal[b];
        // The central-difference slope of the offset per nominal metre tilts the tangent: a 1 m
        // rise over 10 m adds 0.1 to forward's y before normalizing.
        const glm::vec3 slope = delta > 1e-4f ? (off[a] - off[b]) / delta : glm::vec3(0.0f);
        s.forward = normalizedOr(s.forward + slope, s.forward);
        const glm::vec3 up = s.up - glm::dot(s.up, s.forward) * s.forward;
        // Up is re-orthogonalized to the new forward and kept as it was when that is degenerate;
        // right is rebuilt from both.
        if (glm::length(up) > 1e-4f) s.up = glm::normalize(up);
        s.position += off[j];
        s.right = glm::cross(s.forward, s.up);
    }
    for (size_t k = 1; k < count; ++k)
        path.samples[k].distance =
            path.samples[k - 1].distance + glm::distance(path.samples[k].position, path.samples[k - 1].position);
}

void Coaster::applyOffsetsFrom(TrackPath& path, float nominalStart) const {
    std::vector<float> nominal(path.samples.size());
    for (size_t k = 0; k < nominal.size(); ++k) nominal[k] = nominalStart + path.samples[k].distance;
    applyOffsetsCore(path, nominal);
}

// [SECTION] Building a ride's path and its closing section

namespace {

void appendClosingSection(TrackPath& path, uint16_t pieceCount) {
    const TrackSample last = path.samples.back();
    const TrackSample first = path.samples.front();
    const glm::vec3 P0 = last.position, T0 = last.forward, U0 = last.up;
    const glm::vec3 P1 = first.position, T1 = first.forward, U1 = first.up;
    const float gap = glm::distance(P1, P0);
    const int count = std::max(64, int(gap * 16.0f));
    const float H = std::max(4.0f, gap) * 1.1f;

    glm::vec3 previousPoint = P0;
    float accumulated = 0.0f;
    glm::vec3 previousDirection = T0;
    glm::vec3 carriedUp = U0;
    for (int i = 1; i <= count; ++i) {
        const float t = float(i) / float(count);
        const float t2 = t * t, t3 = t2 * t;
        const glm::vec3 point = (2.0f * t3 - 3.0f * t2 + 1.0f) * P0 + (t3 - 2.0f * t2 + t) * H * T0 +
                                (3.0f * t2 - 2.0f * t3) * P1 + (t3 - t2) * H * T1;
        accumulated += glm::distance(point, previousPoint);
        previousPoint = point;
        if (accumulated < 0.25f && i != count) continue;

        const TrackSample& tail = path.samples.back();
        const glm::vec3 direction = i == count ? T1 : normalizedOr(point - tail.position, previousDirection);
        const glm::vec3 axis = glm::cross(previousDirection, direction);
        const float axisLength = glm::length(axis);
        // Carries up through the turn between successive directions; the cross product's length is
        // the sine of that angle.
        if (axisLength > 1e-6f)
            carriedUp = glm::angleAxis(std::asin(std::min(1.0f, axisLength)), axis / axisLength) * carriedUp;
        // Leans toward the station's up with weight t², so most of the twist comes near the end.
        glm::vec3 up = normalizedOr(t2 * U1 + (1.0f - t2) * carriedUp, carriedUp);
        up = normalizedOr(up - glm::dot(up, direction) * direction, carriedUp);
        carriedUp = up;
        // With samples about 0.25 m apart the direction change is about 0.25/r, so this estimates
        // r: a change of 0.025 gives 10 m.
        const float radius = 1.0f / std::max(1e-4f, 4.0f * glm::length(direction - previousDirection));
        path.minClosingRadius = std::min(path.minClosingRadius, radius);

        TrackSample s;
        s.position = point;
        s.forward = direction;
        s.up = up;
        s.right = glm::cross(direction, up);
        s.distance = tail.distance + glm::distance(point, tail.position);
        s.flags = kFlagClosing;
        s.piece = pieceCount;
        path.samples.push_back(s);
        accumulated = 0.0f;
        previousDirection = direction;
    }
}

} // namespace

TrackPath buildTrackPath(const Coaster& ride) {
    TrackPath path;
    TrackCursor cursor = stationCursor(ride);
    const size_t n = ride.pieces.size();
    for (size_t i = 0; i < n; ++i) {
        const bool prev = i > 0 && bankContinues(ride.pieces[i - 1].type, ride.pieces[i].type);
        const bool next = i + 1 < n && bankContinues(ride.pieces[i].type, ride.pieces[i + 1].type);
        tracePiece(&path, cursor, ride.pieces[i], uint16_t(i), ride.bankDegrees, prev, next);
    }
    // The end cursor moves by the offset at the total nominal length, the same offset its matching
    // last sample got.
    if (ride.hasPieceOffsets()) {
        ride.applyPieceOffsets(path);
        float total = 0.0f;
        for (const TrackPiece& p : ride.pieces) total += pieceInfo(p.type).length;
        cursor.position += ride.offsetAt(total);
    }
    path.endCursor = cursor;
    if (ride.closed && path.samples.size() >= 2) {
        path.closed = 1;
        // Ends within 5 cm count as joined and get no closing section.
        if (glm::distance(path.samples.back().position, path.samples.front().position) > 0.05f) {
            appendClosingSection(path, uint16_t(n));
            path.smoothClosure = path.minClosingRadius > 5.0f ? 1 : 0;
        }
    }
    return path;
}

// [SECTION] Queries

float TrackPath::wrapDistance(float d) const {
    // An empty path or a non-positive length gives 0. Closed paths wrap into [0, L): with L 100,
    // -5 gives 95 and 250 gives 50; open paths clamp.
    const float L = length();
    if (samples.empty() || !(L > 0.0f)) return 0.0f;
    if (closed) {
        float r = std::fmod(d, L);
        if (r < 0.0f) r += L;
        // fmod of a tiny negative plus L can round up to L itself.
        return r < L ? r : 0.0f;
    }
    return std::clamp(d, 0.0f, L);
}

TrackFrame TrackPath::frameAt(float distance) const {
    TrackFrame f;
    if (samples.empty()) return f;
    if (samples.size() == 1) {
        const TrackSample& s = samples[0];
        return {s.position, s.forward, s.up, s.right, s.flags};
    }
    const float d = wrapDistance(distance);
    const size_t n = samples.size();
    // Guesses the index from about 4 samples per metre, then walks back or forward to the pair
    // that brackets d; d 10.1 starts at 40.
    size_t i = std::min(n - 2, size_t(std::max(0.0f, 4.0f * d)));
    while (i > 0 && d < samples[i].distance) --i;
    while (i + 2 < n && d > samples[i + 1].distance) ++i;
    const TrackSample& a = samples[i];
    const TrackSample& b = samples[i + 1];
    const float span = b.distance - a.distance;
    const float t = span > 1e-6f ? std::clamp((d - a.distance) / span, 0.0f, 1.0f) : 0.0f;
    f.position = a.position + (b.position - a.position) * t;
    f.forward = normalizedOr(a.forward * (1.0f - t) + b.forward * t, a.forward);
    const glm::vec3 up = a.up * (1.0f - t) + b.up * t;
    f.up = normalizedOr(up - glm::dot(up, f.forward) * f.forward, a.up);
    f.right = glm::cross(f.forward, f.up);
    f.flags = t < 0.5f ? a.flags : b.flags;
    return f;
}

glm::vec3 TrackPath::curvatureAt(float distance) const {
    // The change of the unit tangent per metre over a 2 m span, about 1/r toward the centre (0.05
    // on a 20 m bend); near the ends of an open path, clamping shrinks it.
    return (frameAt(distance + 1.0f).forward - frameAt(distance - 1.0f).forward) * 0.5f;
}

} // namespace zlvr::coasters
