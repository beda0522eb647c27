/*
 * Keeps one runtime per entry of the coaster store and turns each ride's design into uploaded
 * meshes, trains, gates and queue layouts. It also steps the running rides every frame and answers
 * ray picks and seat-pose queries. tick sizes the runtime list to the store and rebuilds any ride
 * whose version differs from the one it was built at. It notices terrain edits at most every half
 * second, then advances the running rides by kind. rebuildRide replaces a ride's meshes and then
 * calls rebuildStationAndQueue, which ends in rebuildStation. Supports come last through
 * supportsDirty, once per tick, because every ride's supports are built against one spatial index
 * of all paths. Each rebuild bumps geometryRevision, and splash counts accumulate in splashCount.
 */
#include "coasters/RideSystem.h"

#include "coasters/render/BikeMeshes.h"
#include "coasters/render/BoatChannelMeshes.h"
#include "coasters/render/FlatRideMeshes.h"
#include "coasters/render/MotoTrackMeshes.h"
#include "coasters/render/QueueMeshes.h"
#include "coasters/render/SlideMeshes.h"
#include "coasters/render/StationMeshes.h"
#include "coasters/render/TrackMeshes.h"
#include "coasters/render/TrackSupports.h"
#include "coasters/render/VehicleMeshes.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfaceTextures.h"
#include "engine/render/TextureToolkit.h"
#include "guests/render/SeatedPassenger.h"
#include "terrain/TerrainMaterials.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {

namespace {

// Ray distance v and miss distance of a point; false when it lies behind the eye.
bool rayDistances(const render::Ray& ray, glm::vec3 p, float& along, float& miss) {
    // along is the projection of p onto the ray direction, so it is a distance in units of the
    // direction's length.
    along = glm::dot(ray.direction, p - ray.origin);
    // The negated test also rejects NaN. Points at or behind the origin return false and leave
    // miss untouched.
    if (!(along > 0.0f)) return false;
    // Offset from p to its foot on the ray line, which is the perpendicular miss.
    miss = glm::length(p - ray.origin - along * ray.direction);
    return true;
}

// Entrance and exit across each flat ride, in ride space.
struct FlatGateRow {
    // Offsets are in the ride's local frame: x across the ride and z out from its centre, both
    // mapped through the base transform later.
    float entranceX, exitX, z;
    glm::vec3 entranceDir, exitDir;
};
// One row per flat ride type, indexed by flatType. rebuildStationAndQueue clamps the index to the
// last row.
constexpr FlatGateRow kFlatGates[kFlatRideTypeCount] = {
    {-2.0f, 2.0f, 9.3f, {0, 0, 1}, {0, 0, 1}},   {4.9f, -4.9f, 0.0f, {1, 0, 0}, {-1, 0, 0}},
    {6.6f, -6.6f, -2.0f, {1, 0, 0}, {-1, 0, 0}}, {-1.8f, 1.8f, 9.9f, {0, 0, 1}, {0, 0, 1}},
    {-2.0f, 2.0f, 9.6f, {0, 0, 1}, {0, 0, 1}},   {-2.0f, 2.0f, 7.8f, {0, 0, 1}, {0, 0, 1}},
    {-3.2f, 3.2f, 6.6f, {0, 0, 1}, {0, 0, 1}},
};

} // namespace

// The columns are right, up, -forward and position, so the track's forward direction maps to the
// model's -Z axis.
glm::mat4 poseToMatrix(const TrackFrame& F) {
    return glm::mat4(glm::vec4(F.right, 0.0f), glm::vec4(F.up, 0.0f), glm::vec4(-F.forward, 0.0f),
                     glm::vec4(F.position, 1.0f));
}

// Adds the three XZ edges of every triangle whose centroid lies over the grid and whose vertical
// span overlaps the band 0.25 to 1.9 above the ground at that centroid.
void appendGroundEdges(std::vector<GroundEdge>& edges, const render::MeshData& mesh,
                       const terrain::TerrainGrid& terrain) {
    const size_t triangles = mesh.indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t ia = mesh.indices[3 * t], ib = mesh.indices[3 * t + 1], ic = mesh.indices[3 * t + 2];
        // A triangle with an out-of-range index is skipped rather than read past the vertex array.
        if (ia >= mesh.vertices.size() || ib >= mesh.vertices.size() || ic >= mesh.vertices.size()) continue;
        const glm::vec3 a = mesh.vertices[ia].position, b = mesh.vertices[ib].position,
                        c = mesh.vertices[ic].position;
        const float cx = (a.x + b.x + c.x) / 3.0f, cz = (a.z + b.z + c.z) / 3.0f;
        if (!terrain.contains(cx, cz)) continue;
        const float h = terrain.heightAt(cx, cz);
        const float top = std::max({a.y, b.y, c.y}), bottom = std::min({a.y, b.y, c.y});
        // With ground at 10, a triangle spanning y 9.8 to 10.1 is skipped because 10.1 < 10.25.
        // One spanning 11 to 13 is kept because its bottom of 11 is not above 11.9.
        if (top < h + 0.25f || bottom > h + 1.9f) continue;
        edges.push_back({a.x, a.z, b.x, b.z});
        edges.push_back({b.x, b.z, c.x, c.z});
        edges.push_back({c.x, c.z, a.x, a.z});
    }
}

// [SECTION] Construction

