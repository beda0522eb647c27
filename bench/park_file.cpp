// How long saving and loading the default generated park takes, next to what
// zstd alone needs to compress and decompress the same chunk bytes at level 3;
// also the save without writing the file and the load without reading it.
// The steps take turns, round after round.
//
//   build/bin/park_file [--runs N]

#include "BenchTiming.h"
#include "app/ParkFile.h"
#include "engine/platform/Files.h"
#include "terrain/TerrainGeneration.h"

#include <fmt/format.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace zlvr;
using bench::bestOf;
using bench::msSince;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 5);

    ParkState park;
    terrain::generateTerrain(park.terrain, terrain::TerrainGenParams{});
    const auto path = std::filesystem::temp_directory_path() / "zlvr_bench_park.zlvr";

    // The raw chunk stream the file holds, for zstd on it alone.
    saveParkFile(park, path);
    const std::vector<uint8_t> file = readFile(path);
    uint64_t rawSize = 0;
    std::memcpy(&rawSize, file.data() + 8, 8);
    std::vector<uint8_t> raw(rawSize);
    ZSTD_decompress(raw.data(), raw.size(), file.data() + 24, file.size() - 24);
    // zstd at its best: each context made once and kept, as the park file keeps its own.
    ZSTD_CCtx* packer = ZSTD_createCCtx();
    ZSTD_DCtx* unpacker = ZSTD_createDCtx();
    std::vector<uint8_t> packed(ZSTD_compressBound(raw.size()));
    size_t packedSize = ZSTD_compressCCtx(packer, packed.data(), packed.size(), raw.data(), raw.size(), 3);
    std::vector<uint8_t> back(raw.size());

    // Each round times every step once, so a machine busy for a while slows
    // all of them alike and the ratios hold; the best of each is kept.
    ParkState live;
    double saveMs = 1e30, serializeMs = 1e30, loadMs = 1e30, deserializeMs = 1e30;
    double compressMs = 1e30, decompressMs = 1e30;
    for (int r = 0; r < runs; ++r) {
        saveMs = std::min(saveMs, bestOf(1, [&] { saveParkFile(park, path); }));
        compressMs = std::min(compressMs, bestOf(1, [&] {
            packedSize = ZSTD_compressCCtx(packer, packed.data(), packed.size(), raw.data(), raw.size(), 3);
        }));
        serializeMs = std::min(serializeMs, bestOf(1, [&] { (void)serializePark(park); }));
        loadMs = std::min(loadMs, bestOf(1, [&] { loadParkFile(live, path); }));
        decompressMs = std::min(decompressMs, bestOf(1, [&] {
            ZSTD_decompressDCtx(unpacker, back.data(), back.size(), packed.data(), packedSize);
        }));
        deserializeMs = std::min(deserializeMs, bestOf(1, [&] { deserializePark(live, file); }));
    }
    ZSTD_freeCCtx(packer);
    ZSTD_freeDCtx(unpacker);
    std::filesystem::remove(path);

    fmt::print("Parque generado por defecto: {:.2f} MB sin comprimir, {:.2f} MB en disco (mejor de {})\n",
               double(raw.size()) / 1048576.0, double(file.size()) / 1048576.0, runs);
    fmt::print("guardar  {:8.2f} ms   zstd nivel 3 comprimir     {:8.2f} ms   razón {:5.2f}\n", saveMs,
               compressMs, saveMs / compressMs);
    fmt::print("  de ello sin escribir el archivo: {:8.2f} ms   razón {:5.2f}\n", serializeMs,
               serializeMs / compressMs);
    fmt::print("cargar   {:8.2f} ms   zstd descomprimir          {:8.2f} ms   razón {:5.2f}\n", loadMs,
               decompressMs, loadMs / decompressMs);
    fmt::print("  de ello sin leer el archivo:     {:8.2f} ms   razón {:5.2f}\n", deserializeMs,
               deserializeMs / decompressMs);
    return 0;
}
