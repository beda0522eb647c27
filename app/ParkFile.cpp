// Park file container.
//
// [SECTION] Chunk tags and the terrain and model-list sections
// [SECTION] Writing
// [SECTION] Reading: header and body
// [SECTION] Reading: chunk walk

#include "app/ParkFile.h"

#include "app/ByteReader.h"
#include "engine/platform/Files.h"
#include "guests/GuestsSection.h"
#include "management/ManagementSection.h"

#include <fmt/format.h>
// For the stable input buffer, which keeps a frame packed in pieces the same
// as one packed at once.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zlvr {

namespace {

// [SECTION] Chunk tags and the terrain and model-list sections

constexpr uint32_t tagValue(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

constexpr uint32_t kTagTerrain = tagValue("TERR");
constexpr uint32_t kTagPaths = tagValue("PATH");
constexpr uint32_t kTagObjects = tagValue("OBJS");
constexpr uint32_t kTagPlants = tagValue("VEGE");
constexpr uint32_t kTagRides = tagValue("RID2");
constexpr uint32_t kTagRidesOld = tagValue("RIDE");
constexpr uint32_t kTagWater = tagValue("POO2");
constexpr uint32_t kTagWaterOld = tagValue("POOL");
constexpr uint32_t kTagGuests = tagValue("GUES");
constexpr uint32_t kTagEnvironment = tagValue("ENVI");
constexpr uint32_t kTagManagement = tagValue("MGMT");
constexpr uint32_t kTagModels = tagValue("MODL");

constexpr uint32_t kMinTerrainSize = 2;
constexpr uint32_t kMaxTerrainSize = 8193;
constexpr uint32_t kMaxModelNames = 60000;
// A zstd block can grow at most from 4 bytes (an RLE block) to 128 KiB.
constexpr uint64_t kMaxExpansion = 32768;

const char* const kDamagedFile = "Archivo de parque dañado";
const char* const kDamagedBody = "Archivo de parque dañado (descompresión)";
const char* const kDamagedTerrain = "Terreno dañado";

void writeTerrainSection(const terrain::TerrainGrid& grid, std::vector<uint8_t>& out) {
    appendU32(out, grid.size);
    appendFloat(out, grid.cellSize);
    appendArray<float>(out, grid.heights);
    appendArray<uint8_t>(out, grid.splat);
}

// Fills `grid` with one bulk write per array (revision 1 + 2 = 3 on a fresh
// grid), straight into the arrays it already has: the grid of the park being
// read, whose arrays are the ones the last load gave back (see
// TerrainArraysLent). Only this temporary grid is ever damaged by a throw.
void readTerrainSection(ByteReader& reader, terrain::TerrainGrid& grid) {
    const uint32_t n = reader.readU32();
    if (n < kMinTerrainSize || n > kMaxTerrainSize) throw std::runtime_error(kDamagedTerrain);
    const float cellSize = reader.readFloat();
    std::vector<float>& heights = grid.heightsForWrite();
    std::vector<uint8_t>& splat = grid.splatForWrite();
    reader.readArrayInto(heights);
    reader.readArrayInto(splat);
    const uint64_t samples = uint64_t(n) * n;
    if (heights.size() != samples || splat.size() != samples * 4)
        throw std::runtime_error("Terreno dañado (tamaños)");
    grid.size = n;
    grid.cellSize = cellSize;
}

// The drawing, picking and walking code is built for the live grid's size and
// divides by the cell size: a grid it cannot use is damage, not a park.
void checkTerrainUsable(const terrain::TerrainGrid& grid, uint32_t liveSize) {
    if (grid.size != liveSize || !std::isfinite(grid.cellSize) || !(grid.cellSize > 0.0f))
        throw std::runtime_error(kDamagedTerrain);
    // A float is infinite or not a number exactly when its exponent bits are
    // all ones. Testing the bits without an early exit lets the loop run on
    // whole vectors; it is a million samples.
    static_assert(sizeof(float) == sizeof(uint32_t));
    const float* heights = grid.heights.data();
    const size_t count = grid.heights.size();
    uint32_t notFinite = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, heights + i, 4);
        notFinite |= uint32_t((bits & 0x7f800000u) == 0x7f800000u);
    }
    if (notFinite) throw std::runtime_error(kDamagedTerrain);
}