namespace {

// Nine mip levels is the full chain for a 256-wide texture, from 256 down to 1.
Handle<rhi::TextureTag> createGroundTexture(rhi::Device& device, const std::vector<uint8_t>& pixels, rhi::Format format,
                                            const char* name) {
    rhi::TextureDesc desc;
    desc.width = 256;
    desc.height = 256;
    desc.mipLevels = 9;
    desc.format = format;
    desc.usage = rhi::TextureUsage::Sampled;
    desc.name = name;
    const Handle<rhi::TextureTag> texture = device.createTexture(desc);
    device.uploadTexture(texture, pixels);
    return texture;
}

} // namespace

// The three references are stored as pointers, so the renderer, store and terrain must outlive
// this system.
RideSystem::RideSystem(render::Renderer& renderer, CoasterStore& store, terrain::TerrainGrid& terrain)
    : renderer(&renderer), coasters(&store), terrain(&terrain) {
    buildSharedMeshes();
}

void RideSystem::buildSharedMeshes() {
    {
        // Car parts go into carMeshes in the order body, seats, metal, trims, with the nose set
        // last in slot 4.
        const CarMeshes car = buildCarMeshes();
        carMeshes[0] = renderer->createMesh(car.body, "Vagón");
        carMeshes[1] = renderer->createMesh(car.seats, "Vagón: asientos");
        carMeshes[2] = renderer->createMesh(car.metal, "Vagón: metal");
        carMeshes[3] = renderer->createMesh(car.trims, "Vagón: remates");
        const BoatMeshes boat = buildBoatMeshes();
        boatMeshes[0] = renderer->createMesh(boat.hull, "Barca");
        boatMeshes[1] = renderer->createMesh(boat.wood, "Barca: madera");
        boatMeshes[2] = renderer->createMesh(boat.seats, "Barca: asientos");
        boatMeshes[3] = renderer->createMesh(boat.fittings, "Barca: herrajes");
        splashMesh = renderer->createMesh(buildSplashMesh(), "Barca: chapuzón");
        carMeshes[4] = renderer->createMesh(car.nose, "Vagón: morro");
    }
    passengerMeshes = guests::uploadPassengerMeshes(*renderer);
    {
        const SwimmerMeshes swimmer = buildSwimmerMeshes();
        swimmerRingMesh = renderer->createMesh(swimmer.ring, "Bañista: flotador");
        swimmerMesh = renderer->createMesh(swimmer.body, "Bañista");
    }
    {
        rhi::Device& device = renderer->rhiDevice();
        const std::vector<uint8_t> dirt = terrain::generateMaterialTexture(1, 256);
        dirtTexture = createGroundTexture(device, dirt, rhi::Format::RGBA8Srgb, "Motos: tierra");
        // The relief map is derived from the same dirt pixels and stored as Unorm, while the
        // colour texture is sRGB.
        dirtSurfaceTexture = createGroundTexture(device, render::buildSurfaceMap(dirt, 256, {2.0f, 0.85f, 1.0f, 1.8f}),
                                                 rhi::Format::RGBA8Unorm, "Motos: relieve de la tierra");
        const std::vector<uint8_t> wood = paths::makeSurfaceTexture(2, 256);
        woodTexture = createGroundTexture(device, wood, rhi::Format::RGBA8Srgb, "Barcas: madera");
        woodSurfaceTexture = createGroundTexture(device, render::buildSurfaceMap(wood, 256, {1.6f, 0.5f, 0.9f, 1.8f}),
                                                 rhi::Format::RGBA8Unorm, "Barcas: relieve de la madera");
    }
    {
        const MotorbikeMeshes bike = buildMotorbikeMeshes();
        const render::MeshData* parts[6] = {&bike.bodywork, &bike.chassis, &bike.wheel,
                                            &bike.rider,    &bike.hands,   &bike.helmet};
        const char* names[6] = {"Moto: carrocería", "Moto: chasis", "Moto: rueda",
                                "Moto: motorista",  "Moto: manos",  "Moto: casco"};
        // bikeMeshes follows the order of parts: bodywork, chassis, wheel, rider, hands, helmet.
        for (size_t k = 0; k < 6; ++k) bikeMeshes[k] = renderer->createMesh(*parts[k], names[k]);
    }
    {
        // The gate's frame: x across, y up, z through it.
        render::MeshData arch;
        // Reading the last vector as half sizes, each post at x = ±1.5 spans y 0 to 2.9 on a
        // 0.25-tall footing. The lintel spans 2.9 to 3.15 and is 3.4 wide, and the sign sits on it
        // from 3.15 to 3.85.
        for (float x : {-1.5f, 1.5f}) {
            render::addBox(arch, {x, 1.45f, 0.0f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.12f, 1.45f, 0.12f}, 1.0f, 0.02f);
            render::addBox(arch, {x, 0.125f, 0.0f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.22f, 0.125f, 0.22f}, 1.0f,
                           0.02f);
        }
        render::addBox(arch, {0.0f, 3.025f, 0.0f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.7f, 0.125f, 0.15f}, 1.0f, 0.02f);
        render::MeshData sign;
        render::addBoxMinMax(sign, {-1.2f, 3.15f, -0.06f}, {1.2f, 3.85f, 0.06f}, 1.0f, 0.02f);
        gateArchMesh = renderer->createMesh(arch, "Puerta: arco");
        beltMesh = renderer->createMesh(buildBeltMesh(), "Cola: cinta");
        beltPostMesh = renderer->createMesh(buildBeltPostMesh(), "Cola: poste de cinta");
        gateSignMesh = renderer->createMesh(sign, "Puerta: cartel");
    }
    // Every flat ride type gets seven part meshes. A part with no triangles leaves a null handle
    // through upload.
    for (uint32_t t = 0; t < kFlatRideTypeCount; ++t) {
        const FlatRideMeshes m = buildFlatRideMeshes(uint8_t(t));
        const render::MeshData* parts[7] = {&m.base,  &m.structure, &m.movingPart, &m.details,
                                            &m.bulbs, &m.seat,      &m.seatDetails};
        const std::string rideName(flatRideInfo(uint8_t(t)).name);
        for (size_t k = 0; k < 7; ++k) {
            const std::string name = rideName + ": " + std::string(kFlatRidePartNames[k]);
            flatRideMeshes[t][k] = upload(*parts[k], name.c_str());
        }
    }
}

