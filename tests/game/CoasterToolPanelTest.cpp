// The ride tool's panel in a headless UI context: every ride kind and mode
// draws with balanced stacks, the palette offers what the ride's kind can
// use (found by sweeping the mouse over the panel and reading the tool's
// own hover report), and a dragged queue slider is one undo step.
#include "game/CoasterTool.h"

#include "coasters/RideSystem.h"
#include "game/UndoHistory.h"
#include "support/ImGuiFrame.h"
#include "engine/render/CameraView.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace zlvr::game {
namespace {

using coasters::FlatRideType;
using coasters::PieceType;

struct PanelRig {
    PanelRig() : grid(129, 1.0f), rides(*gpu.renderer, store, grid), history(64, 100) {
        for (int32_t z = 0; z < 129; ++z)
            for (int32_t x = 0; x < 129; ++x) grid.setHeight(x, z, 2.0f);
        tool = std::make_unique<CoasterTool>(grid, store, rides, history);
        tool->rideAccessStatus = [](uint64_t) { return std::pair<bool, bool>(true, false); };
        tool->rideGuestCounts = [](uint64_t) { return std::pair<uint64_t, uint64_t>(3, 7); };
        tool->rideAlong = [](uint64_t) {};
        ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 4000.0f);
    }

    // One frame of the panel; false when it left a style or id stack unbalanced.
    bool draw() {
        bool balanced = true;
        ui.frame([&] {
            tool->drawUi();
            balanced = test::ImGuiFrame::stacksBalanced();
        });
        return balanced;
    }
    void mouse(float x, float y, bool down) {
        ImGui::GetIO().AddMousePosEvent(x, y);
        ImGui::GetIO().AddMouseButtonEvent(0, down);
    }
    ImRect panelRect() {
        draw(); // an auto-sized window takes its size from the frame before
        ImRect r;
        ui.frame([&] {
            tool->drawUi();
            r = ImGui::GetCurrentWindow()->Rect();
        });
        return r;
    }

    // Every palette button (piece type, chain) found under the mouse.
    std::set<std::pair<uint8_t, bool>> paletteOffers() {
        std::set<std::pair<uint8_t, bool>> offers;
        const ImRect r = panelRect();
        for (float y = r.Min.y + 4.0f; y < r.Max.y; y += 9.0f)
            for (float x = r.Min.x + 10.0f; x < r.Max.x; x += 24.0f) {
                mouse(x, y, false);
                draw();
                if (tool->pieceHovered) offers.insert({uint8_t(tool->hoveredPiece), tool->hoveredChain.value_or(false)});
            }
        return offers;
    }

    // The id of a widget submitted at the panel's root, under `scope` when given.
    ImGuiID idOf(const char* label, std::optional<int> scope = std::nullopt) {
        ImGuiID id = 0;
        ui.frame([&] {
            tool->drawUi();
            if (scope) ImGui::PushID(*scope);
            id = ImGui::GetCurrentWindow()->GetID(label);
            if (scope) ImGui::PopID();
        });
        return id;
    }
    // Sweeps the mouse over the panel until the widget is under it.
    std::optional<ImVec2> find(ImGuiID id) {
        const ImRect r = panelRect();
        for (float y = r.Min.y + 4.0f; y < r.Max.y; y += 6.0f)
            for (float x = r.Min.x + 10.0f; x < r.Max.x; x += 20.0f) {
                mouse(x, y, false);
                draw();
                if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
            }
        return std::nullopt;
    }
    bool click(const char* label, std::optional<int> scope = std::nullopt) {
        const std::optional<ImVec2> at = find(idOf(label, scope));
        if (!at) return false;
        mouse(at->x, at->y, true);
        draw();
        mouse(at->x, at->y, false);
        draw();
        return true;
    }

    test::RendererOnFake gpu;
    terrain::TerrainGrid grid;
    coasters::CoasterStore store;
    coasters::RideSystem rides;
    UndoHistory history;
    std::unique_ptr<CoasterTool> tool;
    test::ImGuiFrame ui;
};

