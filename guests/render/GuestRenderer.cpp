// [SECTION] Staff figures
// [SECTION] Mesh simplification
// [SECTION] Construction
// [SECTION] Per-person builders
// [SECTION] Frame
// [SECTION] Draw submission, marker and gates

#include "guests/render/GuestRenderer.h"

#include "engine/render/CameraView.h"
#include "engine/render/Frustum.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "guests/GuestPopulation.h"
#include "guests/GuestSystem.h"
#include "guests/render/FaceParts.h"
#include "guests/render/PersonMeshes.h"
#include "management/ManagementState.h"
#include "paths/PathNetwork.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

namespace zlvr::guests {

namespace {

// Scales first, then turns about the vertical axis by yaw, then moves to position, so the model's
// origin lands exactly on position and the scale never stretches the offset.
glm::mat4 placed(glm::vec3 position, float yaw, float scale) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), position), yaw, yAxis), glm::vec3(scale));
}

// The two records of a character figure.
void appendCharacter(std::vector<render::InstanceData>& list, const glm::mat4& model, glm::vec3 colourA,
                     float variantAngle, glm::vec3 colourB, float variantScale, glm::vec4 clip, glm::vec2 head,
                     float seated) {
    // Each figure takes two consecutive entries, so the per-model lists hold an even count and
    // their order must be kept. The first entry carries the placement and colourA, with the hue
    // turn in w.
    list.push_back({model, glm::vec4(colourA, variantAngle)});
    // The second entry reuses a matrix as four vec4 slots: colourB with brightness, the sampled
    // clip as returned by the library, the two head-turn values, and a seated flag in the last w
    // (1 for riders, 0 otherwise). All other slots stay zero.
    glm::mat4 extra(0.0f);
    extra[0] = glm::vec4(colourB, variantScale);
    extra[1] = clip;
    extra[2] = glm::vec4(head, 0.0f, 0.0f);
    extra[3] = glm::vec4(0.0f, 0.0f, 0.0f, seated);
    list.push_back({extra, glm::vec4(1.0f)});
}

// Roughness per figure part index, following the constructor's mapping. Indices 21–23 are the
// face's eye whites, irises and pupils (glossy 0.12), 24 the ears and lids, 25–26 the two brows
// (0.62), and 27 upward the four mouths (0.5). Any index not listed, for example 0 or 17, falls
// back to a matte 0.88.
float partRoughness(uint32_t part) {
    if (part >= 21 && part <= 23) return 0.12f;
    if (part == 5 || part == 6) return 0.45f;
    if ((part >= 12 && part <= 16) || part == 25 || part == 26) return 0.62f;
    if (part == 10 || part == 11 || part == 24 || part >= 27) return 0.5f;
    return 0.88f;
}

} // namespace

// [SECTION] Staff figures

void collectStaffFigures(const management::ManagementState& state, std::vector<StaffFigure>& out) {
    for (const management::StaffMember& m : state.staff) {
        // Dead staff records are skipped rather than drawn.
        if (!m.alive) continue;
        StaffFigure f;
        f.position = m.position;
        f.yaw = m.yaw;
        f.animPhase = m.animPhase;
        // Idle means patrolling without work for at least 12 s; the marker renderer draws its
        // sleep marks under the same test.
        const bool idle = m.phase == management::Patrolling && m.idleTime >= 12.0f;
        // The conditional applies to the whole || expression, so the figure stands (moving 0) when
        // working or idle and walks otherwise.
        f.moving = m.phase == management::Working || idle ? 0 : 1;
        f.working = m.phase == management::Working;
        if (m.kind == management::Cleaner) {
            f.shirtColor = {0.12f, 0.45f, 0.15f};
            f.trousersColor = {0.08f, 0.2f, 0.08f};
        } else {
            // Anything that is not a cleaner gets the orange shirt and blue trousers.
            f.shirtColor = {0.95f, 0.45f, 0.05f};
            f.trousersColor = {0.06f, 0.1f, 0.3f};
        }
        f.seed = m.seed;
        // Marks a staff member, so a character figure is drawn with a worker model rather than a
        // guest model; running stays 0, because staff are only ever drawn walking or standing.
        f.workerModel = 1;
        f.running = 0;
        out.push_back(f);
    }
}

