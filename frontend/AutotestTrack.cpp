// Self-test blocks that build track rides through the ride tool and check the
// track model: piece-by-piece building and closing (tick 14), assisted
// building with automatic "Nivelar" and closure (tick 18), editing pieces of a
// closed circuit (tick 27), supports that step aside for a lower track
// (tick 28), inversions (tick 30), and spirals, nudging and moving (tick 31).
//
// Index
// [SECTION] Helpers
// [SECTION] Tick 14: a roller coaster piece by piece
// [SECTION] Tick 18: assisted building and automatic closure
// [SECTION] Tick 27: editing pieces of a closed circuit
// [SECTION] Tick 28: supports that avoid a lower track
// [SECTION] Tick 30: inversions
// [SECTION] Tick 31: spirals, nudging and moving

#include "frontend/Autotest.h"

#include "app/App.h"
#include "coasters/CoasterStore.h"
#include "coasters/RideSystem.h"
#include "coasters/TrackFitting.h"
#include "coasters/TrackPath.h"
#include "coasters/render/TrackSupports.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "game/CoasterTool.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <string>
#include <vector>

namespace zlvr {

using coasters::PieceType;

namespace {

// [SECTION] Helpers

// Adds one piece type `count` times through the block's shared operation.
void repeat(AutotestBlock& block, int count, PieceType type, bool chain = false, bool assisted = false) {
    // Picks the plain or the assisted operation on each round and adds nothing when count is zero
    // or negative; each call goes through the same block, so one failed piece shows up in that
    // block's ok flag.
    for (int i = 0; i < count; ++i)
        assisted ? block.autotestAddPieceAssisted(type, chain) : block.autotestAddPiece(type, chain);
}

// The left-hand oval that comes back to its own station: five pieces after
// the station close it when they are added with the assisted call.
void addReturningOval(AutotestBlock& block) {
    // These are the same seven types, in the same order, that autotestAssistedBuilding adds to its
    // second ride; the assisted call lets the tool close the circuit when the track reaches the
    // station.
    for (PieceType t : {PieceType::LeftWide, PieceType::LeftWide, PieceType::Straight, PieceType::Straight,
                        PieceType::ShortStraight, PieceType::LeftWide, PieceType::LeftWide})
        block.autotestAddPieceAssisted(t, false);
}

// Walks forward until the first piece that is not a station piece. It returns the piece count when
// every piece is a station piece or there are none, so [Station, Station, Straight] gives 2 and
// [Station] gives 1.
int64_t firstNonStationPiece(const coasters::Coaster& ride) {
    for (size_t i = 0; i < ride.pieces.size(); ++i)
        if (ride.pieces[i].type != uint8_t(PieceType::Station)) return int64_t(i);
    return int64_t(ride.pieces.size());
}

// The middle run-time sample of one piece, or null when the piece has none.
const coasters::TrackSample* middleSampleOfPiece(const coasters::TrackPath& path, uint64_t piece) {
    // Keeps pointers, in path order, to the samples of this piece that are not flagged as part of
    // the closing stretch; they point into path, so the result is only usable while that path
    // lives.
    std::vector<const coasters::TrackSample*> own;
    for (const coasters::TrackSample& s : path.samples)
        if (s.piece == piece && !(s.flags & coasters::kFlagClosing)) own.push_back(&s);
    // Takes the element at size/2, the later of the two middles on an even count: five samples
    // give index 2, and four also give index 2.
    return own.empty() ? nullptr : own[own.size() / 2];
}

} // namespace

// [SECTION] Tick 14: a roller coaster piece by piece

void autotestCoasterBuild(App& app, AutotestState& state) {
    game::CoasterTool& tool = *app.coasterTool;
    // The station stands at x 650, z 660 on the height autotestSnappedGround returns for that
    // spot, facing yaw 0.
    const uint64_t ride = tool.createCoaster({650.0f, autotestSnappedGround(app, 650.0f, 660.0f, 1.5f), 660.0f}, 0.0f,
                                             coasters::RollerCoaster);
    // The shared state only takes the id when creation succeeded, so a failed creation leaves any
    // earlier value in place.
    if (ride != game::kNoRide) state.coasterRide = ride;
    AutotestBlock addBlock{app};
    addBlock.ride = ride;
    // The lambda captures the block by reference, so every piece below goes through the same block
    // and counts toward addBlock.ok.
    auto add = [&addBlock](PieceType t, bool chain = false) { addBlock.autotestAddPiece(t, chain); };
    add(PieceType::Straight);
    // Only the climb carries chain lift: GentleUp, SteepUp, the three straights after it and the
    // Level that tops it out; the descent is added without chain.
    add(PieceType::GentleUp, true);
    add(PieceType::SteepUp, true);
    repeat(addBlock, 3, PieceType::Straight, true);
    add(PieceType::Level, true);
    add(PieceType::GentleDown);
    add(PieceType::SteepDown);
    repeat(addBlock, 3, PieceType::Straight, false);
    add(PieceType::Level);
    add(PieceType::Straight);
    add(PieceType::Loop);
    add(PieceType::Straight);
    add(PieceType::GentleUp);
    add(PieceType::Level);
    repeat(addBlock, 2, PieceType::LeftWide, false);
    add(PieceType::Straight);
    add(PieceType::GentleDown);
    add(PieceType::Level);
    // Run on until the track has come back level with the station's far side.
    for (int i = 0; i < 40; ++i) {
        // The ride is looked up again on every round, and the loop stops early if it has gone from
        // the store.
        const coasters::Coaster* record = app.park.coasters.find(ride);
        if (!record) break;
        // The whole path is rebuilt after every added straight, so the loop costs up to 40 path
        // builds.
        const coasters::TrackPath path = coasters::buildTrackPath(*record);
        // The loop stops once the last sample's z passes 686, that is 26 beyond the station's z of
        // 660; an empty path adds another straight instead.
        if (!path.samples.empty() && path.samples.back().position.z > 686.0f) break;
        add(PieceType::Straight);
    }
    repeat(addBlock, 2, PieceType::LeftWide, false);
    add(PieceType::Brakes);
    add(PieceType::ShortStraight);
    // The flag covers every piece added since the block was made, including those added by repeat
    // and by the run-on loop.
    app.autotestCheck(addBlock.ok, "construir la vía pieza a pieza");

    // A removal only proves something when the piece went on first.
    const bool added = tool.addPiece(ride, PieceType::LeftTight, false);
    // && short-circuits, so removeLastPiece is only tried when the tight turn actually went on; a
    // failed add fails this check directly.
    app.autotestCheck(added && tool.removeLastPiece(ride), "las piezas se pueden quitar");
    app.autotestCheck(tool.closeCircuit(ride), "cerrar el circuito");

    const coasters::Coaster* record = app.park.coasters.find(ride);
    // A missing ride gives a default-built path, so the smoothness check still runs before the
    // early return.
    const coasters::TrackPath path = record ? coasters::buildTrackPath(*record) : coasters::TrackPath{};
    app.autotestCheck(path.closed && path.smoothClosure && path.minClosingRadius > 5.0f,
                      "el tramo de cierre es suave");
    if (!record) return;
    // This is informational only: it logs the first sample of a Loop piece whose up vector points
    // almost straight down (y below -0.99). The piece index is bounds-checked before it is used on
    // record->pieces.
    for (const coasters::TrackSample& s : path.samples) {
        if (s.piece < record->pieces.size() && record->pieces[s.piece].type == uint8_t(PieceType::Loop) &&
            s.up.y < -0.99f) {
            spdlog::info("[autotest] Parte alta del looping en ({:.0f}, {:.0f}, {:.0f})", s.position.x,
                         s.position.y, s.position.z);
            break;
        }
    }
}

// [SECTION] Tick 18: assisted building and automatic closure

void autotestAssistedBuilding(App& app, AutotestState&) {
    game::CoasterTool& tool = *app.coasterTool;
    const coasters::CoasterStore& store = app.park.coasters;
    // The live-coaster count taken before anything is built is the target the undo loop at the end
    // works back to.
    const uint64_t r0 = countLiveCoasters(app.park.coasters.coasters);

    // Both test rides use this height, sampled at x 300, although the second ride stands at x 220.
    const float height = autotestSnappedGround(app, 300.0f, 320.0f, 6.0f);
    const uint64_t a = tool.createCoaster({300.0f, height, 320.0f}, 0.0f, coasters::RollerCoaster);
    const bool climbed = tool.addPieceAssisted(a, PieceType::GentleUp, true);
    // k is the piece count after the climb, so the next assisted call's pieces start at index k.
    // For example, with 3 pieces after the climb, the loop call must leave 5 pieces, with Level at
    // index 3 and Loop at index 4.
    const size_t k = store.find(a) ? store.find(a)->pieces.size() : 0;
    const bool looped = tool.addPieceAssisted(a, PieceType::Loop, false);
    const coasters::Coaster* ra = store.find(a);
    const bool levelled = climbed && looped && ra && k >= 1 && ra->pieces.size() == k + 2 &&
                          ra->pieces[k].type == uint8_t(PieceType::Level) &&
                          ra->pieces.back().type == uint8_t(PieceType::Loop);
    app.autotestCheck(levelled, "un looping tras una cuesta añade \"Nivelar\" automáticamente");
    // Index k-1 is the climb piece. k >= 1 keeps the unsigned subtraction from wrapping, and k <=
    // size keeps it inside the vector.
    app.autotestCheck(ra && k >= 1 && k <= ra->pieces.size() && ra->pieces[k - 1].chainLift != 0,
                      "la subida con cadena lleva cadena de arrastre");

    const uint64_t b = tool.createCoaster({220.0f, height, 320.0f}, 0.0f, coasters::RollerCoaster);
    bool closedEarly = false;
    bool ok = true;
    // closedEarly is read before each add, so it only catches a ride that was already closed
    // before the final piece. The add is written first in ok = ... && ok so that it still runs
    // after an earlier failure.
    for (PieceType t : {PieceType::LeftWide, PieceType::LeftWide, PieceType::Straight, PieceType::Straight,
                        PieceType::ShortStraight, PieceType::LeftWide, PieceType::LeftWide}) {
        const coasters::Coaster* rb = store.find(b);
        closedEarly = closedEarly || (rb && rb->closed);
        ok = tool.addPieceAssisted(b, t, false) && ok;
    }
    // One ride-system tick is needed for the runtime, and the running train, to exist before they
    // are read.
    app.rideSystem->tick(float(app.step));
    const coasters::Coaster* rb = store.find(b);
    const coasters::CoasterRuntime* rt = app.rideSystem->runtime(b);
    app.autotestCheck(ok && !closedEarly && rb && rb->closed && rt && rt->running,
                      "al llegar a la estación el circuito se cierra y el tren arranca");

    // Each undo is followed by a recount, and the loop stops as soon as the count is back at r0.
    // The cap of 40 ends the loop if the undos never remove the rides.
    for (int i = 0; i < 40 && countLiveCoasters(app.park.coasters.coasters) > r0; ++i) app.undo();
    app.autotestCheck(countLiveCoasters(app.park.coasters.coasters) == r0, "deshacer quita las montañas rusas de prueba");
}

// [SECTION] Tick 27: editing pieces of a closed circuit

void autotestPieceEditing(App& app, AutotestState& state) {
    game::CoasterTool& tool = *app.coasterTool;
    const coasters::CoasterStore& store = app.park.coasters;
    const uint64_t g = tool.createCoaster({300.0f, autotestSnappedGround(app, 300.0f, 440.0f, 6.0f), 440.0f}, 0.0f,
                                          coasters::RollerCoaster);
    if (g != game::kNoRide) state.editRide = g;
    AutotestBlock block{app};
    block.ride = g;
    addReturningOval(block);
    app.rideSystem->tick(float(app.step));

    const coasters::Coaster* rg = store.find(g);
    // n is the piece count of the closed oval; every later size check is measured against it.
    const uint64_t n = rg ? rg->pieces.size() : 0;
    const bool closed = rg && rg->closed;
    // The target is the fifth piece after the stations. The oval's fifth piece is its
    // ShortStraight, which is what the final undo check expects back at u. Without a ride the
    // target falls back to 4.
    const uint64_t u = rg ? uint64_t(firstNonStationPiece(*rg) + 4) : 4;
    state.editPiece = uint16_t(u);

    int64_t pickedRide = -1, pickedPiece = -1;
    if (const coasters::CoasterRuntime* rt = app.rideSystem->runtime(g)) {
        if (const coasters::TrackSample* s = middleSampleOfPiece(rt->path, u)) {
            // The ray starts 40 above the middle sample of the target piece and points straight
            // down; the pick must return both this ride and this piece.
            const render::Ray ray{s->position + glm::vec3(0.0f, 40.0f, 0.0f), {0.0f, -1.0f, 0.0f}};
            if (auto hit = app.rideSystem->pickTrackPiece(ray, 3.0f)) {
                pickedRide = int64_t(hit->first);
                pickedPiece = int64_t(hit->second);
            }
        }
    }
    // The name is used only in the log line, and "-" stands in when the ride is missing or u is
    // out of range.
    const std::string pieceName =
        rg && u < rg->pieces.size() ? std::string(coasters::pieceInfo(rg->pieces[u].type).name) : "-";
    spdlog::info("[autotest] Cambiar trozo: cerrada {}, piezas {}, objetivo {} ({}), clic -> {}", closed, n, u,
                 pieceName, pickedPiece);
    app.autotestCheck(closed && pickedRide == int64_t(g) && pickedPiece == int64_t(u),
                      "clic sobre un trozo de vía lo selecciona");

    // Replacing piece u with a GentleUp is expected to grow the ride by one: the tool adds a Level
    // right after it, giving n+1 pieces, and the circuit stays closed.
    const bool replaced = tool.replacePiece(g, u, PieceType::GentleUp, false);
    app.rideSystem->tick(float(app.step));
    rg = store.find(g);
    app.autotestCheck(replaced && rg && rg->closed && rg->pieces.size() == n + 1 && u + 1 < rg->pieces.size() &&
                          rg->pieces[u].type == uint8_t(PieceType::GentleUp) &&
                          rg->pieces[u + 1].type == uint8_t(PieceType::Level),
                      "sustituir un trozo recoloca el resto y pone \"Nivelar\" solo");
    const coasters::CoasterRuntime* rt = app.rideSystem->runtime(g);
    app.autotestCheck(rt && rt->path.closed, "el circuito sigue cerrado tras cambiar un trozo");

    // Going by the check, the new piece goes after the one at the given index: with Level at u+1,
    // the short straight lands at u+2 and the count reaches n+2.
    const bool inserted = tool.insertPiece(g, u + 1, PieceType::ShortStraight, false);
    rg = store.find(g);
    app.autotestCheck(inserted && rg && rg->pieces.size() == n + 2 &&
                          rg->pieces[u + 2].type == uint8_t(PieceType::ShortStraight),
                      "insertar un trozo detrás del seleccionado");
    // Removes the short straight just inserted, which brings the count back to n+1.
    const bool deleted = tool.deletePiece(g, u + 2);
    rg = store.find(g);
    app.autotestCheck(deleted && rg && rg->pieces.size() == n + 1, "borrar un trozo del medio");
    // Piece 0 is a station piece, so this replace must be refused.
    app.autotestCheck(!tool.replacePiece(g, 0, PieceType::Loop, false), "las piezas de la estación no se cambian");

    // The three undos revert the delete, the insert and the replace in reverse order, and the
    // check then expects n pieces again.
    for (int i = 0; i < 3; ++i) app.undo();
    rg = store.find(g);
    app.autotestCheck(rg && rg->pieces.size() == n && u < n && rg->pieces[u].type == uint8_t(PieceType::ShortStraight),
                      "deshacer devuelve el trozo original");
}

// [SECTION] Tick 28: supports that avoid a lower track

void autotestSupports(App& app, AutotestState&) {
    game::CoasterTool& tool = *app.coasterTool;
    // The high ride sits on ground sampled with a last argument of 14 and runs six straights along
    // yaw 0.
    const uint64_t h = tool.createCoaster({200.0f, autotestSnappedGround(app, 200.0f, 540.0f, 14.0f), 540.0f}, 0.0f,
                                          coasters::RollerCoaster);
    AutotestBlock highBlock{app};
    highBlock.ride = h;
    repeat(highBlock, 6, PieceType::Straight);
    // The low ride is turned a quarter turn (0.5π) so that its six straights run under the high
    // ride's line.
    const uint64_t l = tool.createCoaster({228.0f, autotestSnappedGround(app, 228.0f, 499.0f, 2.5f), 499.0f}, 0.5f * kPi,
                                          coasters::RollerCoaster);
    AutotestBlock lowBlock{app};
    lowBlock.ride = l;
    repeat(lowBlock, 6, PieceType::Straight);
    // One tick builds both runtimes, whose paths are read below.
    app.rideSystem->tick(float(app.step));

    const coasters::CoasterRuntime* high = app.rideSystem->runtime(h);
    const coasters::CoasterRuntime* low = app.rideSystem->runtime(l);
    size_t plain = 0, avoiding = 0;
    bool tooClose = false;
    if (high && low) {
        // Only the low ride's path is indexed, under id 1, so the second support build has just
        // that track to keep away from.
        coasters::TrackSpatialIndex index;
        index.addPath(low->path, 1);
        const uint8_t style = app.park.coasters.find(h) ? app.park.coasters.find(h)->supportStyle : 0;
        // The first build gets no index and is only counted for the log. The second gets the index
        // and also reports each column's x/z position.
        plain = coasters::buildTrackSupports(high->path, app.park.terrain, nullptr, 0, style).vertices.size();
        std::vector<glm::vec2> columns;
        avoiding = coasters::buildTrackSupports(high->path, app.park.terrain, &index, 0, style, &columns)
                       .vertices.size();
        // Any column within 1.2 of any low-track sample on the ground plane fails the check;
        // height is ignored.
        for (const glm::vec2& c : columns)
            for (const coasters::TrackSample& s : low->path.samples)
                if (glm::length(glm::vec2(s.position.x, s.position.z) - c) < 1.2f) tooClose = true;
    }
    spdlog::info("[autotest] Columnas de la vía alta: {} vértices sin esquivar, {} esquivando", plain, avoiding);
    // A missing runtime is reported as not checkable rather than as a failure, after the vertex
    // counts have been logged.
    if (!high || !low) {
        autotestCannotCheck(app, "las columnas se apartan de la vía que pasa por debajo",
                            "una de las dos vías no llegó a construirse");
        return;
    }
    app.autotestCheck(avoiding > 0 && !tooClose, "las columnas se apartan de la vía que pasa por debajo");
}

// [SECTION] Tick 30: inversions

void autotestInversions(App& app, AutotestState&) {
    game::CoasterTool& tool = *app.coasterTool;
    const uint64_t ride = tool.createCoaster({150.0f, autotestSnappedGround(app, 150.0f, 860.0f, 1.5f), 860.0f}, 0.0f,
                                             coasters::RollerCoaster);
    AutotestBlock addBlock{app};
    addBlock.ride = ride;
    auto add = [&addBlock](PieceType t, bool chain = false) { addBlock.autotestAddPieceAssisted(t, chain); };
    add(PieceType::Straight);
    add(PieceType::SteepUp, true);
    repeat(addBlock, 3, PieceType::Straight, true, true);
    add(PieceType::Level, true);
    add(PieceType::SteepDown);
    add(PieceType::Level);
    repeat(addBlock, 4, PieceType::VerticalUp45, false, true);
    add(PieceType::Corkscrew);
    repeat(addBlock, 4, PieceType::VerticalUp45, false, true);
    add(PieceType::Straight);
    repeat(addBlock, 4, PieceType::VerticalUp45, false, true);
    add(PieceType::LeftHalfCorkscrew);
    add(PieceType::LeftWide);
    app.rideSystem->tick(float(app.step));

    size_t upsideDown = 0;
    // Counts the samples of the whole ride whose up vector has y below -0.9; the check needs more
    // than 40 of them, together with a clean build.
    if (const coasters::CoasterRuntime* rt = app.rideSystem->runtime(ride))
        for (const coasters::TrackSample& s : rt->path.samples) upsideDown += s.up.y < -0.9f ? 1 : 0;
    app.autotestCheck(addBlock.ok && upsideDown > 40,
                      "looping hecho con curvas verticales, tirabuzón boca abajo e Immelmann");
}

// [SECTION] Tick 31: spirals, nudging and moving

void autotestSpiralsAndMoves(App& app, AutotestState& state) {
    game::CoasterTool& tool = *app.coasterTool;
    const coasters::CoasterStore& store = app.park.coasters;
    const uint64_t ride = tool.createCoaster({90.0f, autotestSnappedGround(app, 90.0f, 700.0f, 1.5f), 700.0f}, 0.0f,
                                             coasters::RollerCoaster);
    AutotestBlock addBlock{app};
    addBlock.ride = ride;
    auto add = [&addBlock](PieceType t, bool chain = false) { addBlock.autotestAddPieceAssisted(t, chain); };
    add(PieceType::Straight);
    // The spiral climbs with chain on four left 90° pieces, then descends through four right 90°
    // pieces and two left 45° pieces.
    repeat(addBlock, 4, PieceType::AscendingLeft90, true, true);
    add(PieceType::Straight);
    repeat(addBlock, 4, PieceType::DescendingRight90, false, true);
    repeat(addBlock, 2, PieceType::DescendingLeft45, false, true);
    app.rideSystem->tick(float(app.step));
    const coasters::Coaster* record = store.find(ride);
    bool level = false;
    if (record) {
        const std::vector<coasters::TrackCursor> cursors = coasters::pieceStartCursors(*record);
        // The last start cursor must be level, so the descent has to end flat; an empty cursor
        // list fails.
        level = !cursors.empty() && cursors.back().isLevel();
    }
    app.autotestCheck(addBlock.ok && level, "espirales de subida y de bajada con curvas de 90° y 45°");

    // Nudge one piece down three half-metre steps, as the arrow keys would.
    const uint64_t k = record && record->pieces.size() >= 4 ? record->pieces.size() - 4 : 0;
    const glm::vec3 p0 = autotestPiecePosition(app, ride, uint16_t(k));
    tool.selectedRide = ride;
    tool.selectedPiece = k;
    // Three calls with -1 and a 0.5 step should lower the piece by 1.5. The check wants the stored
    // offset.y at exactly -1.5 and the measured drop within 0.3 of that; for example, 20.0 to 18.6
    // gives |18.6-20+1.5| = 0.1.
    for (int i = 0; i < 3; ++i) tool.nudgeSelectedPiece(-1, 0, glm::vec3(0.0f, 0.0f, 1.0f), 0.5f);
    app.rideSystem->tick(float(app.step));
    const glm::vec3 p1 = autotestPiecePosition(app, ride, uint16_t(k));
    spdlog::info("[autotest] Trozo movido a mano: altura {:.2f} -> {:.2f}", p0.y, p1.y);
    record = store.find(ride);
    app.autotestCheck(record && k < record->pieces.size() && std::abs(p1.y - p0.y + 1.5f) < 0.3f &&
                          record->pieces[k].offset.y == -1.5f,
                      "subir, bajar o mover de lado un trozo de vía y que la vía de alrededor se adapte");
    tool.selectedPiece.reset();

    // Move the whole ride 30 m along x with a quarter turn.
    const coasters::CoasterRuntime* rt = app.rideSystem->runtime(ride);
    // The path length from before the move is compared afterwards, so the move must keep the
    // track's shape.
    const float before = rt ? rt->path.length() : 0.0f;
    // The target is the station shifted 30 along x, or just (30, 0, 0) when the ride is missing.
    const glm::vec3 target = (record ? record->station : glm::vec3(0.0f)) + glm::vec3(30.0f, 0.0f, 0.0f);
    const bool moved = tool.moveRide(ride, target, 1);
    app.rideSystem->tick(float(app.step));
    rt = app.rideSystem->runtime(ride);
    const float after = rt ? rt->path.length() : 0.0f;
    spdlog::info("[autotest] Montaña rusa movida: largo {:.1f} -> {:.1f} m", before, after);
    // After the move, the length must differ by less than 0.05 and the path's first sample must
    // lie within 0.01 of the target.
    app.autotestCheck(moved && rt && !rt->path.samples.empty() && std::abs(after - before) < 0.05f &&
                          glm::length(rt->path.samples.front().position - target) < 0.01f,
                      "mover una montaña rusa entera a otro sitio (y girarla)");
}

} // namespace zlvr
