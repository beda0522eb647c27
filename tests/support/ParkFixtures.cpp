/*
 * Builds park data and file bytes for tests: seeded terrain, a park with several kinds of edits,
 * and hand-made file images and terrain payloads written with the append helpers.
 */
#include "ParkFixtures.h"

#include "app/ByteReader.h"

#include <zstd.h>

#include <cmath>
#include <cstring>

namespace zlvr::testing {

void shapeTerrain(terrain::TerrainGrid& grid, uint32_t seed) {
    const uint32_t n = grid.size;
    std::vector<float>& heights = grid.heightsForWrite();
    for (uint32_t j = 0; j < n; ++j) {
        for (uint32_t i = 0; i < n; ++i) {
            const float x = float(i) * 0.013f + float(seed), z = float(j) * 0.017f;
            // Row-major. For seed 0 at i 1, j 0: 12 * sin(0.013) * cos(0) is about 0.16, plus 0.37
            // * 7, about 2.75 in all.
            heights[size_t(j) * n + i] = 12.0f * std::sin(x) * std::cos(z) + 0.37f * float((i * 7 + j * 13 + seed) % 11);
        }
    }
    std::vector<uint8_t>& splat = grid.splatForWrite();
    // Four weights per cell, whose first two always sum to 255; for seed 0, cell 1 gets dirt 31
    // and weights 224, 31, 0, 0.
    for (size_t k = 0; k < splat.size(); k += 4) {
        const uint8_t dirt = uint8_t((k / 4 * 31 + seed) % 120);
        splat[k] = uint8_t(255 - dirt);
        splat[k + 1] = dirt;
        splat[k + 2] = 0;
        splat[k + 3] = 0;
    }
}

void editPark(ParkState& park) {
    for (int i = 0; i < 40; ++i) {
        vegetation::PlantInstance p;
        p.species = uint8_t(i % 7);
        p.x = 10.0f + 17.5f * float(i);
        p.z = 300.0f + 3.0f * float(i);
        p.y = 2.0f;
        p.yaw = 0.1f * float(i);
        p.scale = 0.9f + 0.01f * float(i);
        // Species cycle 0..6, x runs from 10 to 692.5 m and every seed differs.
        p.seed = uint32_t(1000 + i);
        park.plants.add(p);
    }
    park.plants.remove(5);
    park.water.addPool(water::Pool{100, 120, 12, 20, 3.25f, 1.5f, 0.3f, 1});
    park.water.addPool(water::Pool{200, 220, 8, 8, 1.0f, 1.0f, 0.0f, 1});
    park.water.addFountain(water::Fountain{150, 2, 150, 3.0f, 1});
    water::River river;
    river.points = {{50, 1, 50}, {80, 0.5f, 70}, {120, 0.25f, 75}};
    river.width = 6.0f;
    river.depth = 1.2f;
    park.water.addRiver(river);
    park.time.hour = 19.25f;
    park.time.running = 0;
    park.time.minutesPerDay = 60.0f;
    park.modelBaseId = 50;
    park.modelFiles = {"noria.glb", "tienda ñandú.gltf"};
}

std::vector<uint8_t> packStream(std::span<const uint8_t> stream) {
    std::vector<uint8_t> frame(ZSTD_compressBound(stream.size()));
    // Level 3 compression; the frame is then cut to the packed size.
    const size_t packed = ZSTD_compress(frame.data(), frame.size(), stream.data(), stream.size(), 3);
    frame.resize(packed);
    std::vector<uint8_t> file;
    // Header: the four tag bytes, the 32-bit value 2, the raw stream size and the frame size, then
    // the frame itself.
    appendBytes(file, "ZLVR", 4);
    appendU32(file, 2);
    appendU64(file, stream.size());
    appendU64(file, frame.size());
    appendBytes(file, frame.data(), frame.size());
    return file;
}

std::vector<uint8_t> terrainPayload(uint32_t n, float cellSize, uint64_t heightCount, uint64_t splatCount) {
    std::vector<uint8_t> out;
    appendU32(out, n);
    appendFloat(out, cellSize);
    // Counts are written as given and not checked against n, so a payload can disagree with its
    // grid size.
    appendU64(out, heightCount);
    for (uint64_t i = 0; i < heightCount; ++i) appendFloat(out, 0.25f * float(i));
    appendU64(out, splatCount);
    for (uint64_t i = 0; i < splatCount; ++i) appendU8(out, uint8_t(i));
    return out;
}

} // namespace zlvr::testing