TEST(CoasterToolPanel, EveryRideKindAndModeDrawsWithBalancedStacks) {
    PanelRig r;
    EXPECT_TRUE(r.draw()) << "no rides at all";
    const uint64_t coaster = r.tool->createCoaster({40, 4, 120}, 0.0f, coasters::RollerCoaster);
    r.tool->addPieceAssisted(coaster, PieceType::GentleUp, true);
    std::vector<uint64_t> all = {coaster};
    for (coasters::RideKind k : {coasters::WaterSlide, coasters::BoatRiver, coasters::MotorbikeCircuit})
        all.push_back(r.tool->createCoaster({70, 15, 120}, 0.0f, k));
    for (uint32_t t = 0; t < coasters::kFlatRideTypeCount; ++t)
        all.push_back(r.tool->createFlatRide(FlatRideType(t), {20.0f + 14.0f * float(t), 0, 30}, 0.0f));
    r.rides.tick(1.0f / 60.0f);

    for (uint64_t ride : all) {
        r.tool->selectedRide = ride;
        r.tool->selectedPiece.reset();
        EXPECT_TRUE(r.draw()) << r.store.coasters[ride].name;
        EXPECT_TRUE(r.draw()) << r.store.coasters[ride].name;
        EXPECT_EQ(r.tool->panelKind, r.store.coasters[ride].kind);
    }
    // A selected piece, a closed circuit, and the placing modes.
    r.tool->selectedRide = coaster;
    r.tool->selectedPiece = 5;
    EXPECT_TRUE(r.draw());
    r.tool->insertAfter = true;
    EXPECT_TRUE(r.draw());
    r.tool->selectedPiece.reset();
    r.store.coasters[coaster].queue.mazeEnabled = 1;
    r.tool->closeCircuit(coaster);
    r.rides.tick(1.0f / 60.0f);
    EXPECT_TRUE(r.draw());
    r.tool->placingTrack = true;
    r.tool->placingKind = coasters::WaterSlide;
    EXPECT_TRUE(r.draw());
    r.tool->placingTrack = false;
    r.tool->placingFlat = true;
    EXPECT_TRUE(r.draw());
}

// The panel draws from a copy of the record made each frame and its palette
// and the 3-D previews from the record itself: all of them must find the same
// cached end cursor and closing path, so an open coaster that does not change
// is traced once, not twice a frame.
TEST(CoasterToolPanel, AnUnchangedOpenCoasterIsTracedOnlyOnce) {
    PanelRig r;
    const uint64_t ride = r.tool->createCoaster({40, 4, 60}, 0.0f, coasters::RollerCoaster);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.tool->addPieceAssisted(ride, PieceType::Straight, false));
    const coasters::Coaster& record = r.store.coasters[ride];
    ASSERT_GE(record.pieces.size(), 6u) << "long enough for the closing hint";
    ASSERT_FALSE(record.closed);
    r.rides.tick(1.0f / 60.0f);
    auto frame = [&] {
        EXPECT_TRUE(r.draw());
        r.tool->drawOverlay(*r.gpu.renderer);
    };

    frame();
    const uint64_t first = r.tool->trackCacheBuilds;
    EXPECT_GE(first, 2u) << "the end cursor and the closing path";
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(r.tool->trackCacheBuilds, first);

    // A change costs one trace of each again, and then none.
    ASSERT_TRUE(r.tool->addPieceAssisted(ride, PieceType::Straight, false));
    frame();
    const uint64_t afterEdit = r.tool->trackCacheBuilds;
    EXPECT_LE(afterEdit - first, 2u);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(r.tool->trackCacheBuilds, afterEdit);
}

TEST(CoasterToolPanel, ThePaletteOffersWhatTheRideKindCanUse) {
    const std::set<uint8_t> inversions = {20, 21, 22, 23};
    struct Case {
        coasters::RideKind kind;
        bool chainLift, inversions, climbingCurves;
    };
    for (const Case c : {Case{coasters::RollerCoaster, true, true, true}, Case{coasters::WaterSlide, false, false, false},
                         Case{coasters::BoatRiver, true, false, true}}) {
        PanelRig r;
        r.tool->createCoaster({60, 20, 120}, 0.0f, c.kind);
        r.rides.tick(1.0f / 60.0f);
        const std::set<std::pair<uint8_t, bool>> offers = r.paletteOffers();
        bool chain = false, inverting = false, climbing = false;
        for (const auto& [type, withChain] : offers) {
            chain |= withChain;
            inverting |= inversions.count(type) > 0;
            climbing |= type >= 28;
        }
        EXPECT_EQ(chain, c.chainLift) << int(c.kind);
        EXPECT_EQ(inverting, c.inversions) << int(c.kind);
        EXPECT_EQ(climbing, c.climbingCurves) << int(c.kind);
        EXPECT_TRUE(offers.count({uint8_t(PieceType::Loop), false})) << "shown, if disabled, for every kind";
        EXPECT_TRUE(offers.count({uint8_t(PieceType::Straight), false}));
    }
}

