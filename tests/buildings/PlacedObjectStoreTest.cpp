/*
 * Tests PlacedObject transforms and world bounds, then PlacedObjectStore edits, ray picking and
 * the serialised object section. A store starts at revision 1, and every effective edit raises it
 * by one. Removed objects stay in the vector as dead slots, so object indices stay stable across
 * edits, picks and undo. Writing keeps only live objects, and reading rebuilds a store whose
 * revision and live count follow from the records read.
 */
#include "buildings/PlacedObjectStore.h"

#include "PlacedObjectFixture.h"
#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace zlvr::buildings {
namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

void expectNearInPlacedObjectStore(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// [SECTION] Transform

TEST(PlacedObject, TransformTurnsAboutZThenXThenYThenMoves) {
    // A quarter yaw sends local +x to world -z, so local point (1, 0, 0) lands at (5, 1, -3).
    PlacedObject o = placedAt(0, {5, 1, -2}, kHalfPi);
    EXPECT_FALSE(o.isTilted());
    // Yaw alone: local +x ends up along world -z.
    expectNearInPlacedObjectStore(glm::vec3(o.modelMatrix() * glm::vec4(1, 0, 0, 1)), {5, 1, -3});

    o.yaw = 0.0f;
    o.tiltX = kHalfPi;
    o.tiltZ = kHalfPi;
    EXPECT_TRUE(o.isTilted());
    // Z first: +x -> +y; then X: +y -> +z.
    expectNearInPlacedObjectStore(glm::vec3(o.modelMatrix() * glm::vec4(1, 0, 0, 0)), {0, 0, 1});

    // -0.0 compares equal to zero, so the object counts as untilted again.
    o.tiltX = -0.0f;
    o.tiltZ = 0.0f;
    EXPECT_FALSE(o.isTilted());
}

TEST(PlacedObject, WorldBoundsFollowTheTurn) {
    const PlacedObject o = placedAt(0, {10, 2, 20}, kHalfPi);
    glm::vec3 lo, hi;
    // After the quarter yaw the 4 × 1 footprint swaps axes: x spans 10 ± 0.5 and z spans 20 ± 2.
    o.worldBounds({-2, 0, -0.5f}, {2, 1, 0.5f}, lo, hi);
    expectNearInPlacedObjectStore(lo, {9.5f, 2, 18});
    expectNearInPlacedObjectStore(hi, {10.5f, 3, 22});
}

// [SECTION] Edits

TEST(PlacedObjectStore, EditsKeepIndicesLiveCountAndRevision) {
    PlacedObjectStore store;
    EXPECT_EQ(store.revision, 1u);
    PlacedObject dead = placedAt(1, {0, 0, 0});
    dead.alive = 0;
    // Indices follow the order of adds, and the stored object is alive whatever flag was passed
    // in.
    EXPECT_EQ(store.add(dead), 0u); // added objects are always alive
    EXPECT_EQ(store.add(placedAt(2, {1, 0, 0})), 1u);
    EXPECT_EQ(store.add(placedAt(3, {2, 0, 0})), 2u);
    EXPECT_EQ(store.liveCount, 3u);
    // Three adds from revision 1 reach 4.
    EXPECT_EQ(store.revision, 4u);
    EXPECT_EQ(store.objects[0].alive, 1);

    store.removeAt(1);
    EXPECT_EQ(store.find(1), nullptr);
    // Removing a dead or out-of-range index changes nothing, so only one bump follows the single
    // real removal.
    store.removeAt(1);   // already dead
    store.removeAt(99);  // out of range
    EXPECT_EQ(store.liveCount, 2u);
    EXPECT_EQ(store.revision, 5u);
    EXPECT_EQ(store.objects.size(), 3u);

    // Restoring past the end grows the vector, filling slots 3 and 4 with dead objects.
    store.restoreAt(5, placedAt(7, {4, 0, 0}));
    ASSERT_EQ(store.objects.size(), 6u);
    EXPECT_EQ(store.objects[3].alive, 0);
    EXPECT_EQ(store.objects[4].alive, 0);
    ASSERT_NE(store.find(5), nullptr);
    EXPECT_EQ(store.find(5)->piece, 7);
    EXPECT_EQ(store.liveCount, 3u);
    EXPECT_EQ(store.revision, 6u);

    // Restoring over a live slot replaces it without adding a live one. Each restore still bumps
    // the revision, so 6 → 7 → 8.
    store.restoreAt(0, placedAt(8, {0, 0, 0})); // over an alive object: no extra live one
    EXPECT_EQ(store.liveCount, 3u);
    EXPECT_EQ(store.objects[0].piece, 8);
    store.restoreAt(1, placedAt(9, {0, 0, 0}));
    EXPECT_EQ(store.liveCount, 4u);
    EXPECT_EQ(store.revision, 8u);
}

TEST(PlacedObjectStore, RemapReplacesOrKillsAndAlwaysRaisesTheRevision) {
    PlacedObjectStore store;
    store.add(placedAt(3, {}));
    store.add(placedAt(50, {}));
    store.add(placedAt(51, {}));
    store.removeAt(0);
    const uint64_t before = store.revision;
    std::vector<PieceId> asked;
    // The callback is asked once per live object. A returned id replaces the piece, and nullopt
    // kills the object.
    store.remapPieces([&](PieceId id) -> std::optional<PieceId> {
        asked.push_back(id);
        if (id == 50) return PieceId(52);
        return std::nullopt;
    });
    EXPECT_EQ(asked, (std::vector<PieceId>{50, 51})); // dead objects are not asked about
    EXPECT_EQ(store.objects[1].piece, 52);
    EXPECT_EQ(store.objects[2].alive, 0);
    EXPECT_EQ(store.liveCount, 1u);
    EXPECT_EQ(store.revision, before + 2); // one kill, one for the walk

    PlacedObjectStore empty;
    // Even with nothing to walk, the revision moves from 1 to 2.
    empty.remapPieces([](PieceId id) { return std::optional<PieceId>(id); });
    EXPECT_EQ(empty.revision, 2u);
    // An empty std::function throws when the remap calls it for the live object.
    EXPECT_THROW(store.remapPieces({}), std::bad_function_call);
}

// [SECTION] Picking

PieceCatalog boxCatalog() {
    // Piece ids index this vector directly, so ids 3 and above are unknown to it.
    PieceCatalog c;
    c.pieces.resize(3);
    c[0].boundsMin = {-1, 0, -1}; // 2 x 2 x 2 cube on the ground
    c[0].boundsMax = {1, 2, 1};
    c[1].boundsMin = {-2, 0, -0.5f}; // a wall along local x
    c[1].boundsMax = {2, 1, 0.5f};
    c[2].boundsMin = {-0.5f, 0, -0.5f}; // a column 4 m tall
    c[2].boundsMax = {0.5f, 4, 0.5f};
    return c;
}

render::Ray ray(glm::vec3 origin, glm::vec3 direction) { return {origin, glm::normalize(direction)}; }

TEST(PlacedObjectPick, EntersTheTurnedOrTiltedBoxThroughTheNearestFace) {
    const PieceCatalog catalog = boxCatalog();
    PlacedObjectStore store;
    store.add(placedAt(0, {10, 0, 0}));
    // The cube at x 10 spans x 9 to 11. A ray from the origin at y 1 enters its -x face at
    // distance 9.
    auto hit = store.pick(ray({0, 1, 0}, {1, 0, 0}), catalog);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, 0);
    EXPECT_FLOAT_EQ(hit->distance, 9.0f);
    expectNearInPlacedObjectStore(hit->point, {9, 1, 0});
    expectNearInPlacedObjectStore(hit->normal, {-1, 0, 0});

    // The wall turned a quarter runs along world z, so a ray at z 1.5 meets it.
    PlacedObjectStore turned;
    // Turned a quarter, the wall spans x 9.5 to 10.5 and z -2 to 2. z 1.5 therefore hits at 9.5,
    // and z 2.5 misses.
    turned.add(placedAt(1, {10, 0, 0}, kHalfPi));
    hit = turned.pick(ray({0, 0.5f, 1.5f}, {1, 0, 0}), catalog);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
    expectNearInPlacedObjectStore(hit->normal, {-1, 0, 0});
    EXPECT_FALSE(turned.pick(ray({0, 0.5f, 2.5f}, {1, 0, 0}), catalog));

    // A column tipped over onto +x is hit from above along its length.
    PlacedObject lying = placedAt(2, {0, 0, 0});
    // Tipped onto +x, the column lies from x 0 to 4 with its top at y 0.5, so a ray from y 10
    // meets it after 9.5.
    lying.tiltZ = -kHalfPi;
    PlacedObjectStore tilted;
    tilted.add(lying);
    hit = tilted.pick(ray({3, 10, 0}, {0, -1, 0}), catalog);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
    expectNearInPlacedObjectStore(hit->normal, {0, 1, 0});
}

