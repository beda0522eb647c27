#pragma once
// Ride records for tests and benchmarks: a kind, pieces and a station, as a
// player would have built them.

#include "coasters/CoasterStore.h"

#include <initializer_list>

namespace zlvr::test {

inline coasters::Coaster rideRecord(coasters::RideKind kind, std::initializer_list<coasters::PieceType> types,
                                    glm::vec3 station, bool closed) {
    coasters::Coaster ride;
    ride.kind = kind;
    for (coasters::PieceType t : types) ride.pieces.push_back({uint8_t(t), 0, {}});
    ride.station = station;
    ride.closed = closed;
    return ride;
}

// The same from piece numbers as stored.
inline coasters::Coaster rideFromNumbers(coasters::RideKind kind, std::initializer_list<uint8_t> types,
                                         glm::vec3 station, bool closed) {
    coasters::Coaster ride;
    ride.kind = kind;
    for (uint8_t t : types) ride.pieces.push_back({t, 0, {}});
    ride.station = station;
    ride.closed = closed;
    return ride;
}

// A roller coaster from piece numbers, closed unless told.
inline coasters::Coaster rideOf(std::initializer_list<uint8_t> types, glm::vec3 station, bool closed = true) {
    return rideFromNumbers(coasters::RollerCoaster, types, station, closed);
}

// Station, 8 m, half turn, 8 m, 4 m, half turn: a small oval that ends on its start.
inline coasters::Coaster ovalAt(glm::vec3 station) { return rideOf({0, 1, 18, 1, 2, 18}, station); }

inline coasters::Coaster flatRideRecord(coasters::FlatRideType type, glm::vec3 station) {
    coasters::Coaster ride;
    ride.kind = coasters::FlatRide;
    ride.flatType = uint8_t(type);
    ride.station = station;
    return ride;
}

} // namespace zlvr::test
