// The ride tool driven by synthetic frames through a camera looking straight
// down: placing stations and flat rides, turning the ghost, picking and
// deleting pieces, moving a ride, and the Escape chain.
#include "game/CoasterTool.h"

#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace zlvr::game {
namespace {

using coasters::FlatRideType;
using coasters::PieceType;

// The same size is used for projecting points to pixels and in the ToolContext, so a computed
// pixel maps back onto its world point.
constexpr float kViewW = 1600.0f, kViewH = 900.0f;

struct InputRig {
    // Members are built in declaration order, so gpu, grid and store exist before rides takes
    // references to them; the 129 by 129 grid is then made flat at the given height.
    explicit InputRig(float ground = 2.0f) : grid(129, 1.0f), rides(*gpu.renderer, store, grid), history(64, 100) {
        for (int32_t z = 0; z < 129; ++z)
            for (int32_t x = 0; x < 129; ++x) grid.setHeight(x, z, ground);
        tool = std::make_unique<CoasterTool>(grid, store, rides, history);
        // The eye is 200 m above the grid centre and shifted 0.5 m along z, so the view is almost
        // straight down.
        camera.eye = {64.0f, 200.0f, 64.5f};
        camera.target = {64.0f, 0.0f, 64.0f};
    }

    glm::vec2 pixelOf(glm::vec3 p) const {
        const glm::vec4 clip = camera.projectionMatrix(kViewW / kViewH) * camera.viewMatrix() * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5f + 0.5f) * kViewW, (0.5f - ndc.y * 0.5f) * kViewH};
    }

    // One frame with the mouse over `p`; `held` keys go down for this frame.
    void frame(glm::vec3 p, bool leftPress = false, bool rightClick = false, std::initializer_list<Key> held = {},
               float wheel = 0.0f) {
        // The mouse is placed on the pixel where p projects, so the tool's pick finds p.
        input.mousePos = pixelOf(p);
        input.mouseButtons[0] = leftPress ? 1 : 0;
        input.wheel = wheel;
        // Keys are pressed for this frame only and released after the update.
        for (Key k : held) input.keys[k] = 1;
        ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = kViewW;
        ctx.viewportHeight = kViewH;
        ctx.rightClick = rightClick;
        tool->updateInput(ctx);
        // The button and keys are released between two beginFrame calls, so the next frame starts
        // with nothing held.
        input.beginFrame();
        input.mouseButtons[0] = 0;
        for (Key k : held) input.keys[k] = 0;
        input.beginFrame();
    }
    glm::vec3 ground(float x, float z) const { return {x, grid.heightAt(x, z), z}; }
    // Tests tick after building rides and before clicking, so the ride system has current state
    // for picking and previews.
    void tick() { rides.tick(1.0f / 60.0f); }

    test::RendererOnFake gpu;
    terrain::TerrainGrid grid;
    coasters::CoasterStore store;
    coasters::RideSystem rides;
    UndoHistory history;
    std::unique_ptr<CoasterTool> tool;
    InputState input;
    render::CameraView camera;
};

TEST(CoasterToolInput, ANewStationStandsAboveTheGroundSnappedToTheGrid) {
    struct Case {
        coasters::RideKind kind;
        float height;
    };
    // The expected heights are the 10.3 m ground plus 1.5 m or 14 m, rounded to a quarter metre
    // (11.8 becomes 11.75, 24.3 becomes 24.25); x and z are expected on multiples of 4 (40.6 to
    // 40, 51.2 to 52).
    for (const Case c : {Case{coasters::RollerCoaster, 11.75f}, Case{coasters::WaterSlide, 24.25f}}) {
        InputRig r(10.3f);
        r.tool->placingTrack = true;
        r.tool->placingKind = c.kind;
        // The first frame only hovers, so hoverValid is checked before the clicking frame places
        // the station.
        r.frame(r.ground(40.6f, 51.2f));
        EXPECT_TRUE(r.tool->hoverValid);
        r.frame(r.ground(40.6f, 51.2f), true);
        ASSERT_EQ(r.store.coasters.size(), 1u);
        EXPECT_EQ(r.store.coasters[0].station, glm::vec3(40.0f, c.height, 52.0f));
        EXPECT_FALSE(r.tool->placingTrack);
    }
}

