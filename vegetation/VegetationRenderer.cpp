// Index
// [SECTION] Culling helpers
// [SECTION] Construction
// [SECTION] Plants
// [SECTION] Grass cache and drawing
// [SECTION] Grass scatter and ground cover

#include "vegetation/VegetationRenderer.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "engine/render/Frustum.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureToolkit.h"
#include "paths/PathGeometry.h"
#include "paths/PathNetwork.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainMaterials.h"
#include "vegetation/FoliageTextures.h"
#include "vegetation/PlantStore.h"
#include "water/WaterParkStore.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::vegetation {

// [SECTION] Culling helpers

namespace {

using Planes = render::FrustumPlanes;

// Builds the culling planes from the combined projection and view matrix. The projection takes the
// caller's aspect, so the planes follow the current viewport's proportions.
Planes sidePlanes(const render::CameraView& view, float aspect) {
    return render::frustumSidePlanes(view.projectionMatrix(aspect) * view.viewMatrix());
}

bool boxVisible(const Planes& planes, glm::vec3 lo, glm::vec3 hi) { return render::boxInFrustum(planes, lo, hi); }

// Per axis, lo - p is positive below the box and p - hi above it; clamping at zero leaves only the
// outside gaps, so any point inside gives 0. Example: p (0,0,0), lo (3,-1,4), hi (5,1,6) gives
// gaps (3,0,4) and a distance of 5.
float distanceToBox(glm::vec3 p, glm::vec3 lo, glm::vec3 hi) {
    return glm::length(glm::max(glm::max(lo - p, p - hi), glm::vec3(0.0f)));
}

// Ground-plane distance: the vec2's y component holds the world z.
float horizontal(glm::vec3 a, glm::vec2 b) { return std::hypot(a.x - b.x, a.z - b.y); }

// The white base colour leaves the look to the texture and the instance tint. The float param
// travels bit for bit in a uint32 field, so 1.0f is stored as its IEEE pattern rather than as the
// integer 1.
render::Material foliageMaterial(Handle<rhi::TextureTag> texture, float roughness, float param) {
    render::Material m;
    m.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    m.metallic = 0.0f;
    m.roughness = roughness;
    m.colourTexture = texture;
    m.shaderParam = std::bit_cast<uint32_t>(param);
    return m;
}

} // namespace

// [SECTION] Construction

VegetationRenderer::VegetationRenderer(render::Renderer& renderer, const PlantStore& plants,
                                       const terrain::TerrainGrid& terrain, const paths::PathNetwork& paths,
                                       const buildings::PlacedObjectStore& objects,
                                       const buildings::PieceCatalog& catalog)
    : renderer(renderer), plants(plants), terrain(terrain), paths(paths), objects(objects), catalog(catalog) {
    rhi::Device& device = *renderer.renderDevice();
    for (uint8_t kind = 0; kind < kFoliageKindCount; ++kind) {
        const std::vector<uint8_t> pixels = generateFoliageTexture(kind, kFoliageTextureSize);
        // Eight mip levels is the full chain of a 128 px texture: 128, 64, 32, 16, 8, 4, 2, 1.
        foliageTextures[kind] = device.createTexture({.width = kFoliageTextureSize,
                                                      .height = kFoliageTextureSize,
                                                      .mipLevels = 8,
                                                      .format = rhi::Format::RGBA8Srgb,
                                                      .usage = rhi::TextureUsage::Sampled,
                                                      .name = "Vegetación"});
        device.uploadTexture(foliageTextures[kind], pixels);
    }
    // Species are pushed in number order, so species[s] always matches species number s, which
    // drawPlants relies on when indexing by p.species.
    species.reserve(kSpeciesCount);
    for (uint8_t s = 0; s < kSpeciesCount; ++s) {
        species.push_back(buildSpecies(s));
        for (const SpeciesPart& p : species[s].nearParts)
            nearDraws[s].push_back({renderer.createMesh(p.mesh, "Planta"), p.material, p.sway});
        for (const SpeciesPart& p : species[s].farParts)
            farDraws[s].push_back({renderer.createMesh(p.mesh, "Planta LOD"), p.material, p.sway});
        // One instance list per part, sized here once; drawPlants only clears them, so the index i
        // of a draw always has a matching list and steady frames reuse its capacity.
        nearInstances[s].resize(nearDraws[s].size());
        farInstances[s].resize(farDraws[s].size());
    }
    grassNearMesh = renderer.createMesh(buildGrassTuftMesh(14, 2, 0.2f, 0.011f, 71), "Césped");
    grassFarMesh = renderer.createMesh(buildGrassTuftMesh(12, 1, 0.34f, 0.02f, 72), "Césped (lejos)");
}

