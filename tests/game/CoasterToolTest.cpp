// The ride tool's operations over a real ride store and a small terrain:
// creation, flat-ride placement, moving, turning and deleting whole rides,
// appending, closing and editing track pieces, nudging, and that every edit
// is one undo step (and an edit that changes nothing is none).
#include "game/CoasterTool.h"

#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "game/UndoHistory.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zlvr::game {
namespace {

using coasters::Coaster;
using coasters::FlatRideType;
using coasters::PieceType;

struct RideRig {
    // Members are initialized in declaration order, not in this list's order, so gpu, grid and
    // store already exist when rides is built from them. Every grid cell is then set to 2 m, so
    // ground heights in the tests read 2.0 unless a test raises a point.
    RideRig() : grid(129, 1.0f), rides(*gpu.renderer, store, grid), history(64, 100) {
        for (int32_t z = 0; z < 129; ++z)
            for (int32_t x = 0; x < 129; ++x) grid.setHeight(x, z, 2.0f);
        // The tool is built last because it takes the grid, store, ride system and history that
        // were set up before it.
        tool = std::make_unique<CoasterTool>(grid, store, rides, history);
    }
    const Coaster& ride(uint64_t i) const { return store.coasters[i]; }
    size_t steps() const { return history.undoCount(); }
    // Returns the raw type byte of each piece so a test can compare a whole track in one
    // expectation; for example, a new roller coaster reads as five zeros.
    std::vector<uint8_t> types(uint64_t i) const {
        std::vector<uint8_t> out;
        for (const coasters::TrackPiece& p : ride(i).pieces) out.push_back(p.type);
        return out;
    }
    // Undo and redo are handed the grid, because history entries are applied against the terrain.
    void undo() { history.undo(grid); }
    void redo() { history.redo(grid); }

