// Self-test block of flat rides.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestFlatRides(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
