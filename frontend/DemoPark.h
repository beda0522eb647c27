#pragma once
// The demo park's rules that do not need the running program; the park itself
// is built by App::buildDemoPark (DemoPark.cpp) through the tools.

namespace zlvr::management { struct ManagementState; }

namespace zlvr {

// The cleaners, in staff order, each get the next sector as their work area
// while sectors remain; the others (and the mechanics) keep the whole park.
void assignCleanersToSectors(management::ManagementState& state);

} // namespace zlvr
