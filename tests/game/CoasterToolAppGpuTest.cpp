// The ride tool inside a running App: every kind of ride built through the
// tool's operations, each step undone and redone, the park saved and opened
// by a fresh App with the same rides, and the editor drawn with its palette.
#include "app/App.h"

#include "coasters/RideSystem.h"
#include "engine/platform/Window.h"
#include "engine/render/CameraView.h"
#include "engine/rhi/Device.h"
#include "game/CoasterTool.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

using coasters::PieceType;

// A comparable snapshot of one live ride, holding the fields that must survive undo, redo and a
// save and reload. The defaulted operator== makes two snapshots equal only when name, kind, flags
// and the whole piece sequence all match.
struct RideSummary {
    std::string name;
    uint8_t kind = 0, flatType = 0, closed = 0, maze = 0;
    // Piece types in track order, so a lost, extra or reordered piece makes two summaries differ.
    std::vector<uint8_t> pieces;
    bool operator==(const RideSummary&) const = default;
};

// Walks the store in slot order and skips records whose exists flag is clear, so undone rides that
// still hold a slot do not count; an empty result means no ride is live.
std::vector<RideSummary> liveRides(const coasters::CoasterStore& store) {
    std::vector<RideSummary> out;
    for (const coasters::Coaster& c : store.coasters) {
        if (!c.exists) continue;
        // The pieces start empty and are filled by the loop below; kind is narrowed to uint8_t to
        // match the summary's field.
        RideSummary s{c.name, uint8_t(c.kind), c.flatType, c.closed, c.queue.mazeEnabled, {}};
        for (const coasters::TrackPiece& p : c.pieces) s.pieces.push_back(p.type);
        out.push_back(s);
    }
    return out;
}

struct AppRig {
    // HOME points at the test's own directory before the App is built, so this App and the second
    // one made later read and write the same save location.
    explicit AppRig(const fs::path& home) {
        ::setenv("HOME", home.c_str(), 1);
        AppOptions options;
        options.noMenu = 1;
        app = std::make_unique<App>(options);
        // Edge scrolling is turned off so a mouse resting near the window border cannot move the
        // camera between steps.
        app->orbitCamera.edgeScrolling = 0;
    }
    // One fixed 1/60 s step: poll events, update frame input, tick, and render only when draw is
    // true, so state can advance without drawing.
    void frame(bool draw) {
        app->window->pollEvents(app->input);
        app->updateFrameInput(1.0f / 60.0f);
        app->tick(1.0 / 60.0);
        if (draw) app->render(0.0);
    }
    game::CoasterTool& tool() { return *app->coasterTool; }
    float ground(float x, float z) const { return app->park.terrain.heightAt(x, z); }
    // A station point lift metres above the terrain, rounded to a quarter metre; for example
    // ground 3.1 with lift 1.5 gives 4.6, times 4 is 18.4, which rounds to 18, so y = 4.5.
    glm::vec3 station(float x, float z, float lift) const { return {x, std::round((ground(x, z) + lift) * 4.0f) / 4.0f, z}; }