// The arrays of the terrain a load replaced, kept by this thread for the next
// load to read into, and lent to the park being read for the length of one
// load. Whatever that park holds at the end comes back: the live park's old
// arrays after a load that went through, its own after one that failed.
class TerrainArraysLent {
public:
    explicit TerrainArraysLent(terrain::TerrainGrid& grid) : grid_(grid) { swap(); }
    ~TerrainArraysLent() { swap(); }
    TerrainArraysLent(const TerrainArraysLent&) = delete;
    TerrainArraysLent& operator=(const TerrainArraysLent&) = delete;

private:
    void swap() {
        thread_local std::vector<float> heights;
        thread_local std::vector<uint8_t> splat;
        grid_.heights.swap(heights);
        grid_.splat.swap(splat);
    }
    terrain::TerrainGrid& grid_;
};

void writeModelSection(const ParkState& park, std::vector<uint8_t>& out) {
    appendU32(out, park.modelBaseId);
    appendU32(out, static_cast<uint32_t>(park.modelFiles.size()));
    for (const std::string& name : park.modelFiles) appendString(out, name);
}

void readModelSection(ByteReader& reader, ParkState& park) {
    park.modelBaseId = reader.readU32();
    const uint32_t count = reader.readU32();
    if (count > kMaxModelNames) throw std::runtime_error("Lista de modelos dañada");
    park.modelFiles.reserve(park.modelFiles.size() + std::min<uint64_t>(count, reader.recordsLeft(8)));
    for (uint32_t i = 0; i < count; ++i) park.modelFiles.push_back(reader.readString());
}

// One per thread, made on the first save and kept: making one allocates and
// clears its tables every time.
ZSTD_CCtx* compressionContext() {
    struct Owner {
        ZSTD_CCtx* context = ZSTD_createCCtx();
        ~Owner() { ZSTD_freeCCtx(context); }
    };
    thread_local Owner owner;
    return owner.context;
}

// The same for loading.
ZSTD_DCtx* decompressionContext() {
    struct Owner {
        ZSTD_DCtx* context = ZSTD_createDCtx();
        ~Owner() { ZSTD_freeDCtx(context); }
    };
    thread_local Owner owner;
    return owner.context;
}

uint64_t loadU64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t loadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// [SECTION] Reading: header and body

// Validates the header and returns the decompressed chunk stream, held in a
// buffer this thread keeps between loads (valid until its next call): the
// stream is megabytes, and fresh memory costs far more to touch than memory
// already in use.
std::span<const uint8_t> readBody(std::span<const uint8_t> bytes) {
    static constexpr char kMagic[4] = {'Z', 'L', 'V', 'R'};
    for (size_t i = 0; i < 4; ++i) {
        if (bytes.size() <= i) throw std::runtime_error(kIncompleteDataMessage);
        if (bytes[i] != uint8_t(kMagic[i])) throw std::runtime_error("No es un archivo de parque de Zelvora");
    }
    if (bytes.size() < 8) throw std::runtime_error(kIncompleteDataMessage);
    const uint32_t version = loadU32(bytes.data() + 4);
    if (version != kParkFileVersion)
        throw std::runtime_error(fmt::format("Versión de archivo no soportada: {}", version));
    if (bytes.size() < kParkFileHeaderBytes) throw std::runtime_error(kIncompleteDataMessage);

    const uint64_t rawSize = loadU64(bytes.data() + 8);
    const uint64_t packedSize = loadU64(bytes.data() + 16);
    if (rawSize > kParkMaxRawBytes) throw std::runtime_error(kDamagedFile);
    if (packedSize > bytes.size() - kParkFileHeaderBytes) throw std::runtime_error(kDamagedFile);
    const uint8_t* frame = bytes.data() + kParkFileHeaderBytes;

    // Refuse a raw size the frame cannot produce before allocating for it.
    const unsigned long long declared = ZSTD_getFrameContentSize(frame, static_cast<size_t>(packedSize));
    if (declared == ZSTD_CONTENTSIZE_ERROR) throw std::runtime_error(kDamagedBody);
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN ? rawSize > packedSize * kMaxExpansion : declared != rawSize)
        throw std::runtime_error(kDamagedBody);

    thread_local std::vector<uint8_t> body;
    if (body.size() < rawSize) body.resize(static_cast<size_t>(rawSize));
    ZSTD_DCtx* context = decompressionContext();
    if (!context) throw std::runtime_error(kDamagedBody);
    const size_t got = ZSTD_decompressDCtx(context, body.data(), static_cast<size_t>(rawSize), frame,
                                           static_cast<size_t>(packedSize));
    if (ZSTD_isError(got) || got != rawSize) throw std::runtime_error(kDamagedBody);
    return {body.data(), static_cast<size_t>(rawSize)};
}