TEST(PlacedObjectPick, MissCases) {
    const PieceCatalog catalog = boxCatalog();
    PlacedObjectStore store;
    store.add(placedAt(0, {0, 0, 0}));
    struct Case {
        const char* what;
        render::Ray ray;
    };
    const Case cases[] = {
        {"from inside the box", ray({0, 1, 0}, {1, 0, 0})},
        {"box behind the origin", ray({5, 1, 0}, {1, 0, 0})},
        {"parallel outside the slab", ray({-5, 2.5f, 0}, {1, 0, 0})},
        {"passing beside", ray({-5, 1, 1.2f}, {1, 0, 0})},
    };
    // Hits require the box ahead of an outside origin. These cases hit from inside, from behind,
    // parallel above the top at 2.5 > 2, and beside it at z 1.2 > 1.
    for (const Case& c : cases) EXPECT_FALSE(store.pick(c.ray, catalog)) << c.what;

    // Grazing the top face plane counts as inside that slab.
    EXPECT_TRUE(store.pick(ray({-5, 2, 0}, {1, 0, 0}), catalog));
}

TEST(PlacedObjectPick, NearestAliveKnownObjectWinsAndTiesKeepTheLowerIndex) {
    const PieceCatalog catalog = boxCatalog();
    PlacedObjectStore store;
    // Object 0 is removed and object 1's piece 60 is outside the catalogue, so both are skipped.
    // Objects 3 and 4 both present x 9 to the ray, and the lower index keeps the tie.
    store.add(placedAt(0, {4, 0, 0}));    // 0: dead below
    store.add(placedAt(60, {5, 0, 0}));   // 1: piece not in the catalog
    store.add(placedAt(0, {20, 0, 0}));   // 2: far
    store.add(placedAt(0, {10, 0, -0.5f})); // 3: tie with 4 at distance 9
    store.add(placedAt(0, {10, 0, 0.5f}));  // 4
    store.removeAt(0);
    const auto hit = store.pick(ray({0, 1, 0}, {1, 0, 0}), catalog);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, 3);
    EXPECT_FLOAT_EQ(hit->distance, 9.0f);
}

