#pragma once
// The park's ride records, the constant ride tables and the "RID2" section
// (older form "RIDE").
//
// A ride's index in `CoasterStore::coasters` is its identity: deleted rides
// keep their slot with `exists` false, so indices stay valid until a save and
// load. Every edit stamps the ride with a fresh version from the store's
// change counter; the ride system rebuilds a ride whose version differs from
// the one it built. Palette indices are stored as chosen; drawing takes them
// modulo 10.

#include "app/ByteReader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::coasters {

struct TrackPath;
struct TrackCursor;

enum RideKind : uint8_t {
    RollerCoaster = 0,
    WaterSlide = 1,
    FlatRide = 2,
    BoatRiver = 3,
    MotorbikeCircuit = 4,
};

// Display name of a ride kind; kinds above 4 read as water slides elsewhere,
// here they get the roller-coaster name.
std::string_view rideKindName(RideKind kind);

enum class FlatRideType : uint8_t {
    Carousel = 0,
    FerrisWheel = 1,
    PirateShip = 2,
    Teacups = 3,
    SwingRide = 4,
    DropTower = 5,
    BumperCars = 6,
};

enum class PieceType : uint8_t {
    Station = 0,
    Straight,
    ShortStraight,
    LeftTight,
    LeftMedium,
    LeftWide,
    RightTight,
    RightMedium,
    RightWide,
    GentleUp,
    SteepUp,
    GentleDown,
    SteepDown,
    Level,
    Loop,
    Corkscrew,
    Brakes,
    Booster,
    LeftHalfTurn,
    RightHalfTurn,
    VerticalUp45,
    VerticalDown45,
    LeftHalfCorkscrew,
    RightHalfCorkscrew,
    DescendingLeft45,
    DescendingLeft90,
    DescendingRight45,
    DescendingRight90,
    AscendingLeft45,
    AscendingLeft90,
    AscendingRight45,
    AscendingRight90,
};
inline constexpr uint32_t kPieceTypeCount = 32;
inline constexpr uint32_t kFlatRideTypeCount = 7;

// Sample flag bits of a track path.
enum TrackFlag : uint8_t {
    kFlagStation = 1,
    kFlagChain = 2,
    kFlagBrakes = 4,
    kFlagBooster = 8,
    kFlagClosing = 16,
};

struct TrackPiece {
    uint8_t type = 0;       // PieceType
    uint8_t chainLift = 0;  // chain lift, or the conveyor belt of a boat river
    glm::vec3 offset{0.0f}; // player's shift of this piece, world metres; ignored on stations
};

struct QueueSettings {
    uint8_t mazeEnabled = 0;
    uint8_t legacyRows = 4;
    uint8_t legacyRowLength = 10;
    uint8_t fenceStyle = 0;
    uint8_t awning = 0;
    uint8_t waitingCabins = 0;
    int8_t side = 1;
    uint8_t capacity = 60;
    uint8_t customPlacement = 0;
    float customX = 0.0f, customZ = 0.0f; // in the entrance gate's frame
    uint8_t quarterTurns = 0;
};

struct Coaster {
    RideKind kind = RollerCoaster;
    uint8_t flatType = 0; // FlatRideType, kind 2 only
    std::string name = "Montaña rusa";
    glm::vec3 station{0.0f};
    float stationYaw = 0.0f;
    std::vector<TrackPiece> pieces;
    uint8_t closed = 0;
    float bankDegrees = 40.0f;
    uint8_t mainColor = 2;
    uint8_t supportColor = 9;
    uint8_t supportStyle = 0;
    uint8_t carColor = 6;
    uint8_t carsPerTrain = 5;
    uint8_t trainCount = 1;
    float blendDistance = 16.0f;
    QueueSettings queue;
    uint8_t exists = 1;
    uint64_t version = 0;

    // Any non-station piece with an offset component other than 0 (NaN counts).
    bool hasPieceOffsets() const;
    // World offset of the track at a nominal distance (sum of table lengths).
    glm::vec3 offsetAt(float nominalDistance) const;
    void applyPieceOffsets(TrackPath& path) const;
    void applyOffsetsCore(TrackPath& path, const std::vector<float>& nominal) const;
    // Nominal distance of sample k taken as nominalStart + its distance.
    void applyOffsetsFrom(TrackPath& path, float nominalStart) const;
    // True when pieces start..end fit one after another; else badIndex is the
    // first that does not. Without a cursor the check starts at the station.
    bool findUnfitPiece(int32_t& badIndex, uint64_t start, const TrackCursor* cursor) const;
    // Inserts "Nivelar" pieces before unfit pieces; pieces inserted before a
    // failure stay, so callers work on a copy.
    bool insertLevelPieces(std::vector<int32_t>* insertedBefore, uint64_t start, const TrackCursor* cursor);
};

struct CoasterStore {
    std::vector<Coaster> coasters;
    uint64_t changeCounter = 0;

    const Coaster* find(uint64_t index) const;
    void markChanged(uint64_t index);
    uint64_t add(Coaster ride);
    void assignFrom(const std::vector<Coaster>& snapshot);
    // Gives every ride a fresh version in index order (after loading).
    void stampAll();
};

// [SECTION] Constant tables

struct PieceInfo {
    std::string_view name;
    float length;            // nominal metres along the track
    float yawChange;         // degrees, positive turns left
    float targetPitch;       // degrees, when setsPitch
    uint8_t setsPitch;
    float pitchTurn;         // degrees added over the piece
    float rollTurn;          // degrees added over the piece
    uint8_t banked;
    uint8_t flags;           // TrackFlag bits of its samples
    uint8_t needsLevelEntry;
    float pitchWhileTurning; // degrees held through a curve
};

struct FlatRideInfo {
    std::string_view name, description;
    float radius;    // footprint around the centre, metres
    float height;    // metres
    uint32_t riders; // seats per cycle
    uint32_t elements;
    float loadingSeconds, rideSeconds;
    float excitement, intensity, nausea;
};

// The type must be 0..31.
const PieceInfo& pieceInfo(PieceType type);
inline const PieceInfo& pieceInfo(uint8_t type) { return pieceInfo(PieceType(type)); }
// Types above 6 give the last row.
const FlatRideInfo& flatRideInfo(FlatRideType type);
inline const FlatRideInfo& flatRideInfo(uint8_t type) { return flatRideInfo(FlatRideType(type)); }

bool pieceAllowedForKind(RideKind kind, PieceType piece);
// Two curves whose bank (and held pitch) runs on through their joint.
bool bankContinues(PieceType previous, PieceType next);
inline bool bankContinues(uint8_t previous, uint8_t next) {
    return bankContinues(PieceType(previous), PieceType(next));
}

// [SECTION] Park-file section

// The rides of a "RID2" payload (withKinds true) or of the older "RIDE".
// Throws std::runtime_error with a Spanish message on damaged data.
std::vector<Coaster> readRides(ByteReader& reader, bool withKinds);
// Appends one "RID2" payload holding the live rides.
void writeRides(const CoasterStore& store, std::vector<uint8_t>& out);

} // namespace zlvr::coasters