// Textures are destroyed and then nulled. Every mesh goes through destroy, which skips null
// handles, so unused slots are harmless.
RideSystem::~RideSystem() {
    rhi::Device& device = renderer->rhiDevice();
    for (Handle<rhi::TextureTag>* t : {&dirtTexture, &dirtSurfaceTexture, &woodTexture, &woodSurfaceTexture}) {
        if (*t) device.destroyTexture(*t);
        *t = {};
    }
    for (CoasterRuntime& R : runtimes) releaseRideMeshes(R);
    releaseEditorPreviews();
    for (render::MeshHandle* h : {&gateArchMesh, &gateSignMesh, &beltMesh, &beltPostMesh, &splashMesh,
                                  &swimmerRingMesh, &swimmerMesh})
        destroy(*h);
    for (auto& h : carMeshes) destroy(h);
    for (auto& h : boatMeshes) destroy(h);
    for (auto& h : bikeMeshes) destroy(h);
    for (auto& h : passengerMeshes) destroy(h);
    for (auto& type : flatRideMeshes)
        for (auto& h : type) destroy(h);
}

render::MeshHandle RideSystem::upload(const render::MeshData& mesh, const char* name) {
    // An empty mesh yields a null handle instead of a renderer object, and the draw and destroy
    // paths treat that handle as absent.
    if (mesh.indices.empty()) return {};
    return renderer->createMesh(mesh, name);
}

void RideSystem::destroy(render::MeshHandle& mesh) {
    if (mesh) renderer->destroyMesh(mesh);
    // The handle is nulled even when it was already empty, so calling destroy twice does nothing
    // the second time.
    mesh = {};
}

float RideSystem::groundBelow(glm::vec3 p) const {
    // Off the grid the point's own height counts as ground, which snaps a gate there to its
    // current y.
    return terrain->contains(p.x, p.z) ? terrain->heightAt(p.x, p.z) : p.y;
}

// [SECTION] Tick

void RideSystem::tick(float dt) {
    std::vector<Coaster>& list = coasters->coasters;
    while (runtimes.size() < list.size()) runtimes.emplace_back();
    // A shorter list (a ride's creation undone, a park with fewer rides
    // loaded) ends the rides past it: their meshes go now rather than when a
    // later ride takes their index.
    for (size_t i = list.size(); i < runtimes.size(); ++i) {
        // A ride that had been built is part of the support index, so removing it forces every
        // ride's supports to be rebuilt.
        if (runtimes[i].builtVersion != 0) supportsDirty = 1;
        releaseRideMeshes(runtimes[i]);
    }
    // Trailing runtimes are erased only after their meshes are released above.
    if (runtimes.size() > list.size()) runtimes.erase(runtimes.begin() + std::ptrdiff_t(list.size()), runtimes.end());

    terrainTimer += dt;
    bool terrainChanged = false;
    // The timer keeps running between changes and resets only when a change is taken. After a
    // quiet spell, an edit is acted on at once, and during continuous editing it is acted on at
    // most every 0.5 s.
    if (terrain->revision != lastTerrainRevision && terrainTimer > 0.5f) {
        terrainChanged = true;
        lastTerrainRevision = terrain->revision;
        terrainTimer = 0.0f;
    }

    for (uint64_t i = 0; i < list.size(); ++i) {
        CoasterRuntime& R = runtimes[i];
        const Coaster& C = list[i];
        // A deleted ride is torn down once; afterwards the builtVersion check keeps it from being
        // reset again on every tick.
        if (!C.exists) {
            if (R.builtVersion != 0) {
                releaseRideMeshes(R);
                R = CoasterRuntime();
                supportsDirty = 1;
            }
            continue;
        }
        // rebuildRide flags supports only for track rides, so a terrain change still needs the
        // explicit flag here for flat rides.
        if (R.builtVersion != C.version) {
            rebuildRide(i);
            if (terrainChanged) supportsDirty = 1;
        } else if (terrainChanged) {
            // Running rides keep their trains and swimmers; only the supports
            // have to follow the new ground.
            // A ride the player stopped stays stopped when the ground under it
            // is rebuilt.
            if (!R.running) {
                // rebuildRide can set running again from the path or piece count, so the stopped
                // state is restored right after it.
                rebuildRide(i);
                R.running = 0;
            }
            supportsDirty = 1;
        }
        if (!R.running) continue;
        // Dispatch is blocked for all rides unless it is allowed globally, or the ride is the one
        // whose index rideAlong holds.
        const bool allowed = dispatchAllowed || (rideAlong && *rideAlong == i);
        switch (R.kind) {
        case FlatRide: R.flat.advance(dt, allowed); break;
        case WaterSlide: R.slide.tick(R.path, dt); break;
        case MotorbikeCircuit:
            // The player's bike is driven once per frame instead.
            if (!R.bikeRidden) R.bike.step(R.path, BikeInput{}, dt);
            break;
        // Roller coasters and boat rivers both step as trains.
        default: tickTrains(R, dt, allowed); break;
        }
    }
    // Supports are rebuilt once, after every ride has been rebuilt, because they read all rides'
    // paths.
    if (supportsDirty) rebuildSupports();
}

