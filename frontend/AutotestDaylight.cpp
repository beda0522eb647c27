// Self-test block of daylight, night lights and sound.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestDaylight(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
