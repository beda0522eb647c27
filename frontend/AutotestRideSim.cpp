// Self-test blocks of ride simulation.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestWaterSlide(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestMotorbikeCircuit(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestCoasterLap(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestBoatsAndTrains(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