TEST(CoasterToolInput, RAndCtrlWheelTurnAFlatRideGhostAndKeepTheWheelFromTheCamera) {
    InputRig r;
    InputState ctrl;
    ctrl.keys[keys::LCtrl] = 1;
    EXPECT_FALSE(r.tool->capturesWheel(ctrl));
    r.tool->placingFlat = true;
    r.tool->placingFlatType = FlatRideType::Carousel;
    EXPECT_TRUE(r.tool->capturesWheel(ctrl)) << "the camera must not zoom";
    EXPECT_FALSE(r.tool->capturesWheel(InputState{}));

    const glm::vec3 at = r.ground(60.3f, 60.0f);
    r.frame(at, false, false, {keys::letter('R')});
    // R adds 45 degrees and Shift+R takes them back; two Ctrl-wheel notches then give 30 degrees,
    // which is 15 degrees a notch.
    EXPECT_NEAR(r.tool->placementYaw, 45.0f * kDegree, 1e-5f);
    r.frame(at, false, false, {keys::letter('R'), keys::LShift});
    EXPECT_NEAR(r.tool->placementYaw, 0.0f, 1e-5f);
    r.frame(at, false, false, {keys::LCtrl}, 2.0f);
    EXPECT_NEAR(r.tool->placementYaw, 30.0f * kDegree, 1e-5f);
    EXPECT_TRUE(r.tool->flatGhostFits);
    // The hover point snaps from x = 60.3 to 60, on flat ground at 2 m.
    EXPECT_EQ(r.tool->hoverPoint, glm::vec3(60.0f, 2.0f, 60.0f));

    r.frame(at, true);
    ASSERT_EQ(r.store.coasters.size(), 1u);
    EXPECT_NEAR(r.store.coasters[0].stationYaw, 30.0f * kDegree, 1e-5f);
    EXPECT_FALSE(r.tool->placingFlat);

    // A second one on the same spot does not fit and placement goes on.
    r.tool->placingFlat = true;
    // A second carousel at the same spot is refused, and the tool stays in placement.
    r.frame(at, true);
    EXPECT_EQ(r.store.coasters.size(), 1u);
    EXPECT_FALSE(r.tool->flatGhostFits);
    EXPECT_EQ(r.tool->statusText, "No cabe aquí: está demasiado cerca de otra atracción o del borde");
    EXPECT_TRUE(r.tool->placingFlat);
    r.frame(at, false, true);
    EXPECT_FALSE(r.tool->placingFlat) << "a right click ends flat-ride placement";
}

TEST(CoasterToolInput, ClicksPickPiecesAndARightClickDeletesOnlyTrackPieces) {
    InputRig r;
    // Two coasters are built, and other is selected first, so a click on ride has to switch the
    // selection.
    const uint64_t other = r.tool->createCoaster({30, 4, 100}, 0.0f, coasters::RollerCoaster);
    const uint64_t ride = r.tool->createCoaster({60, 4, 100}, 0.0f, coasters::RollerCoaster);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(r.tool->addPiece(ride, PieceType::Straight, false));
    r.tick();
    r.tool->selectedRide = other;

    // Stations run 20 m along -Z from the station point, then 8 m straights.
    const glm::vec3 station(60, 4, 92), straight(60, 4, 72);
    r.frame(station, true);
    EXPECT_EQ(r.tool->selectedRide, ride);
    EXPECT_FALSE(r.tool->selectedPiece) << "a station piece selects only its ride";
    EXPECT_FALSE(r.tool->capturesArrowKeys());

    r.frame(station, false, true);
    // Eight is the pieces createCoaster laid down plus the three straights, so a right click on a
    // station piece removes nothing.
    EXPECT_EQ(r.store.coasters[ride].pieces.size(), 8u) << "station pieces are not deleted";

    r.tool->selectedRide = other;
    r.frame(straight, false, true);
    // A right click on a straight removes it even though a different ride is selected.
    EXPECT_EQ(r.store.coasters[ride].pieces.size(), 7u);
    EXPECT_EQ(r.history.undoLabel(), "Borrar pieza");

    r.tick();
    r.frame({60, 4, 70}, true);
    // After a tick, a click at z = 70 picks piece 6, and from then on the arrow keys belong to the
    // tool.
    EXPECT_EQ(r.tool->selectedPiece, 6u);
    EXPECT_TRUE(r.tool->capturesArrowKeys());
    r.frame({60, 4, 70}, false, false, {keys::Up, keys::LShift});
    // The expected 2.0 and then 2.5 make Shift+Up a 2 m step and a plain Up a 0.5 m step.
    EXPECT_FLOAT_EQ(r.store.coasters[ride].pieces[6].offset.y, 2.0f);
    r.frame({60, 4, 70}, false, false, {keys::Up});
    EXPECT_FLOAT_EQ(r.store.coasters[ride].pieces[6].offset.y, 2.5f);
}

