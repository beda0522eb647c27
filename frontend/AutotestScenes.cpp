// Demo scenes and scripted screenshots hooked into the self-test.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestScenePose(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneRideAlong(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestScenePieces(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneQueueAndPiece(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneInversions(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneHelix(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneFlume(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneTailEarly(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneTailLate(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestSceneBikeShot(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
