#include "app/AppOptions.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zlvr {

namespace {

// Reads like strtof: leading blanks skipped, longest valid prefix used.
float readFloat(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(value))
        throw std::runtime_error(fmt::format("Valor no válido para {}: \"{}\"", option, text));
    return value;
}

int32_t readInt(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw std::runtime_error(fmt::format("Valor no válido para {}: \"{}\"", option, text));
    return int32_t(value);
}

} // namespace

AppOptions parseOptions(int argc, const char* const* argv) {
    AppOptions o;
    for (int j = 1; j < argc; ++j) {
        // `is` compares the current argument; `take(n)` consumes n values when
        // they are all there, returning the index of the first one (0 if not).
        auto is = [&](const char* name) { return std::strcmp(argv[j], name) == 0; };
        auto take = [&](int n) {
            if (j + n >= argc) return 0;
            const int first = j + 1;
            j += n;
            return first;
        };
        // The options that name a file, a park or a server start a different
        // run altogether: without their value the run would silently become
        // the interactive game.
        auto takeText = [&](const char* name) -> const char* {
            if (int v = take(1)) return argv[v];
            throw std::runtime_error(fmt::format("Falta el valor de {}", name));
        };
        if (is("--autotest")) o.autotest = 1;
        if (is("--ride")) o.ride = 1;
        if (is("--screenshot")) o.screenshot = takeText("--screenshot");
        if (is("--look")) {
            if (j + 3 < argc) {
                const float z = readFloat("--look", argv[j + 2]);
                const float y = readFloat("--look", argv[j + 3]);
                const float x = readFloat("--look", argv[j + 1]);
                o.look = glm::vec3(x, y, z);
                j += 3;
            }
        }
        if (is("--ride-slide")) { o.ride = 1; o.rideSlide = 1; }
        if (is("--ride-time")) { if (int v = take(1)) o.rideTime = readFloat("--ride-time", argv[v]); }
        if (is("--pitch")) { if (int v = take(1)) o.pitch = readFloat("--pitch", argv[v]); }
        if (is("--yaw")) { if (int v = take(1)) o.yaw = readFloat("--yaw", argv[v]); }
        if (is("--coaster-editor")) o.coasterEditor = 1;
        if (is("--inspect")) o.inspect = takeText("--inspect");
        if (is("--inspect-ride")) { if (int v = take(1)) o.inspectRide = readInt("--inspect-ride", argv[v]); }
        if (is("--inspect-face")) o.inspectFace = 1;
        if (is("--inspect-angle")) { if (int v = take(1)) o.inspectAngle = readFloat("--inspect-angle", argv[v]); }
        if (is("--inspect-body")) { o.inspectFace = 1; o.inspectBody = 1; }
        if (is("--hover-ride")) { if (int v = take(1)) o.hoverRide = readInt("--hover-ride", argv[v]); }
        if (is("--queue-demo")) o.queueDemo = 1;
        if (is("--pov")) o.pov = 1;
        if (is("--fullscreen")) o.fullscreen = 1;
        if (is("--follow")) o.follow = 1;
        if (is("--menu")) o.menu = 1;
        if (is("--sin-menu")) o.noMenu = 1;
        if (is("--servidor")) o.server = takeText("--servidor");
        if (is("--sin-interfaz")) o.noUi = 1;
        if (is("--sectores")) o.sectors = 1;
        if (is("--park-panel")) o.parkPanel = 1;
        if (is("--opinions")) o.opinions = 1;
        if (is("--perf")) o.perf = 1;
        if (is("--walk-demo")) o.walkDemo = 1;
        if (is("--shop-demo")) o.shopDemo = 1;
        if (is("--staff-demo")) o.staffDemo = 1;
        if (is("--demo-piezas")) o.pieceDemo = 1;
        if (is("--crear-parque")) o.createPark = takeText("--crear-parque");
        if (is("--demo-motos")) o.bikeDemo = 1;
        if (is("--flume-demo")) o.flumeDemo = 1;
        if (is("--helix-demo")) o.helixDemo = 1;
        if (is("--show-parks")) o.showParks = 1;
        if (is("--inversion-demo")) o.inversionDemo = 1;
        if (is("--piece-editor")) o.pieceEditor = 1;
        if (is("--flat-editor")) o.flatEditor = 1;
        if (is("--ride-flat")) { if (int v = take(1)) o.rideFlat = readInt("--ride-flat", argv[v]); }
        if (is("--hour")) { if (int v = take(1)) o.hour = readFloat("--hour", argv[v]); }
    }
    return o;
}

} // namespace zlvr
