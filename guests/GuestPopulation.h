#pragma once
// Park gates, prices, money and the guest records, with their "GUES" section.
//
// Stand-in until the guests subsystem lands: it holds the fields the park
// state and the application read, with the defaults of a new park, and its
// section is empty. Move assignment hands over both lists and copies the numbers.

#include "app/ByteReader.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::guests {

enum GuestState : uint8_t { Walking = 0, Queuing = 1, OnRide = 2, Shopping = 3, Leaving = 4, Boarding = 5 };

// Display names of the guest states; empty outside the table.
inline std::string_view guestStateName(uint8_t state) {
    constexpr std::string_view names[] = {"Paseando", "Haciendo cola", "En una atracción",
                                          "Comprando", "Saliendo del parque", "Subiendo a la atracción"};
    return state < 6 ? names[state] : std::string_view();
}

// What a guest thinks, 1 to 16; 0 and values past the table have no text.
inline std::string_view thoughtText(uint8_t thought) {
    constexpr std::string_view texts[] = {"",
                                          "Tengo hambre",
                                          "Tengo sed",
                                          "¡Necesito un baño!",
                                          "Me aburro, quiero montar en algo",
                                          "Estoy cansado",
                                          "¡Qué atracción tan divertida!",
                                          "Esto es demasiado caro",
                                          "No encuentro lo que busco",
                                          "Me voy a casa",
                                          "¡Qué rico!",
                                          "La cola es larguísima",
                                          "¡Qué sucio está este parque!",
                                          "Me he mareado...",
                                          "¡Me llevo un recuerdo!",
                                          "La atracción está averiada",
                                          "¡Cuánta gente! No se puede ni andar"};
    return thought < 17 ? texts[thought] : std::string_view();
}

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
