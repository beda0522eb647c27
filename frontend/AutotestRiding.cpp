// Self-test blocks of riding, following, walking and the motorbike.

#include "frontend/Autotest.h"

#include "app/App.h"

namespace zlvr {

void autotestRidingRides(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestFollowGuest(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestWalking(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

void autotestMotorbikeRiding(App& app, AutotestState& state) {
    (void)app;
    (void)state;
}

} // namespace zlvr