void RideSystem::tickTrains(CoasterRuntime& ride, float dt, bool allowed) {
    uint64_t splashes = 0;
    // The free function reports splashes for this ride. They are added to the running total,
    // narrowed to 32 bits.
    coasters::tickTrains(ride, dt, allowed, splashes);
    splashCount += uint32_t(splashes);
}

// [SECTION] Rebuild

void RideSystem::rebuildRide(uint64_t i) {
    if (i >= runtimes.size()) return;
    CoasterRuntime& R = runtimes[i];
    releaseRideMeshes(R);
    const Coaster* found = coasters->find(i);
    if (!found) {
        R = CoasterRuntime();
        return;
    }
    const Coaster& C = *found;
    // Captured before kind and builtVersion are overwritten. It lets an already-built flat ride of
    // the same type keep its motion across a rebuild.
    const bool builtFlat = R.kind == FlatRide && R.builtVersion != 0;
    R.trackGroundEdges.clear();
    // Any rebuild changes ride geometry, so the shared revision moves on.
    geometryRevision += 1;
    R.kind = C.kind;
    R.builtVersion = C.version;

    if (C.kind == FlatRide) {
        R.path = TrackPath();
        R.belowTerrain = 0;
        if (!builtFlat || R.flat.type != C.flatType) {
            R.flat.reset(FlatRideType(C.flatType));
            R.running = 1;
        }
        // Flat rides have no path or supports, so they stop after their gates and queue are set
        // up.
        rebuildStationAndQueue(i);
        return;
    }

    R.path = buildTrackPath(C);
    supportsDirty = 1;
    rebuildStationAndQueue(i);

    // Clearance below the path sample for each kind, the same widths the channel supports use for
    // slides and boats.
    const float clearance = C.kind == WaterSlide ? 0.75f
                            : C.kind == BoatRiver ? 1.15f
                            : C.kind == MotorbikeCircuit ? 0.2f
                                                         : 0.95f;
    R.belowTerrain = 0;
    for (const TrackSample& s : R.path.samples) {
        if (!terrain->contains(s.position.x, s.position.z)) continue;
        // Example: a coaster sample at y 10.5 with clearance 0.95 reaches down to 9.55. Over
        // ground at 9.8 that is below 9.6, so the ride is flagged as below the terrain. Samples
        // off the grid are never checked.
        if (s.position.y - clearance < terrain->heightAt(s.position.x, s.position.z) - 0.2f) {
            R.belowTerrain = 1;
            break;
        }
    }

    switch (C.kind) {
    case WaterSlide: {
        const SlideMeshes m = buildSlideMeshes(R.path, terrain, 0.75f);
        R.slideChannelMesh = upload(m.channel, "Tobogán: canal");
        R.slideWaterMesh = upload(m.water, "Tobogán: agua");
        R.slideTowerMesh = upload(m.tower, "Tobogán: torre");
        appendGroundEdges(R.trackGroundEdges, m.tower, *terrain);
        R.slide.reset();
        // A slide runs only with at least three pieces, the same rule setRunning applies.
        R.running = C.pieces.size() >= 3;
        break;
    }
    case MotorbikeCircuit: {
        const MotoTrackMeshes m = buildMotoTrackMeshes(R.path);
        R.motoTrackMesh = upload(m.track, "Motos: pista");
        R.motoBermsMesh = upload(m.berms, "Motos: caballones");
        R.motoFinishMesh = upload(m.finish, "Motos: meta");
        R.bike.reset(0.0f);
        R.bike.halfWidth = 3.4f;
        R.bikeRidden = 0;
        // A circuit runs from two pieces whether or not its path is closed.
        R.running = C.pieces.size() >= 2;
        break;
    }
    case BoatRiver: {
        const BoatChannelMeshes m = buildBoatChannelMeshes(R.path);
        R.boatChannelMesh = upload(m.channel, "Barcas: canal");
        R.boatWaterMesh = upload(m.water, "Barcas: agua");
        R.boatBeltMesh = upload(m.belt, "Barcas: cinta");
        R.boatStationMesh = upload(m.station, "Barcas: estación");
        appendGroundEdges(R.trackGroundEdges, m.station, *terrain);
        appendGroundEdges(R.trackGroundEdges, m.channel, *terrain);
        // Boat tuning is written into R.physics before buildTrains, which reads carSpacing and
        // copies these values into every boat.
        R.physics = TrainPhysics{};
        R.physics.currentSpeed = 3.2f;
        R.physics.currentSlopeGain = 10.0f;
        R.physics.currentCoupling = 1.3f;
        R.physics.currentQuadCoupling = 0.06f;
        R.physics.chainSpeed = 2.6f;
        R.physics.rollingResistance = 0.006f;
        R.physics.carSpacing = 4.3f;
        R.physics.stationSpeed = 1.8f;
        R.physics.dwellSeconds = 5.0f;
        buildTrains(R, C);
        // Trains only run on a closed loop, and an open path leaves the ride stopped.
        R.running = R.path.closed;
        R.splashTimer = 0.0f;
        break;
    }
    default: {
        const TrackMeshes m = buildTrackMeshes(R.path);
        R.railsMesh = upload(m.rails, "Vía: raíles");
        R.tiesMesh = upload(m.ties, "Vía: traviesas");
        R.chainMesh = upload(m.chain, "Vía: cadena");
        R.stationDeckMesh = upload(m.stationDeck, "Vía: estación");
        appendGroundEdges(R.trackGroundEdges, m.stationDeck, *terrain);
        appendGroundEdges(R.trackGroundEdges, m.rails, *terrain);
        // Coasters take default physics, reset before buildTrains copies it into each train.
        R.physics = TrainPhysics{};
        buildTrains(R, C);
        R.running = R.path.closed;
        break;
    }
    }
}

