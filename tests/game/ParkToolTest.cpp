#include "game/ParkTool.h"

#include "engine/render/CameraView.h"
#include "management/ManagementSystem.h"

#include "support/GuestPark.h"
#include "support/ImGuiFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zlvr::game {
namespace {

struct ParkRig : testing::GuestPark {
    std::unique_ptr<management::ManagementSystem> mgmt;
    std::unique_ptr<ParkTool> tool;
    InputState input;
    render::CameraView camera;
    bool uiWantsMouse = false;

    ParkRig() {
        management::ManagementSystem::Callbacks callbacks{[](size_t) { return true; }, [](size_t, bool) {}};
        mgmt = std::make_unique<management::ManagementSystem>(management, population, paths, *system, rides,
                                                              std::move(callbacks));
        tool = std::make_unique<ParkTool>(population, *system, paths, terrain, management, *mgmt);
        input.mousePos = {800.0f, 450.0f};
    }

    // Looks straight down on (x, z) with the pointer in the middle.
    void aim(float x, float z) {
        camera.eye = {x, 300.0f, z};
        camera.target = {x, 0.0f, z};
    }
    void frame(bool left) {
        input.beginFrame();
        input.mouseButtons[0] = left;
        ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = 1600.0f;
        ctx.viewportHeight = 900.0f;
        ctx.uiWantsMouse = uiWantsMouse;
        tool->updateInput(ctx);
    }
    void click(float x, float z) {
        aim(x, z);
        frame(true);
        frame(false);
    }
    void drag(glm::vec2 from, glm::vec2 to) {
        aim(from.x, from.y);
        frame(true);
        aim(to.x, to.y);
        frame(true);
        frame(false);
    }
};

TEST(ParkToolTest, GateClicksAddChangeOrMissAndSetTheDefaultNode) {
    ParkRig rig;
    const auto nodes = rig.line({{50, 0, 50}, {80, 0, 50}, {110, 0, 50}});
    rig.paths.addNode({150, 0, 150}); // a node without segments takes no gate

    rig.tool->placingGate = true;
    rig.click(150, 151);
    EXPECT_TRUE(rig.population.gates.empty());
    EXPECT_TRUE(rig.tool->placingGate) << "a miss keeps placement armed";
    rig.click(20, 20);
    EXPECT_TRUE(rig.tool->placingGate);

    rig.click(52, 51);
    ASSERT_EQ(rig.population.gates.size(), 1u);
    EXPECT_EQ(rig.population.gates[0].node, nodes[0]);
    EXPECT_EQ(rig.population.defaultGateNode, int32_t(nodes[0]));
    EXPECT_FALSE(rig.tool->placingGate) << "one gate per button press";

    // Next to the same node: the mode changes, no second gate.
    EXPECT_TRUE(rig.tool->addParkGate({49, 0, 50}, guests::ExitOnly));
    ASSERT_EQ(rig.population.gates.size(), 1u);
    EXPECT_EQ(rig.population.gates[0].mode, guests::ExitOnly);

    EXPECT_TRUE(rig.tool->addParkGate({110, 0, 50}, guests::EntryOnly));
    EXPECT_EQ(rig.population.gates.size(), 2u);
    EXPECT_EQ(rig.population.defaultGateNode, int32_t(nodes[0])) << "a second gate leaves the default";

    // A default on a removed node moves to the next gate added.
    rig.population.gates.erase(rig.population.gates.begin());
    rig.paths.removeSegment(0);
    rig.paths.nodes[nodes[0]].alive = 0;
    EXPECT_TRUE(rig.tool->addParkGate({80, 0, 50}, guests::EntryAndExit));
    EXPECT_EQ(rig.population.defaultGateNode, int32_t(nodes[1]));
}

TEST(ParkToolTest, ClicksPickAGuestAndEmptyGroundClearsIt) {
    ParkRig rig;
    const auto nodes = rig.line({{50, 0, 50}, {80, 0, 50}});
    const uint32_t guest = rig.guestAt(nodes[1]);

    rig.click(80, 50);
    EXPECT_EQ(rig.tool->selectedGuest, int32_t(guest));
    EXPECT_TRUE(rig.tool->showGuestTab);

    rig.uiWantsMouse = true;
    rig.click(120, 120);
    EXPECT_EQ(rig.tool->selectedGuest, int32_t(guest)) << "clicks over the UI do not reach the world";
    rig.uiWantsMouse = false;

    rig.click(120, 120);
    EXPECT_EQ(rig.tool->selectedGuest, -1);
    EXPECT_FALSE(rig.tool->showGuestTab);
}

// A guest who goes home frees its slot and a later arrival takes it: the
// selection ends with the guest instead of passing to the newcomer (whose
// panel reads "En el parque: 0 min"), whether the tool ticked meanwhile or
// was put away and sees it only when the panel is drawn.
TEST(ParkToolTest, TheSelectionEndsWithTheGuestEvenWhenANewcomerTakesTheSlot) {
    for (const bool toolTicks : {true, false}) {
        SCOPED_TRACE(toolTicks ? "the tool ticks" : "the tool is put away");
        ParkRig rig;
        const auto nodes = rig.line({{50, 0, 50}, {56, 0, 50}});
        rig.population.gates.push_back({nodes[0], guests::EntryAndExit});
        rig.population.defaultGateNode = int32_t(nodes[0]);
        const uint32_t guest = rig.guestAt(nodes[1]);
        rig.population.guests[guest].happiness = 5.0f; // goes home at once
        rig.population.guests[guest].seed = 4242u;
        rig.click(56, 50);
        ASSERT_EQ(rig.tool->selectedGuest, int32_t(guest));

        bool taken = false;
        for (int t = 0; t < 60 * 60 && !taken; ++t) {
            if (toolTicks) rig.tool->update(1.0f / 60.0f);
            rig.system->update(1.0f / 60.0f);
            taken = rig.population.guests[guest].alive && rig.population.guests[guest].seed != 4242u;
        }
        ASSERT_TRUE(taken) << "a newcomer has the slot";
        test::ImGuiFrame ui;
        for (int f = 0; f < 2; ++f) ui.frame([&] { rig.tool->drawUi(); });
        EXPECT_EQ(rig.tool->selectedGuest, -1);
    }
}

TEST(ParkToolTest, DraggingDrawsASectorAndTooSmallOnesAreDropped) {
    ParkRig rig;
    rig.tool->drawingSector = true;
    rig.aim(10, 20);
    rig.frame(true);
    ASSERT_TRUE(rig.tool->pendingSectorRect());
    EXPECT_EQ(*rig.tool->pendingSectorRect(), glm::vec4(10, 20, 10, 20)) << "a press sets both corners";
    rig.aim(40, 30);
    rig.frame(true);
    EXPECT_EQ(*rig.tool->pendingSectorRect(), glm::vec4(10, 20, 40, 30));
    rig.frame(false);
    ASSERT_EQ(rig.management.sectors.size(), 1u);
    EXPECT_EQ(rig.management.sectors[0].name, "Zona 1");
    EXPECT_EQ(rig.tool->highlightedSector, 0u);
    EXPECT_FALSE(rig.tool->drawingSector);
    EXPECT_FALSE(rig.tool->pendingSectorRect());

    // A press and release in place, and a 3 m strip: both end the drawing with no sector.
    for (glm::vec2 to : {glm::vec2(60, 60), glm::vec2(63, 90)}) {
        rig.tool->drawingSector = true;
        rig.drag({60, 60}, to);
        EXPECT_FALSE(rig.tool->drawingSector);
        EXPECT_EQ(rig.management.sectors.size(), 1u);
    }
}

TEST(ParkToolTest, EscapeUnwindsDrawingThenPlacingThenSelection) {
    ParkRig rig;
    rig.tool->drawingSector = rig.tool->placingGate = true;
    rig.tool->selectedGuest = 0;
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_FALSE(rig.tool->drawingSector);
    EXPECT_TRUE(rig.tool->placingGate);
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_FALSE(rig.tool->placingGate);
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_EQ(rig.tool->selectedGuest, -1);
    EXPECT_FALSE(rig.tool->onEscape());

    // Switching tools stops gate placement but leaves sector drawing armed.
    rig.tool->drawingSector = rig.tool->placingGate = true;
    rig.tool->onDeactivate();
    EXPECT_FALSE(rig.tool->placingGate);
    EXPECT_TRUE(rig.tool->drawingSector);
}

// Brings the named tab of the panel's one tab bar to the front next frame.
void selectTab(const char* label) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(i);
        if (!bar) continue;
        for (ImGuiTabItem& tab : bar->Tabs)
            if (std::string(ImGui::TabBarGetTabName(bar, &tab)) == label) bar->NextSelectedTabId = tab.ID;
    }
}

