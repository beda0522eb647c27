#pragma once
// Staff, breakdowns, research and wages.
//
// Stand-in until management lands: nothing happens over time, and every
// piece is available.

#include <cstdint>
#include <functional>
#include <string>

namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::guests { struct GuestPopulation; class GuestSystem; }

namespace zlvr::management {

struct ManagementState;

struct ResearchItem {
    std::string name;
};

inline bool isPieceUnlocked(const ManagementState&, uint16_t piece) { return true; }
inline ResearchItem researchForPiece(uint16_t piece) { return {}; }

class ManagementSystem {
public:
    ManagementSystem(ManagementState&, guests::GuestPopulation&, paths::PathNetwork&, guests::GuestSystem&,
                     coasters::CoasterStore&, std::function<bool(uint64_t)> rideOperating,
                     std::function<void(uint64_t, bool)> rideOpen) {}

    void update(float dt) {}
};

} // namespace zlvr::management
