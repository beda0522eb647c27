#pragma once
// Animated characters from glTF 2.0 files: skeleton, skinned triangles and
// animation clips, on the CPU only.
//
// loadSkinnedModel reads the first skin's joints as bones, the triangles of
// every skinned node (in bind space, node transforms not applied) and every
// animation's joint channels. evaluatePose samples a clip at any time into one
// skinning matrix per bone; bakeClip samples a whole clip at a fixed rate into
// a frame-major matrix table for the GPU. No GPU objects are made here.
//
// A bad file never throws: the result is empty and the caller's string gets
// one of "no es un archivo glTF válido: {}", "faltan los datos binarios del
// modelo", "el modelo tiene datos incoherentes" (references, ranges, joint
// indices past the bone count, animation outputs shorter than their key
// times, key times not ascending), "el modelo no tiene esqueleto", "el
// modelo no tiene mallas con esqueleto", or, for a NaN or infinite number,
// "el modelo tiene posiciones no finitas", "... normales no finitas", "...
// pesos de huesos no finitos" or "... matrices de enlace inversas no
// finitas". Allocation failures propagate.
// Nothing keeps state; any thread may call these functions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zlvr {

// 64 bytes, the skinned vertex layout the GPU reads.
struct SkinnedVertex {
    glm::vec3 position{0.0f};  // bind space
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    uint16_t joints[4] = {0, 0, 0, 0};   // bone indices
    glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};  // sum 1
    glm::vec3 color{1.0f};               // the material's RGB
    uint32_t materialIndex = 0;
};
static_assert(sizeof(SkinnedVertex) == 64, "the skinned vertex is the GPU layout");

struct SkinnedModelMaterial {
    std::string name;  // from the file, "Material {i}" when unnamed, empty for the default material
    glm::vec3 color{1.0f};
};

struct ModelBone {
    std::string name;  // the joint node's name or "Hueso {i}"
    int32_t parent = -1;  // bone index; -1 when the joint's parent node is no joint of the skin
    glm::mat4 inverseBind{1.0f};
    glm::vec3 restTranslation{0.0f};
    glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};  // identity (w first in the constructor)
    glm::vec3 restScale{1.0f};
};

struct AnimationChannel {
    enum : uint8_t { Translation = 0, Rotation = 1, Scale = 2 };
    int32_t bone = 0;
    uint8_t path = Translation;
    std::vector<float> times;       // seconds, ascending
    std::vector<glm::vec4> values;  // xyz (w = 0) for translation and scale; x, y, z, w for rotation
    bool step = false;
};

struct AnimationClip {
    std::string name;  // the animation's name or "Animación {i}"
    float duration = 0.0f;  // largest key time of its channels
    std::vector<AnimationChannel> channels;
};

struct BakedClip {
    uint32_t frameCount = 1;
    float framesPerSecond = 0.0f;
    float duration = 0.0f;
    std::vector<glm::mat4> matrices;  // frame f, bone b at f * boneCount + b
};

struct SkinnedModel {
    std::string name;  // the file's stem
    std::vector<SkinnedVertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle, winding as in the file
    std::vector<SkinnedModelMaterial> materials;  // never empty for a loaded model
    std::vector<ModelBone> bones;  // the first skin's joint order
    // World transform of the node above the skeleton's root joint.
    glm::mat4 rootTransform{1.0f};
    std::vector<AnimationClip> clips;  // file order

    // Index of the first clip named exactly `name` (case-sensitive), or -1.
    int32_t findClip(const std::string& name) const;
};

// `error` may be null.
std::optional<SkinnedModel> loadSkinnedModel(const std::filesystem::path& path, std::string* error = nullptr);

// One skinning matrix per bone (posed world x inverse bind) at `time` seconds;
// times outside the keys hold the first or last value. An invalid clip index
// gives the rest pose.
std::vector<glm::mat4> evaluatePose(const SkinnedModel& model, int32_t clip, float time);

// max(1, round(duration x fps)) frames sampled at f / fps, so the last frame
// lies one step before the end and a loop wraps to frame 0. An invalid clip
// index gives one rest frame of duration 0.
BakedClip bakeClip(const SkinnedModel& model, int32_t clip, float framesPerSecond);

// translation x rotation x scale.
glm::mat4 composeTrs(const glm::vec3& translation, const glm::quat& rotation, const glm::vec3& scale);
// 16 floats, column-major.
glm::mat4 mat4FromFloats(const float* values);

} // namespace zlvr
