// CPU cost of one renderer frame: queuing a scene of 10 000 instances and 500
// point lights and recording every pass, next to an empty frame on the same
// device. The device is wrapped so that the time spent inside beginFrame and
// endFrame (fence waits, image acquisition, submission and, on a software
// rasteriser, the drawing itself) is taken out of the figures.
#include "engine/platform/Logging.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zlvr;

namespace {

using Clock = std::chrono::steady_clock;

// Forwards everything to the real device and clocks the frame begin and end.
class TimedDevice final : public rhi::Device {
public:
    // Keeps only a reference to the wrapped device, so the wrapped device must outlive this
    // wrapper; in main it is created first in the same scope and so is destroyed after it.
    explicit TimedDevice(rhi::Device& inner) : d(inner) {}
    // Holds the sum of the time spent inside beginFrame and endFrame. It is never cleared here;
    // measure sets it to zero before each frame so that it holds that frame's share only.
    double frameCallsMs = 0.0;

    // This and every other override except beginFrame and endFrame pass straight through with no
    // clock, so their cost stays in the renderer's own CPU figure.
    Handle<rhi::BufferTag> createBuffer(const rhi::BufferDesc& desc, std::span<const uint8_t> data) override {
        return d.createBuffer(desc, data);
    }
    void writeBuffer(Handle<rhi::BufferTag> b, std::span<const uint8_t> bytes, uint64_t offset) override {
        d.writeBuffer(b, bytes, offset);
    }
    void destroyBuffer(Handle<rhi::BufferTag> b) override { d.destroyBuffer(b); }
    uint32_t bufferBindlessIndex(Handle<rhi::BufferTag> b) override { return d.bufferBindlessIndex(b); }
    Handle<rhi::TextureTag> createTexture(const rhi::TextureDesc& desc) override { return d.createTexture(desc); }
    void destroyTexture(Handle<rhi::TextureTag> t) override { d.destroyTexture(t); }
    const rhi::TextureDesc* textureDesc(Handle<rhi::TextureTag> t) override { return d.textureDesc(t); }
    void uploadTexture(Handle<rhi::TextureTag> t, std::span<const uint8_t> bytes) override { d.uploadTexture(t, bytes); }
    void uploadTextureRegion(Handle<rhi::TextureTag> t, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             std::span<const uint8_t> bytes) override {
        d.uploadTextureRegion(t, x, y, w, h, bytes);
    }
    uint32_t textureBindlessIndex(Handle<rhi::TextureTag> t) override { return d.textureBindlessIndex(t); }
    Handle<rhi::ShaderTag> createShader(const rhi::ShaderDesc& desc) override { return d.createShader(desc); }
    void destroyShader(Handle<rhi::ShaderTag> s) override { d.destroyShader(s); }
    Handle<rhi::PipelineTag> createGraphicsPipeline(const rhi::GraphicsPipelineDesc& desc) override {
        return d.createGraphicsPipeline(desc);
    }
    void destroyPipeline(Handle<rhi::PipelineTag> p) override { d.destroyPipeline(p); }
    rhi::CommandList* beginFrame() override {
        // Only the inner call is clocked, and the result is added rather than assigned, so
        // beginFrame and endFrame of one frame sum into the same field.
        const auto start = Clock::now();
        rhi::CommandList* cmd = d.beginFrame();
        frameCallsMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return cmd;
    }
    void endFrame() override {
        const auto start = Clock::now();
        d.endFrame();
        frameCallsMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    void setFrameConstants(std::span<const uint8_t> bytes) override { d.setFrameConstants(bytes); }
    uint32_t framesInFlight() override { return d.framesInFlight(); }
    uint32_t frameIndex() override { return d.frameIndex(); }
    void requestSwapchainRebuild() override { d.requestSwapchainRebuild(); }
    void setCaptureCallback(rhi::CaptureCallback cb) override { d.setCaptureCallback(std::move(cb)); }
    Handle<rhi::TextureTag> swapchainTexture() override { return d.swapchainTexture(); }
    rhi::Format swapchainFormat() override { return d.swapchainFormat(); }
    uint32_t swapchainWidth() override { return d.swapchainWidth(); }
    uint32_t swapchainHeight() override { return d.swapchainHeight(); }
    void waitIdle() override { d.waitIdle(); }
    rhi::DeviceStats stats() override { return d.stats(); }
    std::string gpuName() override { return d.gpuName(); }

private:
    rhi::Device& d;
};

// After measure divides, each field is a per-frame mean. The CPU cost printed later is totalMs
// minus waitMs, and queueMs is a part of that.
struct Timing {
    double totalMs = 0.0; // queuing + renderFrame, wall clock
    double waitMs = 0.0;  // of which inside the device's beginFrame and endFrame
    double queueMs = 0.0; // of which queuing
};

// Runs frames + 5 iterations and drops the first five. For example, with frames = 60 there are 65
// renderFrame calls, 60 are summed, and each sum is divided by 60. queue is called again on every
// iteration, so whatever it hands to the renderer is given anew for each frame.
template <typename QueueFn>
Timing measure(render::Renderer& renderer, TimedDevice& device, const render::CameraView& camera, int frames,
               QueueFn&& queue) {
    Timing t;
    for (int i = 0; i < frames + 5; ++i) {
        // Reset before anything else, so the wait added below covers this frame's beginFrame and
        // endFrame only.
        device.frameCallsMs = 0.0;
        const auto start = Clock::now();
        queue();
        const auto queued = Clock::now();
        // The time passed advances by 1/60 s per iteration, as if running at 60 frames a second.
        renderer.renderFrame(camera, double(i) / 60.0, {});
        const auto end = Clock::now();
        // Skipped iterations have already reset frameCallsMs, so their waits never reach the
        // totals.
        if (i < 5) continue; // warm-up: targets and buffers are created here
        t.totalMs += std::chrono::duration<double, std::milli>(end - start).count();
        t.queueMs += std::chrono::duration<double, std::milli>(queued - start).count();
        t.waitMs += device.frameCallsMs;
    }
    t.totalMs /= frames;
    t.queueMs /= frames;
    t.waitMs /= frames;
    return t;
}

} // namespace

int main() {
    initLogging();
    // The last argument 0 means the offscreen driver is set only if the variable is not already
    // set, so one given from outside still wins.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    int status = 0;
    try {
        Window window(WindowDesc{.title = "Banco renderer", .width = 320, .height = 180});
        auto realDevice = rhi::createDevice(rhi::DeviceDesc{.validation = 0, .vsync = 0}, window);
        // The renderer is built on the wrapper, so every device call it makes passes through the
        // clocks. The pointer is used only to print the GPU name at the end.
        TimedDevice timed(*realDevice);
        TimedDevice* device = &timed;
        render::Renderer renderer(timed);

        // Ten meshes, a thousand instances each, in 50 draws of 200; plus a ground.
        std::vector<render::MeshHandle> meshes;
        for (int m = 0; m < 10; ++m) {
            render::MeshData box;
            // The box heights rise by 0.1 per mesh, from 0.8 for m = 0 to 1.7 for m = 9.
            render::addBoxMinMax(box, glm::vec3(-0.4f), glm::vec3(0.4f, 0.8f + 0.1f * m, 0.4f), 1.0f, 0.03f);
            meshes.push_back(renderer.createMesh(box, "Banco"));
        }
        render::MeshData groundData;
        // A flat slab 1200 m on a side, with its top face at y = 0.
        render::addBoxMinMax(groundData, glm::vec3(-600.0f, -1.0f, -600.0f), glm::vec3(600.0f, 0.0f, 600.0f), 0.1f, 0.0f);
        const render::MeshHandle ground = renderer.createMesh(groundData, "Suelo");

        std::vector<render::InstanceData> instances(10000);
        for (size_t i = 0; i < instances.size(); ++i) {
            // A 100 by 100 grid at 4 m spacing. For example, i = 9999 gives x = 99·4 − 200 = 196
            // and z = 196.
            const float x = float(i % 100) * 4.0f - 200.0f;
            const float z = float(i / 100) * 4.0f - 200.0f;
            instances[i].model = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, z));
            // The first component cycles through seven values, from 0.5 up to 0.5 + 0.5·6/7 ≈
            // 0.93.
            instances[i].params = glm::vec4(0.5f + 0.5f * float(i % 7) / 7.0f, 0.6f, 0.7f, 1.0f);
        }
        std::vector<render::PointLight> lights(500);
        for (size_t i = 0; i < lights.size(); ++i) {
            // A 25 by 20 grid of lights: x steps 16 m from −200 to 184, and z steps 20 m from −200
            // to 180, all 3 m up.
            lights[i].position = glm::vec3(float(i % 25) * 16.0f - 200.0f, 3.0f, float(i / 25) * 20.0f - 200.0f);
            lights[i].range = 14.0f;
        }
        render::Material material;
        render::CameraView camera;
        camera.eye = glm::vec3(0.0f, 60.0f, 120.0f);
        camera.target = glm::vec3(0.0f, 0.0f, 0.0f);
        renderer.settings.lightsFactor = 1.0f;