// [SECTION] "OBJS" section

std::vector<uint8_t> legacyPayload(uint32_t count, uint16_t piece, uint8_t colour) {
    // Old record layout: a u32 count, then per record a u16 piece, a u8 colour and four floats, 19
    // bytes and no tilts. Record i stores i..i+3, so its yaw is i + 3.
    std::vector<uint8_t> out;
    appendU32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        appendU16(out, piece);
        appendU8(out, colour);
        for (int k = 0; k < 4; ++k) appendFloat(out, float(i + k));
    }
    return out;
}

PlacedObjectStore read(const std::vector<uint8_t>& bytes) {
    ByteReader reader(bytes);
    return readObjectSection(reader);
}

TEST(ObjectSection, RoundTripDropsTheDeadAndKeepsEveryField) {
    PlacedObjectStore store;
    PlacedObject a = placedAt(12, {1.5f, 2.5f, -3.5f}, 0.25f);
    a.colour = 6;
    a.tiltX = 0.5f;
    a.tiltZ = -1.25f;
    store.add(a);
    store.add(placedAt(13, {9, 9, 9}));
    PlacedObject c = placedAt(51, {-7, 0, 7}, -1.0f);
    c.colour = 9;
    store.add(c);
    store.removeAt(1);

    // The leading byte shows that writeSection appends. Each live record takes 27 bytes, the 19
    // old ones plus two tilt floats, after a 4-byte count.
    std::vector<uint8_t> bytes = {0xAA}; // written after whatever the buffer holds
    store.writeSection(bytes);
    ASSERT_EQ(bytes.size(), 1 + 4 + 27 * 2u);
    bytes.erase(bytes.begin());

    const PlacedObjectStore back = read(bytes);
    ASSERT_EQ(back.objects.size(), 2u);
    EXPECT_EQ(back.liveCount, 2u);
    // The revision read back is 1 plus one per record, as with the three-record payload giving 4.
    EXPECT_EQ(back.revision, 3u);
    const PlacedObject& b0 = back.objects[0];
    const PlacedObject& b1 = back.objects[1];
    EXPECT_EQ(b0.piece, 12);
    EXPECT_EQ(b0.colour, 6);
    EXPECT_EQ(glm::vec3(b0.x, b0.y, b0.z), glm::vec3(1.5f, 2.5f, -3.5f));
    EXPECT_EQ(b0.yaw, 0.25f);
    EXPECT_EQ(b0.tiltX, 0.5f);
    EXPECT_EQ(b0.tiltZ, -1.25f);
    EXPECT_EQ(b1.piece, 51);
    EXPECT_EQ(b1.colour, 9);
    EXPECT_EQ(b1.tiltX, 0.0f);
}

