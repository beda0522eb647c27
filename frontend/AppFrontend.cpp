// The front end's unattended modes.
//
// Stand-in until they land: the demo park and the inspection report do
// nothing yet beyond ending their run. The self-test is in Autotest*.cpp.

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

void App::runInspection() {
    if (tickCount == 1) spdlog::info("[inspect] {}: nada que inspeccionar todavía", options.inspect);
    window->quitRequested = true;
}

} // namespace zlvr
