/*
 * Turns argv into an AppOptions by walking the arguments once from index 1 and testing each one
 * against every known option string. Options that take values move the shared index forward
 * through the take helper. Numbers go through readFloat or readInt, which throw std::runtime_error
 * on text with no number, out-of-range values and non-finite values. Flags only set fields, so
 * repeating an option does no harm, and a later value overwrites an earlier one.
 */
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
    // errno is cleared first because strtof sets it only on a range error; a stale ERANGE left by
    // earlier code would otherwise reject a good value.
    errno = 0;
    const float value = std::strtof(text, &end);
    // end == text means no digits were read at all. isfinite rejects the "inf" and "nan" spellings
    // that strtof accepts. Trailing text is ignored, so "12abc" gives 12.
    if (end == text || errno == ERANGE || !std::isfinite(value))
        throw std::runtime_error(fmt::format("Valor no válido para {}: \"{}\"", option, text));
    return value;
}

int32_t readInt(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // strtol returns a long, which can be wider than 32 bits. The explicit range check catches
    // values such as 3000000000 that fit in a long but not in int32_t, while ERANGE covers values
    // beyond long itself.
    if (end == text || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw std::runtime_error(fmt::format("Valor no válido para {}: \"{}\"", option, text));
    return int32_t(value);
}

} // namespace

AppOptions parseOptions(int argc, const char* const* argv) {
    AppOptions o;
    for (int j = 1; j < argc; ++j) {
        // `is` compares the current argument; `take(name, n)` consumes the n
        // values of the option and returns the index of the first one. Every
        // option that takes values needs all of them: without them a run
        // meant to look somewhere, ride or check something would silently
        // become the interactive game.
        auto is = [&](const char* name) { return std::strcmp(argv[j], name) == 0; };
        auto take = [&](const char* name, int n) {
            // The n values must sit at j+1 .. j+n, so j + n must stay below argc. Example: argv
            // "prog --hour 5" has argc 3; with j 1 and n 1, 2 < 3, so first is 2 and j becomes 2.
            if (j + n >= argc) throw std::runtime_error(fmt::format("Falta el valor de {}", name));
            const int first = j + 1;
            j += n;
            return first;
        };
        auto takeText = [&](const char* name) { return argv[take(name, 1)]; };
        auto takeFloat = [&](const char* name) { return readFloat(name, argv[take(name, 1)]); };
        auto takeInt = [&](const char* name) { return readInt(name, argv[take(name, 1)]); };
        if (is("--autotest")) o.autotest = 1;
        if (is("--ride")) o.ride = 1;
        if (is("--screenshot")) o.screenshot = takeText("--screenshot");
        if (is("--look")) {
            // The three consecutive values are taken as x, z, then y. z is parsed first, so when
            // several values are bad the error quotes the second argument.
            const int v = take("--look", 3);
            const float z = readFloat("--look", argv[v + 1]);
            const float y = readFloat("--look", argv[v + 2]);
            const float x = readFloat("--look", argv[v]);
            o.look = glm::vec3(x, y, z);
        }
        // --ride-slide also turns on --ride.
        if (is("--ride-slide")) { o.ride = 1; o.rideSlide = 1; }
        if (is("--ride-time")) o.rideTime = takeFloat("--ride-time");
        if (is("--pitch")) o.pitch = takeFloat("--pitch");
        if (is("--yaw")) o.yaw = takeFloat("--yaw");
        if (is("--coaster-editor")) o.coasterEditor = 1;
        if (is("--inspect")) o.inspect = takeText("--inspect");
        if (is("--inspect-ride")) o.inspectRide = takeInt("--inspect-ride");
        if (is("--inspect-face")) o.inspectFace = 1;
        if (is("--inspect-angle")) o.inspectAngle = takeFloat("--inspect-angle");
        // --inspect-body also turns on the face inspection flag.
        if (is("--inspect-body")) { o.inspectFace = 1; o.inspectBody = 1; }
        if (is("--hover-ride")) o.hoverRide = takeInt("--hover-ride");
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
        if (is("--ride-flat")) o.rideFlat = takeInt("--ride-flat");
        if (is("--hour")) o.hour = takeFloat("--hour");
    }
    return o;
}

} // namespace zlvr
