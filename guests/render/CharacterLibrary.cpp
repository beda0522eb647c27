// [SECTION] Clip names
// [SECTION] Loading one character
// [SECTION] Library

#include "guests/render/CharacterLibrary.h"

#include "engine/platform/Files.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

namespace zlvr::guests {

// [SECTION] Clip names

const std::array<std::vector<std::string>, CharacterClipCount>& clipNameCandidates() {
    // The candidates for each clip slot are listed in slot order. The first name the model has
    // wins, and loadFile falls back to Idle when none is found.
    static const std::array<std::vector<std::string>, CharacterClipCount> names = {{
        {"Idle"},
        {"Walk"},
        {"Run"},
        {"Wave", "Victory"},
        {"Interact", "PickUp"},
        {"Idle_Neutral", "Idle"},
        {"SitDown"},
    }};
    return names;
}

// Returns the first bone whose name contains "head" in any case, or -1 when none does.
int32_t findHeadBone(const SkinnedModel& model) {
    for (size_t b = 0; b < model.bones.size(); ++b)
        if (containsIgnoreCase(model.bones[b].name, "head")) return int32_t(b);
    return -1;
}

// [SECTION] Loading one character

namespace {

constexpr float kBakeFps = 30.0f;

// Byte-copies each skin vertex into one InstanceData record, because createStorageBuffer takes
// records of that type.
std::vector<render::InstanceData> asRecords(std::span<const CharacterSkinVertex> skin) {
    std::vector<render::InstanceData> records(skin.size());
    if (!skin.empty()) std::memcpy(records.data(), skin.data(), skin.size() * sizeof(CharacterSkinVertex));
    return records;
}

uint32_t triangles(const render::MeshData& mesh) { return uint32_t(mesh.indices.size() / 3); }

// Frames bakeClip will produce for a clip, without baking it.
uint64_t bakedFrames(const SkinnedModel& model, int32_t clip) {
    if (clip < 0 || size_t(clip) >= model.clips.size()) return 1;
    const double frames = std::round(double(model.clips[clip].duration) * kBakeFps);
    // Duration times 30, rounded: a 1.2 s clip gives 36 frames. Zero or very short clips count as
    // one frame, and the cap keeps the conversion to uint64_t in range.
    return frames >= 1.0 ? uint64_t(std::min(frames, 1e15)) : 1;
}

} // namespace

// Every failure records a message and returns before the model is added, so models and the pick
// lists only ever hold fully built characters.
void CharacterLibrary::loadFile(const std::filesystem::path& file) {
    const std::string fileName = pathText(file.filename());
    std::string error;
    std::optional<SkinnedModel> loaded = loadSkinnedModel(file, &error);
    if (!loaded) {
        errors.push_back(fileName + ": " + error);
        return;
    }
    const SkinnedModel& model = *loaded;
    const size_t boneCount = model.bones.size();

    // The shader reads palette rows by joint index: a joint past the bone
    // count would read another frame's or another buffer's matrices.
    for (const SkinnedVertex& v : model.vertices) {
        for (uint16_t j : v.joints) {
            // This check runs before any palette or GPU work, so a bad file costs nothing beyond
            // its parse.
            if (j >= boneCount) {
                errors.push_back(fileName + ": hay vértices unidos a huesos que no existen");
                return;
            }
        }
    }

    std::array<int32_t, CharacterClipCount> clipIndex{};
    uint64_t paletteRows = 0;
    for (size_t slot = 0; slot < CharacterClipCount; ++slot) {
        clipIndex[slot] = -1;
        for (const std::string& candidate : clipNameCandidates()[slot]) {
            clipIndex[slot] = model.findClip(candidate);
            if (clipIndex[slot] >= 0) break;
        }
        if (clipIndex[slot] < 0) clipIndex[slot] = model.findClip("Idle");
        // Each slot costs frames times bones palette rows. For example, seven slots of 30 frames
        // with 50 bones need 10,500 rows. A model without bones still counts one row per frame.
        paletteRows += bakedFrames(model, clipIndex[slot]) * std::max<uint64_t>(1, boneCount);
    }
    // The limit is checked on the estimate, before baking or allocating anything.
    if (paletteRows > kMaxPaletteRows) {
        errors.push_back(fmt::format("{}: la paleta de animaciones sería demasiado grande ({} matrices)", fileName,
                                     paletteRows));
        return;
    }

    CharacterModel cm;
    cm.name = pathText(file.stem());
    // The categories come from the file name. When choosing a list below, chef overrides worker,
    // and worker overrides guest.
    cm.woman = containsIgnoreCase(cm.name, "mujer") || containsIgnoreCase(cm.name, "female");
    cm.worker = containsIgnoreCase(cm.name, "trabajador") || containsIgnoreCase(cm.name, "worker");
    cm.chef = containsIgnoreCase(cm.name, "chef");
    cm.boneCount = uint32_t(boneCount);
    cm.vertexCount = uint32_t(model.vertices.size());

    // Normalisation from the skinned idle pose.
    const std::vector<glm::mat4> idle = evaluatePose(model, model.findClip("Idle"), 0.0f);
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const SkinnedVertex& v : model.vertices) {
        glm::vec4 p(0.0f);
        for (int k = 0; k < 4; ++k)
            if (v.joints[k] < idle.size()) p += v.weights[k] * (idle[v.joints[k]] * glm::vec4(v.position, 1.0f));
        lo = glm::min(lo, glm::vec3(p));
        hi = glm::max(hi, glm::vec3(p));
    }
    if (model.vertices.empty()) lo = hi = glm::vec3(0.0f);
    // Scales the skinned idle height to 1.6 m, with 0.1 as the smallest height used. The
    // translation runs first in model units: it centres x and z and puts the lowest point at y 0.
    // For example, a height of 180 units gives s ≈ 0.0089.
    const float s = 1.6f / std::max(0.1f, hi.y - lo.y);
    const glm::mat4 N = glm::translate(glm::scale(glm::mat4(1.0f), glm::vec3(s)),
                                       glm::vec3(-(lo.x + hi.x) * 0.5f, -lo.y, -(lo.z + hi.z) * 0.5f));