// [SECTION] Mesh simplification

render::MeshData simplifyMesh(const render::MeshData& mesh, float cell) {
    // Mixes the three cell coordinates by multiplying each by its own constant and xoring the
    // results. A collision only costs a comparison, since the map still compares whole keys.
    struct KeyHash {
        size_t operator()(const glm::ivec3& k) const {
            return size_t(uint32_t(k.x) * 73856093u ^ uint32_t(k.y) * 19349663u ^ uint32_t(k.z) * 83492791u);
        }
    };
    std::unordered_map<glm::ivec3, uint32_t, KeyHash> clusterOf;
    std::vector<uint32_t> cluster(mesh.vertices.size());
    std::vector<glm::vec3> positionSum, normalSum;
    std::vector<uint32_t> count;
    // First pass: each vertex goes to the cell that holds it. A new cell gets the next cluster
    // number and zeroed sums, so cluster numbers run from 0 upward in first-seen order.
    for (size_t v = 0; v < mesh.vertices.size(); ++v) {
        const glm::vec3 p = mesh.vertices[v].position;
        // floor rather than truncation keeps cells the same size across zero. With cell 0.04, x =
        // 0.05 falls in cell 1 and x = -0.01 in cell -1, whereas truncation would put both -0.039
        // and 0.039 into cell 0.
        const glm::ivec3 key(int32_t(std::floor(p.x / cell)), int32_t(std::floor(p.y / cell)),
                             int32_t(std::floor(p.z / cell)));
        const auto [it, added] = clusterOf.emplace(key, uint32_t(positionSum.size()));
        if (added) {
            positionSum.emplace_back(0.0f);
            normalSum.emplace_back(0.0f);
            count.push_back(0);
        }
        cluster[v] = it->second;
        positionSum[it->second] += p;
        normalSum[it->second] += mesh.vertices[v].normal;
        ++count[it->second];
    }

    render::MeshData out;
    // Second pass: each triangle is re-indexed onto clusters. Indices past the vertex list are
    // skipped, and triangles with two corners in one cell have collapsed to a line or a point and
    // are dropped. A trailing group of fewer than three indices is ignored by the loop bound.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (i0 >= cluster.size() || i1 >= cluster.size() || i2 >= cluster.size()) continue;
        const uint32_t a = cluster[i0], b = cluster[i1], c = cluster[i2];
        if (a == b || b == c || a == c) continue;
        out.indices.insert(out.indices.end(), {a, b, c});
    }
    // If clustering removed every triangle, for example on a part smaller than one cell, the
    // original mesh is returned so the part does not vanish.
    if (out.indices.empty()) return mesh;
    // Output vertices are the clusters in cluster order, so the re-indexed triangles point
    // straight at them. Clusters used by no kept triangle stay in the list unreferenced.
    out.vertices.resize(positionSum.size());
    for (size_t k = 0; k < positionSum.size(); ++k) {
        const float len = glm::length(normalSum[k]);
        // count is at least 1 for every cluster, because a cluster is only created while a vertex
        // is being added to it.
        out.vertices[k].position = positionSum[k] / float(count[k]);
        // Opposing normals inside one cell can cancel out; such a cluster falls back to straight
        // up. UVs are zeroed.
        out.vertices[k].normal = len > 1e-5f ? normalSum[k] / len : glm::vec3(0.0f, 1.0f, 0.0f);
        out.vertices[k].uv = glm::vec2(0.0f);
    }
    return out;
}

// [SECTION] Construction