TEST(ObjectSection, LiveCountThatDriftedCannotCorruptThePayload) {
    // Someone appended to the vector directly: the count written still matches
    // the records that follow it.
    PlacedObjectStore store;
    // push_back bypasses add, so liveCount stays 0. The writer must count the alive records itself
    // to keep the count and the records in step.
    store.objects.push_back(placedAt(4, {}));
    std::vector<uint8_t> bytes;
    store.writeSection(bytes);
    EXPECT_EQ(bytes.size(), 4 + 27u);
    EXPECT_EQ(read(bytes).objects.size(), 1u);
}

TEST(ObjectSection, PayloadsWithoutTiltsAndOverLargeColours) {
    // 59999 is the highest piece id accepted. Colour 200 is read back as 9.
    const PlacedObjectStore store = read(legacyPayload(3, 59999, 200));
    ASSERT_EQ(store.objects.size(), 3u);
    EXPECT_EQ(store.revision, 4u);
    for (const PlacedObject& o : store.objects) {
        EXPECT_EQ(o.piece, 59999);
        EXPECT_EQ(o.colour, 9);
        EXPECT_EQ(o.tiltX, 0.0f);
        EXPECT_EQ(o.tiltZ, 0.0f);
    }
    EXPECT_EQ(store.objects[2].yaw, 5.0f);
    EXPECT_TRUE(read(legacyPayload(0, 0, 0)).objects.empty());
}

TEST(ObjectSection, DamagedPayloadsAreRefused) {
    std::vector<uint8_t> tooMany;
    appendU32(tooMany, 5000001);
    std::vector<uint8_t> unknownPiece = legacyPayload(2, 4, 0);
    // Offset 4 + 19 is the second record's piece. Its low byte comes first.
    unknownPiece[4 + 19] = 0x60; // second record's piece: 60000
    unknownPiece[4 + 19 + 1] = 0xEA;
    std::vector<uint8_t> halfTilts = legacyPayload(2, 4, 0);
    // Three trailing bytes cannot hold the tilt floats, so reading stops as incomplete.
    halfTilts.insert(halfTilts.end(), {1, 2, 3});
    std::vector<uint8_t> countAboveRecords = legacyPayload(1, 4, 0);
    countAboveRecords[0] = 3;
    std::vector<uint8_t> fiveMillionEmpty;
    // 5000000 passes the count limit, which 5000001 fails, but no records follow it.
    appendU32(fiveMillionEmpty, 5000000);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "Datos incompletos"},
        {"count above the limit", tooMany, "Objetos dañados"},
        {"piece id above 59999", unknownPiece, "Objeto con pieza desconocida"},
        {"tilts cut short", halfTilts, "Datos incompletos"},
        {"count above the records present", countAboveRecords, "Datos incompletos"},
        {"largest count with nothing behind it", fiveMillionEmpty, "Datos incompletos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected texts are the exception messages, so they must match the reader's wording
        // exactly.
        EXPECT_THROW_MESSAGE(read(c.bytes), c.message);
    }
}

} // namespace
} // namespace zlvr::buildings
