// A crowd of guests and staff walking, queuing, shopping and riding, drawn by
// the people renderer through the real renderer on the Vulkan device
// (lavapipe here) with validation on: once with no characters (every person
// procedural) and once with characters (the shipped ones from
// "assets/characters" when present, else test fixtures). The frames are kept
// as "personas_procedurales.png", "personas_cara.png" (faces of the queue from
// close by), "personas_personajes_a.png", "personas_personajes_b.png" and
// "personas_personajes_cara.png" in the test scratch folder for a look by eye,
// and a rider turning its head to a camera beside it in
// "personas_jinete_antes.png" and "personas_jinete_mira.png".
#include "guests/render/GuestRenderer.h"

#include "engine/platform/Files.h"
#include "engine/platform/SmallMath.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "environment/TimeOfDay.h"
#include "guests/render/PersonAppearance.h"
#include "guests/render/SeatedPassenger.h"
#include "support/GltfFixtureWriter.h"
#include "support/GuestPark.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {
namespace {

namespace fs = std::filesystem;

bool holdsCharacters(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".glb" || ext == ".gltf") return true;
    }
    return false;
}

fs::path charactersForTheCrowd() {
    if (holdsCharacters("assets/characters")) return fs::absolute("assets/characters");
    const fs::path folder = fs::path(ZLVR_TEST_TMP) / "people-gpu-characters";
    fs::remove_all(folder);
    fs::create_directories(folder);
    test::makeCharacterFixture().write(folder / "hombre.glb");
    test::makeCharacterFixture({.height = 1.7f}).write(folder / "mujer.glb");
    test::makeCharacterFixture({.height = 1.75f}).write(folder / "trabajador.glb");
    test::makeCharacterFixture().write(folder / "chef.glb");
    return folder;
}

// The park scene: guests walking both ways along a path, a queue, a shop
// with its vendor and a shopper, two staff members and a car of riders.
struct Crowd {
    testing::GuestPark park;
    std::vector<StaffFigure> staff;
    std::vector<glm::mat4> seats;

    Crowd() {
        for (int k = 0; k < 10; ++k) {
            Guest g;
            const bool east = k % 2 == 0;
            g.position = {-9.0f + 2.0f * float(k), 0.0f, east ? 0.6f : -0.6f};
            g.yaw = east ? kPi * 0.5f : -kPi * 0.5f;
            g.animPhase = float(k) * 1.3f;
            g.seed = 1000u + uint32_t(k) * 7u;
            g.happiness = float(20 * (k % 5));
            park.population.guests.push_back(g);
        }
        for (int k = 0; k < 6; ++k) {
            Guest g;
            g.position = {-6.0f + 0.8f * float(k), 0.0f, -3.5f};
            g.yaw = -kPi * 0.5f;
            g.state = Queuing;
            g.seed = 2000u + uint32_t(k) * 13u;
            if (k == 2) g.vomitTimer = 3.0f;
            park.population.guests.push_back(g);
        }
        Destination shop;
        shop.kind = 0;
        shop.shopKind = 2;
        shop.objectIndex = 4;
        shop.transform = glm::translate(glm::mat4(1.0f), {6.0f, 0.0f, -4.5f});
        park.system->destinations.push_back(shop);

        StaffFigure cleaner;
        cleaner.position = {2.0f, 0.0f, 2.5f};
        cleaner.yaw = kPi * 0.5f;
        cleaner.moving = 1;
        cleaner.shirtColor = {0.12f, 0.45f, 0.15f};
        cleaner.trousersColor = {0.08f, 0.2f, 0.08f};
        cleaner.seed = 11;
        cleaner.workerModel = 1;
        StaffFigure mechanic = cleaner;
        mechanic.position = {-3.0f, 0.0f, 2.5f};
        mechanic.moving = 0;
        mechanic.working = 1;
        mechanic.shirtColor = {0.95f, 0.45f, 0.05f};
        mechanic.trousersColor = {0.06f, 0.1f, 0.3f};
        mechanic.seed = 12;
        staff = {cleaner, mechanic};

        // A car facing the camera (+z): the rider frame faces -z, so turn it.
        for (int k = 0; k < 4; ++k) {
            const glm::vec3 at(-1.5f + float(k % 2) * 0.8f, 0.55f, 5.0f + float(k / 2) * 1.0f);
            seats.push_back(glm::rotate(glm::translate(glm::mat4(1.0f), at), kPi, glm::vec3(0, 1, 0)));
        }
    }

