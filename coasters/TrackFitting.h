#pragma once
// Track-side rules and helpers of the ride editor: which piece may follow a
// cursor (TrackCursor::acceptsPiece, Coaster::findUnfitPiece), automatic
// "Nivelar" pieces (Coaster::insertLevelPieces), the cursor at the start of
// every piece, partial paths of a stretch of pieces and the planned closing
// section with its quality figures. Angle tests allow 3 degrees.

#include "coasters/TrackPath.h"

#include <cstdint>
#include <vector>

namespace zlvr::coasters {

struct ClosurePreview {
    std::vector<TrackSample> samples; // from the sample before the section to the station, distances from 0
    float length = 0.0f;
    uint8_t smooth = 0;               // no bend tighter than 5 m
    float alignment = 0.0f;           // cosine between end and station headings in plan
    float heightDifference = 0.0f;    // end height minus station height
};

// pieces + 1 cursors: the station cursor, then the cursor after each piece.
// Offsets are not applied.
std::vector<TrackCursor> pieceStartCursors(const Coaster& ride);
// Sum of the table lengths of the first `count` pieces.
float piecesLength(const Coaster& ride, uint64_t count);
// Pieces first..last (clipped to the list) traced from `start`, or from where
// they start in the full path; offsets applied as in the full path.
TrackPath buildPathSection(const Coaster& ride, uint64_t first, uint64_t last, const TrackCursor* start);
ClosurePreview planClosure(const Coaster& ride);

} // namespace zlvr::coasters
