// Feeds mutated model files to both model loaders for a while and counts what
// happens. A crash ends the program, which is the report; anything thrown
// other than an allocation failure is counted and printed, as the loaders
// promise not to throw for bad files.
//
//   fuzz_models [--seconds N] [--seed S]
//   fuzz_models --replay FILE
//
// Seeds are generated: a static model with materials and images and the
// skinned character, each as ".glb" and as ".gltf" with its ".bin". One run
// mutates one of the files (bytes, or number tokens of the JSON text), writes
// it to a scratch folder and loads it with both loaders; a loaded character
// is also posed and, when small enough, baked.
#include <spdlog/spdlog.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/render/SkinnedModel.h"
#include "engine/render/StaticModel.h"
#include "support/GltfFixtureWriter.h"

namespace fs = std::filesystem;
using namespace zlvr;

namespace {

// One seed file held in memory; main copies a seed before each run, so mutations never pile up on
// the original bytes.
struct Seed {
    std::string name;                   // file name of the model
    std::vector<uint8_t> model;         // the ".glb" or ".gltf" bytes
    std::vector<uint8_t> bin;           // the ".bin" of a ".gltf", empty for ".glb"
};

// Builds a four-vertex, two-triangle model with an embedded 2x2 image and a second texture that
// names "tex.png" by file, so both image paths of the loaders are reached.
test::GltfFixture staticSeed() {
    test::GltfFixture f =
        test::makeTriangleModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3}, true);
    // The 16 bytes, all 180, are the pixel data of the 2x2 embedded image.
    const int embedded = f.addEmbeddedTexture(2, 2, std::vector<uint8_t>(16, 180));
    const int file = f.addUriTexture("tex.png");
    f.addMaterial({{"name", "A"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", embedded}}}}}});
    f.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", file}}}}},
                   {"emissiveFactor", {1, 1, 1}},
                   {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 2.0}}}}}});
    // The mesh uses material 1, whose texture is the file one, so loading the mesh follows the URI
    // to "tex.png" in the scratch folder.
    f.json["meshes"][0]["primitives"][0]["material"] = 1;
    // The mirrored, offset child under a rotated root gives the loaders a node hierarchy with a
    // negative scale to resolve.
    const int child = f.addNode({{"mesh", 0}, {"scale", {-1, 1, 1}}, {"translation", {3, 0, 0}}});
    f.json["nodes"][0]["children"] = {child};
    f.json["nodes"][0]["rotation"] = {0, 0.7071, 0, 0.7071};
    f.setScene({0});
    return f;
}

// Each fixture yields two seeds, four in all: the ".glb" bytes with no ".bin", and the ".gltf"
// text whose buffer names "<name>.bin", carrying the fixture's bin bytes. main writes that ".bin"
// beside the model under the same stem, which is why the names must match.
std::vector<Seed> makeSeeds() {
    std::vector<Seed> seeds;
    const std::pair<const char*, test::GltfFixture> fixtures[] = {{"edificio", staticSeed()},
                                                                    {"persona", test::makeSkinnedModel()}};
    for (const auto& [name, f] : fixtures) {
        seeds.push_back({std::string(name) + ".glb", f.glbBytes(), {}});
        const std::string text = f.gltfText(std::string(name) + ".bin");
        seeds.push_back({std::string(name) + ".gltf", {text.begin(), text.end()}, f.bin});
    }
    return seeds;
}

// All randomness comes from one 64-bit Mersenne Twister seeded by --seed, so the same seed repeats
// the same sequence of seed picks and mutations.
class Mutator {
public:
    explicit Mutator(uint64_t seed) : rng_(seed) {}

