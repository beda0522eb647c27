#pragma once
// The sampled centre line of a track ride.
//
// A ride's piece list is traced with a cursor into samples four per nominal
// metre, each with a full frame, its distance along the path, the flags of
// its piece and the piece index. Player offsets are blended in afterwards and
// a closed circuit gets a smooth closing section back to the station.
// Queries never allocate; `frameAt` starts from the estimate 4 x distance and
// normally walks a step or two. Geometry is right-handed with y up; a yaw of
// 0 looks along -Z, positive yaw turns left.

#include "coasters/CoasterStore.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zlvr::coasters {

struct TrackCursor {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;   // about +Y
    float pitch = 0.0f; // about local +X, positive climbs
    float roll = 0.0f;  // about local -Z (forward)

    // rotation(yaw, +Y) x rotation(pitch, +X) x rotation(roll, -Z)
    glm::quat orientation() const;
    glm::vec3 forward() const;
    // Pitch and roll within 3 degrees of a whole turn.
    bool isLevel() const;
    // Whether a piece of this type may start at this orientation.
    bool acceptsPiece(PieceType type) const;
};

struct TrackSample {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    float distance = 0.0f; // metres from the first sample
    uint8_t flags = 0;     // TrackFlag bits
    uint16_t piece = 0;    // producing piece; closing samples carry the piece count
};

struct TrackFrame {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    uint8_t flags = 0; // of the nearer sample
};

struct TrackPath {
    std::vector<TrackSample> samples;
    uint8_t closed = 0; // a circuit: distances wrap at the last sample's distance
    TrackCursor endCursor;
    uint8_t smoothClosure = 1;          // no closing bend tighter than 5 m
    float minClosingRadius = 1e9f;      // 1e9 = no closing section

    void appendSample(const TrackCursor& cursor, uint8_t flags, uint16_t piece);
    void appendPiece(TrackCursor& cursor, const TrackPiece& piece, uint16_t pieceIndex, float bankDegrees,
                     bool previousContinues, bool nextContinues);

    float length() const { return samples.empty() ? 0.0f : samples.back().distance; }
    // Closed: into [0, L); open: clamped to [0, L]; 0 for an empty path.
    float wrapDistance(float distance) const;
    // The interpolated frame; an empty path gives the default frame.
    TrackFrame frameAt(float distance) const;
    // Change of the forward direction per metre around a distance.
    glm::vec3 curvatureAt(float distance) const;
};

// Advances the cursor through one piece and, with a sink, appends its
// samples (the unchanged cursor first when the sink is empty).
void tracePiece(TrackPath* sink, TrackCursor& cursor, const TrackPiece& piece, uint16_t pieceIndex,
                float bankDegrees, bool previousContinues, bool nextContinues);

// The cursor at the ride's station: pitch and roll 0.
TrackCursor stationCursor(const Coaster& ride);

TrackPath buildTrackPath(const Coaster& ride);

} // namespace zlvr::coasters
