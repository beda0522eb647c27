// The front end's unattended modes.
//
// Stand-in until they land: the demo park, the self-test and the inspection
// report do nothing yet beyond ending their run.

#include "app/App.h"

#include "coasters/RideCamera.h"
#include "engine/platform/Window.h"
#include "game/ParkTool.h"
#include "game/Tool.h"

#include <fmt/format.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

namespace zlvr {

std::string App::buildDemoPark() { return "parque sin contenido"; }

bool App::autotestCheck(bool ok, const std::string& what) {
    if (ok) {
        spdlog::info("[autotest] OK: {}", what);
    } else {
        ++autotestFailures;
        spdlog::error("[autotest] FALLO: {}", what);
    }
    return ok;
}

void App::runAutotestStep() {
    if (tickCount == 60) window->quitRequested = true;
}

void App::runInspection() {
    if (tickCount == 1) spdlog::info("[inspect] {}: nada que inspeccionar todavía", options.inspect);
    window->quitRequested = true;
}

} // namespace zlvr