    // Uniform in [0, n-1]. For n == 0 it returns 0 instead of building an invalid distribution, so
    // callers may ask for a position in an empty buffer; the edits below still check emptiness
    // before writing there.
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    // Applies 1 to 4 edits. Each picks a position `at`, which is below the size, or 0 for empty
    // data, and one of seven edit kinds.
    void mutateBytes(std::vector<uint8_t>& data) {
        const int rounds = 1 + int(below(4));
        for (int r = 0; r < rounds; ++r) {
            const size_t at = below(data.size());
            switch (below(7)) {
            case 0: if (!data.empty()) data[at] ^= uint8_t(1u << below(8)); break;
            case 1: if (!data.empty()) data[at] = uint8_t(below(256)); break;
            case 2: {
                static const uint8_t interesting[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x40};
                if (!data.empty()) data[at] = interesting[below(sizeof interesting)];
                break;
            }
            case 3: {  // a 32-bit little-endian value somewhere
                static const uint32_t values[] = {0, 1, 3, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
                const uint32_t v = values[below(sizeof values / sizeof values[0])];
                // The start is drawn from [0, size-4], so all four bytes fit. With a 4-byte
                // buffer, below(1) gives 0.
                if (data.size() >= 4) std::memcpy(&data[below(data.size() - 3)], &v, 4);
                break;
            }
            // Inserts 1 to 16 copies of one random byte. Inserting at 0 is valid even when the
            // data is empty.
            case 4: data.insert(data.begin() + std::ptrdiff_t(at), below(16) + 1, uint8_t(below(256))); break;
            case 5:
                if (!data.empty()) {
                    // Clamps the erase to the end of the buffer: with size 10, at 8 and a draw of
                    // 20, only 2 bytes go.
                    const size_t n = std::min(data.size() - at, below(32) + 1);
                    data.erase(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
                }
                break;
            // Truncates to a random length from 0 to the full size, possibly empty; this edit
            // never grows the data.
            default: data.resize(below(data.size() + 1)); break;
            }
        }
    }

    // Replaces number tokens of JSON text, where most of the structure lives.
    void mutateNumbers(std::vector<uint8_t>& text) {
        // Collects [start, end) ranges of number-like tokens. The scan covers the whole buffer, so
        // digits inside strings count too, and for a ".glb" so do binary bytes that happen to be
        // ASCII digits or '-'.
        std::vector<std::pair<size_t, size_t>> numbers;
        for (size_t i = 0; i < text.size();) {
            // A token starts at a digit or '-' and runs over digits, '.', exponent letters and
            // signs; "1e-30" and "0.7071" each form one token.
            if ((text[i] >= '0' && text[i] <= '9') || text[i] == '-') {
                size_t j = i + 1;
                while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.' || text[j] == 'e' ||
                                           text[j] == 'E' || text[j] == '-' || text[j] == '+'))
                    ++j;
                numbers.emplace_back(i, j);
                i = j;
            } else {
                ++i;
            }
        }
        // With no candidate token, for example after a truncation to empty, the text is left
        // unchanged.
        if (numbers.empty()) return;
        static const char* values[] = {"0", "1", "2", "3", "4", "5", "-1", "7", "16", "255", "65535", "65536",
                                       "4294967295", "4294967296", "2147483648", "1e30", "-1e30", "0.5",
                                       "1e-30", "9999999999999999999", "5120", "5126", "34", "36"};
        // One token and one replacement are drawn uniformly from their lists.
        const auto [begin, end] = numbers[below(numbers.size())];
        const std::string v = values[below(sizeof values / sizeof values[0])];
        // Erase then insert at the same start, so the replacement may differ in length: "3"
        // becoming "4294967296" shifts everything after it by 9 bytes.
        text.erase(text.begin() + std::ptrdiff_t(begin), text.begin() + std::ptrdiff_t(end));
        text.insert(text.begin() + std::ptrdiff_t(begin), v.begin(), v.end());
    }

private:
    std::mt19937_64 rng_;
};

// Run totals. `outcomes` is keyed by loader plus result text, so each distinct error message gets
// its own count, and the map prints them sorted.
struct Tally {
    uint64_t runs = 0;
    uint64_t thrown = 0;
    uint64_t allocationFailures = 0;
    double slowestMs = 0.0;
    std::string slowestName;
    std::map<std::string, uint64_t> outcomes;
};

