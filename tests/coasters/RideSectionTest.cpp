/*
 * Exercises the ride section of the park file. Tests build byte streams by hand with the append
 * helpers, feed them to readRides through a ByteReader, and check defaults, clamping, skipped
 * entries and the exact runtime_error message for each kind of damage. appendCore writes the fixed
 * part of one ride that every case starts from. The blocks a test appends after it follow the
 * order the reader expects: train count, seven queue bytes, capacity and placement, quarter turns,
 * blend distance, offset entries, then support style. Round-trip cases go through writeRides or
 * serializePark and deserializePark, and check that deleted rides are dropped, the rest renumbered
 * and restamped, and that a refused file leaves the live park untouched.
 */
#include "app/ParkFile.h"
#include "coasters/CoasterStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zlvr::coasters {
namespace {

// The core record of one ride as an old file wrote it.
void appendCore(std::vector<uint8_t>& out, bool withKind, uint8_t kind, std::string_view name,
                uint8_t cars, std::vector<uint8_t> pieceTypes) {
    // The kind byte is written only when withKind is set. Kind 2 is followed by one more byte, the
    // flat type; the failure cases refuse an unknown value there with the flat-ride message.
    if (withKind) {
        appendU8(out, kind);
        if (kind == 2) appendU8(out, 4);
    }
    appendString(out, name);
    // Station x, y and z, then the station yaw; the defaults test reads these back as station (1,
    // 2, 3) and yaw 0.5.
    for (float v : {1.0f, 2.0f, 3.0f, 0.5f}) appendFloat(out, v);
    appendU8(out, 7); // closed: any non-zero
    appendFloat(out, 33.0f);
    // Read back as mainColor without change; no test here checks the two bytes that follow it.
    appendU8(out, 12);
    appendU8(out, 3);
    appendU8(out, 4);
    // Cars per train; ClampsOutOfRangeBytes shows the reader keeping this in 1..12.
    appendU8(out, cars);
    // A 32-bit piece count, then a type byte and a chain-lift byte for each piece. Type 1 gets
    // chain byte 5, which reads back as chainLift 1.
    appendU32(out, uint32_t(pieceTypes.size()));
    for (uint8_t t : pieceTypes) {
        appendU8(out, t);
        appendU8(out, t == 1 ? 5 : 0);
    }
}

// withKinds tells readRides whether each ride starts with a kind byte; false reads the layout
// without one.
std::vector<Coaster> read(const std::vector<uint8_t>& bytes, bool withKinds = true) {
    ByteReader reader(bytes.data(), bytes.size());
    return readRides(reader, withKinds);
}

// Returns the message of the runtime_error the read throws, or an empty string when the bytes
// load.
std::string failure(const std::vector<uint8_t>& bytes, bool withKinds = true) {
    try {
        read(bytes, withKinds);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Only the count and the core are written, so every later block falls back to its default: one
// train, blend 16, queue capacity 60 and support style 0. Closed byte 7 reads as 1, and with no
// kind byte the ride is a RollerCoaster.
TEST(RideSection, OldSectionWithoutBlocksLoadsWithDefaults) {
    std::vector<uint8_t> bytes;
    appendU32(bytes, 1);
    appendCore(bytes, false, 0, "Vieja", 5, {0, 1});
    const std::vector<Coaster> rides = read(bytes, false);
    ASSERT_EQ(rides.size(), 1u);
    const Coaster& r = rides[0];
    EXPECT_EQ(r.kind, RollerCoaster);
    EXPECT_EQ(r.flatType, 0);
    EXPECT_EQ(r.name, "Vieja");
    EXPECT_EQ(r.station, glm::vec3(1, 2, 3));
    EXPECT_EQ(r.stationYaw, 0.5f);
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(r.bankDegrees, 33.0f);
    EXPECT_EQ(r.mainColor, 12); // stored unchanged
    ASSERT_EQ(r.pieces.size(), 2u);
    EXPECT_EQ(r.pieces[1].chainLift, 1);
    EXPECT_EQ(r.trainCount, 1);
    EXPECT_EQ(r.blendDistance, 16.0f);
    EXPECT_EQ(r.queue.capacity, 60);
    EXPECT_EQ(r.supportStyle, 0);
}

TEST(RideSection, QueueBlockWithoutPlacementDerivesCapacityFromOldRows) {
    struct Case {
        uint8_t rows, rowLength, capacity;
    };
    // The block stops after the seven queue bytes, so capacity is derived from the old rows and
    // row length. 4 x 10 gives 48. The small products 4 and 0 both give 10. 12 x 24 = 288 stops at
    // 200.
    for (const Case c : {Case{4, 10, 48}, Case{1, 4, 10}, Case{0, 2, 10}, Case{12, 24, 200}}) {
        std::vector<uint8_t> bytes;
        appendU32(bytes, 1);
        appendCore(bytes, true, 0, "a", 5, {0});
        // Train count byte, which opens the blocks that follow the core.
        appendU8(bytes, 2);
        // Maze on, rows, row length, fence style 9, awning, waiting cabins 9 and side 0. The two
        // 9s come back clamped to fence style 2 and 4 cabins.
        for (uint8_t v : {uint8_t(1), c.rows, c.rowLength, uint8_t(9), uint8_t(1), uint8_t(9), uint8_t(0)})
            appendU8(bytes, v);
        const Coaster r = read(bytes).at(0);
        EXPECT_EQ(r.queue.capacity, c.capacity) << int(c.rows) << " x " << int(c.rowLength);
        EXPECT_EQ(r.queue.fenceStyle, 2);
        EXPECT_EQ(r.queue.waitingCabins, 4);
    }
}

TEST(RideSection, ClampsOutOfRangeBytes) {
    struct Case {
        uint8_t cars, trains, side;
        uint8_t wantCars, wantTrains;
        int8_t wantSide;
    };
    // Side is read as a signed byte and reduced to its sign: 0x80 (-128) and 0xFF (-1) give -1,
    // and 0x7F (127) gives 1. Cars 0 and 200 become 1 and 12; trains 0 and 9 become 1 and 8.
    const Case cases[] = {{0, 0, 0x80, 1, 1, -1}, {200, 9, 0xFF, 12, 8, -1}, {7, 3, 0x7F, 7, 3, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        appendU32(bytes, 1);
        appendCore(bytes, true, 0, "a", c.cars, {0});
        appendU8(bytes, c.trains);
        // The first six queue bytes, with 4 rows of 10; side is the seventh, written next.
        for (uint8_t v : {0, 4, 10, 0, 0, 0}) appendU8(bytes, v);
        appendU8(bytes, c.side);
        const Coaster r = read(bytes).at(0);
        EXPECT_EQ(r.carsPerTrain, c.wantCars);
        EXPECT_EQ(r.trainCount, c.wantTrains);
        EXPECT_EQ(r.queue.side, c.wantSide);
    }
}

TEST(RideSection, OffsetForMissingPieceIsSkipped) {
    std::vector<uint8_t> bytes;
    appendU32(bytes, 1);
    // Five pieces, indices 0 to 4, so an offset entry for piece 7 has no piece to land on.
    appendCore(bytes, true, 0, "a", 5, {0, 1, 1, 1, 1});
    appendU8(bytes, 1);
    // Seven queue bytes: rows 4 and row length 10, everything else 0.
    for (int i = 0; i < 7; ++i) appendU8(bytes, i == 1 ? 4 : (i == 2 ? 10 : 0));
    appendU8(bytes, 250); // capacity
    // Custom placement flag, followed by its x and z floats.
    appendU8(bytes, 1);
    appendFloat(bytes, 1.5f);
    appendFloat(bytes, -2.0f);
    appendU8(bytes, 6); // quarter turns: only the low two bits
    appendFloat(bytes, 100.0f); // blend, clamped to 40
    // Two offset entries, each a 32-bit piece index and three floats. Piece 7 is dropped, piece 2
    // gets (0, 3, 0), and piece 4 keeps a zero offset.
    appendU32(bytes, 2);
    for (uint32_t piece : {7u, 2u}) {
        appendU32(bytes, piece);
        appendFloat(bytes, 0.0f);
        appendFloat(bytes, 3.0f);
        appendFloat(bytes, 0.0f);
    }
    appendU8(bytes, 5); // support style out of range
    const Coaster r = read(bytes).at(0);
    EXPECT_EQ(r.queue.capacity, 200);
    EXPECT_EQ(r.queue.quarterTurns, 2);
    EXPECT_EQ(r.blendDistance, 40.0f);
    EXPECT_EQ(r.pieces[2].offset, glm::vec3(0, 3, 0));
    EXPECT_EQ(r.pieces[4].offset, glm::vec3(0));
    EXPECT_EQ(r.supportStyle, 0);
}

TEST(RideSection, DamagedSectionsFailWithTheirMessage) {
    // Each helper writes just enough of one ride to reach the field under test, then stops or puts
    // in a bad value there.
    auto withCore = [](uint8_t kind, uint8_t flat) {
        std::vector<uint8_t> b;
        appendU32(b, 1);
        appendU8(b, kind);
        if (kind == 2) appendU8(b, flat);
        return b;
    };
    // The name length is a 64-bit count ahead of the characters. 1048577 is one past the longest
    // name LongestNameIsAccepted loads; 4 with no characters after it runs out of data instead.
    auto withName = [](uint64_t length) {
        std::vector<uint8_t> b;
        appendU32(b, 1);
        appendU8(b, 0);
        appendU64(b, length);
        return b;
    };
    // Writes a core with no pieces, cuts off its four-byte piece count, then puts in its own count
    // and one type byte with its chain byte.
    auto withPieces = [](uint32_t count, uint8_t type) {
        std::vector<uint8_t> b;
        appendU32(b, 1);
        appendCore(b, true, 0, "a", 5, {});
        b.resize(b.size() - 4);
        appendU32(b, count);
        appendU8(b, type);
        appendU8(b, 0);
        return b;
    };
    std::vector<uint8_t> tooMany;
    // 10001 rides are refused before any ride is read.
    appendU32(tooMany, 10001);
    std::vector<uint8_t> cutBlock;
    appendU32(cutBlock, 1);
    appendCore(cutBlock, true, 0, "a", 5, {0});
    appendU8(cutBlock, 1);
    appendU8(cutBlock, 1); // the queue block stops after one byte
    // Starts from cutBlock without its lone queue byte, then writes seven full queue bytes and
    // eleven zero bytes. The zeros cover capacity, placement flag, both placement floats and
    // quarter turns. Then come a valid blend distance and an offset count of 100001.
    std::vector<uint8_t> badOffsets = cutBlock;
    badOffsets.pop_back();
    for (int i = 0; i < 7; ++i) appendU8(badOffsets, 4);
    for (int i = 0; i < 11; ++i) appendU8(badOffsets, 0);
    appendFloat(badOffsets, 16.0f);
    appendU32(badOffsets, 100001);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"ride count", tooMany, "Atracciones dañadas"},
        {"kind", withCore(5, 0), "Tipo de atracción desconocido"},
        {"flat type", withCore(2, 7), "Atracción plana desconocida"},
        {"name", withName(1048577), "Datos dañados: array demasiado grande"},
        {"piece count", withPieces(100001, 0), "Vía dañada"},
        {"piece type", withPieces(1, 32), "Pieza de vía desconocida"},
        {"offset entries", badOffsets, "Ajustes de vía dañados"},
        {"cut block", cutBlock, "Datos incompletos"},
        {"cut name", withName(4), "Datos incompletos"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.bytes), c.message) << c.what;
}

TEST(RideSection, RidesFarOffOrNotANumberAreRefusedAndTheLiveParkStays) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        glm::vec3 station;
        float yaw;
        glm::vec2 custom;
        bool refused;
    };
    // Up to 20000 away in x and z, 5000 below and 4000 for the queue centre all load. NaN,
    // infinity, 1e6 up, 1e7 away and a queue centre 1e9 away are refused.
    const Case cases[] = {
        {"sound", {500, 30, 800}, 1.0f, {-120, 300.5f}, false},
        {"edge of the reach", {-20000, -5000, 20000}, 0.0f, {4000, -4000}, false},
        {"station x not a number", {nan, 0, 10}, 0.0f, {0, 0}, true},
        {"station z infinite", {10, 0, inf}, 0.0f, {0, 0}, true},
        {"station far off", {10, 0, 1e7f}, 0.0f, {0, 0}, true},
        {"station far up", {10, 1e6f, 10}, 0.0f, {0, 0}, true},
        {"yaw not a number", {10, 0, 10}, nan, {0, 0}, true},
        {"queue centre not a number", {10, 0, 10}, 0.0f, {nan, 0}, true},
        {"queue centre far off", {10, 0, 10}, 0.0f, {0, -1e9f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case saves a one-ride park and loads it into a live park holding a different ride.
        // A refused load must throw and leave "Mía" as the only ride.
        ParkState saved{3, 1.0f};
        Coaster ride;
        ride.station = c.station;
        ride.stationYaw = c.yaw;
        ride.queue.customPlacement = 1;
        ride.queue.customX = c.custom.x;
        ride.queue.customZ = c.custom.y;
        saved.coasters.add(ride);
        const std::vector<uint8_t> file = serializePark(saved);

        ParkState live{3, 1.0f};
        Coaster mine;
        mine.name = "Mía";
        live.coasters.add(mine);
        if (!c.refused) {
            deserializePark(live, file);
            EXPECT_EQ(live.coasters.coasters[0].station, c.station);
            EXPECT_EQ(live.coasters.coasters[0].queue.customX, c.custom.x);
            continue;
        }
        try {
            deserializePark(live, file);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Atracciones dañadas");
        }
        ASSERT_EQ(live.coasters.coasters.size(), 1u);
        EXPECT_EQ(live.coasters.coasters[0].name, "Mía");
    }
}

// A NaN blend distance reads as the default 16 instead of failing the load. The single offset
// entry gives piece 1 the offset (0, 2, 0), which offsetAt(12) returns in full.
TEST(RideSection, UnreadableBlendDistanceFallsBackToTheDefault) {
    std::vector<uint8_t> bytes;
    appendU32(bytes, 1);
    appendCore(bytes, true, 0, "a", 5, {0, 1});
    appendU8(bytes, 1);
    for (int i = 0; i < 7; ++i) appendU8(bytes, 4);
    for (int i = 0; i < 11; ++i) appendU8(bytes, 0);
    appendFloat(bytes, std::nanf(""));
    appendU32(bytes, 1);
    appendU32(bytes, 1);
    for (float v : {0.0f, 2.0f, 0.0f}) appendFloat(bytes, v);
    const Coaster r = read(bytes).at(0);
    EXPECT_EQ(r.blendDistance, 16.0f);
    EXPECT_EQ(r.offsetAt(12.0f), glm::vec3(0, 2, 0));
}

TEST(RideSection, LongestNameIsAccepted) {
    std::vector<uint8_t> bytes;
    appendU32(bytes, 1);
    // 1048576 characters and no pieces: the longest name the reader takes, one below the length
    // the damaged-section case refuses.
    appendCore(bytes, true, 0, std::string(1048576, 'x'), 5, {});
    EXPECT_EQ(read(bytes).at(0).name.size(), 1048576u);
}

TEST(RideSection, RoundTripKeepsLiveRidesAndDropsDeletedOnes) {
    CoasterStore store;
    Coaster a;
    a.name = "Primera";
    a.station = {10, 2, -4};
    a.stationYaw = 1.25f;
    a.pieces = {{0, 0, {}}, {10, 1, {}}, {12, 0, {0.5f, -1, 2}}};
    a.closed = 1;
    a.bankDegrees = 55;
    a.mainColor = 13;
    a.supportColor = 1;
    a.supportStyle = 1;
    a.carColor = 4;
    a.carsPerTrain = 8;
    a.trainCount = 3;
    a.blendDistance = 22;
    // Aggregate order: maze, legacy rows, row length, fence style, awning, waiting cabins, side,
    // capacity, custom placement, custom x, custom z, quarter turns.
    a.queue = {1, 6, 14, 1, 1, 2, -1, 150, 1, 3.5f, -2.0f, 3};
    store.add(a);
    Coaster deleted;
    // writeRides leaves out a ride with exists 0, so only two rides come back and the flat ride
    // moves to index 1.
    deleted.exists = 0;
    store.add(deleted);
    Coaster flat;
    flat.kind = FlatRide;
    flat.flatType = 5;
    flat.name = "Torre";
    store.add(flat);

    std::vector<uint8_t> bytes;
    writeRides(store, bytes);
    const std::vector<Coaster> back = read(bytes);
    ASSERT_EQ(back.size(), 2u);
    const Coaster& r = back[0];
    EXPECT_EQ(r.name, a.name);
    EXPECT_EQ(r.station, a.station);
    EXPECT_EQ(r.stationYaw, a.stationYaw);
    ASSERT_EQ(r.pieces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.pieces[i].type, a.pieces[i].type);
        EXPECT_EQ(r.pieces[i].chainLift, a.pieces[i].chainLift);
        EXPECT_EQ(r.pieces[i].offset, a.pieces[i].offset);
    }
    EXPECT_EQ(r.closed, 1);
    EXPECT_EQ(r.bankDegrees, 55.0f);
    EXPECT_EQ(r.mainColor, 13);
    EXPECT_EQ(r.supportColor, 1);
    EXPECT_EQ(r.supportStyle, 1);
    EXPECT_EQ(r.carColor, 4);
    EXPECT_EQ(r.carsPerTrain, 8);
    EXPECT_EQ(r.trainCount, 3);
    EXPECT_EQ(r.blendDistance, 22.0f);
    const QueueSettings& q = r.queue;
    EXPECT_EQ(q.mazeEnabled, 1);
    EXPECT_EQ(q.legacyRows, 6);
    EXPECT_EQ(q.legacyRowLength, 14);
    EXPECT_EQ(q.fenceStyle, 1);
    EXPECT_EQ(q.awning, 1);
    EXPECT_EQ(q.waitingCabins, 2);
    EXPECT_EQ(q.side, -1);
    EXPECT_EQ(q.capacity, 150);
    EXPECT_EQ(q.customPlacement, 1);
    EXPECT_EQ(q.customX, 3.5f);
    EXPECT_EQ(q.customZ, -2.0f);
    EXPECT_EQ(q.quarterTurns, 3);
    EXPECT_EQ(back[1].kind, FlatRide);
    EXPECT_EQ(back[1].flatType, 5);
    EXPECT_EQ(back[1].name, "Torre");
}

TEST(RideSection, ParkFileRenumbersRidesAfterADeletionAndRestamps) {
    ParkState saved{3, 1.0f};
    for (const char* name : {"Uno", "Dos", "Tres"}) {
        Coaster ride;
        ride.name = name;
        saved.coasters.add(ride);
    }
    // Deleting the middle ride leaves "Tres" at index 1 after the load.
    saved.coasters.coasters[1].exists = 0;
    const std::vector<uint8_t> file = serializePark(saved);

    ParkState live{3, 1.0f};
    // Loaded rides are stamped from the live store's counter, in load order: 40 gives versions 41
    // and 42.
    live.coasters.changeCounter = 40;
    deserializePark(live, file);
    ASSERT_EQ(live.coasters.coasters.size(), 2u);
    EXPECT_EQ(live.coasters.coasters[1].name, "Tres");
    EXPECT_EQ(live.coasters.coasters[0].version, 41u);
    EXPECT_EQ(live.coasters.coasters[1].version, 42u);
}

} // namespace
} // namespace zlvr::coasters