TEST(CoasterToolInput, MovingAFlatRideOntoAnotherIsRefusedAndRightClickCancels) {
    InputRig r;
    const uint64_t a = r.tool->createFlatRide(FlatRideType::Carousel, {40, 0, 40}, 0.0f);
    r.tool->createFlatRide(FlatRideType::Carousel, {80, 0, 40}, 0.0f);
    r.tool->startMove(a);
    // The point is next to the second carousel at (80, 40), so the move is refused and a itself
    // stays at x = 40.
    r.frame(r.ground(79.6f, 40.2f), true);
    EXPECT_FALSE(r.tool->moveFits);
    EXPECT_EQ(r.tool->statusText, "No cabe aquí: está demasiado cerca de otra atracción o del borde");
    EXPECT_EQ(r.store.coasters[a].station.x, 40.0f);
    EXPECT_TRUE(r.tool->moving);

    // R is pressed before the click, so the ride lands turned 45 degrees at the snapped point
    // (60.4 becomes 60) on 2 m ground.
    r.frame(r.ground(60.4f, 90.0f), false, false, {keys::letter('R')});
    r.frame(r.ground(60.4f, 90.0f), true);
    EXPECT_FALSE(r.tool->moving);
    EXPECT_EQ(r.store.coasters[a].station, glm::vec3(60, 2, 90));
    EXPECT_NEAR(r.store.coasters[a].stationYaw, 45.0f * kDegree, 1e-5f);
    EXPECT_EQ(r.tool->statusText, "Atracción movida. Conecta un camino hasta ella.");

    r.tool->startMove(a);
    // A right click while moving cancels the move.
    r.frame(r.ground(20, 20), false, true);
    EXPECT_FALSE(r.tool->moving);
    EXPECT_EQ(r.tool->statusText, "Movimiento cancelado");
}

TEST(CoasterToolInput, EscapeClearsThePieceThenThePlacementThenClosesTheTool) {
    InputRig r;
    const uint64_t ride = r.tool->createCoaster({60, 4, 100}, 0.0f, coasters::RollerCoaster);
    r.tool->addPiece(ride, PieceType::Straight, false);
    r.tool->selectedPiece = 5;
    r.tool->placingFlat = true;
    // Each Escape clears one thing: first the selected piece, then placement; the third returns
    // false because nothing is left to clear.
    EXPECT_TRUE(r.tool->onEscape());
    EXPECT_FALSE(r.tool->selectedPiece);
    EXPECT_TRUE(r.tool->placingFlat);
    EXPECT_TRUE(r.tool->onEscape());
    EXPECT_FALSE(r.tool->placingFlat);
    EXPECT_FALSE(r.tool->onEscape());
    EXPECT_EQ(r.tool->selectedRide, ride) << "the ride stays selected";

    r.tool->startMove(ride);
    // Escape while moving cancels the move and sets the same status as a right click.
    EXPECT_TRUE(r.tool->onEscape());
    EXPECT_FALSE(r.tool->moving);
    EXPECT_EQ(r.tool->statusText, "Movimiento cancelado");
}

// Which preview the overlay draws for what the player is doing.
TEST(CoasterToolInput, TheOverlayShowsTheClosingTheHoveredPieceOrTheSelection) {
    InputRig r;
    const uint64_t ride = r.tool->createCoaster({60, 4, 100}, 0.0f, coasters::RollerCoaster);
    r.tool->addPiece(ride, PieceType::Straight, false);
    r.tick();
    // Clears the fake renderer's single draws, runs drawOverlay, and returns the meshes in the
    // order they were drawn.
    auto drawnMeshes = [&] {
        r.gpu.renderer->singleDraws.clear();
        r.tool->drawOverlay(*r.gpu.renderer);
        std::vector<render::MeshHandle> meshes;
        for (const render::SingleDraw& d : r.gpu.renderer->singleDraws) meshes.push_back(d.mesh);
        return meshes;
    };

    std::vector<render::MeshHandle> drawn = drawnMeshes();
    EXPECT_EQ(drawn, std::vector<render::MeshHandle>{r.rides.closurePreview.mesh})
        << "an open coaster of six pieces shows how it would close";

    r.tool->pieceHovered = true;
    r.tool->hoveredPiece = PieceType::Loop;
    drawn = drawnMeshes();
    EXPECT_EQ(drawn, std::vector<render::MeshHandle>{r.rides.trackPreview.mesh});
    // A piece that fits is drawn green; one that noses down into the ground is drawn red.
    EXPECT_EQ(r.gpu.renderer->singleDraws[0].material.colour, glm::vec4(0.4f, 1.0f, 0.5f, 1.0f));
    r.tool->hoveredPiece = PieceType::VerticalDown45; // nose down into the ground
    drawnMeshes();
    EXPECT_EQ(r.gpu.renderer->singleDraws[0].material.colour, glm::vec4(1.0f, 0.3f, 0.25f, 1.0f));

    // Piece 5 is the straight added after the pieces that createCoaster lays down.
    r.tool->selectedPiece = 5;
    r.tool->pieceHovered = false;
    drawn = drawnMeshes();
    EXPECT_EQ(drawn, std::vector<render::MeshHandle>{r.rides.selectedPiecePreview.mesh});
    // 8 m at 4 samples a metre is 32 intervals, and with both end points that makes 33 samples.
    EXPECT_EQ(r.rides.selectedPiecePreview.sampleCount, 33u) << "8 m at four samples a metre";
}

} // namespace
} // namespace zlvr::game