TEST(ParkToolTest, PanelFillsEveryTabWithBalancedStacks) {
    ParkRig rig;
    const auto nodes = rig.line({{50, 0, 50}, {80, 0, 50}});
    rig.tool->addParkGate({50, 0, 50}, guests::EntryOnly);
    rig.population.gates.push_back({999u, guests::ExitOnly}); // its path is gone
    rig.mgmt->addSector({0, 0}, {20, 20}, "Norte");
    rig.mgmt->hireStaff(management::Cleaner);
    rig.mgmt->hireStaff(management::Mechanic);
    rig.management.staff[0].idleTime = 30.0f;
    const uint32_t guest = rig.guestAt(nodes[0]);
    rig.population.guests[guest].thought = guests::ThinkHungry;
    rig.population.guests[guest].needs[guests::Hunger] = 90.0f;
    rig.tool->selectedGuest = int32_t(guest);
    rig.management.researchDone[0] = 1;
    rig.population.maxGuests = 4000;
    rig.system->guestsInPark = 1;
    rig.system->needCounts[guests::Hunger] = 1;
    rig.system->thoughtCounts[guests::ThinkDirtyPark] = 2.0f;
    rig.system->crowdSpots.push_back({glm::vec3(60, 0, 50), 9});
    const size_t ride = rig.addRide(coasters::RideKind(0), {80, 0, 60}, {});
    guests::Destination rideRow;
    rideRow.kind = 1;
    rideRow.rideIndex = ride;
    rideRow.name = "Noria";
    rig.system->destinations.push_back(rideRow);
    guests::Destination shopRow;
    shopRow.name = "Bebidas";
    shopRow.nodeA = int32_t(nodes[1]);
    rig.system->destinations.push_back(shopRow);
    rig.mgmt->breakDown(ride);
    rig.tool->rideAlong = [](size_t) {};

    rig.tool->highlightedSector = 0u; // the sectors tab clears it while no row is pointed at
    test::ImGuiFrame ui;
    const char* tabs[] = {"Resumen", "Opiniones", "Atracciones", "Sectores", "Personal", "Investigación", "Visitante"};
    for (const char* tab : tabs) {
        for (int f = 0; f < 3; ++f)
            ui.frame([&] {
                if (f == 0) selectTab(tab);
                rig.tool->drawUi();
                EXPECT_TRUE(test::ImGuiFrame::stacksBalanced()) << tab;
            });
    }
    EXPECT_EQ(rig.tool->selectedGuest, int32_t(guest)) << "a live guest stays selected";
    EXPECT_FALSE(rig.tool->highlightedSector);

    // The one-shot flags bring their tab forward once and are spent.
    rig.tool->showSectorsTab = rig.tool->showGuestTab = true;
    ui.frame([&] { rig.tool->drawUi(); });
    EXPECT_FALSE(rig.tool->showGuestTab);

    // A guest who has left turns the tab back to the hint and drops the selection.
    rig.population.guests[guest].alive = 0;
    rig.tool->showGuestTab = true;
    for (int f = 0; f < 2; ++f) ui.frame([&] { rig.tool->drawUi(); });
    EXPECT_EQ(rig.tool->selectedGuest, -1);
}