void RideSystem::buildTrains(CoasterRuntime& R, const Coaster& C) {
    R.stationEnd = 0.0f;
    // stationEnd becomes the distance of the last sample in the leading run of station-flagged
    // samples, or 0 if the first sample is not a station.
    for (const TrackSample& s : R.path.samples) {
        if (!(s.flags & kFlagStation)) break;
        R.stationEnd = s.distance;
    }
    const uint32_t cars = std::max<uint32_t>(1, C.carsPerTrain);
    const float trainLength = float(cars) * R.physics.carSpacing;
    size_t n = 1;
    if (R.path.closed) {
        // Example: 4 cars at a spacing of 2.4 make a 9.6 train. A 300-long loop fits trunc(300 /
        // 34.6) = 8, which is clamped to 6 and then capped at trainCount, say 3. An open path
        // always gets one train.
        const float fit = std::trunc(R.path.length() / (trainLength + 25.0f));
        n = size_t(std::clamp(fit, 1.0f, 6.0f));
        n = std::min<size_t>(n, std::max<size_t>(1, C.trainCount));
    }
    R.trains.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Train& T = R.trains[i];
        // Each train's physics base is overwritten with the ride's shared tuning.
        static_cast<TrainPhysics&>(T) = R.physics;
        const float start =
            i == 0 ? -1.0f : R.path.wrapDistance(-5.0f - float(i - 1) * (trainLength + 6.0f));
        T.reset(R.path, cars, start);
        // A freshly placed train has no earlier tick to blend from.
        T.previousDistance = T.distance;
        T.previousSpeed = 0.0f;
        T.dropWindow = 0.0f;
        T.sway.assign(cars, CarSway{});
    }
    R.dispatchTimer = 1000000.0f;
}

void RideSystem::setRunning(uint64_t i, bool on) {
    // runtime returns null for an index out of range or missing from the store, so a bad index is
    // ignored.
    CoasterRuntime* R = runtime(i);
    if (!R) return;
    const Coaster& C = coasters->coasters[i];
    switch (R->kind) {
    case FlatRide:
        R->running = on;
        // Stopping a flat ride returns its motion to the starting pose.
        if (!on) R->flat.reset(FlatRideType(C.flatType));
        break;
    case WaterSlide:
        if (on && C.pieces.size() >= 3) {
            R->running = 1;
        } else {
            R->running = 0;
            R->slide.reset();
        }
        break;
    case MotorbikeCircuit:
        // A circuit runs from two pieces, closed or not, as the rebuild says.
        if (on && C.pieces.size() >= 2) {
            R->running = 1;
        } else {
            R->running = 0;
            buildTrains(*R, C);
        }
        break;
    default:
        // A track ride can only start on a closed path. Stopping it puts its trains back at their
        // starting places through buildTrains.
        if (on && R->path.closed) {
            R->running = 1;
        } else {
            R->running = 0;
            buildTrains(*R, C);
        }
        break;
    }
}

void RideSystem::releaseRideMeshes(CoasterRuntime& R) {
    // Lists every per-ride mesh handle; a new per-ride mesh must be added here or it outlives its
    // ride.
    for (render::MeshHandle* h :
         {&R.railsMesh, &R.tiesMesh, &R.chainMesh, &R.trackSupportsMesh, &R.stationDeckMesh, &R.stationStairsMesh,
          &R.stationGratesMesh, &R.slideChannelMesh, &R.slideWaterMesh, &R.channelSupportsMesh, &R.slideTowerMesh,
          &R.boatChannelMesh, &R.boatWaterMesh, &R.boatBeltMesh, &R.boatStationMesh, &R.motoTrackMesh,
          &R.motoBermsMesh, &R.motoFinishMesh, &R.queueFloorMesh, &R.queuePostsMesh, &R.queueFencesMesh,
          &R.queueBoothsMesh, &R.queueGlassMesh, &R.queueAwningMesh, &R.queueEntranceMesh})
        destroy(*h);
}

// [SECTION] Gates, station and supports

