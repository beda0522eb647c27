// Self-test block of staff, litter, research, breakdowns and sectors.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestManagement(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
