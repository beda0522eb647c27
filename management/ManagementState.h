#pragma once
// Staff, sectors, ride upkeep, research and pending park messages, with their
// "MGMT" section.
//
// Stand-in until the management subsystem lands: it holds the pending
// messages the application empties into the status line, and its section is
// empty. Move assignment hands over the lists and copies the numbers.

#include "app/ByteReader.h"

#include <string>
#include <vector>

namespace zlvr::management {

struct ManagementState {
    std::vector<std::string> pendingMessages; // UTF-8, newest last
    // Per ride: whether it has broken down.
    struct RideUpkeep {
        uint8_t broken = 0;
    };
    std::vector<RideUpkeep> rideUpkeep;
};

// A state from an "MGMT" payload. Throws std::runtime_error with a Spanish
// message on bad data.
ManagementState readManagementSection(ByteReader& reader);
// Appends the "MGMT" payload (empty for now).
void writeManagementSection(const ManagementState& state, std::vector<uint8_t>& out);

} // namespace zlvr::management