void RideSystem::rebuildStationAndQueue(uint64_t i) {
    if (i >= runtimes.size()) return;
    CoasterRuntime& R = runtimes[i];
    // Gates are invalidated first, so every early return below leaves the ride without gates,
    // queue changes or station.
    R.gates.valid = false;
    const Coaster* found = coasters->find(i);
    if (!found) return;
    const Coaster& C = *found;
    const glm::vec3 P = C.station;
    const float a = C.stationYaw;
    RideGates g;
    if (C.kind == FlatRide) {
        const FlatGateRow& row = kFlatGates[std::min<uint32_t>(C.flatType, kFlatRideTypeCount - 1)];
        // The row's ride-space points go through the same base transform used to place the ride,
        // and then their y is snapped to the ground.
        const glm::mat4 B = flatRideBaseTransform(P, a);
        g.entrance = glm::vec3(B * glm::vec4(row.entranceX, 0.0f, row.z, 1.0f));
        g.exit = glm::vec3(B * glm::vec4(row.exitX, 0.0f, row.z, 1.0f));
        g.entrance.y = groundBelow(g.entrance);
        g.exit.y = groundBelow(g.exit);
        g.entranceDir = glm::normalize(glm::vec3(B * glm::vec4(row.entranceDir, 0.0f)));
        g.exitDir = glm::normalize(glm::vec3(B * glm::vec4(row.exitDir, 0.0f)));
    } else if (C.kind == WaterSlide) {
        if (R.path.samples.size() < 2) return;
        // The slide entrance is 4.2 out from the station along yaw direction (sin a, 0, cos a).
        // The exit is 4 beyond the last sample along its level forward, falling back to -out when
        // that forward is vertical.
        const glm::vec3 out(std::sin(a), 0.0f, std::cos(a));
        g.entrance = P + 4.2f * out;
        g.entrance.y = groundBelow(g.entrance);
        g.entranceDir = out;
        const TrackSample& last = R.path.samples.back();
        const glm::vec3 f(last.forward.x, 0.0f, last.forward.z);
        g.exitDir = glm::length(f) > 0.001f ? glm::normalize(f) : -out;
        g.exit = last.position + 4.0f * g.exitDir;
        g.exit.y = groundBelow(g.exit);
    } else {
        size_t n = 0;
        while (n < C.pieces.size() && C.pieces[n].type == uint8_t(PieceType::Station)) ++n;
        if (n == 0) return;
        // M is the middle of the platform, half its length back from the station point. Example:
        // three station pieces of length 4 give half = 6.
        const float half = float(n) * pieceInfo(PieceType::Station).length / 2.0f;
        const glm::vec3 M = P + half * glm::vec3(-std::sin(a), 0.0f, -std::cos(a));
        // r is horizontal and perpendicular to the track. The entrance and exit stand 5.3 to
        // either side of the platform's middle, each facing outward.
        const glm::vec3 r(std::cos(a), 0.0f, -std::sin(a));
        g.entrance = M + 5.3f * r;
        g.exit = M - 5.3f * r;
        g.entrance.y = groundBelow(g.entrance);
        g.exit.y = groundBelow(g.exit);
        g.entranceDir = r;
        g.exitDir = -r;
    }
    g.valid = true;
    R.gates = g;

    // The maze is laid out from the entrance; without a layout the ride
    // keeps the plain entrance gate.
    R.queue.reset();
    // The old queue and its meshes are always dropped. A new maze is laid out only when enabled,
    // starting from the entrance just computed.
    for (render::MeshHandle* h : {&R.queueFloorMesh, &R.queuePostsMesh, &R.queueFencesMesh, &R.queueBoothsMesh,
                                  &R.queueGlassMesh, &R.queueAwningMesh, &R.queueEntranceMesh})
        destroy(*h);
    if (C.queue.mazeEnabled) {
        R.queue = layoutQueue(g.entrance, g.entranceDir, C.queue, terrain);
        const QueueMeshes m = buildQueueMeshes(*R.queue, C.queue.fenceStyle);
        R.queueFloorMesh = upload(m.floorMesh, "Cola: suelo");
        R.queuePostsMesh = upload(m.postsMesh, "Cola: postes");
        R.queueFencesMesh = upload(m.fencesMesh, "Cola: vallas");
        R.queueBoothsMesh = upload(m.boothsMesh, "Cola: cabinas");
        R.queueGlassMesh = upload(m.glassMesh, "Cola: cristales");
        R.queueAwningMesh = upload(m.awningMesh, "Cola: toldo");
        R.queueEntranceMesh = upload(m.entranceMesh, "Cola: entrada");
    }
    // rebuildStation needs the gates set above, so it runs last.
    rebuildStation(i);
}

void RideSystem::rebuildStation(uint64_t i) {
    if (i >= runtimes.size()) return;
    CoasterRuntime& R = runtimes[i];
    destroy(R.stationStairsMesh);
    destroy(R.stationGratesMesh);
    R.boardingPoints.clear();
    R.waitingPoints.clear();
    R.stairPoints.clear();
    R.stationGroundEdges.clear();
    const Coaster* C = coasters->find(i);
    // Only roller coasters get stairs, grates and boarding points, and only once the gates are
    // valid and the path has at least two samples.
    if (!C || C->kind != RollerCoaster || !R.gates.valid || R.path.samples.size() < 2) return;
    // Falls back to 2.4 when the physics spacing is near zero.
    const float spacing = R.physics.carSpacing > 0.1f ? R.physics.carSpacing : 2.4f;
    const glm::vec3 right(std::cos(C->stationYaw), 0.0f, -std::sin(C->stationYaw));
    StationMeshes m = buildStationMeshes(R.path, C->carsPerTrain, spacing, right, R.gates.entrance, terrain);
    // With no boarding spots the meshes are not uploaded and all the point lists stay empty.
    if (m.boardingSpots.empty()) return;
    R.stationStairsMesh = upload(m.stairs, "Estación: escaleras");
    R.stationGratesMesh = upload(m.grates, "Estación: rejillas");
    appendGroundEdges(R.stationGroundEdges, m.grates, *terrain);
    R.boardingPoints = std::move(m.boardingSpots);
    R.waitingPoints = std::move(m.approachSpots);
    R.stairPoints = std::move(m.stairPoints);
}

