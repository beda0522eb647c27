// Self-test blocks of track building and editing.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestCoasterBuild(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestAssistedBuilding(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestPieceEditing(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSupports(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestInversions(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSpiralsAndMoves(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