    // This member must stay declared before rides, because rides reads *gpu.renderer while it is
    // being constructed.
    test::RendererOnFake gpu;
    terrain::TerrainGrid grid;
    coasters::CoasterStore store;
    coasters::RideSystem rides;
    UndoHistory history;
    std::unique_ptr<CoasterTool> tool;
};

TEST(CoasterToolCreate, NamesCountLiveRidesAndEachKindGetsItsStationPieces) {
    RideRig r;
    // The numbers in ride names count every track ride created so far, not only rides of one kind,
    // which is why the boats below are number 2.
    const uint64_t coaster = r.tool->createCoaster({40, 3, 40}, 0.0f, coasters::RollerCoaster);
    const uint64_t boats = r.tool->createCoaster({80, 3, 40}, 0.0f, coasters::BoatRiver);
    const uint64_t slideA = r.tool->createCoaster({40, 16, 90}, 0.0f, coasters::WaterSlide);
    const uint64_t slideB = r.tool->createCoaster({60, 16, 90}, 0.0f, coasters::WaterSlide);

    EXPECT_EQ(r.ride(coaster).name, "Montaña rusa 1");
    // A roller coaster starts with five station pieces, a boat river with three, and a water slide
    // with one.
    EXPECT_EQ(r.types(coaster), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(r.ride(boats).name, "Río de barcas 2");
    EXPECT_EQ(r.types(boats), std::vector<uint8_t>(3, 0));
    EXPECT_EQ(r.ride(boats).carsPerTrain, 3);
    EXPECT_EQ(r.types(slideA), std::vector<uint8_t>(1, 0));
    // Two slides of the same kind still get different main colours.
    EXPECT_NE(r.ride(slideA).mainColor, r.ride(slideB).mainColor);
    EXPECT_EQ(r.ride(coaster).station, glm::vec3(40, 3, 40));
    EXPECT_EQ(r.tool->selectedRide, slideB);
    // Four creations give four undo steps, one per call.
    EXPECT_EQ(r.steps(), 4u);
    EXPECT_EQ(r.history.undoLabel(), "Nueva montaña rusa");

    // Flat rides count their own type only and stand on the ground.
    const uint64_t c1 = r.tool->createFlatRide(FlatRideType::Carousel, {30, 50, 30}, 0.0f);
    // The carousel above was asked for at y 50 and the wheel at y 0; both are placed at the 2 m
    // terrain height instead.
    const uint64_t wheel = r.tool->createFlatRide(FlatRideType::FerrisWheel, {90, 0, 90}, 0.0f);
    const uint64_t c2 = r.tool->createFlatRide(FlatRideType::Carousel, {60, 0, 60}, 0.0f);
    EXPECT_EQ(r.ride(c1).name, "Carrusel 1");
    EXPECT_EQ(r.ride(wheel).name, "Noria 1");
    // Flat rides are numbered per type: the wheel does not advance the carousel count, so the
    // second carousel is number 2.
    EXPECT_EQ(r.ride(c2).name, "Carrusel 2");
    EXPECT_FLOAT_EQ(r.ride(c1).station.y, 2.0f);
    EXPECT_TRUE(r.ride(c1).pieces.empty());
    EXPECT_EQ(r.history.undoLabel(), "Nueva atracción");

    // Seven rides exist here, so a single undo leaves six.
    r.undo();
    EXPECT_EQ(r.store.coasters.size(), 6u) << "undo takes the newest ride away";
}

TEST(CoasterToolCreate, OffTheTerrainIsRefusedWithAMessageAndChangesNothing) {
    RideRig r;
    // An x of -3 lies off the 0..128 grid, so no ride is made and kNoRide comes back.
    EXPECT_EQ(r.tool->createCoaster({-3, 3, 40}, 0.0f, coasters::RollerCoaster), kNoRide);
    EXPECT_EQ(r.tool->statusWarning, 1);
    EXPECT_EQ(r.tool->statusText, "La estación tiene que quedar dentro del terreno");
    // A flat ride off the terrain gets the footprint message instead of the station message, since
    // it goes through the same room check.
    EXPECT_EQ(r.tool->createFlatRide(FlatRideType::Carousel, {40, 0, 130}, 0.0f), kNoRide);
    EXPECT_EQ(r.tool->statusText, "No cabe aquí: está demasiado cerca de otra atracción o del borde");
    EXPECT_TRUE(r.store.coasters.empty());
    EXPECT_EQ(r.steps(), 0u);
    // A refused creation leaves nothing selected.
    EXPECT_FALSE(r.tool->selectedRide);
}

TEST(CoasterToolCreate, FlatRidesNeedTheirFootprintOnTheTerrainAndRoomFromEachOther) {
    RideRig r; // terrain 0..128, carousel radius 7.5
    struct Case {
        glm::vec3 at;
        bool fits;
    };
    // Worked edges for radius 7.5: a centre needs x of at least 7.5, so 7.4 fails, and z of at
    // most 128 - 7.5 = 120.5, so 120.6 fails.
    const Case edges[] = {{{7.4f, 0, 60}, false}, {{7.5f, 0, 60}, true}, {{60, 0, 120.5f}, true},
                          {{60, 0, 120.6f}, false}};
    for (const Case& c : edges)
        EXPECT_EQ(r.tool->canPlaceFlatRide(FlatRideType::Carousel, c.at, std::nullopt), c.fits) << c.at.x << "," << c.at.z;

    const uint64_t first = r.tool->createFlatRide(FlatRideType::Carousel, {40, 0, 40}, 0.0f);
    // Centres 11.9 m apart are refused and 12.1 m are accepted, so the required spacing lies
    // between those values and is less than two full radii (15 m).
    EXPECT_FALSE(r.tool->canPlaceFlatRide(FlatRideType::Carousel, {51.9f, 0, 40}, std::nullopt));
    EXPECT_TRUE(r.tool->canPlaceFlatRide(FlatRideType::Carousel, {52.1f, 0, 40}, std::nullopt));
    // Passing the ride's own index as the last argument lets it be checked at a spot overlapping
    // its current place.
    EXPECT_TRUE(r.tool->canPlaceFlatRide(FlatRideType::Carousel, {41, 0, 40}, first)) << "a moved ride ignores itself";
    // Track rides take no part.
    r.tool->createCoaster({70, 3, 40}, 0.0f, coasters::RollerCoaster);
    // A carousel centred exactly on the coaster's station is still accepted.
    EXPECT_TRUE(r.tool->canPlaceFlatRide(FlatRideType::Carousel, {70, 0, 40}, std::nullopt));
}

TEST(CoasterToolCreate, GroundHeightIsTheHighestOfTheFootprintOnTheTerrain) {
    RideRig r;
    r.grid.setHeight(64 + 6, 64, 9.0f); // 0.8 x 7.5 = 6 m is beyond the ring of 4.5 m
    r.grid.setHeight(64 + 4, 64, 7.0f); // the ring point at 4.5 m sees a slope to 7
    // The result must rise above the flat 2 m because of the slope reaching the 4.5 m ring, yet
    // stay below 9, since that peak lies outside the sampled points.
    const float h = r.tool->groundHeightUnder(FlatRideType::Carousel, 64, 64);
    EXPECT_GT(h, 2.0f);
    EXPECT_LT(h, 9.0f);
    // Ring points off the terrain are ignored rather than clamped to the edge.
    r.grid.setHeight(0, 64, 30.0f);
    // Here the footprint overhangs the x = 0 edge, and the height still comes out as the flat 2 m.
    EXPECT_FLOAT_EQ(r.tool->groundHeightUnder(FlatRideType::Carousel, 1, 100), 2.0f);
}

TEST(CoasterToolRides, MoveTurnsTheOffsetsWhileTurningInPlaceKeepsThem) {
    RideRig r;
    const uint64_t i = r.tool->createCoaster({40, 3, 40}, 0.0f, coasters::RollerCoaster);
    // The piece is pushed straight into the store, bypassing the tool, so that a known offset of
    // (1, 0.5, 0) can be followed through the rotation.
    r.store.coasters[i].pieces.push_back({uint8_t(PieceType::Straight), 0, {1.0f, 0.5f, 0.0f}});

    // For a track ride, the third argument 1 turns the station by a quarter turn (pi/2).
    ASSERT_TRUE(r.tool->moveRide(i, {60, 4, 70}, 1));
    const Coaster& moved = r.ride(i);
    EXPECT_EQ(moved.station, glm::vec3(60, 4, 70));
    EXPECT_NEAR(moved.stationYaw, kPi / 2.0f, 1e-5f);
    // A quarter turn left takes +x to -z.
    EXPECT_NEAR(moved.pieces.back().offset.x, 0.0f, 1e-5f);
    EXPECT_NEAR(moved.pieces.back().offset.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(moved.pieces.back().offset.y, 0.5f);
    EXPECT_EQ(r.history.undoLabel(), "Mover atracción");

    // Turning in place adds pi/2 to the yaw but leaves the stored offset at z -1.
    ASSERT_TRUE(r.tool->turnRide(i, kPi / 2.0f));
    EXPECT_NEAR(r.ride(i).stationYaw, kPi, 1e-5f);
    EXPECT_NEAR(r.ride(i).pieces.back().offset.z, -1.0f, 1e-5f);
    EXPECT_EQ(r.history.undoLabel(), "Girar atracción");

    // Flat rides turn by eighths.
    const uint64_t f = r.tool->createFlatRide(FlatRideType::Teacups, {90, 0, 90}, 0.0f);
    // For teacups the same argument 1 gives only pi/4, one eighth of a turn.
    r.tool->moveRide(f, {95, 2, 90}, 1);
    EXPECT_NEAR(r.ride(f).stationYaw, kPi / 4.0f, 1e-5f);
    // Index 77 names no ride, so the move fails.
    EXPECT_FALSE(r.tool->moveRide(77, {0, 0, 0}, 0));
}

TEST(CoasterToolRides, EditsThatChangeNothingRecordNoStep) {
    RideRig r;
    const uint64_t i = r.tool->createCoaster({40, 3, 40}, 0.0f, coasters::RollerCoaster);
    const size_t before = r.steps();
    // Turning by zero reports false, while moving to the spot the ride already occupies reports
    // true; per the step count below, neither records a step.
    EXPECT_FALSE(r.tool->turnRide(i, 0.0f));
    EXPECT_TRUE(r.tool->moveRide(i, {40, 3, 40}, 0));
    // A new slide has only its single station piece, so there is no last piece to remove.
    EXPECT_FALSE(r.tool->removeLastPiece(r.tool->createCoaster({80, 3, 40}, 0.0f, coasters::WaterSlide)));
    EXPECT_EQ(r.steps(), before + 1) << "only the slide's creation";
}

TEST(CoasterToolRides, UndoingADeleteGivesTheRideBackWithAFreshVersion) {
    RideRig r;
    const uint64_t i = r.tool->createFlatRide(FlatRideType::BumperCars, {60, 0, 60}, 0.0f);
    // One tick builds the runtime and records the version it was built from.
    r.rides.tick(1.0f / 60.0f);
    ASSERT_NE(r.rides.runtime(i), nullptr);
    const uint64_t built = r.rides.runtime(i)->builtVersion;

    ASSERT_TRUE(r.tool->deleteRide(i));
    EXPECT_FALSE(r.tool->selectedRide);
    EXPECT_EQ(r.store.find(i), nullptr);
    EXPECT_EQ(r.history.undoLabel(), "Borrar atracción");
    r.undo();
    ASSERT_NE(r.store.find(i), nullptr);
    // The restored record carries a higher version than the one last built, which is what makes
    // the next tick rebuild it.
    EXPECT_GT(r.ride(i).version, built);
    r.rides.tick(1.0f / 60.0f);
    ASSERT_NE(r.rides.runtime(i), nullptr);
    EXPECT_EQ(r.rides.runtime(i)->builtVersion, r.ride(i).version) << "rebuilt from the restored record";
    r.redo();
    EXPECT_EQ(r.store.find(i), nullptr);
}

TEST(CoasterToolTrack, ALoopingAfterAClimbGetsALevelPieceInTheSameStep) {
    RideRig r;
    const uint64_t i = r.tool->createCoaster({40, 3, 100}, 0.0f, coasters::RollerCoaster);
    // The climb goes on first so that the loop then needs a level track ahead of it.
    ASSERT_TRUE(r.tool->addPieceAssisted(i, PieceType::GentleUp, true));
    const size_t before = r.steps();
    ASSERT_TRUE(r.tool->addPieceAssisted(i, PieceType::Loop, true));
    EXPECT_EQ(r.steps(), before + 1);
    // After the five station pieces come the climb (9), the level piece the tool inserts (13) and
    // the loop (14).
    const std::vector<uint8_t> expect = {0, 0, 0, 0, 0, 9, 13, 14};
    EXPECT_EQ(r.types(i), expect);
    EXPECT_EQ(r.ride(i).pieces[6].chainLift, 1) << "the level piece takes the caller's chain";
    EXPECT_EQ(r.ride(i).pieces[7].chainLift, 1);
    EXPECT_EQ(r.tool->statusText, "Se ha puesto \"Nivelar\" antes: \"Looping\" necesita la vía horizontal");
    r.undo();
    // One undo removes both the level piece and the loop, leaving the stations plus the climb.
    EXPECT_EQ(r.types(i).size(), 6u);

    // Without help the same piece does not go on.
    EXPECT_FALSE(r.tool->addPiece(i, PieceType::Loop, false));
    EXPECT_TRUE(r.tool->addPiece(i, PieceType::Level, false));
    EXPECT_TRUE(r.tool->addPiece(i, PieceType::Brakes, true));
    // Brakes asked for with the chain flag set still store a chainLift of 0.
    EXPECT_EQ(r.ride(i).pieces.back().chainLift, 0) << "brakes never carry the chain";
}

TEST(CoasterToolTrack, RefusalsNameTheRideKindAndChangeNothing) {
    RideRig r;
    struct Case {
        coasters::RideKind kind;
        PieceType piece;
        const char* message;
    };
    // Each kind refuses one piece with a message naming that kind.
    const Case cases[] = {
        {coasters::WaterSlide, PieceType::GentleUp, "Esta pieza no se puede usar en un tobogán"},
        {coasters::BoatRiver, PieceType::Loop, "Esta pieza no se puede usar en un río de barcas"},
        {coasters::MotorbikeCircuit, PieceType::Booster, "Esta pieza no se puede usar en un circuito de motos"},
    };
    for (const Case& c : cases) {
        const uint64_t i = r.tool->createCoaster({40, 20, 60}, 0.0f, c.kind);
        const size_t steps = r.steps();
        // Even the assisted add refuses these pieces, and the step count stays the same.
        EXPECT_FALSE(r.tool->addPieceAssisted(i, c.piece, false));
        EXPECT_EQ(r.tool->statusText, c.message);
        EXPECT_EQ(r.tool->statusWarning, 1);
        EXPECT_EQ(r.steps(), steps);
    }
    // Upside down after a half corkscrew, a looping cannot be levelled into.
    const uint64_t c = r.tool->createCoaster({80, 3, 100}, 0.0f, coasters::RollerCoaster);
    ASSERT_TRUE(r.tool->addPiece(c, PieceType::LeftHalfCorkscrew, false));
    const std::vector<uint8_t> before = r.types(c);
    // After a half corkscrew, even the assisted add cannot fit a loop, and the track is left as it
    // was.
    EXPECT_FALSE(r.tool->addPieceAssisted(c, PieceType::Loop, false));
    EXPECT_EQ(r.tool->statusText, "Esa pieza no encaja aquí");
    EXPECT_EQ(r.types(c), before);
}

// Stations along -Z from (60, 3, 60), a half turn left, straights back past
// the station and a half turn left: the end lies level behind the station,
// heading its way.
TEST(CoasterToolTrack, ATrackThatMeetsItsStationClosesItselfFromSixPiecesOn) {
    struct Case {
        int32_t stations;
        size_t straights;
        bool closes;
    };
    // Two station pieces let the track close; with one, the same layout stays open.
    for (const Case c : {Case{2, 2, true}, Case{1, 2, false}}) {
        RideRig r;
        // stationPieces is set before createCoaster, because it controls how many station pieces a
        // new ride starts with.
        r.tool->stationPieces = c.stations;
        const uint64_t i = r.tool->createCoaster({60, 3, 60}, 0.0f, coasters::RollerCoaster);
        ASSERT_TRUE(r.tool->addPieceAssisted(i, PieceType::LeftHalfTurn, false));
        for (size_t k = 0; k < c.straights; ++k) ASSERT_TRUE(r.tool->addPieceAssisted(i, PieceType::Straight, false));
        ASSERT_TRUE(r.tool->addPieceAssisted(i, PieceType::LeftHalfTurn, false));
        EXPECT_EQ(r.ride(i).closed, c.closes ? 1 : 0) << c.stations << " station pieces";
        if (c.closes) {
            EXPECT_EQ(r.tool->statusText, "¡Circuito cerrado! El tren ya funciona.");
            EXPECT_EQ(r.history.undoLabel(), "Cerrar circuito");
            // A tick is needed before a runtime exists to report that the train is running.
            r.rides.tick(1.0f / 60.0f);
            ASSERT_NE(r.rides.runtime(i), nullptr);
            EXPECT_TRUE(r.rides.runtime(i)->running);
            // Opening keeps every piece; closing needs at least three.
            const size_t pieces = r.ride(i).pieces.size();
            // On a closed ride, removeLastPiece only reopens the circuit; the piece count does not
            // change.
            EXPECT_TRUE(r.tool->removeLastPiece(i));
            EXPECT_EQ(r.ride(i).closed, 0);
            EXPECT_EQ(r.ride(i).pieces.size(), pieces);
        }
    }
    RideRig r;
    const uint64_t slide = r.tool->createCoaster({60, 20, 60}, 0.0f, coasters::WaterSlide);
    // A slide with one station piece cannot be closed.
    EXPECT_FALSE(r.tool->closeCircuit(slide)) << "a single station piece";
}

TEST(CoasterToolTrack, StationPiecesCannotBeEditedInPlace) {
    RideRig r;
    const uint64_t i = r.tool->createCoaster({60, 3, 100}, 0.0f, coasters::RollerCoaster);
    r.tool->addPiece(i, PieceType::Straight, false);
    const size_t steps = r.steps();
    // Index 2 falls within the five station pieces (0 to 4), so it cannot be replaced.
    EXPECT_FALSE(r.tool->replacePiece(i, 2, PieceType::Straight, false));
    EXPECT_EQ(r.tool->statusText, "Las piezas de la estación no se pueden cambiar");
    // A station piece cannot be inserted after piece 5, even with a level piece added before it.
    EXPECT_FALSE(r.tool->insertPiece(i, 5, PieceType::Station, false));
    EXPECT_EQ(r.tool->statusText, "Esa pieza no encaja ahí (ni poniendo \"Nivelar\" antes)");
    // Deleting piece 0 is refused, and none of these three refusals records a step.
    EXPECT_FALSE(r.tool->deletePiece(i, 0));
    EXPECT_EQ(r.steps(), steps);
}

TEST(CoasterToolTrack, MiddleEditsRelayTheRestAndMoveTheSelection) {
    RideRig r;
    const uint64_t i = r.tool->createCoaster({60, 3, 110}, 0.0f, coasters::RollerCoaster);
    for (PieceType t : {PieceType::Straight, PieceType::LeftMedium, PieceType::Straight})
        ASSERT_TRUE(r.tool->addPiece(i, t, false));
    // The offset is written directly so the test can check that a replacement keeps it.
    r.store.coasters[i].pieces[5].offset = {0.0f, 1.5f, 0.0f};

    // Replacing keeps the offset.
    ASSERT_TRUE(r.tool->replacePiece(i, 5, PieceType::ShortStraight, false));
    EXPECT_EQ(r.ride(i).pieces[5].type, uint8_t(PieceType::ShortStraight));
    EXPECT_FLOAT_EQ(r.ride(i).pieces[5].offset.y, 1.5f);
    EXPECT_EQ(r.tool->selectedPiece, 5u);
    EXPECT_EQ(r.tool->statusText, "Hecho: el resto del recorrido se ha recolocado.");

    // Inserting a climb behind piece 5 needs a level piece before the curve.
    ASSERT_TRUE(r.tool->insertPiece(i, 5, PieceType::GentleUp, false));
    const std::vector<uint8_t> expect = {0, 0, 0, 0, 0, 2, 9, 13, 4, 1};
    EXPECT_EQ(r.types(i), expect);
    EXPECT_EQ(r.tool->selectedPiece, 6u);
    EXPECT_EQ(r.tool->statusText, "Hecho. Se ha puesto \"Nivelar\" 1 vez para que encaje.");
    EXPECT_EQ(r.history.undoLabel(), "Insertar pieza");

    // Deleting the first piece after the stations leaves nothing selected.
    ASSERT_TRUE(r.tool->deletePiece(i, 5));
    EXPECT_FALSE(r.tool->selectedPiece);
    EXPECT_EQ(r.history.undoLabel(), "Borrar pieza");
}

TEST(CoasterToolTrack, NudgingRoundsToCentimetresAndStopsAtSixtyMetres) {
    RideRig r;
    const uint64_t i = r.tool->createCoaster({60, 3, 110}, 0.0f, coasters::RollerCoaster);
    r.tool->addPiece(i, PieceType::Straight, false);
    // While no piece is selected, a nudge changes nothing.
    r.tool->nudgeSelectedPiece(1, 0, {1, 0, 0}, 0.5f);
    EXPECT_EQ(r.ride(i).pieces[5].offset, glm::vec3(0.0f)) << "nothing selected";

    r.tool->selectedPiece = 5;
    // 130 nudges of 0.5 m would add up to 65 m, but the height stops at 60.
    for (int k = 0; k < 130; ++k) r.tool->nudgeSelectedPiece(1, 0, {1, 0, 0}, 0.5f);
    EXPECT_FLOAT_EQ(r.ride(i).pieces[5].offset.y, 60.0f);
    EXPECT_EQ(r.tool->statusText, "Trozo movido: altura +60.0 m, de lado 0.0 m");
    const size_t steps = r.steps();
    // One more nudge at the limit records no step.
    r.tool->nudgeSelectedPiece(1, 0, {1, 0, 0}, 0.5f);
    EXPECT_EQ(r.steps(), steps) << "at the limit nothing changes";

    // Sideways follows the screen's right even when the track runs the other way.
    r.rides.tick(1.0f / 60.0f);
    // The screen's right here is -x, so a sideways nudge of 2 moves the piece to offset.x -2,
    // whatever direction the track runs.
    r.tool->nudgeSelectedPiece(0, 1, {-1, 0, 0}, 2.0f);
    EXPECT_FLOAT_EQ(r.ride(i).pieces[5].offset.x, -2.0f);
    EXPECT_EQ(r.history.undoLabel(), "Mover trozo de vía");
}

TEST(CoasterToolRules, TrainsFitTheCircuitAndLongQueuesWarn) {
    // With the first argument true, a 120 m track fits 3 trains and a 900 m track fits 6; with it
    // false, 900 m still fits only 1.
    EXPECT_EQ(maxTrainsFor(true, 120.0f, 5, 2.4f), 3u);
    EXPECT_EQ(maxTrainsFor(false, 900.0f, 5, 2.4f), 1u);
    EXPECT_EQ(maxTrainsFor(true, 900.0f, 5, 2.4f), 6u);
    // Zero cars still yields one train.
    EXPECT_EQ(maxTrainsFor(true, 20.0f, 0, 2.4f), 1u);
    // The point where a queue counts as long falls somewhere above 120 and at or below 130.
    EXPECT_FALSE(queueIsLong(120));
    EXPECT_TRUE(queueIsLong(130));
}

} // namespace
} // namespace zlvr::game
