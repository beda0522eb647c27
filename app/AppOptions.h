#pragma once
// Everything the command line sets, and its parser.
//
// main fills one AppOptions; the App keeps its own copy for its lifetime.
// Options are exact strings compared in one fixed order; an option that takes
// values consumes them, and the options later in the order then look at the
// consumed value (so "--screenshot --perf" sets both). Unknown arguments are
// ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr {

struct AppOptions {
    uint8_t autotest = 0;
    uint8_t ride = 0;
    std::string screenshot;
    std::optional<glm::vec3> look;
    std::optional<float> hour;
    float pitch = 45.0f;
    float yaw = 200.0f;
    float rideTime = 0.0f;
    uint8_t rideSlide = 0;
    uint8_t coasterEditor = 0;
    std::optional<int32_t> rideFlat;
    uint8_t flatEditor = 0;
    uint8_t pieceEditor = 0;
    uint8_t inversionDemo = 0;
    uint8_t showParks = 0;
    uint8_t helixDemo = 0;
    uint8_t flumeDemo = 0;
    uint8_t staffDemo = 0;
    uint8_t pieceDemo = 0;
    uint8_t bikeDemo = 0;
    std::string createPark;
    uint8_t shopDemo = 0;
    uint8_t pov = 0;
    uint8_t fullscreen = 0;
    uint8_t follow = 0;
    uint8_t opinions = 0;
    uint8_t parkPanel = 0;
    uint8_t sectors = 0;
    uint8_t noUi = 0;
    uint8_t noMenu = 0;
    uint8_t menu = 0;
    std::string server;
    uint8_t perf = 0;
    uint8_t walkDemo = 0;
    uint8_t queueDemo = 0;
    uint8_t inspectFace = 0;
    uint8_t inspectBody = 0;
    float inspectAngle = 20.0f;
    std::string inspect;
    int32_t inspectRide = -1;
    int32_t hoverRide = -1;
};

// Fills AppOptions from argv. An option without all of its values throws
// std::runtime_error "Falta el valor de {option}"; a numeric value without a
// valid number prefix, out of range, or not finite throws "Valor no válido
// para {option}: \"{value}\"".
AppOptions parseOptions(int argc, const char* const* argv);

} // namespace zlvr
