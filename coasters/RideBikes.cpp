// The player's motorbike on a motorbike circuit: finding an idle bike,
// getting on and off, driving it once per frame and the chase camera.

#include "coasters/RideSystem.h"

#include <cmath>

namespace zlvr::coasters {

namespace {

// A circuit the bike can move on: built as a motorbike circuit, with a path.
bool drivable(const CoasterRuntime* R) {
    return R && R->kind == MotorbikeCircuit && R->path.samples.size() >= 2;
}

} // namespace

std::optional<uint64_t> RideSystem::nearestIdleBike(glm::vec3 point, float radius) const {
    std::optional<uint64_t> best;
    float bestDistance = radius;
    for (uint64_t i = 0; i < runtimes.size(); ++i) {
        const CoasterRuntime* R = runtime(i);
        if (!drivable(R) || R->bikeRidden) continue;
        const glm::vec3 p = R->bike.position(R->path);
        if (!(std::abs(p.y - point.y) < 4.0f)) continue;
        const float d = std::hypot(p.x - point.x, p.z - point.z);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::string RideSystem::startBikeRide(uint64_t ride) {
    CoasterRuntime* R = runtime(ride);
    if (!R || coasters->coasters[ride].kind != MotorbikeCircuit) return "Esto no es un circuito de motos";
    if (R->path.samples.size() < 2) return "El circuito todavía no tiene recorrido";
    R->bike.reset(0.5f);
    R->bikeRidden = 1;
    return "";
}

void RideSystem::stopBikeRide(uint64_t ride) {
    if (CoasterRuntime* R = runtime(ride)) R->bikeRidden = 0;
}

void RideSystem::driveBike(uint64_t ride, const BikeInput& input, float dt) {
    CoasterRuntime* R = runtime(ride);
    if (!drivable(R) || !R->bikeRidden) return;
    R->bike.step(R->path, input, dt);
}

std::optional<glm::vec3> RideSystem::bikePosition(uint64_t ride) const {
    const CoasterRuntime* R = runtime(ride);
    if (!drivable(R)) return std::nullopt;
    return R->bike.position(R->path);
}

std::optional<render::CameraView> RideSystem::bikeChaseCamera(uint64_t ride) const {
    const CoasterRuntime* R = runtime(ride);
    if (!drivable(R)) return std::nullopt;
    const glm::mat4 M = R->bike.transform(R->path);
    const glm::vec3 p(M[3]);
    glm::vec3 d = -glm::vec3(M[2]);
    // Flatten the look along slopes and in the air so the horizon stays calm.
    if (std::hypot(d.x, d.z) > 0.001f) {
        d.y *= 0.35f;
        d = glm::normalize(d);
    }
    const TrackFrame F = R->path.frameAt(R->bike.distance);
    const glm::vec3 u = glm::normalize(0.55f * F.up + glm::vec3(0.0f, 0.45f, 0.0f));
    render::CameraView view;
    view.eye = p - 6.5f * d + 2.6f * u;
    view.target = p + 6.0f * d + 0.8f * u;
    view.up = {0.0f, 1.0f, 0.0f};
    view.fovY = 1.2566371f;
    view.nearPlane = 0.08f;
    return view;
}

} // namespace zlvr::coasters