    // Places the maze of a ride with a click 8 m in front of its entrance,
    // through the tool's own queue placement.
    void placeQueue(uint64_t ride) {
        const coasters::RideGates gates = app->rideSystem->rideGates(ride);
        // An ASSERT in this void helper returns from placeQueue only; the test itself keeps
        // running.
        ASSERT_TRUE(gates.valid);
        glm::vec3 target = gates.entrance + 8.0f * gates.entranceDir;
        target.y = ground(target.x, target.z);
        render::CameraView camera;
        // The eye is 80 m above the target and shifted 0.5 m along z, so the view is nearly but
        // not exactly vertical.
        camera.eye = target + glm::vec3(0.0f, 80.0f, 0.5f);
        camera.target = target;
        const glm::vec2 viewport(1600.0f, 900.0f);
        // The target is projected with the same camera and aspect that go into the ToolContext, so
        // the resulting pixel points back at the target when the tool reads the click.
        const glm::vec4 clip = camera.projectionMatrix(viewport.x / viewport.y) * camera.viewMatrix() * glm::vec4(target, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        InputState input;
        // NDC runs from -1 to 1 and becomes pixels; y is flipped because pixel rows grow downward,
        // so NDC (0, 0) lands on (800, 450).
        input.mousePos = {(ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y};
        input.mouseButtons[0] = 1;
        game::ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = viewport.x;
        ctx.viewportHeight = viewport.y;
        // The queue state is set on the tool directly, with the draft copied from the ride's
        // current queue.
        tool().queueRide = ride;
        tool().queueDraft = app->park.coasters.coasters[ride].queue;
        tool().placingQueue = true;
        tool().updateInput(ctx);
        // A single click has to end placement and leave exactly this labelled step on top of the
        // undo history.
        EXPECT_FALSE(tool().placingQueue);
        EXPECT_EQ(app->undoHistory.undoLabel(), "Colocar la cola");
    }

    std::unique_ptr<App> app;
};

// Every piece gets the same chain flag; a failure reports the piece's numeric type and the tool's
// status text.
void addAll(game::CoasterTool& tool, uint64_t ride, std::initializer_list<PieceType> pieces, bool chain = false) {
    for (PieceType p : pieces) EXPECT_TRUE(tool.addPieceAssisted(ride, p, chain)) << int(p) << ": " << tool.statusText;
}

} // namespace

TEST(CoasterToolAppGpu, EveryRideKindIsBuiltUndoneRedoneSavedAndOpenedAgain) {
    const fs::path home = fs::path(ZLVR_TEST_TMP) / "ride-tool-home";
    // Removing the old home means the second App can only load the park that is saved below.
    fs::remove_all(home);
    fs::create_directories(home);
    std::vector<RideSummary> built;
    {
        AppRig rig(home);
        game::CoasterTool& tool = rig.tool();
        // Half of the terrain extent is the map centre on both axes, and each ride is placed at a
        // fixed offset from it.
        const float mid = 0.5f * rig.app->park.terrain.extent();

        // A closed roller coaster with a looping.
        const uint64_t coaster = tool.createCoaster(rig.station(mid, mid + 40.0f, 1.5f), 0.0f, coasters::RollerCoaster);
        addAll(tool, coaster, {PieceType::Straight, PieceType::GentleUp}, true);
        addAll(tool, coaster, {PieceType::GentleDown, PieceType::Loop, PieceType::Straight, PieceType::LeftHalfTurn,
                               PieceType::Straight, PieceType::Straight, PieceType::Straight, PieceType::Straight,
                               PieceType::Straight, PieceType::Straight, PieceType::LeftHalfTurn});
        // closeCircuit is called only when the last added piece did not already close the circuit.
        if (!rig.app->park.coasters.coasters[coaster].closed) EXPECT_TRUE(tool.closeCircuit(coaster));

        const uint64_t slide = tool.createCoaster(rig.station(mid - 60.0f, mid - 40.0f, 14.0f), 0.0f, coasters::WaterSlide);
        addAll(tool, slide, {PieceType::GentleDown, PieceType::LeftMedium, PieceType::GentleDown, PieceType::Straight});

        const uint64_t boats = tool.createCoaster(rig.station(mid + 70.0f, mid + 40.0f, 1.5f), 0.0f, coasters::BoatRiver);
        addAll(tool, boats, {PieceType::LeftHalfTurn, PieceType::Straight, PieceType::Straight, PieceType::Straight,
                             PieceType::ShortStraight, PieceType::LeftHalfTurn});
        if (!rig.app->park.coasters.coasters[boats].closed) EXPECT_TRUE(tool.closeCircuit(boats));

        const uint64_t bikes =
            tool.createCoaster(rig.station(mid - 70.0f, mid + 60.0f, 0.3f), 0.0f, coasters::MotorbikeCircuit);
        addAll(tool, bikes, {PieceType::Straight, PieceType::LeftHalfTurn, PieceType::Straight, PieceType::Straight,
                             PieceType::LeftHalfTurn});
        EXPECT_TRUE(tool.closeCircuit(bikes));

        std::vector<uint64_t> flats;
        // One flat ride of each type, 30 m apart along x on a single row; the placement check runs
        // first so an overlap fails the test right here.
        for (uint32_t t = 0; t < coasters::kFlatRideTypeCount; ++t) {
            const glm::vec3 at(mid - 90.0f + 30.0f * float(t), 0.0f, mid - 100.0f);
            ASSERT_TRUE(tool.canPlaceFlatRide(coasters::FlatRideType(t), at, std::nullopt));
            flats.push_back(tool.createFlatRide(coasters::FlatRideType(t), at, 0.0f));
        }
        rig.frame(false); // builds the run-time state and the gates
        for (uint64_t f : flats) rig.placeQueue(f);

        built = liveRides(rig.app->park.coasters);
        // Eleven is the four track rides plus one flat ride of each type.
        ASSERT_EQ(built.size(), 11u);
        const size_t steps = rig.app->undoHistory.undoCount();
        // The cap keeps the undo loop bounded and requires every build step to fit in the history.
        ASSERT_LT(steps, 100u);
        // Undoing every recorded step must leave no live ride in the store.
        for (size_t k = 0; k < steps; ++k) rig.app->undo();
        EXPECT_TRUE(liveRides(rig.app->park.coasters).empty());
        rig.frame(false);
        for (size_t k = 0; k < steps; ++k) rig.app->redo();
        // Redo must give back the same rides in the same order, with identical pieces and flags.
        EXPECT_EQ(liveRides(rig.app->park.coasters), built);

        // The editor with the slide's palette open.
        rig.app->setActiveTool(&tool);
        tool.selectedRide = slide;
        const glm::vec3 s = rig.app->park.coasters.coasters[slide].station;
        rig.app->orbitCamera.lookAt(s, 70.0f);
        for (int k = 0; k < 2; ++k) rig.frame(true);
        // A ferris-wheel ghost in placement is also drawn into the screenshot.
        tool.placingFlat = true;
        tool.placingFlatType = coasters::FlatRideType::FerrisWheel;
        const fs::path png = fs::path(ZLVR_TEST_TMP) / "ride_tool_editor.png";
        fs::remove(png);
        rig.app->takeScreenshot(png);
        for (int k = 0; k < 2; ++k) rig.frame(true);
        // The file is checked only after two more drawn frames.
        EXPECT_TRUE(fs::exists(png));
        // Every frame drawn so far must have run without a device validation error.
        EXPECT_EQ(rig.app->device->stats().validationErrors, 0u);

        rig.app->savePark();
        // rfind with position 0 checks for a prefix, so text may follow "Parque guardado".
        EXPECT_EQ(rig.app->statusText.rfind("Parque guardado", 0), 0u) << rig.app->statusText;
    }
    // A fresh App with the same HOME loads the saved park while it starts up.
    AppRig again(home);
    EXPECT_EQ(again.app->statusText, "Parque cargado");
    EXPECT_EQ(liveRides(again.app->park.coasters), built);
    again.frame(true);
    EXPECT_EQ(again.app->device->stats().validationErrors, 0u);
}