void RideSystem::rebuildSupports() {
    // Cleared first, so work inside this call cannot cause another rebuild in the same tick.
    supportsDirty = 0;
    geometryRevision += 1;
    // Gates, queues and stations are redone for every ride because they snap to ground that may
    // have moved.
    for (uint64_t i = 0; i < runtimes.size(); ++i)
        if (coasters->find(i)) rebuildStationAndQueue(i);

    TrackSpatialIndex index;
    for (uint64_t i = 0; i < runtimes.size(); ++i) {
        if (i >= coasters->coasters.size()) break;
        const CoasterRuntime& R = runtimes[i];
        // Every built track path is indexed with its ride number, so each ride's supports are
        // built with the other rides' paths in view.
        if (coasters->find(i) && R.builtVersion != 0 && R.kind != FlatRide) index.addPath(R.path, int32_t(i));
    }
    const uint64_t count = std::min<uint64_t>(runtimes.size(), coasters->coasters.size());
    for (uint64_t i = 0; i < count; ++i) {
        CoasterRuntime& R = runtimes[i];
        destroy(R.trackSupportsMesh);
        destroy(R.channelSupportsMesh);
        R.supportGroundEdges.clear();
        const Coaster* C = coasters->find(i);
        if (!C || R.builtVersion == 0 || R.kind == FlatRide) continue;
        if (R.kind == WaterSlide || R.kind == BoatRiver) {
            // The same half widths as the clearances in rebuildRide: 0.75 for slides and 1.15 for
            // boat channels.
            const float width = R.kind == WaterSlide ? 0.75f : 1.15f;
            const render::MeshData m =
                buildChannelSupports(R.path, *terrain, &index, int32_t(i), width, C->supportStyle);
            R.channelSupportsMesh = upload(m, "Canal: soportes");
            appendGroundEdges(R.supportGroundEdges, m, *terrain);
        } else {
            const render::MeshData m = buildTrackSupports(R.path, *terrain, &index, int32_t(i), C->supportStyle);
            R.trackSupportsMesh = upload(m, "Vía: soportes");
            appendGroundEdges(R.supportGroundEdges, m, *terrain);
        }
    }
}

// [SECTION] Queries

const CoasterRuntime* RideSystem::runtime(uint64_t i) const {
    // Null when the index is past the runtimes or the store no longer finds that ride, so a
    // deleted slot is never returned.
    if (i >= runtimes.size() || !coasters->find(i)) return nullptr;
    return &runtimes[i];
}

CoasterRuntime* RideSystem::runtime(uint64_t i) {
    // The non-const overload reuses the const checks and strips const from the result.
    return const_cast<CoasterRuntime*>(static_cast<const RideSystem&>(*this).runtime(i));
}

namespace {

// How far along the ray the terrain stops it; no limit when it meets no
// ground (sky, or no terrain).
float groundAlong(const terrain::TerrainGrid* terrain, const render::Ray& ray) {
    constexpr float kNoGround = std::numeric_limits<float>::infinity();
    if (!terrain) return kNoGround;
    // Ground further than 4000 along the ray counts as no ground.
    const std::optional<glm::vec3> hit = terrain->raycast(ray, 4000.0f);
    return hit ? glm::dot(ray.direction, *hit - ray.origin) : kNoGround;
}

} // namespace

// Picks the ride whose probe point lies nearest the eye along the ray, within that point's miss
// threshold. Points more than the threshold behind the first ground hit are hidden by terrain.
std::optional<uint64_t> RideSystem::pickRide(const render::Ray& ray, float radius) const {
    float best = 1e9f;
    std::optional<uint64_t> hit;
    const float ground = groundAlong(terrain, ray);
    auto consider = [&](glm::vec3 p, float threshold, uint64_t ride) {
        float along = 0.0f, miss = 0.0f;
        if (rayDistances(ray, p, along, miss) && miss < threshold && along < best && along < ground + threshold) {
            best = along;
            hit = ride;
        }
    };
    for (uint64_t i = 0; i < coasters->coasters.size(); ++i) {
        const Coaster* C = coasters->find(i);
        if (!C) continue;
        if (C->kind == FlatRide) {
            const FlatRideInfo& info = flatRideInfo(C->flatType);
            const float pickRadius =
                C->flatType == uint8_t(FlatRideType::FerrisWheel) ? 6.0f : 0.8f * info.radius;
            if (info.height > 0.5f)
                for (float h = 0.5f; h < info.height; h += 1.0f)
                    consider(C->station + glm::vec3(0.0f, h, 0.0f), pickRadius, i);
            continue;
        }
        const CoasterRuntime* R = runtime(i);
        if (!R) continue;
        // Every fourth sample is enough to probe a track. Station samples get a radius of at least
        // 6 so the platform is easy to hit.
        for (size_t k = 0; k < R->path.samples.size(); k += 4) {
            const TrackSample& s = R->path.samples[k];
            consider(s.position, (s.flags & kFlagStation) ? std::max(radius, 6.0f) : radius, i);
        }
        if (R->queue && R->queue->fullLength > 0.0f)
            for (float m = 0.0f; m < R->queue->fullLength; m += 1.0f)
                consider(pointAlongPolyline(R->queue->fullPath, m) + glm::vec3(0.0f, 0.8f, 0.0f), 1.6f, i);
    }
    return hit;
}

// Returns the ride and piece index of the best sample, scored by miss plus a small distance
// penalty.
std::optional<std::pair<uint64_t, uint64_t>> RideSystem::pickTrackPiece(const render::Ray& ray,
                                                                        float radius) const {
    float best = 1e9f;
    std::optional<std::pair<uint64_t, uint64_t>> hit;
    const float ground = groundAlong(terrain, ray);
    for (uint64_t i = 0; i < runtimes.size(); ++i) {
        const CoasterRuntime* R = runtime(i);
        if (!R || R->kind == FlatRide) continue;
        const size_t pieces = coasters->coasters[i].pieces.size();
        for (const TrackSample& s : R->path.samples) {
            // Closing samples and samples whose piece index is past the ride's piece list cannot
            // be picked as a piece.
            if ((s.flags & kFlagClosing) || s.piece >= pieces) continue;
            float along = 0.0f, miss = 0.0f;
            if (!rayDistances(ray, s.position, along, miss) || !(miss < radius) || !(along < ground + radius)) continue;
            // Example: a miss of 0.5 at distance 100 scores 2.5, but a miss of 1.0 at distance 20
            // scores 1.4 and wins.
            const float score = miss + 0.02f * along;
            if (score < best) {
                best = score;
                hit = std::pair<uint64_t, uint64_t>(i, s.piece);
            }
        }
    }
    return hit;
}