// Releases exactly the meshes and textures the constructor made; the referenced renderer must
// still exist at this point.
VegetationRenderer::~VegetationRenderer() {
    for (uint8_t s = 0; s < kSpeciesCount; ++s) {
        for (const SpeciesDraw& d : nearDraws[s]) renderer.destroyMesh(d.mesh);
        for (const SpeciesDraw& d : farDraws[s]) renderer.destroyMesh(d.mesh);
    }
    renderer.destroyMesh(grassNearMesh);
    renderer.destroyMesh(grassFarMesh);
    rhi::Device& device = *renderer.renderDevice();
    for (Handle<rhi::TextureTag> t : foliageTextures) device.destroyTexture(t);
}

// The hash is only stored here; refreshGrassCache compares it at the next grass draw and drops
// every scattered cell when it differs.
void VegetationRenderer::setRideFootprints(std::vector<glm::vec2> points, uint64_t hash) {
    rideFootprints = std::move(points);
    footprintHash = hash;
}

void VegetationRenderer::draw(const render::CameraView& view, float aspect) {
    // The negated comparison also catches NaN, so a zero-height viewport giving an infinite or NaN
    // ratio falls back to 1.
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
    const Planes planes = sidePlanes(view, aspect);
    drawPlants(view, planes);
    drawGrass(view, planes);
}

// [SECTION] Plants