GuestRenderer::GuestRenderer(render::Renderer& renderer_, GuestPopulation& population_, GuestSystem& system_,
                             paths::PathNetwork& paths_, const std::filesystem::path& charactersFolder)
    : renderer(renderer_), population(population_), system(system_), paths(paths_) {
    // Without a folder no library exists: characters stays null and the three list sets stay
    // empty, which hasCharacterModels reports as no models.
    if (!charactersFolder.empty()) {
        characters = makeCharacterLibrary(renderer, charactersFolder);
        const size_t n = characters->modelCount();
        // One instance list per model for each distance band, indexed by model number.
        nearLists.resize(n);
        mainLists.resize(n);
        farLists.resize(n);
    }

    // A low cylinder used as a proxy shadow caster for distant characters, whose far mesh is
    // submitted without shadows.
    shadowMesh = renderer.createMesh(render::makeCylinder(0.2f, 1.55f, 8), "Visitante: sombra");

    // Once characters exist, procedural figures are only seen far away: the
    // clustered parts cost a fraction of the triangles.
    const StandingPersonMeshes standing = buildStandingPerson();
    const FaceMeshes face = buildFaceParts();
    const bool simplified = hasCharacterModels();
    uint64_t simplifiedTriangles = 0, originalTriangles = 0;
    // Part index i maps onto the builders' meshes. Indices 0–15 take standing parts 0–15, indices
    // 16–20 take standing parts 17–21 (standing part 16 is left out), and 21 onward take face
    // parts from 0 upward; partRoughness relies on this mapping.
    for (uint32_t i = 0; i < FigurePartCount; ++i) {
        const render::MeshData& part = i <= 15 ? standing[i] : i <= 20 ? standing[i + 1] : face[i - 21];
        // Simplification runs only when character models exist, with a 0.04 m cell. The triangle
        // totals before and after are logged once.
        if (simplified) {
            const render::MeshData farPart = simplifyMesh(part, 0.04f);
            simplifiedTriangles += farPart.indices.size() / 3;
            originalTriangles += part.indices.size() / 3;
            partMeshes[i] = renderer.createMesh(farPart, "Visitante (lejos)");
        } else {
            partMeshes[i] = renderer.createMesh(part, "Visitante");
        }
    }
    if (simplified) spdlog::info("Visitantes lejanos: {} triángulos en vez de {}", simplifiedTriangles, originalTriangles);

    // Selection marker: a double pyramid of eight triangles. Each edge of a 0.3 m waist square is
    // joined to an apex 0.25 m above and to another 0.25 m below the origin.
    render::MeshData marker;
    const glm::vec3 waist[4] = {{0.15f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.15f}, {-0.15f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.15f}};
    for (int k = 0; k < 4; ++k) {
        const glm::vec3 a = waist[k], b = waist[(k + 1) % 4];
        const glm::vec3 mid = (a + b) * 0.5f;
        render::addTriangle(marker, a, b, {0.0f, 0.25f, 0.0f}, mid + glm::vec3(0.0f, 0.1f, 0.0f), {0, 0}, {1, 0},
                            {0.5f, 1});
        render::addTriangle(marker, a, b, {0.0f, -0.25f, 0.0f}, mid - glm::vec3(0.0f, 0.1f, 0.0f), {0, 0}, {1, 0},
                            {0.5f, 1});
    }
    markerMesh = renderer.createMesh(marker, "Visitante: marcador");

    // Bubble background: a unit sphere flattened to a disc 0.44 m across and 0.04 m thick.
    render::MeshData disc = render::makeSphere(1.0f, 20, 8);
    for (render::Vertex& v : disc.vertices) v.position *= glm::vec3(0.22f, 0.22f, 0.02f);
    bubbleMesh = renderer.createMesh(disc, "Viñeta: fondo");
    for (uint32_t k = 0; k < kThoughtIconCount; ++k)
        iconMeshes[k] = renderer.createMesh(buildThoughtIconMesh(uint8_t(k)), "Viñeta: icono");

    const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    render::MeshData stone, sign;
    // Gateway, built facing along z: two 1.4 m square pillars rising from 0 to 6.5 m at x = ±4.2,
    // caps up to 7 m, and a 9.8 m lintel spanning 5.2 to 6.2 m in height.
    for (float x : {-4.2f, 4.2f}) {
        render::addBox(stone, {x, 3.25f, 0.0f}, X, Y, Z, {0.7f, 3.25f, 0.7f}, 1.0f, 0.02f);
        render::addBox(stone, {x, 6.75f, 0.0f}, X, Y, Z, {0.9f, 0.25f, 0.9f}, 1.0f, 0.02f);
    }
    render::addBox(stone, {0.0f, 5.7f, 0.0f}, X, Y, Z, {4.9f, 0.5f, 0.5f}, 1.0f, 0.02f);
    // The sign is a separate mesh so it can take the gate's mode colour. It is a 6.4 by 1.6 m
    // board spanning 6.2 to 7.8 m, with five small blocks standing on its top.
    render::addBox(sign, {0.0f, 7.0f, 0.0f}, X, Y, Z, {3.2f, 0.8f, 0.2f}, 1.0f, 0.02f);
    for (float x : {-2.6f, -1.3f, 0.0f, 1.3f, 2.6f})
        render::addBox(sign, {x, 8.1f, 0.0f}, X, Y, Z, {0.3f, 0.3f, 0.1f}, 1.0f, 0.02f);
    gateStoneMesh = renderer.createMesh(stone, "Entrada: piedra");
    gateSignMesh = renderer.createMesh(sign, "Entrada: cartel");
}

