// Index:
//   [SECTION] Tile texture
//   [SECTION] Pool meshes
//   [SECTION] Fountain meshes
//   [SECTION] River mesh
//   [SECTION] WaterMeshes
#include "water/WaterMeshes.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfaceTextures.h"
#include "engine/render/TextureToolkit.h"
#include "water/WaterRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::water {

namespace {

// This caps the water-grid cells per side, so a pool has at most 1025 x 1025 vertices and the
// 32-bit indices cannot overflow.
constexpr float kMaxPoolCells = 1024.0f;

// Returns v minus its floor: 2.75 gives 0.75, and -0.25 also gives 0.75.
float fract(float v) { return v - std::floor(v); }

} // namespace

// [SECTION] Tile texture

std::vector<uint8_t> generateTileTexture(uint32_t size) {
    // Every byte starts at 255. A size of 0 gives an empty buffer and skips both loops.
    render::RgbaImage image{size, std::vector<uint8_t>(size_t(size) * size * 4, 255)};
    const float n = float(size);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // a and b are the pixel's position in tile units, running 0 to 4 across the image. At
            // size 256 each tile is 64 pixels, so x = 100 gives b = 1.5625, column 1 and a fract
            // of 0.5625.
            const float a = float(y) / n * 4.0f;
            const float b = float(x) / n * 4.0f;
            const uint32_t column = uint32_t(b) % 4u;
            const uint32_t row = uint32_t(a) % 4u;
            // f is the distance to the nearest edge of this tile in tile units: 0 at an edge and
            // 0.5 at the centre.
            const float f = std::min({fract(b), 1.0f - fract(b), fract(a), 1.0f - fract(a)});
            // h has one value per column and row and weights the two blues below, so every pixel
            // of a tile shares its shade.
            const float h = render::hash2DUnit(column, row, 17);
            // Grout weight is 1 within 0.02 tile of an edge and 0 beyond 0.05, with a smoothstep
            // between. At 64 pixels per tile the grout is solid for about 1.3 pixels and fades out
            // by 3.2.
            const float t = std::clamp((f - 0.02f) / 0.03f, 0.0f, 1.0f);
            const float g = 1.0f - t * t * (3.0f - 2.0f * t); // grout weight
            const glm::vec3 tile = h * glm::vec3(0.3f, 0.65f, 0.82f) + (1.0f - h) * glm::vec3(0.2f, 0.55f, 0.75f);
            image.setPixelLinear(x, y, g * glm::vec3(0.85f) + (1.0f - g) * tile);
        }
    }
    // Moves the pixel buffer out of the image instead of copying it.
    return std::move(image.pixels);
}

// [SECTION] Pool meshes