void VegetationRenderer::drawPlants(const render::CameraView& view, const Planes& planes) {
    for (uint8_t s = 0; s < kSpeciesCount; ++s) {
        for (auto& list : nearInstances[s]) list.clear();
        for (auto& list : farInstances[s]) list.clear();
    }
    plantsDrawn = 0;

    const glm::vec3 eye = view.eye;
    const float reach = 900.0f * distanceScale;
    const float cell = PlantStore::kCellSize;
    // Walks every store cell row by row, reading the grid as row * side + col, the same layout
    // PlantStore uses (cz * cellsPerSide + cx).
    const int32_t side = plants.cellsPerSide;
    for (int32_t row = 0; row < side; ++row) {
        for (int32_t col = 0; col < side; ++col) {
            const std::vector<uint32_t>& list = plants.grid[size_t(row) * size_t(side) + size_t(col)];
            if (list.empty()) continue;
            // Cells are padded by 6 m so that crowns reaching over the border count.
            const glm::vec3 lo(cell * float(col) - 6.0f, -50.0f, cell * float(row) - 6.0f);
            const glm::vec3 hi(cell * float(col) + 38.0f, 350.0f, cell * float(row) + 38.0f);
            // A whole cell is dropped when its nearest point lies beyond the reach or its box
            // fails the frustum test. Example: eye at (0,10,0), column 30, row 0: lo.x is 954, so
            // the distance is at least 954 > 900 and the cell's plants are never looked at.
            if (distanceToBox(eye, lo, hi) > reach || !boxVisible(planes, lo, hi)) continue;
            for (uint32_t index : list) {
                const PlantInstance& p = plants.plants[index];
                // Guards the species and per-species array indexing against any stored species
                // number outside the table.
                if (p.species >= kSpeciesCount) continue;
                const PlantSpecies& sp = species[p.species];
                const glm::vec3 base(p.x, p.y, p.z);
                const float d = glm::length(base - eye);
                if (d > distanceScale * sp.cullDistance) continue;
                // The box comes from the species bounds scaled by p.scale, with 1 m added to each
                // half extent. Example: bounds (-2,0,-2) to (2,10,2) at scale 1.5 give a centre
                // 7.5 m above the base and half extents (4,8.5,4).
                const glm::vec3 centre = base + p.scale * (sp.boundsMin + sp.boundsMax) * 0.5f;
                const glm::vec3 half = p.scale * (sp.boundsMax - sp.boundsMin) * 0.5f + glm::vec3(1.0f);
                if (!boxVisible(planes, centre - half, centre + half)) continue;

                ++plantsDrawn;
                // Built as translate * rotate * scale, so a vertex is scaled first, then turned by
                // yaw about Y, then moved to the plant's base.
                glm::mat4 model = glm::translate(glm::mat4(1.0f), base);
                model = glm::rotate(model, p.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
                model = glm::scale(model, glm::vec3(p.scale));
                const render::InstanceData instance{model, glm::vec4(plantTint(p.species, p.seed), 1.0f)};
                // Far parts are used only when the species has some and the eye distance exceeds
                // lodDistance; the same instance goes to every part of the chosen set, since all
                // parts share the plant's transform.
                auto& target = !farDraws[p.species].empty() && d > sp.lodDistance ? farInstances[p.species]
                                                                                  : nearInstances[p.species];
                for (auto& partList : target) partList.push_back(instance);
            }
        }
    }

    for (uint8_t s = 0; s < kSpeciesCount; ++s) {
        // Flower beds are too small and thin to throw a shadow worth its cost.
        const bool nearShadow = s != 4;
        // Near parts cast shadows except for species 4; every far part below passes true, whatever
        // its species.
        for (size_t i = 0; i < nearDraws[s].size(); ++i) {
            const SpeciesDraw& d = nearDraws[s][i];
            // shaderParam is the part's sway times the panel's wind, e.g. sway 0.3 with wind 2
            // gives 0.6.
            const float roughness = d.material == FoliageKind::Rock ? 0.85f : 0.75f;
            renderer.drawInstanced(d.mesh, nearInstances[s][i],
                                   foliageMaterial(foliageTextures[d.material], roughness, d.sway * wind), nearShadow);
        }
        for (size_t i = 0; i < farDraws[s].size(); ++i) {
            const SpeciesDraw& d = farDraws[s][i];
            const float roughness = d.material == FoliageKind::Rock ? 0.85f : 0.75f;
            renderer.drawInstanced(d.mesh, farInstances[s][i],
                                   foliageMaterial(foliageTextures[d.material], roughness, d.sway * wind), true);
        }
    }
}

// [SECTION] Grass cache and drawing

void VegetationRenderer::refreshGrassCache() {
    // Taken before cachedPathRevision is updated at the end, so one call both detects and records
    // a path change.
    const bool pathsChanged = paths.revision != cachedPathRevision;
    // The density is baked into the scattered cells: a new value from the panel
    // must rescatter them, or the slider would seem to do nothing.
    const uint64_t waterRevision = water ? water->revision : 0;
    // River lines are rebuilt only on a water revision change; dead rivers and those with fewer
    // than two points are left out. Each cover's bounds start at the first smoothed point and grow
    // to enclose every point in x and z.
    if (waterRevision != cachedWaterRevision) {
        riverCover.clear();
        if (water) {
            for (const water::River& river : water->rivers) {
                if (!river.alive || river.points.size() < 2) continue;
                RiverCover cover;
                cover.line = water::smoothRiverPath(river);
                cover.halfWidth = river.width * 0.5f;
                cover.boundsMin = cover.boundsMax = glm::vec2(cover.line.front().x, cover.line.front().z);
                for (const glm::vec3& p : cover.line) {
                    cover.boundsMin = glm::min(cover.boundsMin, glm::vec2(p.x, p.z));
                    cover.boundsMax = glm::max(cover.boundsMax, glm::vec2(p.x, p.z));
                }
                riverCover.push_back(std::move(cover));
            }
        }
    }
    // Any of the six inputs changing drops every scattered cell at once; the cells are then
    // rescattered over later frames within the per-frame budget.
    if (terrain.revision != cachedTerrainRevision || pathsChanged || objects.revision != cachedObjectRevision ||
        footprintHash != cachedFootprintHash || grassDensity != cachedGrassDensity ||
        waterRevision != cachedWaterRevision) {
        // Updated inside this block, after the river check above has already compared against the
        // old value in this same call.
        cachedWaterRevision = waterRevision;
        grassCells.clear();
        cachedTerrainRevision = terrain.revision;
        cachedFootprintHash = footprintHash;
        cachedGrassDensity = grassDensity;
    }
    // The walk surface is copied only when paths changed, so an unchanged network costs no copy
    // per frame.
    if (pathsChanged) walkSurface = *paths::sharedPathGeometry(paths).walkSurface;
    cachedPathRevision = paths.revision;
    cachedObjectRevision = objects.revision;
}

void VegetationRenderer::drawGrass(const render::CameraView& view, const Planes& planes) {
    // Cleared even with grass switched off, so a disabled frame draws no tufts and reports zero;
    // while off, the cache is not refreshed either.
    grassNear.clear();
    grassFar.clear();
    grassDrawn = 0;
    if (!grassOn) return;
    refreshGrassCache();

    const glm::vec3 eye = view.eye;
    const glm::vec3 target = view.target;
    // Grass is skipped when the eye is at least one radius above the ground and more than three
    // radii from the target. Example at 55 m: 60 m up and 200 m away (more than 165) draws none.
    const float radius = grassRadius;
    // From high above and far away the grass would be sub-pixel anyway.
    if (eye.y - terrain.heightAt(eye.x, eye.z) >= radius && glm::length(eye - target) > 3.0f * radius) return;

    const float c = kGrassCellSize;
    // floor keeps negative coordinates in the right cell. Example: target.x -3, radius 55, cells
    // of 8 m: columns floor(-58/8) = -8 through floor(52/8) = 6.
    const int32_t col0 = int32_t(std::floor((target.x - radius) / c));
    const int32_t col1 = int32_t(std::floor((target.x + radius) / c));
    const int32_t row0 = int32_t(std::floor((target.z - radius) / c));
    const int32_t row1 = int32_t(std::floor((target.z + radius) / c));
    // Cell centres out to one cell beyond the radius are kept so the fade at the rim reaches zero.
    const float rim = radius + c;
    const float fadeStart = 0.7f * radius;
    uint32_t scattered = 0;
    for (int32_t row = row0; row <= row1; ++row) {
        for (int32_t col = col0; col <= col1; ++col) {
            const glm::vec2 centre((float(col) + 0.5f) * c, (float(row) + 0.5f) * c);
            const float e = horizontal(target, centre);
            if (e > rim) continue;
            const glm::vec3 lo(centre.x - 0.5f * c, target.y - 60.0f, centre.y - 0.5f * c);
            const glm::vec3 hi(centre.x + 0.5f * c, target.y + 60.0f, centre.y + 0.5f * c);
            if (!boxVisible(planes, lo, hi)) continue;
            auto found = grassCells.find(cellKey(col, row));
            if (found == grassCells.end()) {
                // Only kCellsScatteredPerFrame new cells are built per frame; later missing cells
                // are skipped this frame and built on following frames, while cached cells still
                // draw.
                if (scattered >= kCellsScatteredPerFrame) continue;
                ++scattered;
                found = grassCells.emplace(cellKey(col, row), GrassCell{}).first;
                scatterGrass(col, row, found->second);
            }
            // Smoothstep fade from 0.7 r to the rim. Example r 55: fadeStart 38.5, rim 63; a
            // centre 50.75 m away gives s 0.5 and fade 0.5, at 38.5 m or nearer fade 1, at 63 m
            // fade 0.
            const float s = std::clamp((e - fadeStart) / (rim - fadeStart), 0.0f, 1.0f);
            const float fade = 1.0f - s * s * (3.0f - 2.0f * s);
            // Near or far is chosen by the eye's distance to the cell, not the target's: near
            // cells use every tuft with the near mesh, far cells only the widened quarter with the
            // far mesh.
            const bool nearTufts = horizontal(eye, centre) < 23.6f;
            const std::vector<render::InstanceData>& source =
                nearTufts ? found->second.nearList : found->second.farList;
            std::vector<render::InstanceData>& out = nearTufts ? grassNear : grassFar;
            // Towards the rim the tufts shrink into the ground instead of popping.
            for (const render::InstanceData& tuft : source) {
                out.push_back(tuft);
                // glm matrices are column-major, so model[1] is the tuft's Y axis: scaling it
                // lowers the height only, leaving the position column untouched.
                out.back().model[1] *= fade;
            }
        }
    }

    grassDrawn = uint32_t(grassNear.size() + grassFar.size());
    // Grass uses the wind alone as its sway parameter, and neither tuft list casts shadows.
    const render::Material material = foliageMaterial(foliageTextures[FoliageKind::GrassBlades], 0.9f, wind);
    renderer.drawInstanced(grassNearMesh, grassNear, material, false);
    renderer.drawInstanced(grassFarMesh, grassFar, material, false);
}

// [SECTION] Grass scatter and ground cover

void VegetationRenderer::scatterGrass(int32_t cx, int32_t cz, GrassCell& cell) const {
    // Density is clamped at 0.05 before the root. Density 1 gives 0.33 m spacing and n = int(8 /
    // 0.33) = 24, a 24 x 24 grid; density 4 gives 0.165 m and n = 48.
    const float spacing = 0.33f / std::sqrt(std::max(grassDensity, 0.05f));
    const int32_t n = std::max(1, int32_t(kGrassCellSize / spacing));
    const glm::vec2 origin(kGrassCellSize * float(cx), kGrassCellSize * float(cz));
    const glm::vec2 centre = origin + glm::vec2(0.5f * kGrassCellSize);

    // These cell-wide tests pick whether the costly per-tuft cover test runs at all; any stored
    // footprint forces it for every cell.
    const bool pathNear =
        !walkSurface.triangles.empty() && paths.nearestSegment({centre.x, 0.0f, centre.y}, 16.0f).has_value();
    bool objectNear = false;
    for (const buildings::PlacedObject& o : objects.objects) {
        if (!o.alive) continue;
        // An object whose piece index lies outside the catalog counts with radius 0, so only the 8
        // m margin applies.
        const float r = o.piece < catalog.pieces.size() ? catalog.pieces[o.piece].radius : 0.0f;
        if (std::hypot(o.x - centre.x, o.z - centre.y) < r + 8.0f) {
            objectNear = true;
            break;
        }
    }
    const bool testCover = pathNear || objectNear || !rideFootprints.empty() || waterNear(centre, kGrassCellSize);

    const float cellSize = terrain.cellSize;
    const float limit = terrain.extent();
    // An empty terrain gives last = -1, which the bounds check below uses to skip every point.
    const int32_t last = int32_t(terrain.size) - 1;
    cell.nearList.reserve(size_t(n) * size_t(n));
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t i = 0; i < n; ++i) {
            // Wrapping arithmetic: cells far outside the park still hash, without overflow.
            const uint32_t a = 1000u * uint32_t(cx) + uint32_t(i);
            // The hash inputs depend only on the cell, the grid indices and the key k passed to h.
            const uint32_t b = 1000u * uint32_t(cz) + uint32_t(r);
            const auto h = [&](uint32_t k) { return render::hash2DUnit(a, b, k); };
            // Point i of the row is offset inside its own spacing step. Example: cx 2, i 3,
            // spacing 0.33, h 0.5 gives x = 16 + 3.5 * 0.33 = 17.155.
            const float x = origin.x + (h(401) + float(i)) * spacing;
            const float z = origin.y + (h(402) + float(r)) * spacing;
            if (x < 0.0f || z < 0.0f || x > limit || z > limit || last < 0) continue;
            // The nearest terrain vertex, by rounding and clamping, supplies the splat and normal
            // tests.
            const int32_t si = std::clamp(int32_t(std::lround(x / cellSize)), 0, last);
            const int32_t sj = std::clamp(int32_t(std::lround(z / cellSize)), 0, last);
            if (terrain.sampleSplat(si, sj)[0] <= 149) continue;
            // A normal y of at least 0.8 limits the slope to about 36.9 degrees.
            if (terrain.vertexNormal(si, sj).y < 0.8f) continue;
            if (testCover && isGroundCovered({x, z}, 0.2f)) continue;

            // Sunk 0.01 m so the tuft's foot stays below the ground surface.
            glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(x, terrain.heightAt(x, z) - 0.01f, z));
            model = glm::rotate(model, 2.0f * glm::pi<float>() * h(404), glm::vec3(0.0f, 1.0f, 0.0f));
            model = glm::scale(model, glm::vec3(0.8f + 0.45f * h(403)));
            const glm::vec3 tint = terrain::grassTint(x, z) * (0.92f + 0.16f * h(405));
            cell.nearList.push_back({model, glm::vec4(tint, 1.0f)});
            // Keeps one grid point in four, staggered by row: row 0 takes i = 0, 4, 8, and row 1
            // takes i = 1, 5, 9.
            if ((i + 3 * r) % 4 == 0) {
                render::InstanceData wide = cell.nearList.back();
                // Columns 0 and 2 are the X and Z axes, so far tufts grow 1.5 times wider while
                // keeping their height.
                wide.model[0] *= 1.5f;
                wide.model[2] *= 1.5f;
                cell.farList.push_back(wide);
            }
        }
    }
}

