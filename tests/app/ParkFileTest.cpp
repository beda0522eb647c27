/*
 * Tests the park file format. This covers the serializePark/deserializePark round trip, refusal of
 * damaged input with a fixed message while the live park stays untouched, the rules for walking
 * the chunk stream, size checks made before allocating, truncation at every length, and whole-file
 * replacement when saving to disk. As the helpers build it, a file is a 24-byte header followed by
 * a zstd frame: "ZLVR", a u32 version, a u64 raw size at offset 8 and a u64 packed size at offset
 * 16. Decompressed, the frame is a stream of tagged chunks. Payloads are built by hand so that
 * each case carries exactly one fault.
 */
#include "app/ParkFile.h"

#include "support/AllocationCounter.h"
#include "support/ParkFixtures.h"
#include "support/ThrowsMessage.h"

#include "engine/platform/Files.h"
#include "terrain/TerrainGeneration.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zstd.h>
#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <set>

namespace zlvr {
namespace {

using testing::packStream;
using testing::terrainPayload;

// appendChunk builds the chunk, so hand-made chunks share the writer's tag and length layout.
std::vector<uint8_t> chunk(std::string_view tag, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    appendChunk(out, tag, payload);
    return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// This is the smallest valid terrain, N = 3: 9 heights and 36 splat bytes. The other sizes used
// below also keep the splat count at four times the height count (25 and 100).
std::vector<uint8_t> goodTerrain() { return chunk("TERR", terrainPayload(3, 1.0f, 9, 36)); }

std::vector<uint8_t> modelPayload(uint32_t base, uint32_t count, std::string_view name = "m.glb") {
    std::vector<uint8_t> out;
    appendU32(out, base);
    appendU32(out, count);
    for (uint32_t i = 0; i < count; ++i) appendString(out, name);
    return out;
}

// After writing a TimeOfDay, the first four bytes are overwritten with the given version, so a
// version the reader refuses can be crafted.
std::vector<uint8_t> enviPayload(float hour, uint32_t version = 1) {
    std::vector<uint8_t> out;
    environment::TimeOfDay t;
    t.hour = hour;
    t.write(out);
    std::memcpy(out.data(), &version, 4);
    return out;
}

// Builds the 24-byte header by hand, so magic, version and both sizes can each be wrong on their
// own.
std::vector<uint8_t> header(uint32_t version, uint64_t raw, uint64_t packed) {
    std::vector<uint8_t> out;
    appendBytes(out, "ZLVR", 4);
    appendU32(out, version);
    appendU64(out, raw);
    appendU64(out, packed);
    return out;
}

void setU64(std::vector<uint8_t>& bytes, size_t at, uint64_t v) { std::memcpy(bytes.data() + at, &v, 8); }

// A small live park with content everywhere, so that any change shows.
struct LivePark {
    // The park uses a 3-vertex terrain, with one coaster and a change counter of 5, so the coaster
    // counters are part of the snapshot.
    ParkState park{3, 1.0f};
    LivePark() {
        testing::shapeTerrain(park.terrain, 7);
        testing::editPark(park);
        park.coasters.coasters.resize(1);
        park.coasters.changeCounter = 5;
    }
};

// Equal snapshots mean a load changed neither the saved bytes nor any revision counter.
struct Snapshot {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> counters;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const ParkState& p) {
    return {serializePark(p),
            {p.terrain.revision, p.paths.revision, p.objects.revision, p.plants.revision, p.water.revision,
             p.coasters.changeCounter, p.coasters.coasters.empty() ? 0 : p.coasters.coasters[0].version}};
}

TEST(ParkFile, GeneratedAndEditedParkRoundTrips) {
    ParkState saved;
    terrain::generateTerrain(saved.terrain, terrain::TerrainGenParams{});
    saved.terrain.setHeight(500, 400, 123.456f); // an edit after generation
    testing::editPark(saved);
    const std::vector<uint8_t> file = serializePark(saved);
    ASSERT_EQ(std::memcmp(file.data(), "ZLVR", 4), 0);

    ParkState live;
    testing::shapeTerrain(live.terrain, 3);
    // The live park starts with counters that differ from the file's, so each rule of "above both"
    // has a case to show it.
    live.paths.revision = 30;
    live.water.revision = 2;
    const Snapshot before = snapshot(live);
    deserializePark(live, file);

    EXPECT_EQ(live.terrain.size, 1025u);
    ASSERT_EQ(live.terrain.heights.size(), saved.terrain.heights.size());
    EXPECT_EQ(std::memcmp(live.terrain.heights.data(), saved.terrain.heights.data(),
                          saved.terrain.heights.size() * sizeof(float)), 0);
    EXPECT_EQ(live.terrain.splat, saved.terrain.splat);
    // Every counter ends above both its value before the load and the value read.
    EXPECT_EQ(live.terrain.revision, std::max<uint64_t>(before.counters[0], 3) + 1);
    // Paths started at 30 before the load and end at 31, one above the larger value.
    EXPECT_EQ(live.paths.revision, 31u);
    EXPECT_EQ(live.objects.revision, 2u);
    EXPECT_EQ(live.plants.revision, std::max<uint64_t>(1, 1 + 39) + 1);
    EXPECT_EQ(live.water.revision, std::max<uint64_t>(2, 1) + 1);

    ASSERT_EQ(live.plants.liveCount, 39u);
    ASSERT_EQ(live.plants.plants.size(), 39u);
    // The indices shift by one from index 6 onward: the removed plant is dropped when loading, so
    // 39 records remain.
    EXPECT_EQ(live.plants.plants[5].seed, saved.plants.plants[6].seed); // compacted past the removed one
    EXPECT_EQ(live.plants.plants[38].x, saved.plants.plants[39].x);
    ASSERT_EQ(live.water.pools.size(), 2u);
    EXPECT_EQ(live.water.pools[0].yaw, 0.3f);
    ASSERT_EQ(live.water.rivers.size(), 1u);
    EXPECT_EQ(live.water.rivers[0].points, saved.water.rivers[0].points);
    EXPECT_EQ(live.water.fountains.size(), 1u);
    EXPECT_EQ(live.time.hour, 19.25f);
    EXPECT_EQ(live.time.running, 0);
    EXPECT_EQ(live.time.minutesPerDay, 60.0f);
    EXPECT_EQ(live.modelBaseId, 50u);
    EXPECT_EQ(live.modelFiles, saved.modelFiles);

    // Saving the loaded park again gives the same bytes.
    EXPECT_EQ(serializePark(live), file);
}

TEST(ParkFile, DamagedInputIsRefusedAndLeavesTheLiveParkAlone) {
    const auto good = packStream(concat({goodTerrain(), chunk("MODL", modelPayload(0, 0))}));
    auto shortHeader = header(2, 0, 0);
    shortHeader.pop_back();
    auto packedTooLong = good;
    // The packed size claims one byte more than follows the 24-byte header.
    setU64(packedTooLong, 16, good.size() - 24 + 1);
    auto rawTooLarge = good;
    // A raw size one past 4 GiB.
    setU64(rawTooLarge, 8, (uint64_t(1) << 32) + 1);
    auto rawOneMore = good;
    // A raw size one byte larger than the real chunk stream, so the frame decompresses to fewer
    // bytes than declared.
    setU64(rawOneMore, 8, concat({goodTerrain(), chunk("MODL", modelPayload(0, 0))}).size() + 1);
    // The header is in order, but the 8 bytes after it are not a zstd frame.
    auto garbageFrame = concat({header(2, 16, 8), std::vector<uint8_t>(8, 0x5A)});
    auto lengthPastEnd = concat({goodTerrain(), chunk("ENVI", enviPayload(5))});
    // Dropping the last byte makes the ENVI chunk's length run past the end of the body.
    lengthPastEnd.resize(lengthPastEnd.size() - 1);
    auto shortChunkHeader = concat({goodTerrain(), std::vector<uint8_t>{'E', 'N', 'V', 'I', 1}});
    auto nanHeights = terrainPayload(3, 1.0f, 9, 36);
    const float nan = NAN;
    // Skips the u32 size, float cell size and u64 count (16 bytes) and puts NaN in the fifth
    // height.
    std::memcpy(nanHeights.data() + 8 + 8 + 4 * 4, &nan, 4);
    std::vector<uint8_t> tooManyHeights;
    appendU32(tooManyHeights, 3);
    appendFloat(tooManyHeights, 1.0f);
    // The header alone declares 2^28 + 1 heights with no data behind them, so the count must be
    // refused before anything is read.
    appendU64(tooManyHeights, (uint64_t(1) << 28) + 1);

    // Cases run from the outside inward: magic, version, header sizes, decompression, chunk walk,
    // then the sections themselves.
    const struct { const char* what; std::vector<uint8_t> file; std::string message; } cases[] = {
        {"3 magic bytes", {'Z', 'L', 'V'}, "Datos incompletos"},
        {"wrong magic", {'X', 'L', 'V'}, "No es un archivo de parque de Zelvora"},
        {"version 1", header(1, 0, 0), "Versión de archivo no soportada: 1"},
        {"version 3", header(3, 0, 0), "Versión de archivo no soportada: 3"},
        {"no version", {'Z', 'L', 'V', 'R', 2, 0}, "Datos incompletos"},
        {"short header", shortHeader, "Datos incompletos"},
        {"packed size past the end", packedTooLong, "Archivo de parque dañado"},
        {"raw size over 4 GiB", rawTooLarge, "Archivo de parque dañado"},
        {"raw size not the frame's", rawOneMore, "Archivo de parque dañado (descompresión)"},
        {"not a frame", garbageFrame, "Archivo de parque dañado (descompresión)"},
        {"empty body", packStream({}), "El archivo no contiene terreno"},
        {"no terrain", packStream(chunk("MODL", modelPayload(0, 0))), "El archivo no contiene terreno"},
        {"too many model names", packStream(concat({goodTerrain(), chunk("MODL", modelPayload(50, 60001))})),
         "Lista de modelos dañada"},
        {"short model list", packStream(concat({goodTerrain(), chunk("MODL", {1, 0, 0, 0, 1})})),
         "Datos incompletos"},
        {"N = 1", packStream(chunk("TERR", terrainPayload(1, 1.0f, 1, 4))), "Terreno dañado"},
        {"N = 8194", packStream(chunk("TERR", terrainPayload(8194, 1.0f, 0, 0))), "Terreno dañado"},
        {"array sizes", packStream(chunk("TERR", terrainPayload(3, 1.0f, 9, 35))), "Terreno dañado (tamaños)"},
        {"height count over limit", packStream(chunk("TERR", tooManyHeights)),
         "Datos dañados: array demasiado grande"},
        {"other terrain size", packStream(chunk("TERR", terrainPayload(5, 1.0f, 25, 100))), "Terreno dañado"},
        {"zero cell size", packStream(chunk("TERR", terrainPayload(3, 0.0f, 9, 36))), "Terreno dañado"},
        {"negative cell size", packStream(chunk("TERR", terrainPayload(3, -1.0f, 9, 36))), "Terreno dañado"},
        {"NaN cell size", packStream(chunk("TERR", terrainPayload(3, NAN, 9, 36))), "Terreno dañado"},
        {"infinite cell size", packStream(chunk("TERR", terrainPayload(3, INFINITY, 9, 36))), "Terreno dañado"},
        {"NaN height", packStream(chunk("TERR", nanHeights)), "Terreno dañado"},
        {"chunk past the end", packStream(lengthPastEnd), "Datos incompletos"},
        {"half a chunk header", packStream(shortChunkHeader), "Datos incompletos"},
        {"section reader damage", packStream(concat({goodTerrain(), chunk("ENVI", enviPayload(5, 2))})),
         "Versión de ambiente no soportada"},
        {"damage after a good terrain", packStream(concat({goodTerrain(), chunk("VEGE", {1, 0, 0, 0, 9})})),
         "Planta de especie desconocida"},
    };
    LivePark live;
    const Snapshot before = snapshot(live.park);
    // Every case is loaded into the same live park, so after all of them the snapshot proves none
    // left a partial change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_MESSAGE(deserializePark(live.park, c.file), c.message);
    }
    EXPECT_TRUE(snapshot(live.park) == before);
}

TEST(ParkFile, LoadsInARowEachGiveTheirOwnTerrain) {
    // A load reads into the terrain arrays the load before it replaced, so
    // nothing of an earlier park, or of a load that failed half-way through
    // its terrain, may show in the next one.
    ParkState a(3, 1.0f), b(3, 2.0f);
    testing::shapeTerrain(a.terrain, 7);
    testing::shapeTerrain(b.terrain, 11);
    const std::vector<uint8_t> fileA = serializePark(a), fileB = serializePark(b);
    auto nanLast = terrainPayload(3, 1.0f, 9, 36);
    const float nan = NAN;
    // NaN in the ninth and last height, so the failure comes only after eight heights have already
    // been read.
    std::memcpy(nanLast.data() + 8 + 8 + 8 * 4, &nan, 4);
    const std::vector<uint8_t> damaged[] = {packStream(chunk("TERR", nanLast)),
                                            packStream(chunk("TERR", terrainPayload(3, 1.0f, 9, 35)))};

    ParkState live(3, 1.0f);
    const struct { const ParkState* park; const std::vector<uint8_t>* file; } steps[] = {
        {&a, &fileA}, {nullptr, &damaged[0]}, {&b, &fileB}, {nullptr, &damaged[1]}, {&a, &fileA}, {&b, &fileB}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const std::vector<float> heightsBefore = live.terrain.heights;
        if (!steps[i].park) {
            EXPECT_THROW(deserializePark(live, *steps[i].file), std::runtime_error);
            // A load that fails inside its terrain leaves the earlier heights as they were.
            EXPECT_EQ(std::memcmp(live.terrain.heights.data(), heightsBefore.data(), 9 * sizeof(float)), 0);
            continue;
        }
        deserializePark(live, *steps[i].file);
        const terrain::TerrainGrid& want = steps[i].park->terrain;
        EXPECT_EQ(live.terrain.cellSize, want.cellSize);
        ASSERT_EQ(live.terrain.heights.size(), 9u);
        EXPECT_EQ(std::memcmp(live.terrain.heights.data(), want.heights.data(), 9 * sizeof(float)), 0);
        EXPECT_EQ(live.terrain.splat, want.splat);
    }
}

TEST(ParkFile, ImpossibleRawSizeIsRefusedBeforeAllocating) {
    auto file = packStream(goodTerrain());
    // A raw size of exactly 2^32 is already refused. The largest allocation below 1 MiB shows the
    // check runs before any buffer sized from the header is allocated.
    setU64(file, 8, uint64_t(1) << 32);
    ParkState live(3, 1.0f);
    testing::resetLargestAllocation();
    EXPECT_THROW_MESSAGE(deserializePark(live, file), "Archivo de parque dañado (descompresión)");
    EXPECT_LT(testing::largestAllocation(), size_t(1) << 20);
}

TEST(ParkFile, ChunkWalkRules) {
    ParkState live(3, 1.0f);
    const ParkState fresh(3, 1.0f);

    // Only TERR and MODL: everything else takes the defaults of a new park.
    live.time.hour = 2.0f;
    // The pool and the hour set before the load must both be reset, because the file has no chunks
    // for them.
    live.water.addPool(water::Pool{});
    deserializePark(live, packStream(concat({goodTerrain(), chunk("MODL", modelPayload(0, 0))})));
    EXPECT_EQ(live.time.hour, fresh.time.hour);
    EXPECT_TRUE(live.water.pools.empty());
    EXPECT_EQ(live.guests.money, fresh.guests.money);
    EXPECT_EQ(live.terrain.sampleHeight(2, 2), 0.25f * 8);
    EXPECT_EQ(live.modelBaseId, 0u);

    // An unknown tag is skipped and the chunks after it are read.
    deserializePark(live, packStream(concat({goodTerrain(), chunk("XTRA", {1, 2, 3}), chunk("ENVI", enviPayload(5))})));
    EXPECT_EQ(live.time.hour, 5.0f);

    // A length of all ones runs to the end of the body.
    auto toEnd = concat({goodTerrain(), chunk("ENVI", enviPayload(6))});
    // The ENVI payload takes the last 13 bytes and its u64 length sits just before it. Setting
    // that length to all ones makes it run to the end of the body.
    setU64(toEnd, toEnd.size() - 13 - 8, ~uint64_t(0));
    deserializePark(live, packStream(toEnd));
    EXPECT_EQ(live.time.hour, 6.0f);

    // A later chunk wins; model names of both chunks are kept in order.
    deserializePark(live, packStream(concat({goodTerrain(), chunk("ENVI", enviPayload(7)),
                                             chunk("MODL", modelPayload(50, 1, "a.glb")),
                                             chunk("ENVI", enviPayload(8)),
                                             chunk("MODL", modelPayload(60, 1, "b.glb"))})));
    EXPECT_EQ(live.time.hour, 8.0f);
    EXPECT_EQ(live.modelBaseId, 60u);
    EXPECT_EQ(live.modelFiles, (std::vector<std::string>{"a.glb", "b.glb"}));

    // The older water form fills the same store.
    std::vector<uint8_t> oldWater;
    appendU32(oldWater, 1);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) appendFloat(oldWater, v);
    appendU32(oldWater, 0);
    deserializePark(live, packStream(concat({goodTerrain(), chunk("POOL", oldWater)})));
    ASSERT_EQ(live.water.pools.size(), 1u);
    EXPECT_EQ(live.water.pools[0].depth, 6.0f);