    // Material tints.
    const size_t materialCount = model.materials.size();
    std::vector<uint8_t> tint(materialCount, TintKeep);
    std::vector<uint32_t> verticesOf(materialCount, 0);
    for (size_t m = 0; m < materialCount; ++m) {
        const std::string& name = model.materials[m].name;
        if (containsIgnoreCase(name, "skin")) tint[m] = TintSkin;
        else if (containsIgnoreCase(name, "hair") || containsIgnoreCase(name, "eyebrow") ||
                 containsIgnoreCase(name, "moustache") || containsIgnoreCase(name, "beard"))
            tint[m] = TintHair;
    }
    for (const SkinnedVertex& v : model.vertices)
        if (v.materialIndex < materialCount) ++verticesOf[v.materialIndex];
    // For non-workers, the untinted material with the most vertices, excluding the listed words,
    // becomes the shirt; ties keep the earlier one. Workers keep all their colours.
    if (!cm.worker) {
        int32_t shirt = -1;
        for (size_t m = 0; m < materialCount; ++m) {
            const std::string& name = model.materials[m].name;
            if (tint[m] != TintKeep) continue;
            bool excluded = false;
            for (const char* word : {"eye", "gold", "black", "white", "vest"})
                excluded = excluded || containsIgnoreCase(name, word);
            if (excluded) continue;
            if (shirt < 0 || verticesOf[m] > verticesOf[shirt]) shirt = int32_t(m);
        }
        if (shirt >= 0) tint[shirt] = TintShirt;
    }

    // Bind-space mesh and skin records.
    render::MeshData mesh;
    mesh.vertices.reserve(model.vertices.size());
    for (const SkinnedVertex& v : model.vertices) mesh.vertices.push_back({v.position, v.normal, glm::vec2(0.0f)});
    mesh.indices = model.indices;
    // There is one occlusion value per vertex in mesh order, and index i below relies on that.
    const std::vector<float> occlusion = bakeVertexOcclusion(mesh);

