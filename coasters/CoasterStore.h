#pragma once
// The park's ride records and their "RID2" section (older form "RIDE").
//
// Stand-in until the rides subsystem lands: a record holds the fields the
// application reads, the store the list and the change counter, and the
// section is empty. A ride's index is its identity; records whose `exists`
// is 0 are deleted rides. Each change to a ride takes a fresh version from
// the store's counter.

#include "app/ByteReader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zlvr::coasters {

enum RideKind : uint8_t {
    RollerCoaster = 0,
    WaterSlide = 1,
    FlatRide = 2,
    BoatRiver = 3,
    MotorbikeCircuit = 4,
};

struct Coaster {
    RideKind kind = RollerCoaster;
    uint8_t flatRideType = 0;
    std::string name;
    float stationX = 0.0f, stationY = 0.0f, stationZ = 0.0f;
    std::array<uint8_t, 3> colours{0, 0, 0}; // palette indices
    uint8_t exists = 1;
    uint64_t version = 0;
};

struct CoasterStore {
    std::vector<Coaster> rides;
    uint64_t changeCounter = 0;
};

// The rides of a "RID2" payload (newLayout true) or of the older "RIDE".
// Throws std::runtime_error with a Spanish message on bad data.
std::vector<Coaster> readRides(ByteReader& reader, bool newLayout);
// Appends the "RID2" payload (empty for now).
void writeRides(const CoasterStore& store, std::vector<uint8_t>& out);

} // namespace zlvr::coasters