// Frees every mesh made in the constructor; the library is released last.
GuestRenderer::~GuestRenderer() {
    for (render::MeshHandle& m : partMeshes) renderer.destroyMesh(m);
    for (render::MeshHandle& m : iconMeshes) renderer.destroyMesh(m);
    renderer.destroyMesh(markerMesh);
    renderer.destroyMesh(gateStoneMesh);
    renderer.destroyMesh(gateSignMesh);
    renderer.destroyMesh(shadowMesh);
    renderer.destroyMesh(bubbleMesh);
    characters.reset();
}

// [SECTION] Per-person builders

bool GuestRenderer::addCharacterFigure(glm::vec3 position, float yaw, float scale, glm::vec3 colourA,
                                       glm::vec3 colourB, const FigureAnimation& anim) {
    // Returns false when no character can be drawn: no models, a model index out of range, or a
    // figure beyond the character distance limit. The caller then draws a procedural figure
    // instead. True means the person is handled, even if nothing was queued.
    if (!hasCharacterModels() || anim.model >= characters->modelCount()) return false;
    const glm::vec3 toFigure = position - context.eye;
    const float d2 = glm::dot(toFigure, toFigure);
    if (d2 > context.characterLimitSq) return false;
    // Frustum test on a 1.2 m wide box reaching from position up to 2.2 m times the scale.
    const bool visible = render::boxInFrustum(context.planes, position - glm::vec3(0.6f, 0.0f, 0.6f),
                                              position + glm::vec3(0.6f, 2.2f * scale, 0.6f));
    // Beyond the main band the character uses its far mesh, which casts no shadow. A scaled shadow
    // cylinder is therefore queued even when the figure is off screen, and an off-screen far
    // figure stops here. Closer figures are queued whatever the frustum says, since their own
    // meshes cast shadows.
    if (d2 >= context.characterMainLimitSq) {
        figures.shadowProxies.push_back(
            {glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale)), glm::vec4(1.0f)});
        if (!visible) return true;
    }
    const CharacterModel& model = characters->models[anim.model];
    // Band choice by squared distance. The near list is used only when nearRadius is positive, the
    // model has a near mesh and the figure is inside the radius. Otherwise the main list is used
    // inside the main limit, and the far list beyond it.
    std::vector<render::InstanceData>* list = &farLists[anim.model];
    if (nearRadius > 0.0f && model.hasNear && d2 < context.nearRadiusSq) list = &nearLists[anim.model];
    else if (d2 < context.characterMainLimitSq) list = &mainLists[anim.model];
    // The clip is sampled looping at clipTime; standing figures get no head turn and are not
    // seated.
    appendCharacter(*list, placed(position, yaw, scale), colourA, anim.variantAngle, colourB, anim.variantScale,
                    model.sampleLoop(anim.clip, anim.clipTime), glm::vec2(0.0f), 0.0f);
    return true;
}

bool GuestRenderer::addProceduralFigure(glm::vec3 position, float yaw, float phase, bool walking,
                                        const PersonAppearance& app, uint8_t mood, bool sick) {
    // Forwards to the free builder with this frame's part lists and context, passing its result
    // through.
    return guests::addProceduralFigure(figures, context, position, yaw, phase, walking, app, mood, sick);
}

// [SECTION] Frame