// [SECTION] Reading: chunk walk

void readChunk(uint32_t tag, ByteReader& reader, ParkState& park, bool& sawTerrain) {
    switch (tag) {
    case kTagTerrain:
        readTerrainSection(reader, park.terrain);
        sawTerrain = true;
        break;
    case kTagPaths: park.paths = paths::readPathSection(reader); break;
    case kTagObjects: park.objects = buildings::readObjectSection(reader); break;
    case kTagPlants: park.plants = vegetation::PlantStore::read(reader, ParkState::kWorldSize); break;
    case kTagRides: park.coasters.coasters = coasters::readRides(reader, true); break;
    case kTagRidesOld: park.coasters.coasters = coasters::readRides(reader, false); break;
    case kTagWater: park.water = water::WaterParkStore::read(reader, true); break;
    case kTagWaterOld: park.water = water::WaterParkStore::read(reader, false); break;
    case kTagGuests: park.guests = guests::readGuestsSection(reader); break;
    case kTagEnvironment: park.time = environment::TimeOfDay::read(reader); break;
    case kTagManagement: park.management = management::readManagementSection(reader); break;
    case kTagModels: readModelSection(reader, park); break;
    default: break; // chunks of newer versions or other tools
    }
}

void walkChunks(std::span<const uint8_t> body, ParkState& park, bool& sawTerrain) {
    uint64_t offset = 0;
    const uint64_t end = body.size();
    while (offset < end) {
        const uint64_t left = end - offset;
        if (left < 12) throw std::runtime_error(kIncompleteDataMessage);
        const uint32_t tag = loadU32(body.data() + offset);
        uint64_t length = loadU64(body.data() + offset + 4);
        const bool toEnd = length == ~uint64_t(0);
        if (toEnd) length = left - 12;
        else if (length > left - 12) throw std::runtime_error(kIncompleteDataMessage);
        ByteReader reader(body.data() + offset + 12, length);
        readChunk(tag, reader, park, sawTerrain);
        if (toEnd) break;
        offset += 12 + length;
    }
}

} // namespace

void appendChunk(std::vector<uint8_t>& stream, std::string_view tag, std::span<const uint8_t> payload) {
    char letters[4] = {' ', ' ', ' ', ' '};
    std::memcpy(letters, tag.data(), std::min<size_t>(tag.size(), 4));
    appendBytes(stream, letters, 4);
    appendU64(stream, payload.size());
    appendBytes(stream, payload.data(), payload.size());
}

// [SECTION] Writing

namespace {

// The chunk stream of `park` in a buffer kept by this thread, valid until its
// next call.
std::span<const uint8_t> chunkStream(const ParkState& park) {
    // Sections append straight to the stream; each chunk's length is filled
    // in once its payload is written, so the terrain is copied only once.
    // The stream is megabytes and kept between saves: fresh memory costs far
    // more to touch than memory already in use.
    thread_local std::vector<uint8_t> stream;
    stream.clear();
    stream.reserve(park.terrain.heights.size() * sizeof(float) + park.terrain.splat.size() + 65536);
    auto chunk = [&](std::string_view tag, auto&& write) {
        appendChunk(stream, tag, {});
        const size_t start = stream.size();
        write(stream);
        const uint64_t length = stream.size() - start;
        std::memcpy(stream.data() + start - 8, &length, 8);
    };
    chunk("TERR", [&](auto& out) { writeTerrainSection(park.terrain, out); });
    chunk("PATH", [&](auto& out) { park.paths.writeSection(out); });
    chunk("OBJS", [&](auto& out) { park.objects.writeSection(out); });
    chunk("VEGE", [&](auto& out) { park.plants.write(out); });
    chunk("RID2", [&](auto& out) { coasters::writeRides(park.coasters, out); });
    chunk("POO2", [&](auto& out) { park.water.write(out); });
    chunk("GUES", [&](auto& out) { guests::writeGuestsSection(park.guests, out); });
    chunk("ENVI", [&](auto& out) { park.time.write(out); });
    chunk("MGMT", [&](auto& out) { management::writeManagementSection(park.management, out); });
    chunk("MODL", [&](auto& out) { writeModelSection(park, out); });
    return {stream.data(), stream.size()};
}

void checkPacking(size_t result) {
    if (ZSTD_isError(result))
        throw std::runtime_error(fmt::format("Error comprimiendo el parque: {}", ZSTD_getErrorName(result)));
}

// Packs `stream` as one frame, handed to `put` piece by piece as it is made,
// so that a save writes each piece while the next is packed. Returns the
// frame's size. The whole stream stays in place for the length of the call
// (a stable input buffer): the frame is then byte for byte the one a single
// call packing all of it at once gives, which a stream copied through the
// context's own window would not be.
template <class Put>
uint64_t packFrame(std::span<const uint8_t> stream, Put&& put) {
    ZSTD_CCtx* context = compressionContext();
    if (!context)
        throw std::runtime_error(
            fmt::format("Error comprimiendo el parque: {}", ZSTD_getErrorString(ZSTD_error_memory_allocation)));
    checkPacking(ZSTD_CCtx_reset(context, ZSTD_reset_session_and_parameters));
    checkPacking(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, kParkCompressionLevel));
    checkPacking(ZSTD_CCtx_setParameter(context, ZSTD_c_stableInBuffer, 1));
    checkPacking(ZSTD_CCtx_setPledgedSrcSize(context, stream.size()));

