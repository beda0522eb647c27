/*
 * Makes the park's point lights for night frames. buildPieceLightEmitters runs once per catalog
 * and finds each piece's lamp-glass parts as local light positions. gatherPointLights then appends
 * lights for placed objects, park gates, ride stations and track lamps, pools and fountains to
 * `out`. Each light goes through addLightInRange, which drops lights too far from the camera and
 * scales intensity by the night factor.
 */
#include "environment/NightLights.h"

#include "app/ParkState.h"
#include "coasters/RideSystem.h"

#include <algorithm>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

namespace zlvr::environment {

namespace {

constexpr uint8_t kLampGlass = 9; // buildings::BuildingMaterial of the emissive lamp glass

// The transform the building renderer draws a placed object with.
glm::mat4 objectTransform(const buildings::PlacedObject& o) {
    // Translate, then yaw, then the X and Z tilts: a local point is tilted first and moved last,
    // and any other order places lamps away from the drawn object.
    glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(o.x, o.y, o.z));
    t = glm::rotate(t, o.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    t = glm::rotate(t, o.tiltX, glm::vec3(1.0f, 0.0f, 0.0f));
    t = glm::rotate(t, o.tiltZ, glm::vec3(0.0f, 0.0f, 1.0f));
    return t;
}

} // namespace

PieceLightEmitters buildPieceLightEmitters(const buildings::PieceCatalog& catalog) {
    // One list per catalog piece, in catalog order, so a placed object's piece value indexes it
    // directly.
    PieceLightEmitters table(catalog.pieces.size());
    for (size_t i = 0; i < catalog.pieces.size(); ++i) {
        const buildings::PieceInfo& piece = catalog.pieces[i];
        const bool streetLamp = piece.id == buildings::kStreetLampPiece;
        for (const buildings::PiecePart& part : piece.parts) {
            if (part.material != kLampGlass || part.mesh.vertices.empty()) continue;
            LightEmitter e;
            // The centre of the glass part's bounds, in the piece's local space; it is moved into
            // the world per placed object.
            e.position = (part.mesh.boundsMin() + part.mesh.boundsMax()) * 0.5f;
            e.colour = streetLamp ? kWarmLamp : kSoftLamp;
            // Street lamps reach 18 m at intensity 70; every other lamp-glass part reaches 9 m at
            // 16.
            e.range = streetLamp ? 18.0f : 9.0f;
            e.intensity = streetLamp ? 70.0f : 16.0f;
            table[i].push_back(e);
        }
    }
    return table;
}

void addLightInRange(LightGather& gather, glm::vec3 position, glm::vec3 colour, float range, float intensity) {
    const glm::vec3 d = position - gather.camera;
    // Culling looks at the light's position only, not its range, so a lamp just past the limit is
    // dropped even if its light would reach the camera.
    if (glm::dot(d, d) > gather.maxDistanceSq) return;
    render::PointLight light;
    light.position = position;
    light.range = range;
    light.colour = colour;
    light.intensity = intensity * gather.nightFactor;
    gather.out->push_back(light);
}

uint64_t gatherPointLights(const PieceLightEmitters& emitters, std::vector<render::PointLight>& out,
                           const ParkState& park, const coasters::RideSystem* rides, glm::vec3 camera,
                           float nightFactor) {
    // Returns with `out` untouched.
    if (nightFactor <= 0.01f) return 0; // daylight frames cost nothing
    // `out` is appended to, not cleared, so the count is taken as the growth.
    const size_t before = out.size();
    LightGather gather;
    gather.camera = camera;
    gather.out = &out;
    gather.nightFactor = nightFactor;

    for (const buildings::PlacedObject& o : park.objects.objects) {
        // Piece indices outside the table, and pieces without lamps, are skipped.
        if (!o.alive || o.piece >= emitters.size() || emitters[o.piece].empty()) continue;
        const glm::mat4 t = objectTransform(o);
        for (const LightEmitter& e : emitters[o.piece])
            addLightInRange(gather, glm::vec3(t * glm::vec4(e.position, 1.0f)), e.colour, e.range, e.intensity);
    }

    for (const guests::ParkGate& gate : park.guests.gates) {
        if (gate.node >= park.paths.nodes.size()) continue;
        const paths::PathNode& n = park.paths.nodes[gate.node];
        if (!n.alive) continue;
        addLightInRange(gather, n.position + glm::vec3(0.0f, 7.5f, 0.0f), kWarmLamp, 22.0f, 120.0f);
    }

    for (size_t i = 0; i < park.coasters.coasters.size(); ++i) {
        const coasters::Coaster& ride = park.coasters.coasters[i];
        if (!ride.exists) continue;
        // The modulo wraps any colour index to 0..9.
        const glm::vec3 palette = buildings::colourPalette[ride.mainColor % 10];
        const glm::vec3 station = ride.station;
        if (ride.kind == coasters::FlatRide) {
            const coasters::FlatRideInfo& info = coasters::flatRideInfo(ride.flatType);
            addLightInRange(gather, station + glm::vec3(0.0f, 0.55f * info.height, 0.0f), kWarmLamp,
                            info.radius + 8.0f, 60.0f);
            // Mixing 0.6 of the ride colour with 0.4 white keeps the light pale.
            addLightInRange(gather, station + glm::vec3(0.0f, 1.5f, 0.0f), 0.6f * palette + 0.4f,
                            info.radius + 3.0f, 25.0f);
            continue;
        }
        addLightInRange(gather, station + glm::vec3(0.0f, 3.0f, 0.0f), kWarmLamp, 14.0f, 40.0f);
        // Without a ride system, rides get only their station lamp.
        const coasters::CoasterRuntime* rt = rides ? rides->runtime(i) : nullptr;
        if (!rt || rt->path.samples.size() < 2) continue;
        const bool water = ride.kind == coasters::WaterSlide || ride.kind == coasters::BoatRiver;
        const float spacing = water ? 14.0f : 10.0f;
        const glm::vec3 colour = water ? kWaterBlue : 0.65f * palette + 0.35f;
        const float length = rt->path.length();
        // k x spacing rather than a running sum: no drift over long tracks.
        for (uint32_t k = 1; float(k) * spacing < length; ++k) {
            const coasters::TrackFrame f = rt->path.frameAt(float(k) * spacing);
            // Each lamp sits 0.4 m below the track along its up direction.
            addLightInRange(gather, f.position - 0.4f * f.up, colour, 6.0f, 10.0f);
        }
    }

    for (const water::Pool& p : park.water.pools) {
        if (!p.alive) continue;
        // The light sits 0.3 m above the pool floor; a 10 × 20 pool gets a 16 m range.
        addLightInRange(gather, glm::vec3(p.centreX, p.rimHeight - p.depth + 0.3f, p.centreZ), kPoolBlue,
                        0.6f * std::max(p.width, p.length) + 4.0f, 60.0f);
    }
    for (const water::Fountain& f : park.water.fountains) {
        if (!f.alive) continue;
        addLightInRange(gather, glm::vec3(f.x, f.y + 0.6f, f.z), kFountainWhite, 8.0f, 18.0f);
    }
    return out.size() - before;
}

} // namespace zlvr::environment
