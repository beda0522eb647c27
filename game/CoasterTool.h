#pragma once
// The ride tool: creates, edits, moves, configures and deletes every ride of
// the park (roller coasters, water slides, boat rivers, the motorbike circuit
// and the seven flat rides).
//
// The tool owns no ride data. It edits the records of the park's
// CoasterStore and asks the RideSystem for run-time state, picking and the
// editor previews. A ride is addressed by its index in the store; a record
// whose `exists` flag is clear counts as absent everywhere ("live" below
// means inside the vector and existing). Every change is one undo step whose
// closures restore a shared copy of the whole ride vector; restoring restamps
// every version, so every ride is rebuilt after undo and redo. An edit that
// leaves the record as it was records no step.
//
// The public operations (creation, move, track editing) are what the demo
// park and the self-test call; they record the same steps as the mouse and
// work whether the tool is active or not. Refusals never change a record:
// they return false (or kNoRide) and, where a player caused them, leave a
// warning on the panel's status line.
//
// Source files: CoasterTool.cpp (state, the edit transaction, creation,
// placement, move, turn and delete), CoasterToolTrack.cpp (appending,
// closing, editing in the middle, nudging, the track caches),
// CoasterToolInput.cpp (frame input, Escape, the 3D previews),
// CoasterToolPanel.cpp (the panel, the creation menu and the piece palette),
// CoasterToolSettings.cpp (visitors, colours, trains, queue, flat rides).
//
// Main thread only; the terrain, the store, the ride system and the undo
// history must outlive the tool.

#include "coasters/CoasterStore.h"
#include "coasters/TrackFitting.h"
#include "coasters/TrackPath.h"
#include "game/Tool.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::coasters { class RideSystem; struct CoasterRuntime; }

namespace zlvr::game {

class UndoHistory;

// Returned by the creation operations when the ride could not be placed.
inline constexpr uint64_t kNoRide = ~uint64_t(0);

// How many trains a track ride can run: 1 on an open track, else the whole
// part of length / (cars x spacing + 25), limited to 1..6.
uint32_t maxTrainsFor(bool closed, float pathLength, uint32_t carsPerTrain, float carSpacing);
// Queues above this many people get the long-queue warning.
inline constexpr uint32_t kLongQueue = 120;
inline bool queueIsLong(uint32_t capacity) { return capacity > kLongQueue; }
// The refusal for a piece the ride's kind cannot use, naming the kind.
std::string pieceNotForKindMessage(coasters::RideKind kind);

class CoasterTool : public Tool {
public:
    CoasterTool(terrain::TerrainGrid& terrain, coasters::CoasterStore& store, coasters::RideSystem& rides,
                UndoHistory& undo);

    // [SECTION] Tool interface (CoasterToolInput.cpp, CoasterToolPanel.cpp)
    const char* name() const override { return "Atracciones"; }
    const char* hotkeyLabel() const override { return "C"; }
    void onDeactivate() override;
    void updateInput(const ToolContext& context) override;
    void drawUi() override;
    void drawOverlay(render::Renderer& renderer) override;
    bool capturesWheel(const InputState& input) const override;
    bool onEscape() override;
    bool capturesArrowKeys() const override { return hasSelectedPiece(); }

    // [SECTION] Creation and whole-ride edits (CoasterTool.cpp)
    // New track ride with its station at `position` (height already chosen);
    // one step "Nueva montaña rusa"; selects it. kNoRide (and a warning)
    // when the station would stand off the terrain.
    uint64_t createCoaster(glm::vec3 position, float yaw, coasters::RideKind kind);
    // New flat ride standing on the highest ground under its footprint; one
    // step "Nueva atracción"; selects it. kNoRide (and a warning) when its
    // centre lies off the terrain. Spacing is the caller's business
    // (canPlaceFlatRide).
    uint64_t createFlatRide(coasters::FlatRideType type, glm::vec3 position, float yaw);
    // Footprint inside the terrain and no other flat ride closer than 0.8 x
    // the sum of the radii; `ignore` leaves one ride out of the test.
    bool canPlaceFlatRide(coasters::FlatRideType type, glm::vec3 position, std::optional<uint64_t> ignore) const;
    // Highest ground under the centre and 8 points at 0.6 x radius around it.
    float groundHeightUnder(coasters::FlatRideType type, float x, float z) const;
    // Moves and turns a whole ride in one step "Mover atracción" (no
    // placement test); false when the ride is not live.
    bool moveRide(uint64_t ride, glm::vec3 position, int32_t steps);
    // The record moved to `position` and turned by `steps` (45 degrees for a
    // flat ride, 90 for the others), piece offsets turned with it.
    coasters::Coaster transformRide(const coasters::Coaster& record, glm::vec3 position, int32_t steps) const;
    // Enters move mode for a live ride (the mouse then drives it).
    void startMove(uint64_t ride);
    // Turns a ride about its station by `radians` ("Girar atracción"); piece
    // offsets keep their world values. False when not live or nothing changes.
    bool turnRide(uint64_t ride, float radians);
    // Deletes a ride ("Borrar atracción"); its record stays with `exists`
    // clear until the next save. Clears the selection.
    bool deleteRide(uint64_t ride);
    void setStatus(std::string text, int32_t warning);