void GuestRenderer::drawGuests(float clock) {
    const bool withModels = hasCharacterModels();
    for (uint32_t gi = 0; gi < population.guests.size(); ++gi) {
        const Guest& g = population.guests[gi];
        // Riders are handled by drawRiders; poses that are not visible are skipped.
        if (!g.alive || g.state == OnRide) continue;
        const GuestPose pose = system.guestPose(gi);
        if (!pose.visible) continue;
        // A guest counts as sick while its vomit timer runs. Sickness selects the neutral idle
        // clip, a greener skin and the procedural sick flag.
        const bool sick = g.vomitTimer > 0.0f;
        const PersonAppearance app = makeAppearance(g.seed);
        if (withModels) {
            FigureAnimation anim;
            // The model, clip offsets and shirt variation all come from the seed, so a guest keeps
            // the same look every frame.
            anim.model = characters->pickGuestModel(g.seed, app.female);
            if (pose.walking) {
                anim.clip = ClipWalk;
                anim.clipTime = walkClipTime(characters->models[anim.model], pose.animPhase, false);
            } else if (g.state == Shopping) {
                anim.clip = ClipIdle;
                // Different moduli and rates per state offset the idle clips so nearby guests do
                // not move in step. For example, a shopping guest with seed 200 runs 200 % 97 = 6,
                // i.e. 0.78 s, ahead of the clock.
                anim.clipTime = float(g.seed % 97) * 0.13f + clock;
            } else {
                anim.clip = sick ? ClipIdleNeutral : ClipIdle;
                anim.clipTime = float(g.seed % 89) * 0.21f + clock;
            }
            // The hue turn (0 to 6.27 rad) comes from the seed's bits above the third, and the
            // brightness (0.8 to 1.09) from its bits above the eleventh. Seed 1000 gives 125, i.e.
            // 1.25 rad, and 0, i.e. 0.8.
            anim.variantAngle = float((g.seed >> 3) % 628) * 0.01f;
            anim.variantScale = float((g.seed >> 11) % 30) * 0.01f + 0.8f;
            // Sick skin is 55% of the guest's own colour and 45% green.
            const glm::vec3 skin =
                sick ? 0.55f * app.skinColor + 0.45f * glm::vec3(0.45f, 0.65f, 0.3f) : app.skinColor;
            // When the character path declines, the guest falls through to a procedural figure
            // whose mood comes from happiness and sickness.
            if (addCharacterFigure(pose.position, pose.yaw, app.heightScale, skin, app.hairColor, anim)) continue;
        }
        addProceduralFigure(pose.position, pose.yaw, pose.animPhase, pose.walking, app,
                            moodClass(g.happiness, sick), sick);
    }
}

void GuestRenderer::drawVendors(float clock) {
    for (const Destination& d : system.destinations) {
        // Only destinations of kind 0 get a vendor, and shop kind 3 gets none.
        if (d.kind != 0 || d.shopKind == 3) continue;
        const uint32_t objectIndex = uint32_t(d.objectIndex);
        // A stable per-stall seed: objectIndex 2 gives 2 * 7919 + 13 = 15851, so a vendor's look
        // follows the stall.
        const uint32_t id = objectIndex * 7919u + 13u;
        PersonAppearance app = makeAppearance(id);
        // Shirt colour by shop kind; unlisted kinds share purple.
        switch (d.shopKind) {
        case 1: app.topColor = {0.75f, 0.12f, 0.08f}; break;
        case 2: app.topColor = {0.1f, 0.35f, 0.75f}; break;
        case 4: app.topColor = {0.9f, 0.5f, 0.65f}; break;
        default: app.topColor = {0.45f, 0.2f, 0.6f}; break;
        }
        app.trousersColor = {0.08f, 0.08f, 0.1f};
        // Vendors are never shorter than scale 0.95 and have no long sleeves, cap or backpack.
        app.heightScale = std::max(0.95f, app.heightScale);
        app.longSleeves = 0;
        app.cap = 0;
        app.backpack = 0;
        // The vendor stands 0.35 m along the stall's local z and 0.1 m up from the stall's origin.
        // Its yaw is the heading of that local z axis in the xz plane.
        const glm::vec3 position = glm::vec3(d.transform * glm::vec4(0.0f, 0.1f, 0.35f, 1.0f));
        const float yaw = std::atan2(d.transform[2].x, d.transform[2].z);
        if (hasCharacterModels()) {
            FigureAnimation anim;
            anim.model = characters->pickChefModel(id, app.female);
            anim.clip = ClipIdle;
            // Idle offset per stall of objectIndex % 13 seconds; the shirt hue is fixed per shop
            // kind.
            anim.clipTime = float(objectIndex % 13) + clock;
            anim.variantAngle = d.shopKind == 1 ? 0.0f : d.shopKind == 2 ? 3.6f : 5.2f;
            anim.variantScale = 1.0f;
            if (addCharacterFigure(position, yaw, app.heightScale, app.skinColor, app.hairColor, anim)) continue;
        }
        // Procedural vendors stand still and always have the happy mood.
        addProceduralFigure(position, yaw, 0.0f, false, app, MoodHappy, false);
    }
}