void VegetationRenderer::setWater(const water::WaterParkStore* store) {
    water = store;
    // ~0 differs from the 0 used when no store is set, so even setting null clears the river lines
    // and the grass cells at the next draw.
    cachedWaterRevision = ~uint64_t(0);  // rebuild the river lines and rescatter
}

// A fountain's basin wall stands 1.6 m from its centre and is 0.12 m thick.
constexpr float kFountainBasinRadius = 1.75f;

// A coarse per-cell test: pools by half their diagonal, fountains by the basin radius, rivers by
// their bounds widened by half width. Example: a 10 x 24 pool with reach 8 counts within 13 + 8 =
// 21 m of its centre.
bool VegetationRenderer::waterNear(glm::vec2 centre, float reach) const {
    if (!water) return false;
    for (const water::Pool& pool : water->pools) {
        if (pool.alive && glm::distance(centre, {pool.centreX, pool.centreZ}) <
                              0.5f * std::hypot(pool.width, pool.length) + reach)
            return true;
    }
    for (const water::Fountain& f : water->fountains) {
        if (f.alive && glm::distance(centre, {f.x, f.z}) < kFountainBasinRadius + reach) return true;
    }
    for (const RiverCover& river : riverCover) {
        const float r = river.halfWidth + reach;
        if (centre.x > river.boundsMin.x - r && centre.x < river.boundsMax.x + r && centre.y > river.boundsMin.y - r &&
            centre.y < river.boundsMax.y + r)
            return true;
    }
    return false;
}