PoolMeshParts buildPoolMeshesLocal(const Pool& pool) {
    PoolMeshParts parts;
    const float cx = pool.centreX;
    const float cz = pool.centreZ;
    const float w = pool.width;
    const float l = pool.length;
    const float hw = w / 2.0f;
    const float hl = l / 2.0f;
    const float x0 = cx - hw, x1 = cx + hw, z0 = cz - hl, z1 = cz + hl;
    // yF is the tiled floor, rimHeight - depth. yT, the top of the tiled walls, is 0.12 m above
    // the water surface at rimHeight.
    const float yF = pool.rimHeight - pool.depth;
    const float yT = pool.rimHeight + 0.12f;
    const float hT = yT - yF;

    // Tiles: texture coordinates in metres, one repeat (4 x 4 tiles) per metre.
    render::MeshData& t = parts.tiles;
    // The floor faces up and each wall's normal points into the pool (the z0 wall along +z, the x1
    // wall along -x). With uv in metres, a 10 x 16 floor spans 0..10 by 0..16, which is 160
    // repeats.
    render::addQuad(t, {x0, yF, z0}, {x1, yF, z0}, {x1, yF, z1}, {x0, yF, z1}, {0, 1, 0}, {0, 0}, {w, 0}, {w, l},
                    {0, l});
    render::addQuad(t, {x0, yF, z0}, {x1, yF, z0}, {x1, yT, z0}, {x0, yT, z0}, {0, 0, 1}, {0, 0}, {w, 0}, {w, hT},
                    {0, hT});
    render::addQuad(t, {x0, yF, z1}, {x1, yF, z1}, {x1, yT, z1}, {x0, yT, z1}, {0, 0, -1}, {0, 0}, {w, 0}, {w, hT},
                    {0, hT});
    render::addQuad(t, {x0, yF, z0}, {x0, yF, z1}, {x0, yT, z1}, {x0, yT, z0}, {1, 0, 0}, {0, 0}, {l, 0}, {l, hT},
                    {0, hT});
    render::addQuad(t, {x1, yF, z0}, {x1, yF, z1}, {x1, yT, z1}, {x1, yT, z0}, {-1, 0, 0}, {0, 0}, {l, 0}, {l, hT},
                    {0, hT});

    // Rim: a 0.45 m coping frame and a 0.1 m skirt down its outer edge.
    render::MeshData& r = parts.rim;
    // The coping frame reaches 0.45 m outside the tiled walls on every side; its top is 0.02 m
    // above yT and its bottom 0.3 m below it.
    const float X0 = x0 - 0.45f, X1 = x1 + 0.45f, Z0 = z0 - 0.45f, Z1 = z1 + 0.45f;
    const float yC0 = yT - 0.3f;
    const float yC1 = yT + 0.02f;
    const float yS = yF - 0.5f;
    auto box = [&](float ax, float ay, float az, float bx, float by, float bz) {
        render::addBoxMinMax(r, {ax, ay, az}, {bx, by, bz}, 0.5f, 0.02f);
    };
    // The two end boxes span the full outer width X0..X1, while the two side boxes span only
    // z0..z1 between them, so the corners are not covered twice.
    box(X0, yC0, Z0, X1, yC1, z0);
    box(X0, yC0, z1, X1, yC1, Z1);
    box(X0, yC0, z0, x0, yC1, z1);
    box(x1, yC0, z0, X1, yC1, z1);
    // The skirt walls are 0.1 m thick along the frame's outer edge and run from 0.5 m below the
    // floor up to the underside of the coping.
    box(X0, yS, Z0, X1, yC0, Z0 + 0.1f);
    box(X0, yS, Z1 - 0.1f, X1, yC0, Z1);
    box(X0, yS, Z0, X0 + 0.1f, yC0, Z1);
    box(X1 - 0.1f, yS, Z0, X1, yC0, Z1);

    // Water: a flat grid of about one cell per metre.
    render::MeshData& m = parts.water;
    // About one cell per metre; a pool read from a park file may be any
    // finite size, so the count is capped far beyond what the tool makes.
    auto cells = [](float metres) {
        // Truncates the size to whole cells, clamps negatives to 0, caps at kMaxPoolCells and
        // keeps at least 2. For example, 7.9 m gives 7, 1.5 m gives 2 and 5000 m gives 1024. A NaN
        // fails the comparison and also takes the cap.
        return std::max(2u, uint32_t(metres < kMaxPoolCells ? std::max(metres, 0.0f) : kMaxPoolCells));
    };
    const uint32_t nW = cells(w);
    const uint32_t nL = cells(l);
    m.vertices.reserve(size_t(nW + 1) * (nL + 1));
    // Vertices go row by row along the length, nW + 1 per row, so vertex (i, j) is at index i *
    // (nW + 1) + j, as the index loop below expects.
    for (uint32_t i = 0; i <= nL; ++i) {
        for (uint32_t j = 0; j <= nW; ++j) {
            const float u = float(j) / float(nW);
            const float v = float(i) / float(nL);
            m.vertices.push_back({{u * w - hw + cx, pool.rimHeight, v * l - hl + cz}, {0, 1, 0}, {u, v}});
        }
    }
    m.indices.reserve(size_t(nW) * nL * 6);
    for (uint32_t i = 0; i < nL; ++i) {
        for (uint32_t j = 0; j < nW; ++j) {
            const uint32_t a = i * (nW + 1) + j;
            const uint32_t b = (i + 1) * (nW + 1) + j;
            // a and a + 1 are neighbours in row i, and b and b + 1 are the same columns in row i +
            // 1; each cell becomes two triangles.
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return parts;
}

PoolMeshParts buildPoolMeshes(const Pool& pool) {
    PoolMeshParts parts = buildPoolMeshesLocal(pool);
    // An exact yaw of 0 returns the local meshes untouched.
    if (pool.yaw == 0.0f) return parts;
    const float c = std::cos(pool.yaw);
    const float s = std::sin(pool.yaw);
    // The inverse of the picking convention u = dx c - dz s, v = dx s + dz c.
    auto turn = [&](glm::vec3 p) { return glm::vec3(p.x * c + p.z * s, p.y, -p.x * s + p.z * c); };
    for (render::MeshData* mesh : {&parts.tiles, &parts.rim, &parts.water}) {
        for (render::Vertex& v : mesh->vertices) {
            // Only the horizontal offset from the centre is turned, and heights keep their values.
            // Normals get the same rotation, which has no scale, so their length is unchanged.
            const glm::vec3 rel = v.position - glm::vec3(pool.centreX, 0.0f, pool.centreZ);
            v.position = turn(rel) + glm::vec3(pool.centreX, 0.0f, pool.centreZ);
            v.normal = turn(v.normal);
        }
    }
    return parts;
}

// [SECTION] Fountain meshes

FountainMeshParts buildFountainMeshes(float jetHeight) {
    FountainMeshParts parts;

    render::MeshData& basin = parts.basin;
    // This is the half side of a regular 12-gon whose sides sit 1.6 m from the centre: 1.6 *
    // tan(15 degrees), about 0.43 m.
    const float halfSide = 1.6f * std::tan(15.0f * kPi / 180.0f);
    for (int i = 0; i < 12; ++i) {
        // a points at the middle of side i. Each wall box is centred 1.6 m out, with its local x
        // along the tangent and z along the radius; it is 0.6 m tall and 0.24 m thick.
        const float a = (float(i) + 0.5f) / 12.0f * 2.0f * kPi;
        const float ca = std::cos(a), sa = std::sin(a);
        render::addBox(basin, {1.6f * ca, 0.3f, 1.6f * sa}, {-sa, 0, ca}, {0, 1, 0}, {ca, 0, sa},
                       {halfSide, 0.3f, 0.12f}, 0.5f, 0.02f);
    }
    // The pedestal is 0.5 m square and 0.9 m tall, with its top at the jet's starting height.
    // Below it is a 0.08 m floor slab, 3.2 m square.
    render::addBox(basin, {0, 0.45f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.25f, 0.45f, 0.25f}, 0.5f, 0.02f);
    render::addBox(basin, {0, 0.04f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.6f, 0.04f, 1.6f}, 0.5f, 0.02f);

    // Jet: a surface of revolution, a thin column to jetHeight + 0.9 m at
    // b = 0.6, then an umbrella falling back outwards.
    render::MeshData& jet = parts.jet;
    // There are 17 rings (b = 0, 1/16 .. 1) of 11 vertices each. The 11th vertex repeats the first
    // position with u = 1, so the texture wraps round the ring.
    jet.vertices.reserve(17 * 11);
    for (int j = 0; j <= 16; ++j) {
        const float b = float(j) / 16.0f;
        // Below b = 0.6 the column rises linearly from 0.9 to jetHeight + 0.9 at radius 0.06.
        // Above it the radius grows by 3 per unit of b while a parabola lowers the height. For
        // jetHeight 2, the ring at b = 1 is at y = 0.36 * 2 + 0.9 = 1.62 with radius 1.26.
        const float y = (b < 0.6f ? b / 0.6f : 1.0f - 4.0f * (b - 0.6f) * (b - 0.6f)) * jetHeight + 0.9f;
        const float r = b < 0.6f ? 0.06f : 3.0f * (b - 0.6f) + 0.06f;
        for (int k = 0; k <= 10; ++k) {
            const float p = float(k) / 10.0f * 2.0f * kPi;
            const float cp = std::cos(p), sp = std::sin(p);
            // Normals are horizontal on every ring, the umbrella included.
            jet.vertices.push_back({{r * cp, y, r * sp}, {cp, 0, sp}, {float(k) / 10.0f, b}});
        }
    }
    jet.indices.reserve(16 * 10 * 6);
    for (uint32_t j = 0; j < 16; ++j) {
        for (uint32_t k = 0; k < 10; ++k) {
            // Vertex (j, k) is at 11 * j + k, so a + 11 is the same angle one ring up. Each quad
            // between rings j and j + 1 becomes two triangles.
            const uint32_t a = 11 * j + k;
            jet.indices.insert(jet.indices.end(), {a, a + 11, a + 1, a + 1, a + 11, a + 12});
        }
    }

    render::MeshData& water = parts.water;
    // The fan has 24 triangles around the centre with a 1.5 m radius at height 0.5. The uv maps
    // the disc into the unit square around (0.5, 0.5).
    for (int k = 0; k < 24; ++k) {
        const float q0 = float(k) / 24.0f * 2.0f * kPi;
        const float q1 = float(k + 1) / 24.0f * 2.0f * kPi;
        const float c0 = std::cos(q0), s0 = std::sin(q0), c1 = std::cos(q1), s1 = std::sin(q1);
        render::addTriangle(water, {0, 0.5f, 0}, {1.5f * c0, 0.5f, 1.5f * s0}, {1.5f * c1, 0.5f, 1.5f * s1},
                            {0, 1, 0}, {0.5f, 0.5f}, {0.5f + 0.5f * c0, 0.5f + 0.5f * s0},
                            {0.5f + 0.5f * c1, 0.5f + 0.5f * s1});
    }
    return parts;
}

// [SECTION] River mesh

render::MeshData buildRiverMesh(const River& river) {
    render::MeshData mesh;
    const std::vector<glm::vec3> P = smoothRiverPath(river);
    const size_t n = P.size();
    // Fewer than two path points gives an empty mesh, which rebuild skips.
    if (n < 2) return mesh;
    const float hs = river.width * 0.5f + 0.4f; // overlaps each bank by 0.4 m

    mesh.vertices.reserve(2 * n);
    float along = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        // along is the horizontal arc length so far and becomes uv.y, so the texture advances one
        // unit per metre of river whatever the sample spacing.
        if (i > 0) along += glm::length(glm::vec2(P[i].x - P[i - 1].x, P[i].z - P[i - 1].z));
        const glm::vec3& a = P[i > 0 ? i - 1 : 0];
        // The direction comes from the neighbours on both sides (one-sided at the ends) in the
        // horizontal plane; when they coincide it falls back to +z.
        const glm::vec3& b = P[std::min(i + 1, n - 1)];
        glm::vec2 d(b.x - a.x, b.z - a.z);
        const float len = glm::length(d);
        d = len > 1e-4f ? d / len : glm::vec2(0.0f, 1.0f);
        // side is d turned a quarter. Vertex 2i sits hs to one side of the path point and 2i + 1
        // hs to the other, both at the path point's height.
        const glm::vec2 side(-d.y, d.x);
        const glm::vec3& p = P[i];
        mesh.vertices.push_back({{p.x - side.x * hs, p.y, p.z - side.y * hs}, {0, 1, 0}, {0.0f, along}});
        mesh.vertices.push_back({{p.x + side.x * hs, p.y, p.z + side.y * hs}, {0, 1, 0}, {1.0f, along}});
    }
    mesh.indices.reserve((n - 1) * 6);
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t b = 2 * i;
        // Each step between path points i and i + 1 becomes two triangles over vertices 2i..2i +
        // 3.
        mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
    // Turns in the line can flip a triangle; every one must face up.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const glm::vec3& p0 = mesh.vertices[mesh.indices[t]].position;
        const glm::vec3& p1 = mesh.vertices[mesh.indices[t + 1]].position;
        const glm::vec3& p2 = mesh.vertices[mesh.indices[t + 2]].position;
        // This is the y part of the cross product of the triangle's two edges. A negative value
        // swaps two corners, which makes it positive or zero.
        if ((p1.z - p0.z) * (p2.x - p0.x) - (p1.x - p0.x) * (p2.z - p0.z) < 0.0f)
            std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
    }
    return mesh;
}