        const int frames = 60;
        // The empty frame runs first, on the same renderer, camera and device, so the difference
        // printed later is the scene's own CPU cost.
        const Timing empty = measure(renderer, timed, camera, frames, [] {});
        const Timing full = measure(renderer, timed, camera, frames, [&] {
            renderer.drawMesh(ground, glm::mat4(1.0f), material);
            // Offsets d·200 for d = 0..49 cover instances 0 to 9999 exactly once. The mesh index d
            // % 10 gives each mesh five draws, which is 1000 instances.
            for (size_t d = 0; d < 50; ++d) {
                renderer.drawInstanced(meshes[d % meshes.size()],
                                       std::span<const render::InstanceData>(instances).subspan(d * 200, 200),
                                       material, true);
            }
            // The 500 lights are appended to the renderer's list on every queued frame.
            renderer.lights.insert(renderer.lights.end(), lights.begin(), lights.end());
        });

        std::printf("Frame vacío:              %8.3f ms de CPU (%.3f ms total, %.3f ms en beginFrame/endFrame)\n",
                    empty.totalMs - empty.waitMs, empty.totalMs, empty.waitMs);
        std::printf("10000 instancias, 500 luces: %6.3f ms de CPU (%.3f ms total, %.3f ms en beginFrame/endFrame; "
                    "encolar %.3f ms)\n",
                    full.totalMs - full.waitMs, full.totalMs, full.waitMs, full.queueMs);
        std::printf("Coste de la escena sobre el frame vacío: %.3f ms de CPU (x%.1f)\n",
                    (full.totalMs - full.waitMs) - (empty.totalMs - empty.waitMs),
                    (full.totalMs - full.waitMs) / std::max(1e-6, empty.totalMs - empty.waitMs));
        // The stats are read after the full-scene run, so they come from the renderer as that run
        // left it.
        std::printf("Draws en escena: %u, instancias: %u, luces usadas: %u, draw calls: %u (%s)\n",
                    renderer.stats.drawsRecorded, renderer.stats.instancesQueued, renderer.stats.lightsUsed,
                    renderer.stats.drawCalls, device->gpuName().c_str());
        // The meshes are released while the renderer is still alive, inside the same scope.
        for (render::MeshHandle m : meshes) renderer.destroyMesh(m);
        renderer.destroyMesh(ground);
    } catch (const std::exception& e) {
        spdlog::critical("Error fatal: {}", e.what());
        status = 1;
    }
    shutdownLogging();
    return status;
}
