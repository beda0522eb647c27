// What the people drawing costs on the CPU per frame: 2000 walking guests
// with characters around the camera (plus staff and a car of riders), drawn
// by GuestRenderer::draw into the renderer's queues on the recording fake
// device, so no GPU time is counted. Uses the characters of
// "assets/characters" beside the program when there are any, else small
// fixture characters. Prints the best and mean frame against the 2 ms aim.
//
//   build/bin/people_draw [--runs N] [--guests N]

#include "BenchTiming.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/CoasterStore.h"
#include "engine/render/Renderer.h"
#include "guests/GuestSystem.h"
#include "guests/render/GuestRenderer.h"
#include "management/ManagementState.h"
#include "paths/PathNetwork.h"
#include "support/FakeDevice.h"
#include "support/GltfFixtureWriter.h"
#include "support/ShaderFiles.h"
#include "terrain/TerrainGrid.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

fs::path charactersFolder() {
    std::error_code ec;
    if (fs::is_directory("assets/characters", ec))
        for (const auto& e : fs::directory_iterator("assets/characters", ec))
            if (e.path().extension() == ".glb" || e.path().extension() == ".gltf") return "assets/characters";
    const fs::path folder = fs::temp_directory_path() / "zlvr_people_draw_characters";
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    test::makeCharacterFixture().write(folder / "hombre.glb");
    test::makeCharacterFixture({.height = 1.7f}).write(folder / "mujer.glb");
    test::makeCharacterFixture().write(folder / "trabajador.glb");
    test::makeCharacterFixture().write(folder / "chef.glb");
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 300);
    int guestCount = 2000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--guests") == 0) guestCount = std::max(1, std::atoi(argv[i + 1]));

    test::ensureShaderFiles(test::rendererShaderFiles());
    rhi::FakeDevice device(1600, 900);
    render::Renderer renderer(device);

    guests::GuestPopulation population;
    paths::PathNetwork net;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    coasters::CoasterStore rides;
    terrain::TerrainGrid terrain(257, 1.0f);
    guests::GuestSystem system(population, net, objects, catalog, rides, terrain,
                               [](uint64_t) { return guests::RideRuntimeInfo{}; });

    // Guests on a 160 m square round the camera: the near ones as characters,
    // the middle ones as far meshes or shadow proxies, the rest procedural.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-80.0f, 80.0f), angle(0.0f, 6.2831853f);
    for (int k = 0; k < guestCount; ++k) {
        guests::Guest g;
        g.position = {spread(rng), 0.0f, spread(rng)};
        g.yaw = angle(rng);
        g.animPhase = angle(rng);
        g.seed = uint32_t(k) * 2654435761u;
        g.state = k % 5 == 0 ? guests::Queuing : guests::Walking;
        population.guests.push_back(g);
    }
    std::vector<guests::StaffFigure> staff(30);
    for (size_t k = 0; k < staff.size(); ++k) {
        staff[k].position = {spread(rng), 0.0f, spread(rng)};
        staff[k].seed = uint32_t(k);
        staff[k].workerModel = 1;
        staff[k].moving = k % 2;
    }
    std::vector<guests::SeatedRider> riders;
    for (uint32_t k = 0; k < 24; ++k)
        riders.push_back({glm::translate(glm::mat4(1.0f), {float(k % 4), 1.0f, -10.0f - float(k / 4)}), k, 0});

    guests::GuestRenderer people(renderer, population, system, net, charactersFolder());
    render::CameraView view;
    view.eye = {0.0f, 12.0f, 20.0f};
    view.target = {0.0f, 0.0f, -10.0f};

    double t = 1.0, total = 0.0;
    int frames = 0;
    auto frame = [&] {
        for (guests::Guest& g : population.guests) g.animPhase += 0.07f;
        people.draw(view, 16.0f / 9.0f, t, ~0u, staff, riders);
        renderer.singleDraws.clear();
        renderer.instancedDraws.clear();
        renderer.instances.clear();
        t += 1.0 / 60.0;
    };
    for (int k = 0; k < 20; ++k) frame();  // warm the reused vectors
    const double best = bench::bestOf(runs, [&] {
        const auto start = std::chrono::steady_clock::now();
        frame();
        total += bench::msSince(start);
        ++frames;
    });

    size_t characterRecords = 0, parts = 0;
    for (const auto* lists : {&people.nearLists, &people.mainLists, &people.farLists})
        for (const auto& l : *lists) characterRecords += l.size();
    for (const auto& l : people.figures.parts) parts += l.size();
    fmt::print("Personas: {} visitantes, {} modelos de personaje\n", guestCount,
               people.characters ? people.characters->modelCount() : 0);
    fmt::print("Por fotograma: {} personajes, {} piezas procedurales, {} sombras sustitutas\n", characterRecords / 2,
               parts, people.figures.shadowProxies.size());
    fmt::print("CPU por fotograma: mejor {:.3f} ms, media {:.3f} ms ({} fotogramas); objetivo 2 ms: {:.2f}x\n", best,
               total / frames, frames, best / 2.0);
    return 0;
}