    void walk(float dt) {
        for (Guest& g : park.population.guests) {
            if (g.state != Walking) continue;
            g.position.x += std::sin(g.yaw) * 1.3f * dt;
            g.animPhase += 3.2f * 1.3f * dt;
        }
        staff[0].position.x += 1.3f * dt;
        staff[0].animPhase += 3.2f * 1.3f * dt;
    }
};

struct Scenery {
    render::MeshHandle ground, path, car;
    std::array<render::MeshHandle, 15> passengers{};
};

void drawScenery(render::Renderer& r, const Scenery& s, const Crowd& crowd, bool procedualRiders) {
    render::Material grass;
    grass.colour = {0.25f, 0.45f, 0.18f, 1.0f};
    grass.roughness = 0.95f;
    r.drawMesh(s.ground, glm::mat4(1.0f), grass);
    render::Material stone;
    stone.colour = {0.6f, 0.58f, 0.55f, 1.0f};
    stone.roughness = 0.9f;
    r.drawMesh(s.path, glm::mat4(1.0f), stone);
    render::Material paint;
    paint.colour = {0.7f, 0.12f, 0.08f, 1.0f};
    paint.roughness = 0.4f;
    r.drawMesh(s.car, glm::mat4(1.0f), paint);
    if (!procedualRiders) return;
    // Without characters the rides draw their own passengers; so does this scene.
    for (size_t k = 0; k < crowd.seats.size(); ++k) {
        const PersonAppearance app = makeAppearance(uint32_t(500 + k));
        const std::pair<size_t, glm::vec3> parts[] = {{0, app.topColor},  {1, app.trousersColor},
                                                      {2, app.topColor},  {4, app.skinColor},
                                                      {5, app.hairColor}, {13, app.skinColor}};
        for (auto [part, colour] : parts) {
            render::Material m;
            m.colour = glm::vec4(colour, 1.0f);
            r.drawMesh(s.passengers[part], crowd.seats[k], m);
        }
    }
}

struct Frame {
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
};

// Draws `times.size()` frames of the crowd and returns the captured ones.
// The last frame is seen from close by when `closeUp` is set; every frame is
// seen through `fixedView` when one is given.
std::vector<Frame> drawCrowd(const fs::path& characters, const std::vector<double>& times, bool& hadModels,
                             bool closeUp = false, const render::CameraView* fixedView = nullptr) {
    Crowd crowd;
    std::vector<Frame> frames;
    Window window(WindowDesc{.title = "Prueba personas", .width = 480, .height = 270});
    std::unique_ptr<rhi::Device> device =
        rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, window);
    {
        render::Renderer renderer(*device);
        environment::lightingForHour(15.0f).applyTo(renderer.settings);
        GuestRenderer people(renderer, crowd.park.population, *crowd.park.system, crowd.park.paths, characters);
        hadModels = people.hasCharacterModels();

        Scenery scenery;
        render::MeshData ground, path, car;
        render::addBoxMinMax(ground, {-40, -0.2f, -40}, {40, 0.0f, 40}, 1.0f, 0.0f);
        render::addBoxMinMax(path, {-12, 0.0f, -1.5f}, {12, 0.03f, 1.5f}, 1.0f, 0.0f);
        render::addBoxMinMax(path, {-7, 0.0f, -4.3f}, {7, 0.03f, -2.7f}, 1.0f, 0.0f);
        render::addBoxMinMax(car, {-2.0f, 0.0f, 4.4f}, {-0.2f, 0.5f, 6.5f}, 1.0f, 0.02f);
        scenery.ground = renderer.createMesh(ground, "Prueba: suelo");
        scenery.path = renderer.createMesh(path, "Prueba: camino");
        scenery.car = renderer.createMesh(car, "Prueba: vagón");
        scenery.passengers = uploadPassengerMeshes(renderer);

        std::vector<SeatedRider> riders;
        if (hadModels)
            for (size_t k = 0; k < crowd.seats.size(); ++k) riders.push_back({crowd.seats[k], uint32_t(500 + k), 0});

        render::CameraView view;
        view.eye = {0.0f, 5.0f, 13.0f};
        view.target = {0.0f, 0.8f, 0.0f};
        if (fixedView) view = *fixedView;
        double last = times.front();
        for (double t : times) {
            if (closeUp && t == times.back()) {
                view.eye = {-7.6f, 1.65f, -2.9f};
                view.target = {-6.0f, 1.4f, -3.5f};
            }
            crowd.walk(float(t - last));
            last = t;
            drawScenery(renderer, scenery, crowd, !hadModels);
            people.draw(view, 480.0f / 270.0f, t, 3, crowd.staff, riders);
            Frame frame;
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                frame.width = w, frame.height = h;
                frame.pixels = std::move(px);
            });
            EXPECT_TRUE(renderer.renderFrame(view, t, {}));
            device->waitIdle();
            frames.push_back(std::move(frame));
        }
        renderer.destroyMesh(scenery.ground);
        renderer.destroyMesh(scenery.path);
        renderer.destroyMesh(scenery.car);
        for (render::MeshHandle& m : scenery.passengers) renderer.destroyMesh(m);
    }
    device.reset();
    return frames;
}