// [SECTION] WaterMeshes

namespace {

// The texture is fixed at 256 x 256 RGBA8 sRGB with 9 mip levels (256 down to 1), so pixels must
// hold 256 * 256 * 4 bytes.
Handle<rhi::TextureTag> createColourTexture(rhi::Device& device, const std::vector<uint8_t>& pixels, const char* name) {
    rhi::TextureDesc desc;
    desc.width = 256;
    desc.height = 256;
    desc.mipLevels = 9;
    desc.format = rhi::Format::RGBA8Srgb;
    desc.usage = rhi::TextureUsage::Sampled;
    desc.name = name;
    const Handle<rhi::TextureTag> texture = device.createTexture(desc);
    device.uploadTexture(texture, pixels);
    return texture;
}

} // namespace

WaterMeshes::WaterMeshes(render::Renderer& r, WaterRenderer& w, const WaterParkStore& s)
    : renderer(&r), waterRenderer(&w), store(&s) {
    rhi::Device& device = r.rhiDevice();
    // A constructor that throws runs no destructor. So if the second texture fails, the tile
    // texture created above is destroyed here before the exception goes on.
    tileTexture = createColourTexture(device, generateTileTexture(256), "Piscina: azulejos");
    try {
        stoneTexture = createColourTexture(device, paths::makeSurfaceTexture(0, 256), "Piscina: piedra");
    } catch (...) {
        device.destroyTexture(tileTexture);
        throw;
    }
}

