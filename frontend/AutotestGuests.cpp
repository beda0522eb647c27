// Self-test blocks of guests, shops, gates and queues.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestParkOpens(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestGatesAndQueue(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
