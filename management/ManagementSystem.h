#pragma once
// Staff, breakdowns, research and wages.
//
// Stand-in until management lands: nothing happens over time.

#include "management/ManagementState.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::guests { struct GuestPopulation; class GuestSystem; }

namespace zlvr::management {

class ManagementSystem {
public:
    ManagementSystem(ManagementState&, guests::GuestPopulation&, paths::PathNetwork&, guests::GuestSystem&,
                     coasters::CoasterStore&, std::function<bool(uint64_t)> rideOperating,
                     std::function<void(uint64_t, bool)> rideOpen) {}

    void update(float dt) {}
};

} // namespace zlvr::management
