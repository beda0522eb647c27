// The frame's drawing of all rides: the order of the frame, roller coasters
// and water slides. Flat rides, boats and the motorbike are drawn in
// FlatRideDrawing.cpp, gates and queues in GateQueueDrawing.cpp, passengers
// in PassengerInstances.cpp.
//
// Index:
//   [SECTION] Shared rules
//   [SECTION] Frame
//   [SECTION] Roller coasters
//   [SECTION] Water slides

#include "coasters/render/RideDrawing.h"

#include <cmath>

#include "buildings/PlacedObjectStore.h"
#include "coasters/render/VehicleMeshes.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureToolkit.h"
#include "water/WaterRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {

// [SECTION] Shared rules

render::Material rideMaterial(glm::vec3 colour, float metallic, float roughness, glm::vec3 emissive) {
    render::Material m;
    m.colour = glm::vec4(colour, 1.0f);
    m.metallic = metallic;
    m.roughness = roughness;
    m.emissive = emissive;
    return m;
}

// A null handle, such as one for an empty part that was not uploaded, draws nothing.
void drawIfSet(render::Renderer& r, render::MeshHandle mesh, const glm::mat4& model, const render::Material& m) {
    if (mesh) r.drawMesh(mesh, model, m);
}

// Any stored colour index wraps into the ten palette entries: 13 picks entry 3.
glm::vec3 ridePalette(uint32_t index) { return buildings::colourPalette[index % 10]; }

// Interpolates a train's head position on a closed circuit between the last two steps. A jump of
// more than half the length is taken as a lap wrap: with length 100, previous 98 and current 2,
// previous becomes -2 and alpha 0.5 gives 0. The result can therefore fall below 0 or beyond the
// length.
float blendedHeadDistance(float previous, float current, float length, float alpha) {
    if (std::fabs(current - previous) > 0.5f * length) previous += current > previous ? length : -length;
    return (1.0f - alpha) * previous + alpha * current;
}

bool seatHidden(const std::optional<SeatRecord>& hidden, uint64_t ride, uint64_t train, uint32_t car,
                uint32_t seat) {
    // Only train 0 can hold the hidden seat; a match on either seat or extraSeat hides it.
    return hidden && hidden->ride == ride && train == 0 && hidden->car == car &&
           (seat == hidden->seat || seat == hidden->extraSeat);
}

namespace {

const render::Material kTies = rideMaterial({0.35f, 0.35f, 0.37f}, 1.0f, 0.4f);
const render::Material kChain = rideMaterial({0.05f, 0.05f, 0.05f}, 0.8f, 0.6f);
const render::Material kStationDeck = rideMaterial({0.55f, 0.5f, 0.45f}, 0.0f, 0.8f);
const render::Material kGrates = rideMaterial({0.35f, 0.35f, 0.37f}, 1.0f, 0.4f);
const render::Material kSlideTower = rideMaterial({0.75f, 0.72f, 0.66f}, 0.0f, 0.7f);
const render::Material kCarBody = rideMaterial(glm::vec3(1.0f), 0.2f, 0.3f);
const render::Material kCarSeats = rideMaterial({0.06f, 0.06f, 0.07f}, 0.0f, 0.7f);
const render::Material kCarMetal = rideMaterial({0.6f, 0.6f, 0.62f}, 1.0f, 0.3f);
const render::Material kCarTrims = rideMaterial({0.92f, 0.92f, 0.9f}, 0.5f, 0.25f);
const render::Material kSwimmerRing = rideMaterial(glm::vec3(1.0f), 0.0f, 0.35f);
const render::Material kSwimmerBody = rideMaterial(glm::vec3(1.0f), 0.0f, 0.6f);

// Instance colour for parts whose colour comes wholly from their material.
constexpr glm::vec4 kWhite(1.0f);

// Per-frame instance lists of all coasters and slides.
struct FrameLists {
    // Filled by every coaster and slide during the ride loop; each list then goes out as one
    // instanced draw.
    std::vector<render::InstanceData> bodies, seats, metal, trims, noses, rings, swimmers;
};

} // namespace

