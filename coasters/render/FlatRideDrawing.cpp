// Flat rides, boat rivers and motorbike circuits, each drawn by its own
// function that RideSystem::draw calls with the hover tint already set, so
// everything here (instanced seats and boats included) takes the tint;
// passengers go through drawPassenger and are drawn later, untinted.
//
// Index:
//   [SECTION] Flat rides
//   [SECTION] Boat rivers
//   [SECTION] Motorbike circuits

#include "coasters/render/RideDrawing.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "coasters/render/VehicleMeshes.h"
#include "engine/render/Renderer.h"
#include "water/WaterRenderer.h"

namespace zlvr::coasters {

namespace {

// Neutral instance colour for every instance with no per-ride tint: flat-ride seat details and
// every boat part except the hull.
constexpr glm::vec4 kWhite(1.0f);

} // namespace

// [SECTION] Flat rides

namespace {

// Details and seat details of each flat-ride type.
struct FlatLook {
    render::Material details, seatDetails;
};
// Indexed by the clamped type t in drawFlatRide, so row t belongs to FlatRideType(t). kBulbsLit
// differs from kBulbsOff by its fourth argument and a brighter colour, and drawFlatRide picks it
// only while the ride is running.
const FlatLook kFlatLooks[kFlatRideTypeCount] = {
    {rideMaterial({1.0f, 0.72f, 0.3f}, 1.0f, 0.3f), rideMaterial({0.35f, 0.05f, 0.05f}, 0.0f, 0.6f)},
    {rideMaterial({0.85f, 0.86f, 0.88f}, 0.5f, 0.4f), rideMaterial({0.7f, 0.7f, 0.72f}, 0.8f, 0.35f)},
    {rideMaterial({0.42f, 0.26f, 0.14f}, 0.0f, 0.8f), rideMaterial({0.9f, 0.85f, 0.75f}, 0.0f, 0.6f)},
    {rideMaterial({0.9f, 0.88f, 0.82f}, 0.0f, 0.3f), rideMaterial({0.28f, 0.1f, 0.16f}, 0.0f, 0.6f)},
    {rideMaterial({0.95f, 0.8f, 0.35f}, 0.9f, 0.35f), rideMaterial({0.72f, 0.74f, 0.78f}, 0.85f, 0.35f)},
    {rideMaterial({0.8f, 0.82f, 0.86f}, 0.7f, 0.4f), rideMaterial({0.72f, 0.74f, 0.78f}, 0.85f, 0.35f)},
    {rideMaterial({0.22f, 0.23f, 0.26f}, 0.6f, 0.45f), rideMaterial({0.12f, 0.12f, 0.14f}, 0.0f, 0.9f)},
};
const render::Material kFlatBase = rideMaterial({0.62f, 0.58f, 0.52f}, 0.0f, 0.85f);
const render::Material kBulbsLit = rideMaterial({1.0f, 0.9f, 0.6f}, 0.0f, 0.3f, {6.0f, 4.6f, 2.4f});
const render::Material kBulbsOff = rideMaterial({0.5f, 0.48f, 0.42f}, 0.0f, 0.3f);
const render::Material kFlatSeat = rideMaterial(glm::vec3(1.0f), 0.05f, 0.35f);

} // namespace

// Carousel elements at indices divisible by 3 keep the car colour and the rest step by 3i (c = 2:
// i = 1 gives palette(5), i = 3 gives palette(2)). Odd teacups get c + i + 1 (i = 1 gives c + 2)
// and even ones get c. Every other type uses c alone.
glm::vec3 flatRideElementColour(FlatRideType type, uint8_t carColour, uint32_t i) {
    const uint32_t c = carColour;
    switch (type) {
    case FlatRideType::Carousel: return ridePalette(i % 3 == 0 ? c : c + 3u * i);
    case FlatRideType::Teacups: return ridePalette(i % 2 == 1 ? c + i + 1u : c);
    default: return ridePalette(c);
    }
}

void RideSystem::drawFlatRide(uint64_t ride, const Coaster& C, const CoasterRuntime& R, float alpha) {
    // A damaged file may hold any type byte; the tables stop at the last type.
    const uint32_t t = std::min<uint32_t>(C.flatType, kFlatRideTypeCount - 1);
    const FlatRideType type = FlatRideType(t);
    // alpha blends the previous and current simulated pose, so the ride moves smoothly between
    // update steps.
    const FlatRidePose P = lerpFlatRidePose(R.flat.previousPose, R.flat.pose, alpha);
    const glm::mat4 base = flatRideBaseTransform(C.station, C.stationYaw);
    // The rotor transform is applied inside the base frame, so parts drawn with it turn with the
    // ride wherever the station stands and however it is yawed.
    const glm::mat4 rotor = base * flatRideRotorTransform(type, P);
    // Handles 0 and 1 are drawn in the base frame, 2 to 4 in the rotor frame, and 5 and 6 once per
    // element.
    const std::array<render::MeshHandle, 7>& parts = flatRideMeshes[t];

    drawIfSet(*renderer, parts[0], base, kFlatBase);
    drawIfSet(*renderer, parts[1], base, rideMaterial(ridePalette(C.supportColor), 0.4f, 0.45f));
    drawIfSet(*renderer, parts[2], rotor, rideMaterial(ridePalette(C.mainColor), 0.1f, 0.35f));
    drawIfSet(*renderer, parts[3], rotor, kFlatLooks[t].details);
    drawIfSet(*renderer, parts[4], rotor, R.running ? kBulbsLit : kBulbsOff);

    const uint32_t elements = flatRideInfo(type).elements;
    // Without seat geometry, no element is drawn. Seat details additionally need handle 6.
    if (elements > 0 && parts[5]) {
        std::vector<render::InstanceData> seats, details;
        seats.reserve(elements);
        details.reserve(elements);
        for (uint32_t i = 0; i < elements; ++i) {
            // Each element's matrix is computed once and shared by its seat and detail instances,
            // so the two stay aligned.
            const glm::mat4 E = base * flatRideElementTransform(type, P, i);
            seats.push_back({E, glm::vec4(flatRideElementColour(type, C.carColor, i), 1.0f)});
            details.push_back({E, kWhite});
        }
        renderer->drawInstanced(parts[5], seats, kFlatSeat, true);
        if (parts[6]) renderer->drawInstanced(parts[6], details, kFlatLooks[t].seatDetails, true);
    }

    // Flat rides keep all their passengers in slot 0 of the ride's rider lists. A ride with no
    // list draws no one.
    if (ride >= riders.size() || riders[ride].empty()) return;
    const std::vector<uint32_t>& seated = riders[ride][0];
    const uint32_t seatCount = flatRideSeatCount(type);
    const bool swingingHigh = type == FlatRideType::PirateShip && std::fabs(P.swing) > 0.6f;
    // Passengers are drawn only up to the smaller of the seat count and the number seated.
    for (uint32_t i = 0; i < seatCount && i < seated.size(); ++i) {
        const uint32_t id = seated[i];
        // On a pirate ship swinging past 0.6, passengers with even ids take pose 1 and the rest
        // pose 0; id 4 at swing 0.7 gets 1.
        drawPassenger(base * flatRideSeatTransform(type, P, i), id, swingingHigh && id % 2 == 0 ? 1 : 0);
    }
}

// [SECTION] Boat rivers

namespace {

const render::Material kBoatBelt = rideMaterial({0.06f, 0.06f, 0.06f}, 0.0f, 0.7f);
const render::Material kBoatStation = rideMaterial({0.5f, 0.38f, 0.25f}, 0.0f, 0.85f);
const render::Material kBoatWood = rideMaterial({0.62f, 0.45f, 0.28f}, 0.0f, 0.75f);
const render::Material kBoatSeats = rideMaterial({0.3f, 0.14f, 0.11f}, 0.0f, 0.55f);
const render::Material kBoatFittings = rideMaterial({0.38f, 0.39f, 0.41f}, 1.0f, 0.42f);
const render::Material kBoatHull = rideMaterial(glm::vec3(1.0f), 0.0f, 0.78f);
constexpr glm::vec3 kSpray(0.85f, 0.93f, 0.97f);

// Scales only the three axis columns, leaving the translation column alone. The scaling therefore
// happens in the local frame, after any translate already folded into m.
glm::mat4 scaledColumns(glm::mat4 m, float x, float y, float z) {
    m[0] *= x;
    m[1] *= y;
    m[2] *= z;
    return m;
}

} // namespace

void RideSystem::drawBoatRide(uint64_t ride, const Coaster& C, const CoasterRuntime& R, float alpha) {
    // The main colour is brightened 1.35 times under the wood textures.
    render::Material channel = rideMaterial(1.35f * ridePalette(C.mainColor), 0.0f, 0.8f);
    channel.colourTexture = woodTexture;
    channel.surfaceTexture = woodSurfaceTexture;
    drawIfSet(*renderer, R.boatChannelMesh, glm::mat4(1.0f), channel);
    drawIfSet(*renderer, R.channelSupportsMesh, glm::mat4(1.0f), rideMaterial(ridePalette(C.supportColor), 0.3f, 0.5f));
    drawIfSet(*renderer, R.boatBeltMesh, glm::mat4(1.0f), kBoatBelt);
    drawIfSet(*renderer, R.boatStationMesh, glm::mat4(1.0f), kBoatStation);
    if (water && R.boatWaterMesh)
        water->submit(R.boatWaterMesh, glm::mat4(1.0f), water::kFlowingWater, {1.0f, 1.0f}, 2.4f,
                      {0.2f, 0.5f, 0.6f, 0.6f});

    // Boats are placed by wrapping distances around the path length, so they are drawn only on
    // closed paths of at least two samples.
    if (R.path.samples.size() >= 2 && R.path.closed) {
        const float length = R.path.length();
        const glm::vec4 hullColour(ridePalette(C.carColor), 1.0f);
        std::vector<render::InstanceData> hulls, boats;
        for (uint64_t t = 0; t < R.trains.size(); ++t) {
            const Train& T = R.trains[t];
            // The head distance is blended between ticks with the path length passed in, so a
            // train crossing the loop's seam does not sweep backwards.
            const float head = blendedHeadDistance(T.previousDistance, T.distance, length, alpha);
            const bool excited = T.speed > 6.0f;
            // Null when no rider list exists for this train; its boats are still drawn, only
            // without passengers.
            const std::vector<uint32_t>* seated =
                ride < riders.size() && t < riders[ride].size() ? &riders[ride][t] : nullptr;
            for (uint32_t j = 0; j < T.cars; ++j) {
                const glm::mat4 M = carTransform(R, T, j, head);
                hulls.push_back({M, hullColour});
                boats.push_back({M, kWhite});
                if (water) {
                    // Bow waves where the boat outruns the water on a level
                    // stretch, growing with the excess speed.
                    const TrackFrame F = R.path.frameAt(head - float(j) * T.carSpacing);
                    const float g = std::max(-F.forward.y, 0.0f);
                    // Uses the same level test as waterEdge in BoatChannelMeshes: 1/(8g+1) > 0.6
                    // holds only for descents g below about 0.083.
                    if (1.0f / (8.0f * g + 1.0f) > 0.6f) {
                        // 10·sqrt(g) + 3.2 is the stream speed that the flow coordinate in
                        // BoatChannelMeshes assumes. On the level at 7 m/s, e = 7 - 3.2 - 1.5 =
                        // 2.3.
                        const float e = std::fabs(T.speed) - (10.0f * std::sqrt(g) + 3.2f) - 1.5f;
                        // Any flag on the sample, such as chain or station, suppresses the wave.
                        if (e > 1.0f && F.flags == 0) {
                            const float I = std::min(1.0f, (e - 1.0f) / 6.0f);
                            for (float q : {-1.0f, 1.0f}) {
                                const glm::mat4 W =
                                    scaledColumns(glm::translate(M, {0.66f * q, -0.6f, -1.0f}), 0.18f + 0.22f * I,
                                                  0.15f + 0.45f * I, 0.3f + 0.3f * I);
                                water->submit(splashMesh, W, water::kJetWater, {1.0f, 1.0f}, 1.0f,
                                              {0.9f, 0.95f, 0.99f, 0.35f * I});
                            }
                        }
                    }
                }
                if (!seated) continue;
                // Each boat has four seats, and boat j's passengers are stored at indices 4j to
                // 4j+3.
                for (uint32_t k = 0; k < 4 && 4 * size_t(j) + k < seated->size(); ++k) {
                    if (seatHidden(hiddenSeat, ride, t, j, k)) continue;
                    const uint32_t id = (*seated)[4 * size_t(j) + k];
                    // While the boat is faster than 6 m/s, passengers whose id is not a multiple
                    // of 3 take pose 1.
                    drawPassenger(glm::translate(M, boatSeatAnchors[k]), id, excited && id % 3 != 0 ? 1 : 0);
                }
            }
        }
        // All boats of all trains are gathered first and drawn here with one instanced call per
        // boat mesh. Only the hull batch carries the car colour.
        renderer->drawInstanced(boatMeshes[0], hulls, kBoatHull, true);
        renderer->drawInstanced(boatMeshes[1], boats, kBoatWood, false);
        renderer->drawInstanced(boatMeshes[2], boats, kBoatSeats, false);
        renderer->drawInstanced(boatMeshes[3], boats, kBoatFittings, false);
    }

    // The negated test also rejects a NaN timer.
    if (!water || !(R.splashTimer > 0.0f)) return;
    // s runs from 0 to 1 as the timer counts down from 1.4 to 0. A timer above 1.4 gives a
    // negative s, which is clamped only for the height.
    const float s = 1.0f - R.splashTimer / 1.4f;
    const float k = R.splashStrength;
    // Rises and falls as a half sine: with strength k = 1 the column is 3.4 m tall at s = 0.5 and
    // zero at both ends.
    const float h = std::sin(std::clamp(s, 0.0f, 1.0f) * glm::pi<float>()) * 3.4f * k;
    glm::vec3 D(R.splashDirection.x, 0.0f, R.splashDirection.z);
    // A splash straight down has no heading; any is as good as another.
    D = glm::length(D) > 1e-6f ? glm::normalize(D) : glm::vec3(0.0f, 0.0f, -1.0f);
    // Widens from 1.3k to 3.3k over the splash. Alpha meanwhile falls from 0.5 to 0.15.
    const float w = (2.0f * s + 1.3f) * k;
    const float a = (1.0f - 0.7f * s) * 0.5f;
    // Built column by column: an axis-aligned scale with no rotation, placed 1.4 m along the
    // horizontal splash heading.
    glm::mat4 column(1.0f);
    column[0] = {w, 0.0f, 0.0f, 0.0f};
    // The 0.05 floor keeps the matrix from collapsing to zero height at the start and end of the
    // splash.
    column[1] = {0.0f, std::max(0.05f, h), 0.0f, 0.0f};
    column[2] = {0.0f, 0.0f, 1.3f * w, 0.0f};
    column[3] = glm::vec4(R.splashPosition + 1.4f * D, 1.0f);
    water->submit(splashMesh, column, water::kJetWater, {1.0f, 1.0f}, 1.0f, glm::vec4(kSpray, a));
    for (float q : {-1.0f, 1.0f}) {
        glm::mat4 spray(1.0f);
        spray[0] = {0.6f * w, 0.0f, 0.0f, 0.0f};
        spray[1] = {0.0f, std::max(0.05f, 0.7f * h), 0.0f, 0.0f};
        spray[2] = {0.0f, 0.0f, 0.9f * w, 0.0f};
        // (-D.z, 0, D.x) is D turned a quarter turn in the ground plane. The two sprays sit 1.15 m
        // to either side and 0.5 m behind the splash point.
        spray[3] = glm::vec4(R.splashPosition + 1.15f * q * glm::vec3(-D.z, 0.0f, D.x) - 0.5f * D, 1.0f);
        water->submit(splashMesh, spray, water::kJetWater, {1.0f, 1.0f}, 1.0f, glm::vec4(kSpray, 0.8f * a));
    }
}

// [SECTION] Motorbike circuits

namespace {

const render::Material kBumps = rideMaterial({0.78f, 0.74f, 0.7f}, 0.0f, 1.0f);
const render::Material kFinish = rideMaterial({0.92f, 0.92f, 0.9f}, 0.0f, 0.6f);
const render::Material kChassis = rideMaterial({0.4f, 0.41f, 0.43f}, 1.0f, 0.35f);
const render::Material kWheels = rideMaterial({0.07f, 0.07f, 0.08f}, 0.0f, 0.95f);
const render::Material kSuit = rideMaterial({0.88f, 0.34f, 0.12f}, 0.0f, 0.75f);
const render::Material kHands = rideMaterial({0.78f, 0.6f, 0.48f}, 0.0f, 0.85f);
const render::Material kHelmet = rideMaterial({0.95f, 0.95f, 0.96f}, 0.0f, 0.18f);
// A wheel turns one radian per 0.36 m travelled, so one full turn is about 2.26 m.
constexpr float kWheelRadius = 0.36f;

} // namespace

glm::mat4 bikeWheelMatrix(const glm::mat4& bike, glm::vec3 offset, float odometer) {
    // The wheel mesh lies in its x-y plane; a quarter turn about y puts its
    // axle along the bike's x so that it rolls along the bike.
    const glm::mat4 spin = glm::rotate(glm::mat4(1.0f), -odometer / kWheelRadius, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::mat4 upright = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
    // Read from the right: the mesh is first stood upright, then spun about its axle, then moved
    // to its hub in the bike frame.
    return glm::translate(bike, offset) * spin * upright;
}

void RideSystem::drawMotorbikeRide(const Coaster& C, const CoasterRuntime& R) {
    render::Material course = rideMaterial({1.05f, 1.0f, 0.95f}, 0.0f, 0.97f);
    course.colourTexture = dirtTexture;
    course.surfaceTexture = dirtSurfaceTexture;
    render::Material bumps = kBumps;
    bumps.colourTexture = dirtTexture;
    bumps.surfaceTexture = dirtSurfaceTexture;
    drawIfSet(*renderer, R.motoTrackMesh, glm::mat4(1.0f), course);
    drawIfSet(*renderer, R.motoBermsMesh, glm::mat4(1.0f), bumps);
    drawIfSet(*renderer, R.motoFinishMesh, glm::mat4(1.0f), kFinish);
    // Without a path there is no bike transform, so only the course meshes are drawn.
    if (R.path.samples.size() < 2) return;

    const glm::mat4 M = R.bike.transform(R.path);
    drawIfSet(*renderer, bikeMeshes[0], M, rideMaterial(ridePalette(C.mainColor), 0.25f, 0.3f));
    drawIfSet(*renderer, bikeMeshes[1], M, kChassis);
    // The suspension lowers the bike by its compression; the wheels stay on
    // the course instead of sinking into it with the body.
    const float wheelY = 0.36f + R.bike.compression;
    for (glm::vec3 offset : {glm::vec3(0.0f, wheelY, -0.72f), glm::vec3(0.0f, wheelY, 0.62f)})
        drawIfSet(*renderer, bikeMeshes[2], bikeWheelMatrix(M, offset, R.bike.odometer), kWheels);

    // A crash replaces the mounted suit, hands and helmet with a lying figure, and the function
    // returns before drawing them.
    if (R.bike.mode == BikeState::Crashed) {
        // The rider lies beside the fallen bike.
        if (!swimmerMesh) return;
        const TrackFrame F = R.path.frameAt(R.bike.distance);
        // Starts at the bike's translation and moves 0.8 m to the right and 0.25 m up in the track
        // frame at the bike's distance.
        const glm::vec3 origin = glm::vec3(M[3]) + 0.8f * F.right + 0.25f * F.up;
        // The figure is turned a quarter turn about the track's forward axis and drawn at 0.85
        // scale.
        const glm::mat4 lying = glm::scale(
            glm::rotate(glm::translate(glm::mat4(1.0f), origin), glm::half_pi<float>(), F.forward), glm::vec3(0.85f));
        renderer->drawMesh(swimmerMesh, lying, kSuit);
        return;
    }
    // The mounted rider's three meshes share the bike's transform, so they lean and bounce with
    // it.
    drawIfSet(*renderer, bikeMeshes[3], M, kSuit);
    drawIfSet(*renderer, bikeMeshes[4], M, kHands);
    drawIfSet(*renderer, bikeMeshes[5], M, kHelmet);
}

} // namespace zlvr::coasters