TEST(ParkToolTest, OpinionRowsSortNeedsAndKeepOnlyRecentThoughts) {
    testing::GuestPark park;
    park.system->guestsInPark = 1;
    park.system->needCounts[guests::Hunger] = 1;
    park.system->needCounts[guests::Tiredness] = 1;
    const auto needs = needRows(*park.system);
    ASSERT_EQ(needs.size(), 5u);
    EXPECT_FLOAT_EQ(needs[0].share, 1.0f);
    EXPECT_FLOAT_EQ(needs[1].share, 1.0f);
    EXPECT_FLOAT_EQ(needs[2].share, 0.0f);

    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, float>> counts;
        std::vector<std::string> labels;
        bool nothingNotable;
    };
    const Case cases[] = {
        {"below half a count hides the row", {{guests::ThinkTooExpensive, 0.4f}}, {}, true},
        {"one small complaint still says nothing notable",
         {{guests::ThinkDirtyPark, 0.6f}},
         {"El parque está sucio"},
         true},
        {"complaints come before praise, then by share",
         {{guests::ThinkGreatRide, 5.0f}, {guests::ThinkSick, 1.0f}, {guests::ThinkQueueTooLong, 2.0f}},
         {"Colas demasiado largas", "Se han mareado", "Les ha encantado una atracción"},
         false},
    };
    for (const Case& c : cases) {
        park.system->thoughtCounts.fill(0.0f);
        for (const auto& [thought, value] : c.counts) park.system->thoughtCounts[thought] = value;
        const OpinionRows rows = thoughtRows(*park.system);
        std::vector<std::string> labels;
        for (const OpinionRow& row : rows.rows) labels.emplace_back(row.label);
        EXPECT_EQ(labels, c.labels) << c.what;
        EXPECT_EQ(rows.nothingNotable, c.nothingNotable) << c.what;
    }
}