WaterMeshes::~WaterMeshes() {
    // Every mesh handle and both textures are released through the renderer and its device, so the
    // renderer must still be alive at this point.
    renderer->destroyMesh(riverPreview);
    clearMeshes();
    renderer->destroyMesh(poolPreview);
    rhi::Device& device = renderer->rhiDevice();
    device.destroyTexture(tileTexture);
    device.destroyTexture(stoneTexture);
}

// Both materials are built by value on each call, and draw fetches each once per frame for all
// features.
render::Material WaterMeshes::tileMaterial() const {
    render::Material m;
    m.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    m.metallic = 0.0f;
    m.roughness = 0.15f;
    m.colourTexture = tileTexture;
    return m;
}

render::Material WaterMeshes::stoneMaterial() const {
    render::Material m;
    m.colour = {1.35f, 1.3f, 1.25f, 1.0f};
    m.metallic = 0.0f;
    m.roughness = 0.75f;
    m.colourTexture = stoneTexture;
    return m;
}

// Destroys every feature mesh and empties the lists but leaves builtRevision alone. draw therefore
// will not refill them until the store's revision changes again. Previews and textures stay.
void WaterMeshes::clearMeshes() {
    for (render::MeshHandle h : riverMeshes) renderer->destroyMesh(h);
    for (const PoolMeshSet& p : poolMeshes) {
        renderer->destroyMesh(p.tiles);
        renderer->destroyMesh(p.rim);
        renderer->destroyMesh(p.water);
    }
    for (const FountainMeshSet& f : fountainMeshes) {
        renderer->destroyMesh(f.basin);
        renderer->destroyMesh(f.jet);
        renderer->destroyMesh(f.water);
    }
    riverMeshes.clear();
    poolMeshes.clear();
    fountainMeshes.clear();
}