    // 60000 model names are accepted; bytes after the frame are ignored.
    auto many = packStream(concat({goodTerrain(), chunk("MODL", modelPayload(50, 60000))}));
    // Four bytes after the zstd frame do not make the file fail.
    many.insert(many.end(), {1, 2, 3, 4});
    deserializePark(live, many);
    EXPECT_EQ(live.modelFiles.size(), 60000u);
}

TEST(ParkFile, TruncatedFilesAlwaysFailCleanly) {
    LivePark saved;
    const std::vector<uint8_t> file = serializePark(saved.park);
    const std::set<std::string> known = {
        "Datos incompletos", "Archivo de parque dañado", "Archivo de parque dañado (descompresión)"};
    LivePark live;
    const Snapshot before = snapshot(live.park);
    // Every prefix of a real file, down to zero bytes, must fail with one of the three header or
    // decompression messages.
    for (size_t length = 0; length < file.size(); ++length) {
        const std::span<const uint8_t> cut(file.data(), length);
        try {
            deserializePark(live.park, cut);
            ADD_FAILURE() << "a file cut to " << length << " bytes loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(known.count(e.what())) << length << ": " << e.what();
        }
    }
    EXPECT_TRUE(snapshot(live.park) == before);

    // The chunk stream itself cut anywhere either loads (a cut between whole
    // chunks) or fails with a message; it never crashes.
    std::vector<uint8_t> stream;
    // Reads the raw size from offset 8 and decompresses the body after the 24-byte header to get
    // at the chunk stream.
    ByteReader header(file);
    header.position = 8;
    const uint64_t raw = header.readU64();
    stream.resize(raw);
    ASSERT_EQ(ZSTD_decompress(stream.data(), stream.size(), file.data() + 24, file.size() - 24), raw);
    for (size_t length = 0; length < stream.size(); ++length) {
        try {
            // Each prefix is repacked with a valid header, so only the chunk walk sees the cut.
            deserializePark(live.park, packStream(std::span<const uint8_t>(stream.data(), length)));
        } catch (const std::runtime_error& e) {
            EXPECT_GT(std::strlen(e.what()), 0u);
        }
    }
}

TEST(ParkFile, SavedFileHoldsTheSerializedBytes) {
    // A generated park packs to megabytes: the save writes it in many pieces
    // with flushes running beside it and puts the header in last.
    ParkState park;
    terrain::generateTerrain(park.terrain, terrain::TerrainGenParams{});
    testing::editPark(park);
    const auto path = std::filesystem::path(ZLVR_TEST_TMP) / "park_file_pieces" / "grande.zlvr";
    std::filesystem::remove_all(path.parent_path());
    // The second round changes one height, so only a full replace of the first file gives matching
    // bytes.
    for (int round = 0; round < 2; ++round) { // the second replaces the first
        park.terrain.setHeight(7, 9, 1.5f * float(round));
        saveParkFile(park, path);
        const std::vector<uint8_t> image = serializePark(park);
        // More than 2 MiB, so the save is large enough to be written in many pieces.
        ASSERT_GT(image.size(), size_t(2) << 20);
        EXPECT_TRUE(readFile(path) == image) << round;
    }
    std::filesystem::remove_all(path.parent_path());
}

TEST(ParkFile, SaveReplacesTheFileWholeAndAFailedSaveKeepsTheOldOne) {
    const auto folder = std::filesystem::path(ZLVR_TEST_TMP) / "park_file_save";
    std::filesystem::remove_all(folder);
    const auto path = folder / "sub" / "Mi parque.zlvr";

    LivePark first;
    saveParkFile(first.park, path);
    const std::vector<uint8_t> firstBytes = readFile(path);

    ParkState loaded(3, 1.0f);
    loadParkFile(loaded, path);
    EXPECT_EQ(loaded.terrain.heights, first.park.terrain.heights);

    // Block every temporary name the next write could pick: the save must
    // fail and the park saved before must still be there, whole.
    for (int k = 0; k < 64; ++k)
        std::filesystem::create_directories(folder / "sub" / fmt::format("Mi parque.zlvr.{}.{}.tmp", long(::getpid()), k));
    ParkState second(3, 1.0f);
    EXPECT_THROW(saveParkFile(second, path), std::runtime_error);
    // The failed save must leave the earlier file byte for byte.
    EXPECT_EQ(readFile(path), firstBytes);

    // The message for a missing file carries the path as pathText formats it.
    EXPECT_THROW_MESSAGE(loadParkFile(loaded, folder / "missing.zlvr"),
                         "No se pudo abrir el archivo: " + pathText(folder / "missing.zlvr"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zlvr