// The exact per-tuft test: pools are probed at p and at ±margin along x and z, fountains by
// distance, rivers by true distance to the smoothed centre line.
bool VegetationRenderer::inWater(glm::vec2 p, float margin) const {
    if (!water) return false;
    const glm::vec2 probes[5] = {p, p + glm::vec2(margin, 0.0f), p - glm::vec2(margin, 0.0f),
                                 p + glm::vec2(0.0f, margin), p - glm::vec2(0.0f, margin)};
    for (const glm::vec2 q : probes)
        if (water->poolAt(q)) return true;
    for (const water::Fountain& f : water->fountains) {
        if (f.alive && glm::distance(p, {f.x, f.z}) <= kFountainBasinRadius + margin) return true;
    }
    for (const RiverCover& river : riverCover) {
        float distance = 0.0f, height = 0.0f;
        if (water::nearestOnPolyline(river.line, p, distance, height) && distance <= river.halfWidth + margin)
            return true;
    }
    return false;
}

// Checks water, footprints, the walk surface and finally a downward pick against placed objects.
bool VegetationRenderer::isGroundCovered(glm::vec2 p, float margin) const {
    if (inWater(p, margin)) return true;
    for (size_t q = 0; q + 4 <= rideFootprints.size(); q += 4) {
        int positive = 0;
        for (size_t k = 0; k < 4; ++k) {
            const glm::vec2 c = rideFootprints[q + k];
            const glm::vec2 edge = rideFootprints[q + (k + 1) % 4] - c;
            // Counts the edges whose cross product puts p on their left or on the line.
            if (edge.x * (p.y - c.y) - edge.y * (p.x - c.x) >= 0.0f) ++positive;
        }
        // All four or none means p lies inside the quad whichever way it winds. Example: square
        // (0,0),(1,0),(1,1),(0,1) and p (0.5,0.5): every cross product is 0.5, so the count is 4.
        if (positive == 0 || positive == 4) return true;
    }
    if (!walkSurface.triangles.empty()) {
        // Paths get an extra 0.15 m beyond the margin; the five probes are p and ±m along x and z,
        // passed with y 0 and 1e9.
        const float m = margin + 0.15f;
        const glm::vec2 probes[5] = {p, p + glm::vec2(m, 0.0f), p - glm::vec2(m, 0.0f), p + glm::vec2(0.0f, m),
                                     p - glm::vec2(0.0f, m)};
        for (const glm::vec2 q : probes)
            if (walkSurface.contains({q.x, 0.0f, q.y}, 1e9f)) return true;
    }
    // A vertical ray from 10000 m down; any hit on a placed object counts as covered.
    const render::Ray down{{p.x, 10000.0f, p.y}, {0.0f, -1.0f, 0.0f}};
    return objects.pick(down, catalog).has_value();
}

} // namespace zlvr::vegetation