// Builds one set per alive feature from scratch, in store order. Dead pools, fountains and rivers
// get no entry, and a river strip without indices is skipped.
void WaterMeshes::rebuild() {
    clearMeshes();
    for (const Pool& pool : store->pools) {
        if (!pool.alive) continue;
        const PoolMeshParts parts = buildPoolMeshes(pool);
        // The pool's width and length are kept with its handles for the water submission in draw.
        poolMeshes.push_back({renderer->createMesh(parts.tiles, "Piscina: azulejos"),
                              renderer->createMesh(parts.rim, "Piscina: borde"),
                              renderer->createMesh(parts.water, "Piscina: agua"), pool.width, pool.length});
    }
    for (const Fountain& f : store->fountains) {
        if (!f.alive) continue;
        const FountainMeshParts parts = buildFountainMeshes(f.size);
        // Fountain meshes stand at the origin, and the stored position becomes their translation
        // in draw.
        fountainMeshes.push_back({renderer->createMesh(parts.basin, "Fuente"),
                                  renderer->createMesh(parts.jet, "Fuente: chorro"),
                                  renderer->createMesh(parts.water, "Fuente: agua"), f.x, f.y, f.z});
    }
    for (const River& river : store->rivers) {
        if (!river.alive) continue;
        const render::MeshData mesh = buildRiverMesh(river);
        if (!mesh.indices.empty()) riverMeshes.push_back(renderer->createMesh(mesh, "Río: agua"));
    }
    // The revision is recorded last, so if a createMesh call above throws, the old value stays and
    // the next draw rebuilds again.
    builtRevision = store->revision;
}