void GuestRenderer::drawStaff(std::span<const StaffFigure> staff, float clock) {
    for (const StaffFigure& s : staff) {
        // The App's shirt and trousers colours override the seed's. Staff never wear shorts, long
        // sleeves, a cap or a backpack.
        PersonAppearance app = makeAppearance(s.seed);
        app.topColor = s.shirtColor;
        app.trousersColor = s.trousersColor;
        app.heightScale = std::max(0.95f, app.heightScale);
        app.shorts = 0;
        app.longSleeves = 0;
        app.cap = 0;
        app.backpack = 0;
        if (hasCharacterModels()) {
            FigureAnimation anim;
            // Staff use a worker model; the player (workerModel 0) uses a guest model with a
            // seeded shirt hue.
            anim.model = s.workerModel ? characters->pickWorkerModel(s.seed) : characters->pickGuestModel(s.seed, app.female);
            // Working takes precedence over moving. Standing staff play the neutral idle, the
            // player the ordinary one.
            if (s.working) {
                anim.clip = ClipInteract;
                anim.clipTime = clock;
            } else if (s.moving) {
                anim.clip = s.running ? ClipRun : ClipWalk;
                anim.clipTime = walkClipTime(characters->models[anim.model], s.animPhase, s.running);
            } else {
                anim.clip = s.workerModel ? ClipIdleNeutral : ClipIdle;
                anim.clipTime = float(s.seed % 7) + clock;
            }
            anim.variantAngle = s.workerModel ? 0.0f : float(s.seed % 628) * 0.01f;
            anim.variantScale = 1.0f;
            if (addCharacterFigure(s.position, s.yaw, app.heightScale, app.skinColor, app.hairColor, anim)) continue;
        }
        addProceduralFigure(s.position, s.yaw, s.animPhase, s.moving, app, MoodHappy, false);
    }
}

void GuestRenderer::drawRiders(std::span<const SeatedRider> riders, const render::CameraView& camera, float dt) {
    // Returns at once when there are no character models.
    if (!hasCharacterModels()) return;
    const HeadLookParams params{0.35f, 0.32f, 1.25f, 0.55f, 3.5f, 3.2f, 0.93f, 1.15f, 0.45f};
    for (const SeatedRider& r : riders) {
        const PersonAppearance app = makeAppearance(r.personId);
        const uint32_t modelIndex = characters->pickGuestModel(r.personId, app.female);
        const CharacterModel& model = characters->models[modelIndex];
        // Scale is held between 0.85 and 1.05, narrower than for standing figures.
        const float s = std::clamp(app.heightScale, 0.85f, 1.05f);
        const glm::mat4& seat = r.seatTransform;
        const glm::mat4 M = riderModelMatrix(seat, s);

        // Creates the head state the first time a person is seen. lastDrawn takes lastTime, which
        // draw has already set to this frame's time.
        RiderLook& look = headLook[r.personId];
        look.lastDrawn = lastTime;
        HeadLookInput in;
        // The head sits 0.62 m up the seat's y axis and forward is the seat's negative z. The
        // camera's eye and forward from this frame's context are passed as look inputs.
        in.headPosition = glm::vec3(seat * glm::vec4(0.0f, 0.62f, 0.0f, 1.0f));
        in.forward = -glm::normalize(glm::vec3(seat[2]));
        in.right = glm::normalize(glm::vec3(seat[0]));
        in.up = glm::normalize(glm::vec3(seat[1]));
        in.cameraEye = context.eye;
        in.cameraForward = context.forward;
        // Returns the two head values that the rider's second instance record carries.
        const glm::vec2 head = updateHeadLook(look.state, in, dt, params);

        // Riders always go to the main list whatever their distance, posed at 0.5 s of the
        // sit-down clip, with brightness 0.95 and the seated flag set.
        appendCharacter(mainLists[modelIndex], M, app.skinColor, float(r.personId % 628) * 0.01f, app.hairColor,
                        0.95f, model.sampleClamped(ClipSitDown, 0.5f), head, 1.0f);
    }
    // Forget riders that left the rides a while ago; the ones still seated
    // keep their turn state.
    if (headLook.size() > riders.size()) {
        // The map is scanned only when it holds more entries than this frame's riders, which means
        // at least one stored id was not drawn. An entry is removed once it has gone undrawn for
        // more than kForgetRiderAfter seconds.
        std::erase_if(headLook, [&](const auto& entry) { return lastTime - entry.second.lastDrawn > kForgetRiderAfter; });
    }
}