    // [SECTION] Track editing (CoasterToolTrack.cpp)
    // Appends one piece when it fits as it is ("Pieza de vía"); no message.
    bool addPiece(uint64_t ride, coasters::PieceType type, bool chain);
    // Appends with an automatic "Nivelar" in front when needed and closes a
    // roller coaster or boat river whose end meets the station; sets status.
    bool addPieceAssisted(uint64_t ride, coasters::PieceType type, bool chain);
    bool canAppendPiece(const coasters::Coaster& record, coasters::PieceType type, bool& needsLevel);
    bool closeCircuit(uint64_t ride);
    // Opens a closed circuit, else removes the last piece (never the only one).
    bool removeLastPiece(uint64_t ride);
    // The record after inserting (behind `index`), replacing or deleting
    // (type absent) a piece with the rest re-levelled; nothing when it cannot
    // fit. `newIndex` receives the piece to select afterwards.
    std::optional<coasters::Coaster> planPieceEdit(const coasters::Coaster& record, uint64_t index,
                                                   std::optional<coasters::PieceType> type, bool insert, bool chain,
                                                   uint64_t& newIndex);
    bool insertPiece(uint64_t ride, uint64_t index, coasters::PieceType type, bool chain);
    bool replacePiece(uint64_t ride, uint64_t index, coasters::PieceType type, bool chain);
    bool deletePiece(uint64_t ride, uint64_t index);
    // Moves the selected piece by `step` metres: up/down (-1, 0, +1) and
    // sideways as seen on screen (`viewRight`, the camera's horizontal right).
    void nudgeSelectedPiece(int32_t up, int32_t side, glm::vec3 viewRight, float step);
    bool hasSelectedPiece() const;

    // [SECTION] State
    terrain::TerrainGrid* terrain = nullptr;
    coasters::CoasterStore* store = nullptr;
    coasters::RideSystem* rides = nullptr;
    UndoHistory* undo = nullptr;
    std::optional<uint64_t> selectedRide;
    // Wired by the App: first-person ride, (entrance, exit) connected,
    // (guests on board, guests queuing).
    std::function<void(uint64_t)> rideAlong;
    std::function<std::pair<bool, bool>(uint64_t)> rideAccessStatus;
    std::function<std::pair<uint64_t, uint64_t>(uint64_t)> rideGuestCounts;

    bool placingTrack = false;
    coasters::RideKind placingKind = coasters::RollerCoaster;
    float towerHeight = 14.0f; // metres above the ground, 5..35
    float placementYaw = 0.0f;
    glm::vec3 hoverPoint{0.0f};
    bool hoverValid = false;
    coasters::FlatRideType placingFlatType = coasters::FlatRideType::Carousel;
    bool placingFlat = false;
    uint64_t queueRide = 0;
    bool placingQueue = false;
    uint64_t movingRide = 0;
    bool moving = false;
    glm::vec3 moveTarget{0.0f};
    bool moveTargetValid = false;
    int32_t moveSteps = 0;
    bool moveFits = false;
    coasters::TrackPath movePreviewPath;
    std::pair<int32_t, glm::vec3> movePreviewKey{0, glm::vec3(0.0f)};
    bool movePreviewValid = false;
    coasters::QueueSettings queueDraft;
    bool queuePreviewValid = false;
    std::optional<uint64_t> selectedPiece;
    glm::vec3 viewRight{1.0f, 0.0f, 0.0f};
    std::optional<float> pendingBlendDistance;
    // The queue-capacity slider commits once, when it is released.
    std::optional<uint8_t> pendingQueueCapacity;
    bool insertAfter = false;
    coasters::RideKind panelKind = coasters::RollerCoaster;
    // Palette fit results by (insert mode, piece type, piece index, ride version).
    std::map<std::tuple<bool, uint8_t, uint64_t, uint64_t>, bool> fitCache;
    bool editPlanValid = false;
    coasters::TrackPath editPreviewPath;
    coasters::TrackPath editPreviewClosure;
    uint8_t editPreviewClosureSmooth = 0;
    bool editPlanClosed = false;
    std::pair<uint64_t, uint64_t> selectedPieceKey{0, ~uint64_t(0)};
    coasters::TrackPath selectedPiecePath;
    bool flatGhostFits = false;
    bool chainEverywhere = false;
    coasters::PieceType hoveredPiece = coasters::PieceType::Station;
    bool pieceHovered = false;
    std::optional<bool> hoveredChain;
    int32_t stationPieces = 5;
    bool closeHintHovered = false;
    std::string statusText;
    int32_t statusWarning = 0;
    double statusTime = 0.0;