RideGates RideSystem::rideGates(uint64_t ride) const {
    const CoasterRuntime* R = runtime(ride);
    return R ? R->gates : RideGates{};
}

std::vector<glm::vec3> RideSystem::gatePoints() const {
    std::vector<glm::vec3> points;
    for (uint64_t i = 0; i < runtimes.size(); ++i) {
        const CoasterRuntime* R = runtime(i);
        if (!R || !R->gates.valid) continue;
        // Two points per ride with valid gates. When a queue maze exists, its entrance replaces
        // the gate entrance.
        points.push_back(R->queue ? R->queue->entrance : R->gates.entrance);
        points.push_back(R->gates.exit);
    }
    return points;
}

// t blends from the previous tick's state to the current one. swimmer selects a slider by id and
// falls back to the first slider when no id matches.
std::optional<glm::mat4> RideSystem::riderSeatTransform(uint64_t ride, uint64_t train, uint64_t seat, float t,
                                                        uint32_t swimmer) const {
    const CoasterRuntime* R = runtime(ride);
    if (!R) return std::nullopt;
    const Coaster& C = coasters->coasters[ride];
    if (C.kind == FlatRide) {
        const FlatRideType type = FlatRideType(C.flatType);
        if (seat >= flatRideSeatCount(type)) return std::nullopt;
        const glm::mat4 base = flatRideBaseTransform(C.station, C.stationYaw);
        const FlatRidePose pose = lerpFlatRidePose(R->flat.previousPose, R->flat.pose, t);
        return base * flatRideSeatTransform(type, pose, uint32_t(seat));
    }
    if (C.kind == WaterSlide) {
        const std::vector<Slider>& sliders = R->slide.sliders;
        if (sliders.empty()) return std::nullopt;
        const Slider* s = &sliders.front();
        for (const Slider& candidate : sliders)
            if (candidate.id == swimmer) s = &candidate;
        const TrackFrame F = R->path.frameAt(s->previousDistance + (s->distance - s->previousDistance) * t);
        // Tilting up by lean toward -right rolls the rider about the path's forward axis. The seat
        // is lifted 0.3 along that tilted up.
        const glm::vec3 y = F.up * std::cos(s->lean) - F.right * std::sin(s->lean);
        const glm::vec3 z = -F.forward;
        const glm::vec3 x = glm::cross(y, z);
        return glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(z, 0.0f),
                         glm::vec4(F.position + 0.3f * y, 1.0f));
    }
    if (train >= R->trains.size()) return std::nullopt;
    const Train& T = R->trains[train];
    // Four seats per car, so seat 9 is car 2, anchor 1.
    const uint64_t car = seat / 4;
    if (car >= T.cars) return std::nullopt;
    float previous = T.previousDistance;
    const float length = R->path.length();
    // A train crossing the lap's end must not sweep back through the circuit.
    if (R->path.closed && std::fabs(T.distance - previous) > 0.5f * length)
        previous += T.distance > previous ? length : -length;
    const float head = previous + (T.distance - previous) * t;
    const bool boat = C.kind == BoatRiver;
    // Boats take their own transform. Coaster cars sit carSpacing apart behind the head on the
    // path frame.
    const glm::mat4 M = boat ? carTransform(*R, T, uint32_t(car), head)
                             : poseToMatrix(R->path.frameAt(head - float(car) * T.carSpacing));
    const glm::vec3 anchor = (boat ? boatSeatAnchors : carSeatAnchors)[seat % 4];
    return glm::translate(M, anchor);
}

std::optional<SeatPose> RideSystem::flatRideSeatPose(uint64_t ride, float t, uint32_t seat) const {
    const CoasterRuntime* R = runtime(ride);
    if (!R) return std::nullopt;
    const Coaster& C = coasters->coasters[ride];
    if (C.kind != FlatRide) return std::nullopt;
    const FlatRideType type = FlatRideType(C.flatType);
    const glm::mat4 base = flatRideBaseTransform(C.station, C.stationYaw);
    const FlatRidePose pose = lerpFlatRidePose(R->flat.previousPose, R->flat.pose, t);
    const SeatPoint p = flatRideSeatPoint(type, pose, seat);
    SeatPose out;
    // The point uses w = 1 to take the base's translation. The directions use w = 0 and are
    // renormalised afterwards.
    out.position = glm::vec3(base * glm::vec4(p.point, 1.0f));
    out.forward = glm::normalize(glm::vec3(base * glm::vec4(p.facing, 0.0f)));
    out.up = glm::normalize(glm::vec3(base * glm::vec4(p.up, 0.0f)));
    return out;
}

void RideSystem::setRiders(uint64_t ride, std::vector<std::vector<uint32_t>> lists) {
    // Grows the table to cover the ride index, then replaces that ride's lists whole.
    if (riders.size() < ride + 1) riders.resize(ride + 1);
    riders[ride] = std::move(lists);
}

} // namespace zlvr::coasters