// Runs the skinned model through posing, starting at clip -1 with a duration of 0 and then
// covering each clip.
void exercise(const SkinnedModel& model) {
    for (int32_t c = -1; c < static_cast<int32_t>(model.clips.size()); ++c) {
        const float duration = c >= 0 ? model.clips[size_t(c)].duration : 0.0f;
        // Times before the start, at zero, mid-clip and past the end; for clip -1 these reduce to
        // -1, 0, 0.37, 0 and 1.
        for (float t : {-1.0f, 0.0f, 0.37f, duration * 0.5f, duration + 1.0f}) (void)evaluatePose(model, c, t);
        // Bakes only when duration times 30 frames per second times (bones + 1) stays under 2e5. A
        // 2 s clip with 49 bones gives 3000 and is baked; a mutated duration of 1e30 is skipped.
        if (double(duration) * 30.0 * double(model.bones.size() + 1) < 2e5) (void)bakeClip(model, c, 30.0f);
    }
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    uint64_t seed = 12345;
    // Options are read as name/value pairs. A trailing name without a value is ignored, and an
    // unknown name also skips the word after it.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // Raising the log level to err hides the warnings each broken image would otherwise print.
    spdlog::set_level(spdlog::level::err);  // every broken image would warn
    // --replay FILE: load one model (a crash's input, with its ".bin" beside it) with both loaders.
    for (int i = 1; i + 1 < argc; ++i) {
        // Only the first --replay is handled, and main returns right after, so no fuzzing follows
        // a replay.
        if (std::strcmp(argv[i], "--replay") != 0) continue;
        std::string error;
        const auto stat = loadStaticModel(argv[i + 1], &error);
        std::printf("estático: %s\n", stat ? "cargado" : error.c_str());
        error.clear();
        const auto skinned = loadSkinnedModel(argv[i + 1], &error);
        std::printf("esqueleto: %s\n", skinned ? "cargado" : error.c_str());
        if (skinned) exercise(*skinned);
        return 0;
    }

    // The scratch folder is named by process id so that concurrent runs do not share files; it is
    // removed at the end.
    const fs::path dir = fs::temp_directory_path() / ("zlvr_fuzz_models_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Written once. It is what the static seed's file texture resolves to, unless a mutation
    // changed the reference.
    test::writeBytes(dir / "tex.png", test::pngBytes(2, 2, std::vector<uint8_t>(16, 90)));

    const std::vector<Seed> seeds = makeSeeds();
    Mutator mutator(seed);
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    while (elapsed() < seconds) {
        Seed s = seeds[mutator.below(seeds.size())];
        // 0 mutates the model bytes, 1 its number tokens, and 2, drawn only for seeds with a
        // ".bin", the buffer bytes.
        const size_t what = mutator.below(s.bin.empty() ? 2 : 3);
        if (what == 0) mutator.mutateBytes(s.model);
        else if (what == 1) mutator.mutateNumbers(s.model);
        else mutator.mutateBytes(s.bin);

        // Every run overwrites the previous run's file of the same name. The ".bin" goes beside it
        // under the name that makeSeeds put into the text.
        const fs::path path = dir / s.name;
        test::writeBytes(path, s.model);
        if (!s.bin.empty()) test::writeBytes(fs::path(path).replace_extension(".bin"), s.bin);

        const auto runStart = std::chrono::steady_clock::now();
        // An exception from either loader or from exercise skips the rest of the run, and no
        // outcome is recorded for the loader that threw.
        try {
            std::string error;
            const auto stat = loadStaticModel(path, &error);
            ++tally.outcomes[stat ? "estático: cargado" : "estático: " + error];
            error.clear();
            const auto skinned = loadSkinnedModel(path, &error);
            ++tally.outcomes[skinned ? "esqueleto: cargado" : "esqueleto: " + error];
            if (skinned) exercise(*skinned);
        } catch (const std::bad_alloc&) {
            // Allocation failures are tallied apart, since mutated sizes can ask for more memory
            // than exists; they do not count toward the exit code.
            ++tally.allocationFailures;
        } catch (const std::exception& e) {
            ++tally.thrown;
            std::printf("excepción con %s: %s\n", s.name.c_str(), e.what());
        }
        ++tally.runs;
        // The time covers both loads and exercise, so a slow pose or bake shows up here as well.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - runStart).count();
        if (ms > tally.slowestMs) {
            tally.slowestMs = ms;
            tally.slowestName = s.name;
        }

        // Progress is printed at most every 5 s, and stdout is flushed so it shows while the run
        // continues.
        if (std::chrono::steady_clock::now() - lastReport > std::chrono::seconds(5)) {
            lastReport = std::chrono::steady_clock::now();
            std::printf("%.0f s: %llu ejecuciones\n", elapsed(), static_cast<unsigned long long>(tally.runs));
            std::fflush(stdout);
        }
    }

    const double total = elapsed();
    std::printf("ejecuciones: %llu en %.1f s (%.0f por segundo)\n", static_cast<unsigned long long>(tally.runs), total,
                total > 0 ? double(tally.runs) / total : 0.0);
    // Printed as zero because reaching this line means no crash ended the process.
    std::printf("caídas: 0\n");
    std::printf("ejecución más lenta: %.1f ms (%s)\n", tally.slowestMs, tally.slowestName.c_str());
    std::printf("excepciones: %llu, fallos de memoria: %llu\n", static_cast<unsigned long long>(tally.thrown),
                static_cast<unsigned long long>(tally.allocationFailures));
    for (const auto& [outcome, count] : tally.outcomes)
        std::printf("  %-60s %llu\n", outcome.c_str(), static_cast<unsigned long long>(count));

    std::error_code ec;
    fs::remove_all(dir, ec);
    // Any thrown exception other than std::bad_alloc makes the exit code 1.
    return tally.thrown == 0 ? 0 : 1;
}