void GuestRenderer::draw(const render::CameraView& camera, float aspect, double time, uint32_t selectedGuest,
                         std::span<const StaffFigure> staff, std::span<const SeatedRider> riders) {
    // Lists are cleared, keeping their capacity, before any figure is queued.
    for (auto* lists : {&nearLists, &mainLists, &farLists})
        for (auto& list : *lists) list.clear();
    figures.clear();

    // The frame step is clamped to 0..0.1 s: the first frame (lastTime 0) or a long pause gives
    // 0.1, and time running backward gives 0.
    const float dt = float(std::clamp(time - lastTime, 0.0, 0.1));
    lastTime = time;
    // With no riders at all, every head state is dropped at once instead of waiting to be
    // forgotten.
    if (riders.empty() && !headLook.empty()) headLook.clear();

    const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
    // Wrapped to one hour so float clip times keep their precision over a long run.
    const float clock = float(std::fmod(time, 3600.0));
    // Reset every frame; fields not set below keep FigureContext's defaults.
    context = FigureContext{};
    context.eye = camera.eye;
    const glm::vec3 toTarget = camera.target - camera.eye;
    // An eye sitting on the target gives no direction, so -z is used instead.
    context.forward = glm::length(toTarget) > 0.0f ? glm::normalize(toTarget) : glm::vec3(0.0f, 0.0f, -1.0f);
    context.planes = render::frustumSidePlanes(viewProj);
    context.hasCharacterModel = hasCharacterModels();
    context.nearRadiusSq = nearRadius * nearRadius;

    // All figures and bubbles are queued before submit sends them; the marker and gates are drawn
    // directly after.
    drawGuests(clock);
    drawVendors(clock);
    drawStaff(staff, clock);
    drawRiders(riders, camera, dt);
    collectThoughtBubbles(population, system, camera, time, bubbles);
    submit();
    drawMarkerAndGates(selectedGuest);
}

// [SECTION] Draw submission, marker and gates

