#pragma once
// The park's management desk: gates, prices, sectors, staff, research and the
// selected guest. In the world it places gates on path nodes, drags out
// sector rectangles and picks guests. It also holds the park speed the top
// bar sets and the App's run loop reads. Nothing here goes through undo.

#include "game/Tool.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::guests { struct GuestPopulation; class GuestSystem; }
namespace zlvr::management { struct ManagementState; class ManagementSystem; }

namespace zlvr::game {

// One row of the opinions tab: what a share of the guests feel, with the
// advice shown once it matters.
struct OpinionRow {
    const char* label = "";
    const char* advice = nullptr;
    float share = 0.0f;  // of the guests in the park; may pass 1 for decaying counts
    bool praise = false;
};

struct OpinionRows {
    std::vector<OpinionRow> rows;
    bool nothingNotable = false;
};

// The needs, most pressing first; empty with nobody in the park.
std::vector<OpinionRow> needRows(const guests::GuestSystem& guestSystem);
// The recent thoughts worth a row (count 0.5 or more), complaints first, then
// by share.
OpinionRows thoughtRows(const guests::GuestSystem& guestSystem);

class ParkTool : public Tool {
public:
    ParkTool(guests::GuestPopulation& population, guests::GuestSystem& guestSystem, paths::PathNetwork& paths,
             terrain::TerrainGrid& terrain, management::ManagementState& management,
             management::ManagementSystem& managementSystem);

    const char* name() const override { return "Parque"; }
    const char* hotkeyLabel() const override { return "M"; }
    void onDeactivate() override;
    void updateInput(const ToolContext& context) override;
    void update(float dt) override;
    void drawUi() override;
    bool onEscape() override;

    // Puts a gate on the live path node nearest the point within 8 m, or
    // changes the mode of the gate already there. False when no node with a
    // live segment is in reach.
    bool addParkGate(glm::vec3 point, uint8_t mode);
    // (cornerA x, z, cornerB x, z) while a sector is dragged out.
    std::optional<glm::vec4> pendingSectorRect() const;

    guests::GuestPopulation& population;
    guests::GuestSystem& guestSystem;
    paths::PathNetwork& paths;
    terrain::TerrainGrid& terrain;
    management::ManagementState& management;
    management::ManagementSystem& managementSystem;

    bool placingGate = false;
    uint8_t newGateMode = 0; // guests::GateMode
    bool drawingSector = false;
    glm::vec2 cornerA{0.0f};
    bool cornerASet = false;
    glm::vec2 cornerB{0.0f};
    bool cornerBSet = false;
    std::optional<uint32_t> highlightedSector;
    // The guest of the "Visitante" tab, or -1. It is dropped once that guest
    // has left: a newcomer soon takes the freed slot (update checks every
    // tick), and its seed tells it apart when the tool was not looking.
    int32_t selectedGuest = -1;
    int32_t speed = 1; // 1, 2 or 4
    bool showGuestTab = false;
    bool showOpinionsTab = false;
    bool showSectorsTab = false;
    int32_t seedOwner = -1;   // the slot selectedSeed was read from
    uint32_t selectedSeed = 0;
    std::function<void(size_t)> rideAlong;
    std::function<void(glm::vec3, float)> lookAt;

private:
    void forgetDepartedGuest();
    void removeGate(size_t index);
    void drawSummaryTab();
    void drawOpinionsTab();
    void drawRidesTab();
    void drawSectorsTab();
    void drawStaffTab();
    void drawResearchTab();
    void drawGuestTab();
};

} // namespace zlvr::game