    // [SECTION] Track caches, keyed by the record's version
    // The store stamps every edit of any ride with a fresh version, so a
    // version names one state of one ride: the panel's per-frame copy of a
    // record and the record itself share their entries. A record never
    // stamped (version 0) is traced every time.
    const coasters::TrackCursor& cachedEndCursor(const coasters::Coaster& record);
    const std::vector<coasters::TrackCursor>& cachedPieceCursors(const coasters::Coaster& record);
    const coasters::ClosurePreview& cachedClosure(const coasters::Coaster& record);
    // Track traces the three caches above have made, all told.
    uint64_t trackCacheBuilds = 0;

private:
    struct EditPreviewKey {
        bool chain = false, insert = false;
        uint8_t type = 0;
        uint64_t piece = 0, version = 0;
        bool valid = false;
        bool operator==(const EditPreviewKey&) const = default;
    };
    struct CursorCache {
        uint64_t version = 0;
        std::vector<coasters::TrackCursor> cursors;
    };
    struct EndCursorCache {
        uint64_t version = 0;
        coasters::TrackCursor cursor;
    };
    struct ClosureCache {
        uint64_t version = 0;
        coasters::ClosurePreview closure;
    };

    // The edit transaction: one step `label` when `edit` returns true and
    // the record changed. Returns whether a step was recorded.
    bool editCoaster(uint64_t ride, const char* label, const std::function<bool(coasters::Coaster&)>& edit);
    // Snapshot-before, add, snapshot-after and one committed step `label`.
    uint64_t addRide(coasters::Coaster record, const char* label);
    coasters::Coaster newRecord(coasters::RideKind kind) const;
    bool live(uint64_t ride) const;
    bool onTerrain(float x, float z) const;
    uint64_t liveRideCount() const;
    bool applyPieceEdit(uint64_t ride, uint64_t index, std::optional<coasters::PieceType> type, bool insert,
                        bool chain, const char* label);
    void endPlacements();
    void updateQueuePlacement(const ToolContext& context);
    void updateMove(const ToolContext& context);
    void updateFlatPlacement(const ToolContext& context);
    void updateTrackPlacement(const ToolContext& context);
    void updatePicking(const ToolContext& context);
    void drawSelectionPreviews(const coasters::Coaster& record);
    void drawNewRideMenu();
    void drawPiecePalette(bool isSlide);
    void drawPieceButton(coasters::PieceType type, float width, bool chain, const char* label);
    void drawTrackSections(uint64_t ride, const coasters::Coaster& record, const coasters::CoasterRuntime& runtime);
    void drawStatusLine();
    void drawColorsAndDelete(uint64_t ride, const coasters::Coaster& record);
    void drawFlatRidePanel(uint64_t ride, const coasters::Coaster& record, const coasters::CoasterRuntime& runtime);
    void drawColorRow(const char* label, uint64_t ride, uint8_t coasters::Coaster::*field, uint8_t value);
    void drawQueueSection(uint64_t ride, const coasters::Coaster& record);
    void closeAndStart(uint64_t ride);

    EditPreviewKey editPreviewKey;
    EndCursorCache endCursorCache;
    CursorCache pieceCursorCache;
    ClosureCache closureCache;
};

} // namespace zlvr::game
