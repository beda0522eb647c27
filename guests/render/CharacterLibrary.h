#pragma once
// The glTF characters of the characters folder, loaded once at start-up and
// kept on the GPU for the people drawing.
//
// Every ".gltf" or ".glb" file of the folder (not recursive, in path order)
// becomes one CharacterModel: classified by its file name (man or woman,
// guest, worker or chef), normalised to stand 1.6 m tall in its idle pose
// with the feet at y = 0, its seven clips baked at 30 frames per second into
// one bone-matrix palette, per-vertex occlusion and head-turn weights baked
// into its skin records, and a far and a near level of detail built beside
// the full mesh.
//
// Nothing here throws for a missing folder or a bad file: the problem goes to
// `errors` (user-readable Spanish) and to the log as "Personajes: {}", and
// the other files still load. Main thread only (it creates GPU objects).

#include "engine/render/RenderTypes.h"
#include "guests/render/CharacterMeshProcessing.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace zlvr {
struct SkinnedModel;
}
namespace zlvr::render {
class Renderer;
}

namespace zlvr::guests {

enum CharacterClip : uint8_t {
    ClipIdle = 0,
    ClipWalk = 1,
    ClipRun = 2,
    ClipWave = 3,
    ClipInteract = 4,
    ClipIdleNeutral = 5,
    ClipSitDown = 6,
    CharacterClipCount = 7,
};

// For each clip slot, the animation names tried in order.
const std::array<std::vector<std::string>, CharacterClipCount>& clipNameCandidates();

// How a material's colour is replaced per person.
enum CharacterTint : uint8_t {
    TintKeep = 0,
    TintSkin = 1,
    TintHair = 2,
    TintShirt = 3,
};

struct ClipRecord {
    uint32_t firstRow = 0;   // first palette row of the clip
    uint32_t frameCount = 1;
    float fps = 30.0f;
    float duration = 1.0f;   // seconds, at least one frame
};

// Palettes beyond this many matrices are refused: a person needs a few
// thousand, and a damaged clip length must not exhaust memory.
inline constexpr uint64_t kMaxPaletteRows = 1u << 18;

struct CharacterModel {
    std::string name;  // file name without extension
    uint8_t woman = 0, worker = 0, chef = 0;
    render::SkinnedMeshHandles fullMesh;  // "Personaje"
    render::SkinnedMeshHandles farMesh;   // fewer triangles, the full skin and palette
    render::SkinnedMeshHandles nearMesh;  // smoother, its own skin, the full palette
    uint8_t hasNear = 0;
    uint32_t boneCount = 0;
    uint32_t vertexCount = 0;
    std::array<ClipRecord, CharacterClipCount> clips{};

    // (first palette row, second palette row, blend, 0) of a looping clip at
    // `time` seconds; the last frame blends back into the first.
    glm::vec4 sampleLoop(uint8_t clip, float time) const;
    // (row, row, 0, 0) of the frame at `phase` 0..1 of the clip.
    glm::vec4 sampleClamped(uint8_t clip, float phase) const;
};

class CharacterLibrary {
public:
    // Loads every character file of `folder` (see the top of this file).
    CharacterLibrary(render::Renderer& renderer, const std::filesystem::path& folder);
    ~CharacterLibrary();
    CharacterLibrary(const CharacterLibrary&) = delete;
    CharacterLibrary& operator=(const CharacterLibrary&) = delete;

    size_t modelCount() const { return models.size(); }

    // Model indices, stable for an id; 0 when every list consulted is empty.
    // Guests by the hash of the id among their sex's models (the other sex's
    // when none); workers in turn, even indices preferring men and odd ones
    // women; chefs in turn, else guest models.
    uint32_t pickGuestModel(uint32_t id, bool female) const;
    uint32_t pickWorkerModel(uint32_t staffIndex) const;
    uint32_t pickChefModel(uint32_t index, bool female) const;

    render::Renderer& renderer;
    std::vector<CharacterModel> models;
    std::vector<uint32_t> menGuests, womenGuests, menWorkers, womenWorkers, chefs;
    std::vector<std::string> errors;

private:
    void loadFile(const std::filesystem::path& file);
};

std::unique_ptr<CharacterLibrary> makeCharacterLibrary(render::Renderer& renderer,
                                                       const std::filesystem::path& folder);

// First bone (in bone order) whose lower-cased name contains "head"; -1 when none.
int32_t findHeadBone(const SkinnedModel& model);

} // namespace zlvr::guests
