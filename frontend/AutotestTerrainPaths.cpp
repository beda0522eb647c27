// Self-test blocks of terrain, paths and saving.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestTerrainBrush(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestStraightPaths(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestPathUndoCurves(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSaveAndLoad(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