void GuestRenderer::submit() {
    const bool withModels = hasCharacterModels();
    // One instanced draw is issued for every part mesh.
    for (uint32_t i = 0; i < FigurePartCount; ++i) {
        render::Material m;
        m.colour = glm::vec4(1.0f);
        m.metallic = 0.0f;
        m.roughness = partRoughness(i);
        // Only parts 0, 1, 2, 4, 11 and 19 cast shadows, and none do when characters exist, since
        // procedural figures are then simplified distant ones.
        const bool casts = !withModels && (i == 0 || i == 1 || i == 2 || i == 4 || i == 11 || i == 19);
        renderer.drawInstanced(partMeshes[i], figures.parts[i], m, casts);
    }
    if (characters) {
        render::Material m;
        m.colour = glm::vec4(1.0f);
        m.metallic = 0.0f;
        m.roughness = 0.7f;
        // Near and main lists cast shadows and the far list does not; far shadows come from the
        // proxy cylinders drawn afterwards.
        for (size_t i = 0; i < characters->modelCount(); ++i) {
            const CharacterModel& model = characters->models[i];
            if (model.hasNear) renderer.drawSkinnedInstanced(model.nearMesh, nearLists[i], m, true, 1);
            renderer.drawSkinnedInstanced(model.fullMesh, mainLists[i], m, true, 1);
            renderer.drawSkinnedInstanced(model.farMesh, farLists[i], m, false, 3);
        }
        renderer.drawShadowCasters(shadowMesh, figures.shadowProxies);
    }
    // Bubble backgrounds and all icons share one material and cast no shadow.
    const render::Material bubble = thoughtBubbleMaterial();
    renderer.drawInstanced(bubbleMesh, bubbles.bubbleInstances, bubble, false);
    for (uint32_t k = 0; k < kThoughtIconCount; ++k)
        renderer.drawInstanced(iconMeshes[k], bubbles.iconInstances[k], bubble, false);
}

void GuestRenderer::drawMarkerAndGates(uint32_t selectedGuest) {
    // An out-of-range selection, including all bits set, draws no marker.
    if (selectedGuest < population.guests.size()) {
        const Guest& g = population.guests[selectedGuest];
        if (g.alive && g.state != OnRide) {
            // Shown even while the guest is hidden (inside the toilets).
            const GuestPose pose = system.guestPose(selectedGuest);
            render::Material m;
            m.colour = {1.0f, 0.85f, 0.1f, 1.0f};
            m.metallic = 0.0f;
            m.roughness = 0.3f;
            // The marker floats 2.2 m above the pose position.
            renderer.drawMesh(markerMesh, glm::translate(glm::mat4(1.0f), pose.position + glm::vec3(0.0f, 2.2f, 0.0f)),
                              m);
        }
    }

    for (const ParkGate& gate : population.gates) {
        // Gates on a missing or dead node are skipped.
        if (gate.node >= paths.nodes.size() || !paths.nodes[gate.node].alive) continue;
        const glm::vec3 at = paths.nodes[gate.node].position;
        // The default heading is +z. The first live segment touching the gate node replaces it
        // with the horizontal direction to its other end, but only if that end is more than 0.1 m
        // away. The search stops at that first segment either way.
        glm::vec2 dir(0.0f, 1.0f);
        for (const paths::PathSegment& s : paths.segments) {
            if (!s.alive || (s.nodeA != gate.node && s.nodeB != gate.node)) continue;
            const uint32_t other = s.nodeA == gate.node ? s.nodeB : s.nodeA;
            if (other < paths.nodes.size()) {
                const glm::vec2 d(paths.nodes[other].position.x - at.x, paths.nodes[other].position.z - at.z);
                if (glm::length(d) > 0.1f) dir = d / glm::length(d);
            }
            break;
        }
        // The gateway is sunk 0.3 m and turned so its local +z points along dir: dir (1, 0) gives
        // atan2(1, 0) = π/2, which turns +z onto +x.
        const glm::mat4 M = glm::rotate(glm::translate(glm::mat4(1.0f), at - glm::vec3(0.0f, 0.3f, 0.0f)),
                                        std::atan2(dir.x, dir.y), yAxis);
        render::Material stone;
        stone.colour = {0.78f, 0.72f, 0.62f, 1.0f};
        stone.metallic = 0.0f;
        stone.roughness = 0.9f;
        renderer.drawMesh(gateStoneMesh, M, stone);
        glm::vec3 colour(0.7f, 0.12f, 0.08f);
        // Entry-only gates glow green, exit-only gates red, and any other mode a darker red. The
        // emissive term is 2.5 times the colour.
        if (gate.mode == EntryOnly) colour = {0.25f, 0.65f, 0.3f};
        else if (gate.mode == ExitOnly) colour = {0.75f, 0.25f, 0.2f};
        render::Material sign;
        sign.colour = glm::vec4(colour, 1.0f);
        sign.metallic = 0.0f;
        sign.roughness = 0.4f;
        sign.emissive = colour * 2.5f;
        renderer.drawMesh(gateSignMesh, M, sign);
    }
}

} // namespace zlvr::guests
