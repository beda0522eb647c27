// How long saving and loading the default generated park takes, next to what
// zstd alone needs to compress and decompress the same chunk bytes at level 3;
// also the save without writing the file and the load without reading it.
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

    const double saveMs = bestOf(runs, [&] { saveParkFile(park, path); });
    const double serializeMs = bestOf(runs, [&] { (void)serializePark(park); });
    ParkState live;
    const double loadMs = bestOf(runs, [&] { loadParkFile(live, path); });
    const std::vector<uint8_t> file = readFile(path);
    const double deserializeMs = bestOf(runs, [&] { deserializePark(live, file); });

    // The raw chunk stream the file holds, and zstd on it alone.
    uint64_t rawSize = 0;
    std::memcpy(&rawSize, file.data() + 8, 8);
    std::vector<uint8_t> raw(rawSize);
    ZSTD_decompress(raw.data(), raw.size(), file.data() + 24, file.size() - 24);
    std::vector<uint8_t> packed(ZSTD_compressBound(raw.size()));
    size_t packedSize = 0;
    const double compressMs = bestOf(runs, [&] {
        packedSize = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 3);
    });
    std::vector<uint8_t> back(raw.size());
    const double decompressMs =
        bestOf(runs, [&] { ZSTD_decompress(back.data(), back.size(), packed.data(), packedSize); });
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
