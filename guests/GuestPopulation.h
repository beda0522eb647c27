#pragma once
// Park gates, prices, money and the guest records, with their "GUES" section.
//
// Stand-in until the guests subsystem lands: it holds the fields the park
// state and the application read, with the defaults of a new park, and its
// section is empty. Move assignment hands over both lists and copies the numbers.

#include "app/ByteReader.h"

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::guests {

enum GuestState : uint8_t { Walking = 0, Queuing = 1, OnRide = 2, Shopping = 3, Leaving = 4, Boarding = 5 };

struct ParkGate {
    uint32_t node = 0; // path node where the gate stands
};

struct Guest {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    GuestState state = Walking;
    int32_t destination = -1;
    uint8_t alive = 1;
    uint8_t thought = 0;
    float thoughtTimer = 0.0f;
    uint32_t seed = 0;
};

struct GuestPopulation {
    int32_t defaultGateNode = -1;
    std::vector<ParkGate> gates;
    std::array<float, 9> prices{20.0f, 8.0f, 5.0f, 4.0f, 6.0f, 3.0f, 0.0f, 4.0f, 12.0f};
    float money = 50000.0f;
    std::array<float, 5> perMinute{};
    uint8_t parkOpen = 1;
    uint32_t maxGuests = 1500;
    float arrivalsPerMinute = 40.0f;
    std::vector<Guest> guests;
};

// A population from a "GUES" payload. Throws std::runtime_error with a
// Spanish message on bad data.
GuestPopulation readGuestsSection(ByteReader& reader);
// Appends the "GUES" payload (empty for now).
void writeGuestsSection(const GuestPopulation& population, std::vector<uint8_t>& out);

} // namespace zlvr::guests