void WaterMeshes::draw() {
    // Any change to the store, including one made by assign, causes a full rebuild before drawing.
    if (store->revision != builtRevision) rebuild();
    // Pool and river meshes are already in world coordinates, so they draw with the identity
    // matrix.
    const glm::mat4 identity(1.0f);
    const render::Material tile = tileMaterial();
    const render::Material stone = stoneMaterial();
    for (const PoolMeshSet& p : poolMeshes) {
        renderer->drawMesh(p.tiles, identity, tile);
        renderer->drawMesh(p.rim, identity, stone);
        // Pool water passes the pool's width and length. Rivers below pass 1 x 1, and their uv
        // already runs in metres along the flow.
        waterRenderer->submit(p.water, identity, kStillWater, {p.width, p.length}, 1.0f,
                              {0.08f, 0.45f, 0.55f, 0.55f});
    }
    for (render::MeshHandle h : riverMeshes)
        waterRenderer->submit(h, identity, kFlowingWater, {1.0f, 1.0f}, 0.7f, {0.08f, 0.32f, 0.38f, 0.72f});
    for (const FountainMeshSet& f : fountainMeshes) {
        // One translation places all three fountain meshes at the fountain's position.
        const glm::mat4 m = glm::translate(identity, {f.x, f.y, f.z});
        renderer->drawMesh(f.basin, m, stone);
        waterRenderer->submit(f.water, m, kStillWater, {3.0f, 3.0f}, 1.0f, {0.08f, 0.45f, 0.55f, 0.6f});
        waterRenderer->submit(f.jet, m, kJetWater, {1.0f, 1.0f}, 1.0f, {0.7f, 0.85f, 0.95f, 0.55f});
    }
}

void WaterMeshes::drawPoolPreview(const Pool& pool, bool valid) {
    // The key starts as the default pool in poolPreviewPool, and the null-handle test forces a
    // build on the first call whatever the key holds.
    const Pool& cached = poolPreviewPool;
    // The depth does not show in the surface, so it is not part of the key.
    const bool changed = cached.centreX != pool.centreX || cached.centreZ != pool.centreZ ||
                         cached.width != pool.width || cached.length != pool.length || cached.yaw != pool.yaw ||
                         cached.rimHeight != pool.rimHeight;
    if (poolPreview.isNull() || changed) {
        // The old preview is destroyed before its replacement is created, so only one pool preview
        // mesh exists at a time.
        renderer->destroyMesh(poolPreview);
        poolPreview = renderer->createMesh(buildPoolMeshes(pool).water, "Piscina: vista previa");
        poolPreviewPool = pool;
    }
    const glm::vec4 colour = valid ? glm::vec4(0.2f, 0.9f, 0.5f, 0.55f) : glm::vec4(0.9f, 0.2f, 0.2f, 0.55f);
    // A 0.3 m upward translation lifts the surface above the rim height.
    waterRenderer->submit(poolPreview, glm::translate(glm::mat4(1.0f), {0.0f, 0.3f, 0.0f}), kStillWater,
                          {pool.width, pool.length}, 1.0f, colour);
}

void WaterMeshes::drawRiverPreview(const River& river) {
    if (river.points.size() < 2) return;
    // The strip is rebuilt when the point count, the last point or the width differs from the
    // cached values. A change to any other point, or to the depth alone, keeps the cached strip.
    if (riverPreview.isNull() || riverPreviewPointCount != river.points.size() ||
        riverPreviewLastPoint != river.points.back() || riverPreviewWidth != river.width) {
        renderer->destroyMesh(riverPreview);
        // The handle is reset to null so that if no mesh is created, the check below returns
        // without submitting.
        riverPreview = {};
        const render::MeshData mesh = buildRiverMesh(river);
        if (!mesh.vertices.empty()) riverPreview = renderer->createMesh(mesh, "Río: vista previa");
        riverPreviewPointCount = river.points.size();
        riverPreviewLastPoint = river.points.back();
        riverPreviewWidth = river.width;
    }
    if (riverPreview.isNull()) return;
    waterRenderer->submit(riverPreview, glm::translate(glm::mat4(1.0f), {0.0f, 0.4f, 0.0f}), kFlowingWater,
                          {1.0f, 1.0f}, 1.0f, {0.2f, 0.9f, 0.5f, 0.55f});
}

} // namespace zlvr::water