// [SECTION] Frame

namespace {

void drawCoaster(RideSystem& rs, uint64_t i, const Coaster& C, const CoasterRuntime& R, float alpha,
                 FrameLists& lists);
void drawSlide(RideSystem& rs, const Coaster& C, const CoasterRuntime& R, FrameLists& lists);

} // namespace

void RideSystem::draw(float alpha) {
    // Records are kept only for the current frame.
    recordedPassengers.clear();
    FrameLists lists;
    for (uint64_t i = 0; i < runtimes.size(); ++i) {
        const Coaster* C = coasters->find(i);
        if (!C) continue;
        const CoasterRuntime& R = runtimes[i];
        // The hover tint holds for the ride's own mesh draws inside the switch; any kind not named
        // falls through to the roller-coaster drawing.
        renderer->highlightTint = hoveredRide && *hoveredRide == i ? kHoverTint : glm::vec3(0.0f);
        switch (R.kind) {
        case FlatRide: drawFlatRide(i, *C, R, alpha); break;
        case BoatRiver: drawBoatRide(i, *C, R, alpha); break;
        case MotorbikeCircuit: drawMotorbikeRide(*C, R); break;
        case WaterSlide: drawSlide(*this, *C, R, lists); break;
        default: drawCoaster(*this, i, *C, R, alpha, lists); break;
        }
    }
    // Cars and passengers go out as shared batches, untinted; the hovered
    // coaster's cars were brightened instead.
    renderer->highlightTint = glm::vec3(0.0f);
    // carMeshes 0 to 4 are body, seats, metal, trims and nose; body and nose take the car colour
    // from the instance, the rest are white.
    renderer->drawInstanced(carMeshes[0], lists.bodies, kCarBody, true);
    renderer->drawInstanced(carMeshes[1], lists.seats, kCarSeats, true);
    renderer->drawInstanced(carMeshes[2], lists.metal, kCarMetal, true);
    renderer->drawInstanced(carMeshes[3], lists.trims, kCarTrims, true);
    renderer->drawInstanced(carMeshes[4], lists.noses, kCarBody, true);
    // Runs after the ride loop, so the lists hold the passengers added by every ride.
    drawInstanceBatches();
    renderer->drawInstanced(swimmerRingMesh, lists.rings, kSwimmerRing, true);
    renderer->drawInstanced(swimmerMesh, lists.swimmers, kSwimmerBody, true);
    drawGates();
    drawQueues();
}

// [SECTION] Roller coasters