TEST(CoasterToolPanel, DraggingTheQueueCapacityIsOneUndoStep) {
    PanelRig r;
    const uint64_t ride = r.tool->createFlatRide(FlatRideType::Carousel, {60, 0, 60}, 0.0f);
    r.store.coasters[ride].queue.mazeEnabled = 1;
    r.rides.tick(1.0f / 60.0f);
    r.draw();

    ImGuiID slider = 0;
    r.ui.frame([&] {
        r.tool->drawUi();
        slider = ImGui::GetCurrentWindow()->GetID("Aforo de la cola");
    });
    const ImRect panel = r.panelRect();
    ImVec2 at(0, 0);
    for (float y = panel.Min.y; y < panel.Max.y && at.x == 0; y += 4.0f) {
        r.mouse(panel.Min.x + 60.0f, y, false);
        r.draw();
        if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame == slider ||
            ImGui::GetCurrentContext()->HoveredId == slider)
            at = ImVec2(panel.Min.x + 60.0f, y);
    }
    ASSERT_NE(at.x, 0.0f) << "slider not found";

    const size_t steps = r.history.undoCount();
    r.mouse(at.x, at.y, true);
    r.draw();
    for (int k = 1; k <= 8; ++k) {
        r.mouse(at.x + 12.0f * float(k), at.y, true);
        r.draw();
    }
    EXPECT_EQ(r.history.undoCount(), steps) << "nothing is committed while dragging";
    r.mouse(at.x + 96.0f, at.y, false);
    r.draw();
    r.draw();
    EXPECT_EQ(r.history.undoCount(), steps + 1);
    EXPECT_EQ(r.history.undoLabel(), "Cola");
    EXPECT_GT(r.store.coasters[ride].queue.capacity, 60);
}

// The player's way: the creation button, a click on the ground, palette
// buttons until the end meets the station (which closes the circuit), and
// the train runs.
TEST(CoasterToolPanel, APlayerBuildsACoasterFromThePaletteAndItsTrainRuns) {
    PanelRig r;
    ASSERT_TRUE(r.click("Montaña rusa"));
    ASSERT_TRUE(r.tool->placingTrack);

    render::CameraView camera;
    camera.eye = {60.0f, 150.0f, 90.5f};
    camera.target = {60.0f, 2.0f, 90.0f};
    InputState input;
    input.mousePos = {800.0f, 450.0f}; // the middle of the view looks at the target
    input.mouseButtons[0] = 1;
    ToolContext ctx;
    ctx.input = &input;
    ctx.camera = &camera;
    ctx.viewportWidth = 1600.0f;
    ctx.viewportHeight = 900.0f;
    r.tool->updateInput(ctx);
    ASSERT_EQ(r.store.coasters.size(), 1u);
    EXPECT_EQ(r.store.coasters[0].station, glm::vec3(60.0f, 3.5f, 90.0f));
    r.rides.tick(1.0f / 60.0f);

    const int halfTurn = int(PieceType::LeftHalfTurn), straight = int(PieceType::Straight),
              shortStraight = int(PieceType::ShortStraight);
    ASSERT_TRUE(r.click("Media vuelta izq. (180°)", halfTurn));
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(r.click("Recta", straight));
    ASSERT_TRUE(r.click("Recta corta", shortStraight));
    EXPECT_EQ(r.store.coasters[0].pieces.size(), 10u);
    EXPECT_EQ(r.store.coasters[0].closed, 0);
    ASSERT_TRUE(r.click("Media vuelta izq. (180°)", halfTurn));
    EXPECT_EQ(r.store.coasters[0].closed, 1);
    EXPECT_EQ(r.tool->statusText, "¡Circuito cerrado! El tren ya funciona.");

    for (int k = 0; k < 60 * 12; ++k) r.rides.tick(1.0f / 60.0f);
    const coasters::CoasterRuntime* R = r.rides.runtime(0);
    ASSERT_NE(R, nullptr);
    EXPECT_TRUE(R->running);
    ASSERT_FALSE(R->trains.empty());
    EXPECT_GT(R->trains[0].odometer, 5.0f) << "the train has left the station";
}

} // namespace
} // namespace zlvr::game