    const int32_t head = findHeadBone(model);
    std::vector<uint8_t> inHead(boneCount, 0);
    glm::vec3 pivot(0.0f);
    // A bone belongs to the head when its parent chain reaches the head bone, the head included.
    if (head >= 0) {
        for (size_t b = 0; b < boneCount; ++b) {
            // Parents may come in any order: follow the chain, bounded by the
            // bone count so a damaged cycle cannot hang.
            int32_t p = int32_t(b);
            for (size_t steps = 0; p >= 0 && steps <= boneCount; ++steps) {
                if (p == head) {
                    inHead[b] = 1;
                    break;
                }
                p = size_t(p) < boneCount ? model.bones[p].parent : -1;
            }
        }
        // The head's bind-space position is the translation of its inverse inverse-bind matrix.
        pivot = glm::vec3(glm::inverse(model.bones[head].inverseBind)[3]);
    } else {
        // The character still loads. With no head bone, inHead stays all zero, so every head
        // weight below is 0.
        errors.push_back(cm.name + ": no encuentro el hueso de la cabeza (no girará al mirarle)");
    }

    std::vector<CharacterSkinVertex> skin(model.vertices.size());
    for (size_t i = 0; i < model.vertices.size(); ++i) {
        const SkinnedVertex& v = model.vertices[i];
        CharacterSkinVertex& r = skin[i];
        float headWeight = 0.0f;
        for (int k = 0; k < 4; ++k) {
            r.joints[k] = float(v.joints[k]);
            // Indexing inHead is in range because every joint was checked against boneCount above.
            if (inHead[v.joints[k]]) headWeight += v.weights[k];
        }
        r.weights = v.weights;
        const uint8_t t = v.materialIndex < materialCount ? tint[v.materialIndex] : TintKeep;
        r.colourTint = glm::vec4(v.color, float(t));
        // Packs occlusion, the share of the vertex that follows the head, and the head pivot's y
        // and z for the shader.
        r.shading = glm::vec4(occlusion[i], std::clamp(headWeight, 0.0f, 1.0f), pivot.y, pivot.z);
        r.ones = glm::vec4(1.0f);
    }

    // Clips, baked into one palette.
    std::vector<render::InstanceData> palette;
    palette.reserve(size_t(paletteRows));
    // Clips are baked in slot order into one consecutive run of rows each. firstRow is where
    // sampleLoop and sampleClamped start.
    for (size_t slot = 0; slot < CharacterClipCount; ++slot) {
        const BakedClip baked = bakeClip(model, clipIndex[slot], kBakeFps);
        ClipRecord& rec = cm.clips[slot];
        rec.firstRow = uint32_t(palette.size());
        rec.frameCount = std::max<uint32_t>(1, baked.frameCount);
        rec.fps = baked.framesPerSecond > 0.0f ? baked.framesPerSecond : kBakeFps;
        rec.duration = std::max(1.0f / rec.fps, baked.duration);
        // The normalisation N is folded into every baked matrix, so the shader needs no extra
        // transform.
        for (const glm::mat4& m : baked.matrices) palette.push_back({N * m, glm::vec4(1.0f)});
        // A clip must fill its whole frame range even if the baker gave fewer matrices.
        const size_t expected = size_t(rec.firstRow) + size_t(rec.frameCount) * boneCount;
        // Missing rows are filled with N alone, which keeps the clip's range complete for the
        // modulo in sampleLoop.
        palette.resize(std::max(palette.size(), expected), render::InstanceData{N, glm::vec4(1.0f)});
    }

    // Detail levels.
    const glm::vec3 extent = mesh.boundsMax() - mesh.boundsMin();
    // The far mesh is simplified on a grid of 1/22 of the largest extent. A 1.8 m extent gives
    // cells of about 0.082.
    const float cell = std::max({extent.x, extent.y, extent.z, 0.001f}) / 22.0f;
    const render::MeshData farLod = buildFarCharacterMesh(mesh, skin, cell);
    const NearCharacterMesh nearLod = buildNearCharacterMesh(mesh, skin, 0.65f);

