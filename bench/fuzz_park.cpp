// Mutation fuzzer for the park-file reader.
//
//   build/bin/fuzz_park --seconds N [--seed S]
//   build/bin/fuzz_park --replay FILE
//
// Starts from a few valid parks, mutates either the file bytes or the
// decompressed chunk stream (repacked, so that the section readers see the
// damage), and loads each result into a small live park. A load may succeed or
// throw std::runtime_error; any other exception, a failed load that changed the
// live park, or a signal counts as a crash. The input of the last crash is
// written to "fuzz_park_crash.zlvr" in the working directory, the slowest
// input to "fuzz_park_slowest.zlvr". Prints the executions and crashes; exit
// code 1 when there was a crash.

#include "ByteMutator.h"
#include "app/ParkFile.h"
#include "support/GuestPark.h"
#include "terrain/TerrainGeneration.h"

#include <fmt/format.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace zlvr;

namespace {

// Every ParkState built here, both seeds and the live park, uses this terrain size.
constexpr uint32_t kTerrainSize = 17;
const char* const kCrashFile = "fuzz_park_crash.zlvr";
const char* const kSlowestFile = "fuzz_park_slowest.zlvr";

// Assigned before each load so that onSignal can save the input that was being loaded when a
// signal arrived.
std::vector<uint8_t> current; // the input being loaded, for the signal handler

// Truncates the file each time, so only the latest crash input remains.
void writeCrash(const std::vector<uint8_t>& bytes) {
    if (FILE* f = std::fopen(kCrashFile, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Saves `current` with raw creat and write, notes it on stderr (fd 2), then restores the default
// action and re-raises, so the process still dies by the original signal.
extern "C" void onSignal(int sig) {
    // Only async-signal-safe calls here.
    const int fd = ::creat(kCrashFile, 0644);
    if (fd >= 0) {
        [[maybe_unused]] auto n = ::write(fd, current.data(), current.size());
        ::close(fd);
    }
    // sizeof(msg) - 1 leaves out the terminating NUL.
    const char msg[] = "fuzz_park: señal recibida, entrada guardada en fuzz_park_crash.zlvr\n";
    [[maybe_unused]] auto n = ::write(2, msg, sizeof(msg) - 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Builds a 24-byte header followed by a zstd level-1 frame: "ZLVR" at 0, the version (2) at 4, the
// raw size at 8 and the frame size at 16. A 1000-byte stream compressing to 300 bytes yields a
// 324-byte file.
std::vector<uint8_t> pack(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> frame(ZSTD_compressBound(stream.size()));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), stream.data(), stream.size(), 1));
    std::vector<uint8_t> file(24);
    std::memcpy(file.data(), "ZLVR", 4);
    const uint32_t version = 2;
    const uint64_t raw = stream.size(), packed = frame.size();
    std::memcpy(file.data() + 4, &version, 4);
    std::memcpy(file.data() + 8, &raw, 8);
    std::memcpy(file.data() + 16, &packed, 8);
    file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

// Reads the raw size at offset 8 and decompresses the frame after byte 24; main calls it only on
// the seed files from serializePark.
std::vector<uint8_t> unpack(const std::vector<uint8_t>& file) {
    uint64_t raw = 0;
    std::memcpy(&raw, file.data() + 8, 8);
    std::vector<uint8_t> stream(raw);
    ZSTD_decompress(stream.data(), stream.size(), file.data() + 24, file.size() - 24);
    return stream;
}

// Variants 0 to 2 differ in the second ParkState argument (1, 2, 3), terrain seed, plant count (0,
// 5, 10) and hour (7.5, 8.5, 9.5). Water bodies and model files appear only for variant 1 and up.
std::vector<uint8_t> seedPark(uint32_t variant) {
    ParkState park(kTerrainSize, 1.0f + float(variant));
    terrain::TerrainGenParams params;
    params.seed = int32_t(1337 + variant);
    terrain::generateTerrain(park.terrain, params);
    for (uint32_t i = 0; i < 5 * variant; ++i) {
        vegetation::PlantInstance p;
        p.species = uint8_t(i % 7);
        p.x = float(i * 3);
        p.z = float(i * 2);
        p.seed = i;
        park.plants.add(p);
    }
    if (variant > 0) {
        park.water.addPool(water::Pool{5, 5, 4, 6, 1, 1, 0.5f, 1});
        park.water.addFountain(water::Fountain{8, 0, 8, 3, 1});
        water::River river;
        river.points = {{1, 0, 1}, {6, 0, 9}, {12, 0, 12}};
        river.width = 2;
        river.depth = 1;
        park.water.addRiver(river);
        park.modelBaseId = 50;
        park.modelFiles = {"a.glb", "b.gltf"};
    }
    park.time.hour = 7.5f + float(variant);
    return serializePark(park);
}

// A park with every chunk filled: paths with a gate, shops and other pieces,
// one ride of every kind (custom and maze queues among them), guests in
// several states, staff, sectors, litter, bin fill and research.
std::vector<uint8_t> seedFullPark() {
    testing::GuestPark g;
    // Four avenue points plus a width-2 branch from the second point give the paths a junction.
    const std::vector<uint32_t> avenue = g.line({{20, 0, 20}, {40, 0, 20}, {60, 0, 20}, {60, 0, 40}});
    g.line({{40, 0, 20}, {40, 0, 35}}, 2.0f);
    g.population.defaultGateNode = int32_t(avenue[0]);
    g.population.gates.push_back({avenue[3], 1});
    // Pieces 0 to 17, spaced 3 apart along one row.
    for (uint16_t piece = 0; piece < 18; ++piece) g.place(piece, {10.0f + 3.0f * float(piece), 0.0f, 26.0f}, 0.3f);
    // Kinds 0 to 4, one ride each. Odd kinds get a maze queue, only kind 3 a custom placement, and
    // quarterTurns equals the kind.
    for (uint8_t kind = 0; kind <= 4; ++kind) {
        const uint64_t ride = g.addRide(coasters::RideKind(kind), {30.0f + 8.0f * kind, 0.0f, 50.0f}, {});
        coasters::Coaster& c = g.rides.coasters[ride];
        c.name = "Atracción " + std::to_string(kind);
        c.flatType = kind == coasters::FlatRide ? 1 : 0;
        c.queue.mazeEnabled = kind % 2;
        c.queue.customPlacement = kind == 3;
        c.queue.customX = 4.0f;
        c.queue.quarterTurns = kind;
        // The flat ride gets no track; the others get types 0 to 3, a chain lift on the second
        // piece and a raised offset on the third.
        for (uint8_t t = 0; t < 4 && kind != coasters::FlatRide; ++t) {
            coasters::TrackPiece piece;
            piece.type = t;
            piece.chainLift = t == 1;
            piece.offset = {0.0f, t == 2 ? 0.5f : 0.0f, 0.0f};
            c.pieces.push_back(piece);
        }
    }
    // Six guests cycle over the four avenue nodes and the first four guest states.
    for (uint32_t k = 0; k < 6; ++k) {
        const uint32_t i = g.guestAt(avenue[k % avenue.size()]);
        guests::Guest& guest = g.population.guests[i];
        guest.state = guests::GuestState(k % 4);
        guest.seed = 100 + k;
        guest.money = 10.0f * float(k);
        guest.needs[0] = 50.0f;
    }
    management::StaffMember cleaner;
    cleaner.position = {30, 0, 20};
    cleaner.sector = 0;
    management::StaffMember mechanic = cleaner;
    // The mechanic copies the cleaner's position but has sector -1.
    mechanic.kind = management::Mechanic;
    mechanic.sector = -1;
    g.management.staff = {cleaner, mechanic};
    g.management.sectors.push_back({"Norte", 0, 0, 100, 100, 2});
    g.management.litter.add({25, 0, 20}, 1, 2, 0.5f);
    g.management.binFill[3] = 4.0f;
    g.management.researchDone[0] = 1;
    g.management.upkeep.resize(2);

    // The park takes g's parts by move, so g's moved-from members are not read again.
    ParkState park(kTerrainSize, 1.0f);
    terrain::TerrainGenParams params;
    params.seed = 99;
    terrain::generateTerrain(park.terrain, params);
    park.paths = std::move(g.paths);
    park.objects = std::move(g.objects);
    park.coasters = std::move(g.rides);
    park.guests = std::move(g.population);
    park.management = std::move(g.management);
    park.water.addPool(water::Pool{2, 2, 3, 3, 1, 1, 0.5f, 1});
    park.time.hour = 15.0f;
    return serializePark(park);
}

// Values that sit on the readers' limits.
const uint64_t kInteresting[] = {0, 1, 2, 3, 7, 8, 12, 17, 255, 256, 65535, 60000, 60001, 100000, 100001,
                                 10000, 10001, 20000000, 20000001, 1u << 20, (1u << 20) + 1,
                                 uint64_t(1) << 28, (uint64_t(1) << 28) + 1, uint64_t(1) << 32,
                                 ~uint64_t(0), 0x7fc00000 /* NaN */, 0x7f800000 /* inf */};

// A snapshot of revisions and counts; a refused load that changes any of them counts as a crash.
struct Counters {
    std::vector<uint64_t> values;
    bool operator==(const Counters&) const = default;
};

Counters countersOf(const ParkState& p) {
    return {{p.terrain.revision, p.paths.revision, p.objects.revision, p.plants.revision, p.water.revision,
             p.coasters.changeCounter, p.plants.liveCount, p.water.pools.size(), uint64_t(p.modelFiles.size())}};
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    uint64_t seed = 1;
    // Every word is tested as a name, stepping by one, so a value that equals "--seed" or
    // "--seconds" is also taken as a name.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds") seconds = std::atof(argv[i + 1]);
        if (arg == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // --replay FILE: load one saved input (a crash or the slowest) and say how it went.
    for (int i = 1; i + 1 < argc; ++i) {
        // Only std::runtime_error is caught in a replay; any other exception ends the program.
        // Exit code 2 means the file could not be opened.
        if (std::string(argv[i]) != "--replay") continue;
        FILE* f = std::fopen(argv[i + 1], "rb");
        if (!f) return 2;
        std::vector<uint8_t> bytes;
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
        std::fclose(f);
        ParkState park(kTerrainSize, 1.0f);
        const auto t0 = std::chrono::steady_clock::now();
        std::string outcome = "cargado";
        try {
            deserializePark(park, bytes);
        } catch (const std::runtime_error& e) {
            outcome = std::string("rechazado: ") + e.what();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        fmt::print("{} bytes, {:.2f} ms, {}\n", bytes.size(), ms, outcome);
        return 0;
    }
    // Handlers are installed only after the replay branch, so a crash while replaying does not
    // overwrite the saved crash file.
    std::signal(SIGSEGV, onSignal);
    std::signal(SIGABRT, onSignal);
    std::signal(SIGBUS, onSignal);
    std::signal(SIGFPE, onSignal);
    std::signal(SIGILL, onSignal);

    // files[i] and streams[i] come from the same seed, so one index picks both.
    std::vector<std::vector<uint8_t>> files, streams;
    for (uint32_t v = 0; v < 3; ++v) files.push_back(seedPark(v));
    files.push_back(seedFullPark());
    for (const auto& file : files) {
        streams.push_back(unpack(file));
        ParkState check(kTerrainSize, 1.0f);
        // A seed that throws here is not caught and ends the program before any fuzzing.
        deserializePark(check, file); // a seed that does not load proves nothing
    }

    bench::ByteMutator mutator(seed, kInteresting);
    // All loads go into this one park, so whatever one load leaves behind is what the next load
    // starts from.
    ParkState live(kTerrainSize, 1.0f);
    uint64_t executions = 0, loaded = 0, refused = 0, crashes = 0;
    double slowestMs = 0.0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // The deadline is checked only between batches of 64, so a run can go up to 63 loads past
        // it.
        for (int batch = 0; batch < 64; ++batch) {
            const size_t pick = mutator.below(files.size());
            // One draw in four damages the file bytes directly; the other three damage the
            // decompressed stream and repack it, so the section readers see the damage.
            if (mutator.below(4) == 0) {
                current = files[pick];
                mutator.mutate(current);
            } else {
                std::vector<uint8_t> stream = streams[pick];
                mutator.mutate(stream);
                current = pack(stream);
            }
            const Counters before = countersOf(live);
            const auto runStart = std::chrono::steady_clock::now();
            try {
                deserializePark(live, current);
                ++loaded;
            } catch (const std::runtime_error&) {
                ++refused;
                // Compares the snapshot taken before the load.
                if (!(countersOf(live) == before)) {
                    ++crashes;
                    writeCrash(current);
                    fmt::print(stderr, "carga fallida que cambió el parque vivo\n");
                }
            } catch (const std::exception& e) {
                ++crashes;
                writeCrash(current);
                fmt::print(stderr, "excepción inesperada: {}\n", e.what());
            }
            ++executions;
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - runStart).count();
            if (ms > slowestMs) {
                slowestMs = ms;
                // Rewritten at each new maximum, so the file holds the slowest input seen so far.
                if (FILE* f = std::fopen(kSlowestFile, "wb")) {
                    std::fwrite(current.data(), 1, current.size(), f);
                    std::fclose(f);
                }
            }
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fmt::print("fuzz_park: {} ejecuciones en {:.1f} s ({:.0f}/s), {} cargadas, {} rechazadas, {} fallos graves\n",
               executions, elapsed, double(executions) / elapsed, loaded, refused, crashes);
    fmt::print("ejecución más lenta: {:.2f} ms ({})\n", slowestMs, kSlowestFile);
    return crashes == 0 ? 0 : 1;
}