namespace {

void drawCoaster(RideSystem& rs, uint64_t i, const Coaster& C, const CoasterRuntime& R, float alpha,
                 FrameLists& lists) {
    // The fixed parts are drawn at once with this ride's hover tint; trains only add instances to
    // the frame lists.
    render::Renderer& r = *rs.renderer;
    drawIfSet(r, R.railsMesh, rideMaterial(ridePalette(C.mainColor), 0.6f, 0.35f));
    drawIfSet(r, R.tiesMesh, kTies);
    drawIfSet(r, R.chainMesh, kChain);
    drawIfSet(r, R.trackSupportsMesh, rideMaterial(ridePalette(C.supportColor), 0.3f, 0.5f));
    drawIfSet(r, R.stationDeckMesh, kStationDeck);
    drawIfSet(r, R.stationStairsMesh, kStationDeck);
    drawIfSet(r, R.stationGratesMesh, kGrates);

    // An open circuit has nowhere for trains to go.
    if (R.path.samples.size() < 2 || !R.path.closed) return;
    const float length = R.path.length();
    const bool hovered = rs.hoveredRide && *rs.hoveredRide == i;
    // The hovered coaster's cars are brightened 1.5 times, so 0.6 becomes 0.9; values can exceed
    // 1.
    const glm::vec4 carColour(ridePalette(C.carColor) * (hovered ? 1.5f : 1.0f), 1.0f);
    for (uint64_t t = 0; t < R.trains.size(); ++t) {
        const Train& T = R.trains[t];
        const float head = blendedHeadDistance(T.previousDistance, T.distance, length, alpha);
        // Above a speed of 12, riders whose id is not a multiple of 3 raise their arms and scream.
        const bool excited = std::fabs(T.speed) > 12.0f;
        // riders[i][t] holds the person ids of a train, four per car in seat order; a train
        // without an entry draws no passengers.
        const std::vector<uint32_t>* seated =
            i < rs.riders.size() && t < rs.riders[i].size() ? &rs.riders[i][t] : nullptr;
        for (uint32_t k = 0; k < T.cars; ++k) {
            // Each car sits k car spacings behind the head along the path.
            const glm::mat4 M = poseToMatrix(R.path.frameAt(head - float(k) * T.carSpacing));
            lists.bodies.push_back({M, carColour});
            lists.seats.push_back({M, kWhite});
            lists.metal.push_back({M, kWhite});
            lists.trims.push_back({M, kWhite});
            if (k == 0) lists.noses.push_back({M, carColour});
            if (!seated) continue;
            // Car k takes entries 4k to 4k+3; with 6 riders car 0 is full and car 1 fills seats 0
            // and 1.
            for (uint32_t s = 0; s < 4 && 4 * size_t(k) + s < seated->size(); ++s) {
                if (seatHidden(rs.hiddenSeat, i, t, k, s)) continue;
                const uint32_t id = (*seated)[4 * size_t(k) + s];
                const uint8_t pose = excited && id % 3 != 0 ? 1 : 0;
                rs.drawPassenger(glm::translate(M, carSeatAnchors[s]), id, pose);
            }
        }
    }
}

// [SECTION] Water slides

void drawSlide(RideSystem& rs, const Coaster& C, const CoasterRuntime& R, FrameLists& lists) {
    render::Renderer& r = *rs.renderer;
    drawIfSet(r, R.slideChannelMesh, rideMaterial(ridePalette(C.mainColor), 0.0f, 0.2f));
    drawIfSet(r, R.channelSupportsMesh, rideMaterial(ridePalette(C.supportColor), 0.3f, 0.5f));
    drawIfSet(r, R.slideTowerMesh, kSlideTower);
    if (rs.water && R.slideWaterMesh)
        rs.water->submit(R.slideWaterMesh, glm::mat4(1.0f), water::kFlowingWater, {1.0f, 1.0f}, 2.0f,
                         {0.25f, 0.55f, 0.65f, 0.45f});
    // Unlike trains, sliders need only two samples and no closed path.
    if (R.path.samples.size() < 2) return;
    for (const Slider& s : R.slide.sliders) {
        const TrackFrame F = R.path.frameAt(s.distance);
        // The swimmer lies on the channel wall at its lean angle, 0.73 m
        // from the centre line, its up axis pointing back to that line.
        const glm::vec3 o = F.right * std::sin(s.lean) - F.up * std::cos(s.lean);
        const glm::vec3 up = -o;
        // The axes are x = forward × up, y = up and z = -forward, so the swimmer's -z faces the
        // direction of travel.
        const glm::mat4 M(glm::vec4(glm::normalize(glm::cross(F.forward, up)), 0.0f), glm::vec4(up, 0.0f),
                          glm::vec4(-F.forward, 0.0f), glm::vec4(F.position + 0.73f * o, 1.0f));
        // The low three hash bits pick palette entries 2 to 9 for the ring; the choice is fixed
        // per swimmer id, so the colour stays the same every frame.
        const glm::vec3 ring = ridePalette(2u + (render::hash2D(s.id, 1, 3) & 7u));
        const float v = 0.6f + 0.4f * render::hash2DUnit(s.id, 2, 3);
        lists.rings.push_back({M, glm::vec4(ring, 1.0f)});
        lists.swimmers.push_back({M, glm::vec4(v, 0.75f * v, 0.6f * v, 1.0f)});
    }
}

} // namespace

} // namespace zlvr::coasters