    const std::vector<render::InstanceData> skinRecords = asRecords(skin);
    cm.fullMesh.mesh = renderer.createMesh(mesh, "Personaje");
    cm.fullMesh.skinBuffer = renderer.createStorageBuffer(skinRecords, "Personaje: piel");
    cm.fullMesh.animationBuffer = renderer.createStorageBuffer(palette, "Personaje: animaciones");
    // The far level shares the full level's skin and palette buffers and only gets its own mesh,
    // which is why the destructor frees those buffers once.
    cm.farMesh = cm.fullMesh;
    cm.farMesh.mesh = renderer.createMesh(farLod, "Personaje (lejos)");
    // The near level is optional. When it comes out empty, hasNear stays 0 and nothing else is
    // created for it.
    if (!nearLod.mesh.indices.empty()) {
        cm.nearMesh.mesh = renderer.createMesh(nearLod.mesh, "Personaje (cerca)");
        cm.nearMesh.skinBuffer = renderer.createStorageBuffer(asRecords(nearLod.skin), "Personaje: piel (cerca)");
        // The near mesh has its own skin records but reads the shared palette.
        cm.nearMesh.animationBuffer = cm.fullMesh.animationBuffer;
        cm.hasNear = 1;
    }

    spdlog::info("Personaje '{}': {} triángulos ({} de lejos, {} de cerca)", cm.name, triangles(mesh),
                 triangles(farLod), cm.hasNear ? triangles(nearLod.mesh) : 0u);
    // This is the index the model will have once it is pushed at the end of this function.
    const uint32_t index = uint32_t(models.size());
    if (cm.chef) chefs.push_back(index);
    else if (cm.worker) (cm.woman ? womenWorkers : menWorkers).push_back(index);
    else (cm.woman ? womenGuests : menGuests).push_back(index);
    spdlog::info("Personaje '{}': {} vértices, {} huesos, paleta {} matrices", cm.name, cm.vertexCount, cm.boneCount,
                 palette.size());
    models.push_back(std::move(cm));
}

// [SECTION] Library

CharacterLibrary::CharacterLibrary(render::Renderer& renderer_, const std::filesystem::path& folder)
    : renderer(renderer_) {
    // The error_code overloads report a missing or unreadable folder without throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        errors.push_back("no está la carpeta de personajes " + pathText(folder));
        return;
    }
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = pathText(it->path().extension());
        if (ext == ".gltf" || ext == ".glb") files.push_back(it->path());
    }
    // Sorting fixes the load order, so for the same folder contents the model indices, and every
    // hashed or round-robin pick into them, come out the same.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) loadFile(file);
    // Warnings are logged once, after every file has been tried.
    for (const std::string& e : errors) spdlog::warn("Personajes: {}", e);
}

// The far mesh's buffers and the near mesh's palette are the full mesh's own, so each buffer is
// destroyed exactly once.
CharacterLibrary::~CharacterLibrary() {
    for (CharacterModel& m : models) {
        renderer.destroyMesh(m.fullMesh.mesh);
        renderer.destroyMesh(m.farMesh.mesh);
        renderer.destroyBuffer(m.fullMesh.skinBuffer);
        if (m.hasNear) {
            renderer.destroyMesh(m.nearMesh.mesh);
            renderer.destroyBuffer(m.nearMesh.skinBuffer);
        }
        renderer.destroyBuffer(m.fullMesh.animationBuffer);
    }
    models.clear();
    menGuests.clear();
    womenGuests.clear();
    menWorkers.clear();
    womenWorkers.clear();
    chefs.clear();
}

std::unique_ptr<CharacterLibrary> makeCharacterLibrary(render::Renderer& renderer,
                                                       const std::filesystem::path& folder) {
    return std::make_unique<CharacterLibrary>(renderer, folder);
}

} // namespace zlvr::guests