    // Room for a few blocks: each is packed straight into it.
    thread_local std::vector<uint8_t> piece(size_t(256) << 10);
    ZSTD_inBuffer in{stream.data(), stream.size(), 0};
    uint64_t packed = 0;
    for (;;) {
        ZSTD_outBuffer out{piece.data(), piece.size(), 0};
        const size_t left = ZSTD_compressStream2(context, &out, &in, ZSTD_e_end);
        checkPacking(left);
        if (out.pos > 0) put(std::span<const uint8_t>(piece.data(), out.pos));
        packed += out.pos;
        if (left == 0) return packed;
    }
}

std::array<uint8_t, kParkFileHeaderBytes> fileHeader(uint64_t rawSize, uint64_t packedSize) {
    std::array<uint8_t, kParkFileHeaderBytes> header{};
    const uint32_t version = kParkFileVersion;
    std::memcpy(header.data(), "ZLVR", 4);
    std::memcpy(header.data() + 4, &version, 4);
    std::memcpy(header.data() + 8, &rawSize, 8);
    std::memcpy(header.data() + 16, &packedSize, 8);
    return header;
}

} // namespace

std::vector<uint8_t> serializePark(const ParkState& park) {
    const std::span<const uint8_t> stream = chunkStream(park);
    std::vector<uint8_t> file;
    file.reserve(kParkFileHeaderBytes + ZSTD_compressBound(stream.size()));
    file.resize(kParkFileHeaderBytes);
    const uint64_t packed = packFrame(stream, [&](std::span<const uint8_t> piece) {
        file.insert(file.end(), piece.begin(), piece.end());
    });
    const auto header = fileHeader(stream.size(), packed);
    std::memcpy(file.data(), header.data(), header.size());
    return file;
}

void deserializePark(ParkState& live, std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> body = readBody(bytes);
    ParkState read(1, 1.0f);
    const TerrainArraysLent lent(read.terrain);
    bool sawTerrain = false;
    walkChunks(body, read, sawTerrain);
    if (!sawTerrain) throw std::runtime_error("El archivo no contiene terreno");
    checkTerrainUsable(read.terrain, live.terrain.size);
    live.replaceWith(read);
}

void saveParkFile(const ParkState& park, const std::filesystem::path& path) {
    const std::span<const uint8_t> stream = chunkStream(park);
    // The header goes in last, once the frame's size is known; a failure
    // anywhere leaves the previous file in place.
    const auto failed = [&] {
        return std::runtime_error(fmt::format("No se pudo escribir el archivo: {}", pathText(path)));
    };
    FileReplacer file(path);
    if (!file.append(fileHeader(0, 0))) throw failed();
    const uint64_t packed = packFrame(stream, [&](std::span<const uint8_t> piece) { file.append(piece); });
    file.writeAt(0, fileHeader(stream.size(), packed));
    if (!file.commit()) throw failed();
}

void loadParkFile(ParkState& live, const std::filesystem::path& path) {
    // Kept between loads like the body buffer, for the same reason.
    thread_local std::vector<uint8_t> file;
    deserializePark(live, readFileInto(path, file));
}

} // namespace zlvr