// Clicks down the first column of the named tab, just under the tab bar,
// until `done` holds; false when nothing in reach made it hold. A widget is
// pressed once per sweep: pressing a hire button at every point it covers
// would hire hundreds and make each frame draw hundreds of rows. Points over
// no widget are still clicked, which is how an open popup gets closed.
bool clickDownUntil(test::ImGuiFrame& ui, ParkTool& tool, const char* tab, const std::function<bool()>& done,
                    bool acrossRows = false) {
    // The tab bar exists only after a first frame.
    for (int f = 0; f < 3; ++f)
        ui.frame([&] {
            if (f == 1) selectTab(tab);
            tool.drawUi();
        });
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImRect bar;
    for (int i = 0; i < g.TabBars.GetMapSize(); ++i)
        if (ImGuiTabBar* b = g.TabBars.TryGetMapData(i)) bar = b->BarRect;
    ImGuiIO& io = ImGui::GetIO();
    const float xEnd = acrossRows ? bar.Max.x : bar.Min.x + 21.0f;
    std::set<ImGuiID> pressed;
    for (float y = bar.Max.y + 3.0f; y < bar.Max.y + 400.0f; y += 3.0f) {
        for (float x = bar.Min.x + 20.0f; x < xEnd; x += 10.0f) {
            io.AddMousePosEvent(x, y);
            ui.frame([&] { tool.drawUi(); });
            if (g.HoveredId != 0 && !pressed.insert(g.HoveredId).second) continue;
            io.AddMouseButtonEvent(0, true);
            ui.frame([&] { tool.drawUi(); });
            io.AddMouseButtonEvent(0, false);
            ui.frame([&] { tool.drawUi(); });
            if (done()) return true;
        }
    }
    return false;
}

TEST(ParkToolTest, HireButtonHiresOnPathsAndExplainsWithoutThem) {
    ParkRig rig;
    test::ImGuiFrame ui;
    // No paths: the hire fails and the popup explains why.
    EXPECT_TRUE(clickDownUntil(ui, *rig.tool, "Personal",
                               [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; }));
    EXPECT_EQ(rig.management.countStaff(management::Cleaner), 0u);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    ui.frame([&] { rig.tool->drawUi(); });
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    ui.frame([&] { rig.tool->drawUi(); });

    rig.line({{50, 0, 50}, {80, 0, 50}});
    EXPECT_TRUE(clickDownUntil(ui, *rig.tool, "Personal",
                               [&] { return rig.management.countStaff(management::Cleaner) == 1; }));
    EXPECT_EQ(rig.management.countStaff(management::Mechanic), 0u) << "the first button hires a cleaner";

    // Sweeping the staff rows reaches the cleaner's "Despedir".
    EXPECT_TRUE(clickDownUntil(
        ui, *rig.tool, "Personal", [&] { return !rig.management.staff[0].alive; }, true));
}

TEST(ParkToolTest, RemovingAGateMovesTheDefaultToTheFirstOneLeft) {
    ParkRig rig;
    const auto nodes = rig.line({{50, 0, 50}, {80, 0, 50}});
    // A gate whose path is gone has its "Quitar" right under its line.
    rig.population.gates.push_back({999u, guests::EntryAndExit});
    ASSERT_TRUE(rig.tool->addParkGate({80, 0, 50}, guests::EntryAndExit));
    rig.population.defaultGateNode = 999;
    test::ImGuiFrame ui;
    EXPECT_TRUE(clickDownUntil(ui, *rig.tool, "Resumen", [&] { return rig.population.gates.size() == 1; }));
    ASSERT_EQ(rig.population.gates.size(), 1u);
    EXPECT_EQ(rig.population.gates[0].node, nodes[1]);
    EXPECT_EQ(rig.population.defaultGateNode, int32_t(nodes[1]));
}

} // namespace
} // namespace zlvr::game
