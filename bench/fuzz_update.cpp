// Mutation fuzzer for the update package reader, the one reader that takes
// input straight from the network.
//
//   fuzz_update [--seconds N] [--seed S]
//
// Starts from packages with nested folders, empty files and one large file.
// One run damages either the file bytes as they are (the checksum catches
// most), the bytes with the checksum made right again (so that decompression
// and the entry reader see the damage), the header fields, or the entry
// stream itself, repacked into a well-formed package. Each result is written
// to "fuzz_update_input.zlvrup" in the working directory and read with
// readPackage. The reader promises false plus a message and no entries, or
// true with safe, distinct paths as many as the header says; anything else,
// or a thrown exception other than an allocation failure, is a crash and
// leaves its input in "fuzz_update_crash.zlvrup". The slowest input is kept
// in "fuzz_update_slowest.zlvrup". Exit code 1 when there was a crash.

#include "ByteMutator.h"
#include "update/Package.h"

#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zlvr::update;

namespace {

const char* const kInputFile = "fuzz_update_input.zlvrup";
const char* const kCrashFile = "fuzz_update_crash.zlvrup";
const char* const kSlowestFile = "fuzz_update_slowest.zlvrup";

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> entryStream(const std::vector<PackageEntry>& entries) {
    std::vector<uint8_t> raw;
    for (const PackageEntry& e : entries) {
        appendLE32(raw, uint32_t(e.path.size()));
        raw.insert(raw.end(), e.path.begin(), e.path.end());
        appendLE64(raw, e.data.size());
        raw.insert(raw.end(), e.data.begin(), e.data.end());
    }
    return raw;
}

// A well-formed package around any entry stream, with the header's counts as given.
std::vector<uint8_t> pack(const std::string& version, uint64_t entryCount, uint64_t rawSize,
                          const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> frame(ZSTD_compressBound(raw.size()));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), raw.data(), raw.size(), 1));
    std::vector<uint8_t> file(kPackageMagic, kPackageMagic + sizeof(kPackageMagic));
    appendLE32(file, kPackageFormat);
    appendLE32(file, uint32_t(version.size()));
    file.insert(file.end(), version.begin(), version.end());
    appendLE64(file, entryCount);
    appendLE64(file, rawSize);
    appendLE64(file, frame.size());
    appendLE64(file, packageChecksum(frame));
    file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

// Makes the stored checksum match whatever follows the header, when the
// header still parses far enough.
void fixChecksum(std::vector<uint8_t>& file) {
    PackageHeader header;
    uint64_t payloadOffset = 0, compressedSize = 0, checksum = 0;
    std::string error;
    if (!parsePackageHeader(file, header, payloadOffset, compressedSize, checksum, error)) return;
    const uint64_t sum = packageChecksum(std::span(file).subspan(payloadOffset));
    std::memcpy(file.data() + payloadOffset - 8, &sum, 8);
}

struct Seed {
    std::string version;
    std::vector<PackageEntry> entries;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> file;
};

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<Seed> makeSeeds() {
    std::vector<std::vector<PackageEntry>> sets;
    sets.push_back({{"bin/zelvora", std::vector<uint8_t>(3000, 0x90)},
                    {"assets/models/edificios/kiosco.glb", bytesOf("glTF\x02\0\0\0 modelo")},
                    {"assets/models/personas/visitante.gltf", bytesOf("{\"asset\":{\"version\":\"2.0\"}}")},
                    {"assets/shaders/terrain.frag.spv", std::vector<uint8_t>(256, 0x23)},
                    {"assets/fonts/ui.ttf", {}},
                    {"a/b/c/d/e/f/hondo.txt", bytesOf("carpetas anidadas")},
                    {"LEEME.txt", bytesOf("Zelvora")},
                    {"VERSION", bytesOf("0.3.0")}});
    sets.push_back({{"x", {}}});
    std::vector<PackageEntry> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({"datos/" + std::to_string(i % 5) + "/archivo" + std::to_string(i) + ".bin",
                        std::vector<uint8_t>(size_t(i * 7), uint8_t(i))});
    sets.push_back(std::move(many));

    std::vector<Seed> seeds;
    const std::string versions[] = {"0.3.0", "1", std::string(kMaxVersionLength, '9')};
    for (size_t i = 0; i < sets.size(); ++i) {
        Seed s;
        s.version = versions[i];
        s.entries = sets[i];
        sortPackageEntries(s.entries);
        s.raw = entryStream(s.entries);
        s.file = pack(s.version, s.entries.size(), s.raw.size(), s.raw);
        seeds.push_back(std::move(s));
    }
    return seeds;
}

// Values that sit on the package reader's limits, and the bytes its path rule looks for.
const uint64_t kInteresting[] = {0, 1, 2, 5, 6, 7, 8, 45, 46, 63, 64, 65, 255, 256, 1023, 1024, 1025,
                                 65535, 65536, uint64_t(1) << 31, uint64_t(1) << 32, (uint64_t(1) << 32) - 1,
                                 uint64_t(1) << 40, uint64_t(1) << 63, ~uint64_t(0), ~uint64_t(0) - 45};
