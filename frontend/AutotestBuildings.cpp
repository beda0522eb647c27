// Self-test blocks of buildings and plants.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestObjects(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestPlants(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestModelsAndTheme(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestStairs(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestBenchRow(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
