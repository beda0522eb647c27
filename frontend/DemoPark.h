#pragma once
// The demo park's rules that do not need the running program; the park itself
// is built by App::buildDemoPark (DemoPark.cpp) through the tools.

#include <cstdint>
#include <span>

namespace zlvr::management { struct ManagementState; }

namespace zlvr {

// The cleaners, in staff order, each get the next sector as their work area
// while sectors remain; the others (and the mechanics) keep the whole park.
void assignCleanersToSectors(management::ManagementState& state);

// The roller coaster's track after its station, in building order: piece
// type and whether the piece carries the chain lift.
struct DemoTrackPiece {
    uint8_t type = 0;
    uint8_t chain = 0;
};
std::span<const DemoTrackPiece> demoCoasterPieces();

// The water slide's track after its start, in building order, and how far
// above the ground it starts: it comes down to just above the ground, where
// its splash pool is.
inline constexpr float kDemoSlideHeight = 17.0f;
std::span<const uint8_t> demoSlidePieces();

} // namespace zlvr