const uint8_t kPathBytes[] = {'/', '\\', '.', ':', '<', '*', '?', '"', '|', 0, 'C'};

// What a reader may hand back; an empty text means the promise held.
std::string broken(bool ok, const PackageHeader& header, const std::vector<PackageEntry>& entries,
                   const std::string& error) {
    if (!ok) {
        if (!entries.empty()) return "lectura fallida con entradas";
        if (error.empty()) return "lectura fallida sin mensaje";
        return {};
    }
    if (entries.size() != header.entryCount) return "número de entradas distinto de la cabecera";
    std::set<std::string> seen;
    for (const PackageEntry& e : entries) {
        if (!isSafePackagePath(e.path)) return "ruta no segura aceptada: " + e.path;
        if (!seen.insert(e.path).second) return "ruta repetida aceptada: " + e.path;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    uint64_t seed = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }

    const std::vector<Seed> seeds = makeSeeds();
    // The untouched seeds must read back whole, or the fuzzer proves nothing.
    for (const Seed& s : seeds) {
        writeFile(kInputFile, s.file);
        PackageHeader header;
        std::vector<PackageEntry> entries;
        std::string error;
        if (!readPackage(kInputFile, header, entries, error) || entries.size() != s.entries.size()) {
            std::printf("fuzz_update: una semilla no se lee: %s\n", error.c_str());
            return 1;
        }
    }

    zlvr::bench::ByteMutator mutator(seed, kInteresting, kPathBytes);
    uint64_t executions = 0, accepted = 0, crashes = 0, allocationFailures = 0;
    double slowestMs = 0.0;
    std::map<std::string, uint64_t> outcomes;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    auto lastReport = start;

    while (elapsed() < seconds) {
        const Seed& s = seeds[mutator.below(seeds.size())];
        std::vector<uint8_t> input;
        switch (mutator.below(4)) {
        case 0: // the file as it arrives
            input = s.file;
            mutator.mutate(input);
            break;
        case 1: // damage past the checksum
            input = s.file;
            mutator.mutate(input);
            fixChecksum(input);
            break;
        case 2: { // header counts that lie
            const uint64_t count = mutator.below(2) ? mutator.interesting() : s.entries.size();
            const uint64_t raw = mutator.below(2) ? mutator.interesting() : s.raw.size();
            input = pack(s.version, count, raw, s.raw);
            break;
        }
        default: { // damaged entries in a sound package
            std::vector<uint8_t> raw = s.raw;
            mutator.mutate(raw);
            input = pack(s.version, mutator.below(3) ? s.entries.size() : mutator.interesting(), raw.size(), raw);
            break;
        }
        }
        writeFile(kInputFile, input);

        const auto runStart = std::chrono::steady_clock::now();
        PackageHeader header;
        std::vector<PackageEntry> entries;
        std::string error;
        std::string fault;
        try {
            const bool ok = readPackage(kInputFile, header, entries, error);
            fault = broken(ok, header, entries, error);
            if (ok) ++accepted;
            ++outcomes[ok ? "leído" : error.substr(0, error.find(':'))];
        } catch (const std::bad_alloc&) {
            ++allocationFailures;
        } catch (const std::exception& e) {
            fault = std::string("excepción: ") + e.what();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - runStart).count();
        ++executions;
        if (!fault.empty()) {
            ++crashes;
            writeFile(kCrashFile, input);
            std::printf("fallo: %s\n", fault.c_str());
        }
        if (ms > slowestMs) {
            slowestMs = ms;
            writeFile(kSlowestFile, input);
        }
        if (std::chrono::steady_clock::now() - lastReport > std::chrono::seconds(30)) {
            lastReport = std::chrono::steady_clock::now();
            std::printf("%.0f s: %llu ejecuciones\n", elapsed(), static_cast<unsigned long long>(executions));
            std::fflush(stdout);
        }
    }

    const double total = elapsed();
    std::printf("fuzz_update: %llu ejecuciones en %.1f s (%.0f por segundo), %llu leídas, %llu fallos graves, "
                "%llu fallos de memoria\n",
                static_cast<unsigned long long>(executions), total, total > 0 ? double(executions) / total : 0.0,
                static_cast<unsigned long long>(accepted), static_cast<unsigned long long>(crashes),
                static_cast<unsigned long long>(allocationFailures));
    std::printf("ejecución más lenta: %.2f ms (%s)\n", slowestMs, kSlowestFile);
    for (const auto& [outcome, count] : outcomes)
        std::printf("  %-60s %llu\n", outcome.c_str(), static_cast<unsigned long long>(count));
    std::error_code ec;
    fs::remove(kInputFile, ec);
    return crashes == 0 ? 0 : 1;
}
