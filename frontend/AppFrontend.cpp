// The front end's unattended modes.
//
// Stand-in until it lands: the self-test does nothing yet beyond ending its
// run. The demo park is in DemoPark.cpp, the inspection in Inspection.cpp.

#include "app/App.h"

#include "coasters/RideCamera.h"
#include "engine/platform/Window.h"
#include "game/ParkTool.h"
#include "game/Tool.h"

#include <fmt/format.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

namespace zlvr {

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

} // namespace zlvr