size_t differingPixels(const Frame& a, const Frame& b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < std::min(a.pixels.size(), b.pixels.size()); i += 4)
        if (std::abs(int(a.pixels[i]) - int(b.pixels[i])) + std::abs(int(a.pixels[i + 1]) - int(b.pixels[i + 1])) +
                std::abs(int(a.pixels[i + 2]) - int(b.pixels[i + 2])) > 6)
            ++n;
    return n;
}

TEST(GuestRendererGpu, CrowdDrawsProcedurallyAndAsAnimatedCharacters) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    const fs::path out(ZLVR_TEST_TMP);

    bool hadModels = true;
    const std::vector<Frame> procedural = drawCrowd("", {1.0, 1.05, 1.1}, hadModels, true);
    EXPECT_FALSE(hadModels);
    ASSERT_EQ(procedural.size(), 3u);
    EXPECT_TRUE(writePng(out / "personas_cara.png", procedural[2].width, procedural[2].height, procedural[2].pixels));
    ASSERT_FALSE(procedural[1].pixels.empty());
    EXPECT_TRUE(writePng(out / "personas_procedurales.png", procedural[1].width, procedural[1].height,
                         procedural[1].pixels));

    const std::vector<Frame> characters = drawCrowd(charactersForTheCrowd(), {2.0, 2.05, 2.45, 2.5}, hadModels, true);
    EXPECT_TRUE(hadModels);
    ASSERT_EQ(characters.size(), 4u);
    EXPECT_TRUE(writePng(out / "personas_personajes_cara.png", characters[3].width, characters[3].height,
                         characters[3].pixels));
    ASSERT_FALSE(characters[2].pixels.empty());
    EXPECT_TRUE(writePng(out / "personas_personajes_a.png", characters[1].width, characters[1].height,
                         characters[1].pixels));
    EXPECT_TRUE(writePng(out / "personas_personajes_b.png", characters[2].width, characters[2].height,
                         characters[2].pixels));
    // People walked and the idle clips moved on between the two frames.
    EXPECT_GT(differingPixels(characters[1], characters[2]), 200u);
    // The two ways of drawing people differ as well.
    EXPECT_GT(differingPixels(procedural[1], characters[1]), 200u);

    // The front rider seen from close by on its right: after the look's delay
    // and fade-in its head has turned to the camera ("personas_jinete_mira.png";
    // "personas_jinete_antes.png" is the first frame, before the turn).
    render::CameraView beside;
    beside.eye = {-3.0f, 1.3f, 5.9f};
    beside.target = {-1.5f, 1.17f, 5.0f};
    std::vector<double> looking;
    for (int k = 0; k <= 10; ++k) looking.push_back(3.0 + 0.1 * k);
    const std::vector<Frame> rider = drawCrowd(charactersForTheCrowd(), looking, hadModels, false, &beside);
    ASSERT_EQ(rider.size(), looking.size());
    EXPECT_TRUE(writePng(out / "personas_jinete_antes.png", rider.front().width, rider.front().height,
                         rider.front().pixels));
    EXPECT_TRUE(writePng(out / "personas_jinete_mira.png", rider.back().width, rider.back().height,
                         rider.back().pixels));
    EXPECT_GT(differingPixels(rider.front(), rider.back()), 200u);

    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
    EXPECT_TRUE(log.contains("Personaje '")) << log.text();
    EXPECT_TRUE(log.contains("Visitantes lejanos: "));
}

} // namespace
} // namespace zlvr::guests
