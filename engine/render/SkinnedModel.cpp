// [SECTION] Loading: skeleton, materials, geometry, clips
// [SECTION] Sampling: evaluatePose and bakeClip
#include "engine/render/SkinnedModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/Files.h"
#include "engine/render/GltfDocument.h"

namespace zlvr {

// Translation times rotation times scale: scale acts first, then rotation, then translation, which
// is the glTF local-transform order.
glm::mat4 composeTrs(const glm::vec3& translation, const glm::quat& rotation, const glm::vec3& scale) {
    return glm::translate(glm::mat4(1.0f), translation) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1.0f), scale);
}

// glm::make_mat4 reads the 16 floats column-major, which is how glTF stores matrices.
glm::mat4 mat4FromFloats(const float* values) { return glm::make_mat4(values); }

// Linear search. With duplicate names the lowest index wins, and -1 means no clip has that name.
int32_t SkinnedModel::findClip(const std::string& name) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// -----------------------------------------------------------------------------
// [SECTION] Loading: skeleton, materials, geometry, clips
// -----------------------------------------------------------------------------

namespace {

constexpr const char* kIncoherent = "el modelo tiene datos incoherentes";
// Non-finite numbers would reach the mesh processing's float-to-int steps and
// the GPU's skinning; the file is refused instead.
constexpr const char* kNonFinitePositions = "el modelo tiene posiciones no finitas";
constexpr const char* kNonFiniteNormals = "el modelo tiene normales no finitas";
constexpr const char* kNonFiniteWeights = "el modelo tiene pesos de huesos no finitos";
constexpr const char* kNonFiniteInverseBinds = "el modelo tiene matrices de enlace inversas no finitas";

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// The error out-parameter is optional; a null pointer simply drops the message.
std::optional<SkinnedModel> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

// Fills a SkinnedModel from an opened document. readBones must run before readGeometry and
// readClips, which use the bone count and the node-to-bone map. readMaterials must also run before
// readGeometry, which reads material colours.
class SkinnedModelBuilder {
public:
    SkinnedModelBuilder(const render::GltfDocument& doc, SkinnedModel& model) : doc_(doc), m_(doc.model), model_(model) {}

    // Null, or the refusal of a non-finite inverse bind matrix.
    const char* readBones() {
        // Only the first skin is read; the caller has already checked that one exists.
        const tinygltf::Skin& skin = m_.skins[0];
        // emplace keeps the first slot if a node is listed twice as a joint.
        for (size_t i = 0; i < skin.joints.size(); ++i) boneSlot_.emplace(skin.joints[i], static_cast<int32_t>(i));
        const render::AccessorReader inverseBinds(m_, skin.inverseBindMatrices);
        for (size_t i = 0; i < skin.joints.size(); ++i) {
            const int nodeIndex = skin.joints[i];
            const tinygltf::Node& node = m_.nodes[size_t(nodeIndex)];
            ModelBone bone;
            bone.name = node.name.empty() ? fmt::format("Hueso {}", i) : node.name;
            const int parentNode = doc_.parentOf[size_t(nodeIndex)];
            // The parent is the bone of the direct parent node only. A parent node that is not a
            // joint makes this bone a root.
            bone.parent = parentNode >= 0 ? boneOf(parentNode) : -1;
            if (node.translation.size() == 3)
                bone.restTranslation = glm::vec3(node.translation[0], node.translation[1], node.translation[2]);
            if (node.rotation.size() == 4)
                bone.restRotation = glm::quat(float(node.rotation[3]), float(node.rotation[0]),
                                              float(node.rotation[1]), float(node.rotation[2]));
            if (node.scale.size() == 3) bone.restScale = glm::vec3(node.scale[0], node.scale[1], node.scale[2]);
            float ibm[16];
            // Without an accessor, or when the read fails, inverseBind keeps its default value.
            if (skin.inverseBindMatrices >= 0 && inverseBinds.readFloats(i, ibm, 16)) {
                if (!allFinite(ibm, 16)) return kNonFiniteInverseBinds;
                bone.inverseBind = mat4FromFloats(ibm);
            }
            // Each root with a non-joint parent overwrites rootTransform, so with several such
            // roots the last one wins.
            if (bone.parent < 0 && parentNode >= 0) model_.rootTransform = render::nodeWorldMatrix(doc_, parentNode);
            model_.bones.push_back(std::move(bone));
        }
        return nullptr;
    }

    void readMaterials() {
        for (size_t i = 0; i < m_.materials.size(); ++i) {
            const tinygltf::Material& src = m_.materials[i];
            SkinnedModelMaterial mat;
            mat.name = src.name.empty() ? fmt::format("Material {}", i) : src.name;
            if (i < doc_.materialHasPbr.size() && doc_.materialHasPbr[i]) {
                const auto& f = src.pbrMetallicRoughness.baseColorFactor;
                mat.color = glm::vec3(f[0], f[1], f[2]);
            }
            model_.materials.push_back(std::move(mat));
        }
        // Guarantees at least one material, so addPrimitive's lastMaterial never underflows and
        // index 0 always exists.
        if (model_.materials.empty()) model_.materials.emplace_back();
    }

    // Null, or why the triangles are refused: a joint index past the bone
    // count, or a non-finite position, normal or weight.
    const char* readGeometry() {
        for (const tinygltf::Node& node : m_.nodes) {
            // Whichever skin a node names, its joint indices are checked against the bones read
            // from the first skin. A mesh used by two skinned nodes is added twice.
            if (node.mesh < 0 || node.skin < 0) continue;
            for (const auto& prim : m_.meshes[size_t(node.mesh)].primitives)
                if (const char* problem = addPrimitive(prim)) return problem;
        }
        return nullptr;
    }

    // False when a used key time is not finite, negative or goes backwards.
    bool readClips() {
        for (size_t a = 0; a < m_.animations.size(); ++a) {
            const tinygltf::Animation& anim = m_.animations[a];
            AnimationClip clip;
            clip.name = anim.name.empty() ? fmt::format("Animación {}", a) : anim.name;
            for (const auto& ch : anim.channels) {
                // Channels aimed at non-joint nodes, or at paths other than translation, rotation
                // and scale, are dropped.
                const int32_t bone = ch.target_node >= 0 ? boneOf(ch.target_node) : -1;
                if (bone < 0) continue;
                AnimationChannel out;
                if (ch.target_path == "translation") out.path = AnimationChannel::Translation;
                else if (ch.target_path == "rotation") out.path = AnimationChannel::Rotation;
                else if (ch.target_path == "scale") out.path = AnimationChannel::Scale;
                else continue;
                out.bone = bone;
                const tinygltf::AnimationSampler& sampler = anim.samplers[size_t(ch.sampler)];
                out.step = sampler.interpolation == "STEP";
                // Cubic splines keep only their values (tangents dropped) and
                // are then played as linear.
                const bool cubic = sampler.interpolation == "CUBICSPLINE";
                const render::AccessorReader input(m_, sampler.input);
                const render::AccessorReader output(m_, sampler.output);
                // Translation and scale fill x, y and z only and leave w at 0. Rotation fills all
                // four components in glTF x, y, z, w order.
                const int components = out.path == AnimationChannel::Rotation ? 4 : 3;
                out.times.resize(input.count());
                out.values.resize(input.count(), glm::vec4(0.0f));
                for (size_t j = 0; j < input.count(); ++j) {
                    float t = 0.0f;
                    input.readFloats(j, &t, 1);
                    // A single bad time fails the whole load, not just this channel.
                    if (!std::isfinite(t) || t < 0.0f || (j > 0 && t < out.times[j - 1])) return false;
                    out.times[j] = t;
                    // Cubic spline output stores in-tangent, value and out-tangent for each key,
                    // so key 2's value is element 7.
                    output.readFloats(cubic ? 3 * j + 1 : j, &out.values[j].x, components);
                    // The duration is the latest key time over all channels; playback is measured
                    // from 0, not from the first key.
                    clip.duration = std::max(clip.duration, t);
                }
                clip.channels.push_back(std::move(out));
            }
            model_.clips.push_back(std::move(clip));
        }
        return true;
    }

private:
    int32_t boneOf(int node) const {
        const auto it = boneSlot_.find(node);
        return it == boneSlot_.end() ? -1 : it->second;
    }

    const char* addPrimitive(const tinygltf::Primitive& prim) {
        // Primitives that are not triangle lists are skipped without error, as are primitives
        // lacking positions, joints or weights.
        if (prim.mode != TINYGLTF_MODE_TRIANGLES) return nullptr;
        const auto attribute = [&](const char* name) {
            const auto it = prim.attributes.find(name);
            return it == prim.attributes.end() ? -1 : it->second;
        };
        const int positionAccessor = attribute("POSITION");
        const int jointAccessor = attribute("JOINTS_0");
        const int weightAccessor = attribute("WEIGHTS_0");
        if (positionAccessor < 0 || jointAccessor < 0 || weightAccessor < 0) return nullptr;
        const render::AccessorReader positions(m_, positionAccessor);
        const render::AccessorReader normals(m_, attribute("NORMAL"));
        const render::AccessorReader joints(m_, jointAccessor);
        const render::AccessorReader weights(m_, weightAccessor);

        const uint32_t lastMaterial = static_cast<uint32_t>(model_.materials.size() - 1);
        const uint32_t material =
            prim.material >= 0 ? std::min(static_cast<uint32_t>(prim.material), lastMaterial) : 0;
        const glm::vec3 color = model_.materials[material].color;
        const size_t boneCount = model_.bones.size();
        const size_t base = model_.vertices.size();
        const size_t count = positions.count();

        // The vertices are resized before they are validated. An early return leaves them in
        // model_, but the load then fails and the model is discarded.
        model_.vertices.resize(base + count);
        for (size_t i = 0; i < count; ++i) {
            SkinnedVertex& v = model_.vertices[base + i];
            positions.readFloats(i, &v.position.x, 3);
            if (!allFinite(&v.position.x, 3)) return kNonFinitePositions;
            normals.readFloats(i, &v.normal.x, 3);
            if (!allFinite(&v.normal.x, 3)) return kNonFiniteNormals;
            // Zero-initialised, so components the reader does not supply point at bone 0.
            uint32_t j[4] = {0, 0, 0, 0};
            joints.readUints(i, j, 4);
            for (int k = 0; k < 4; ++k) {
                if (j[k] >= boneCount) return kIncoherent;
                v.joints[k] = static_cast<uint16_t>(j[k]);
            }
            glm::vec4 w(0.0f);
            weights.readFloats(i, &w.x, 4);
            if (!allFinite(&w.x, 4)) return kNonFiniteWeights;
            const float sum = w.x + w.y + w.z + w.w;
            // Weights are normalised to sum to 1, so (2, 2, 0, 0) becomes (0.5, 0.5, 0, 0). A
            // near-zero or negative sum puts full weight on the first joint.
            v.weights = sum > 1e-6f ? w / sum : glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
            v.color = color;
            v.materialIndex = material;
        }

        if (prim.indices >= 0) {
            const render::AccessorReader indices(m_, prim.indices);
            for (size_t i = 0; i < indices.count(); ++i)
                model_.indices.push_back(static_cast<uint32_t>(base + indices.readIndex(i)));
        } else {
            for (size_t i = 0; i < count; ++i) model_.indices.push_back(static_cast<uint32_t>(base + i));
        }
        return nullptr;
    }

    const render::GltfDocument& doc_;
    const tinygltf::Model& m_;
    SkinnedModel& model_;
    std::unordered_map<int, int32_t> boneSlot_;  // joint node -> bone index
};

} // namespace

std::optional<SkinnedModel> loadSkinnedModel(const std::filesystem::path& path, std::string* error) {
    render::GltfDocument doc;
    switch (render::openGltfDocument(path, doc)) {
    case render::GltfStatus::NotGltf:
        return fail(error, fmt::format("no es un archivo glTF válido: {}", pathText(path.filename())));
    case render::GltfStatus::MissingBuffers: return fail(error, "faltan los datos binarios del modelo");
    case render::GltfStatus::Incoherent: return fail(error, kIncoherent);
    case render::GltfStatus::Ok: break;
    }
    if (doc.model.skins.empty()) return fail(error, "el modelo no tiene esqueleto");

    SkinnedModel model;
    model.name = pathText(path.stem());
    SkinnedModelBuilder builder(doc, model);
    if (const char* problem = builder.readBones()) return fail(error, problem);
    builder.readMaterials();
    if (const char* problem = builder.readGeometry()) return fail(error, problem);
    // A skeleton alone is refused: at least one skinned triangle primitive must have contributed
    // vertices.
    if (model.vertices.empty()) return fail(error, "el modelo no tiene mallas con esqueleto");
    if (!builder.readClips()) return fail(error, kIncoherent);
    return model;
}

// -----------------------------------------------------------------------------
// [SECTION] Sampling: evaluatePose and bakeClip
// -----------------------------------------------------------------------------

namespace {

glm::quat toQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

// Spherical interpolation along the shorter arc; nearly parallel keys blend
// linearly. The result is unit length (identity when it degenerates).
glm::quat slerpShorter(glm::quat a, glm::quat b, float u) {
    float d = glm::dot(a, b);
    // q and -q describe the same rotation. Flipping b makes the dot product non-negative, so the
    // blend takes the shorter arc.
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    glm::quat q;
    // When the keys are nearly parallel, sin(theta) is close to zero and the slerp division would
    // blow up, so a linear blend is used instead.
    if (d > 1.0f - std::numeric_limits<float>::epsilon()) {
        q = a * (1.0f - u) + b * u;
    } else {
        const float theta = std::acos(d);
        q = (a * std::sin((1.0f - u) * theta) + b * std::sin(u * theta)) / std::sin(theta);
    }
    const float len = glm::length(q);
    return len > 0.0f ? q / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void applyChannel(const AnimationChannel& ch, float t, glm::vec3& translation, glm::quat& rotation,
                  glm::vec3& scale) {
    const size_t keys = std::min(ch.times.size(), ch.values.size());
    if (keys == 0) return;
    // k is the first key strictly later than t. With times {0, 1, 2} and t = 1.5, k = 2, a = 1, b
    // = 2 and u = 0.5. Before the first key, a = b = 0. Past the last, a = b = 2, which holds the
    // end value.
    const size_t k = static_cast<size_t>(std::upper_bound(ch.times.begin(), ch.times.begin() + keys, t) -
                                         ch.times.begin());
    const size_t a = k == 0 ? 0 : k - 1;
    const size_t b = std::min(k, keys - 1);
    float u = 0.0f;
    // Step channels keep u = 0, so key a's value holds until the next key time is reached.
    if (a != b && !ch.step)
        u = std::clamp((t - ch.times[a]) / std::max(1e-6f, ch.times[b] - ch.times[a]), 0.0f, 1.0f);
    const glm::vec4& va = ch.values[a];
    const glm::vec4& vb = ch.values[b];
    switch (ch.path) {
    // Only x, y and z of the blended vec4 are kept.
    case AnimationChannel::Translation: translation = glm::vec3(va * (1.0f - u) + vb * u); break;
    case AnimationChannel::Rotation: rotation = slerpShorter(toQuat(va), toQuat(vb), u); break;
    case AnimationChannel::Scale: scale = glm::vec3(va * (1.0f - u) + vb * u); break;
    default: break;
    }
}

} // namespace

std::vector<glm::mat4> evaluatePose(const SkinnedModel& model, int32_t clip, float time) {
    const size_t n = model.bones.size();
    std::vector<glm::vec3> translation(n), scale(n);
    std::vector<glm::quat> rotation(n);
    // Bones start at their rest pose. Each channel replaces one component, so a later channel on
    // the same bone and path overrides an earlier one. An invalid clip index yields the rest pose.
    for (size_t i = 0; i < n; ++i) {
        translation[i] = model.bones[i].restTranslation;
        rotation[i] = model.bones[i].restRotation;
        scale[i] = model.bones[i].restScale;
    }
    if (clip >= 0 && static_cast<size_t>(clip) < model.clips.size()) {
        for (const auto& ch : model.clips[size_t(clip)].channels) {
            if (ch.bone < 0 || static_cast<size_t>(ch.bone) >= n) continue;
            const size_t b = size_t(ch.bone);
            applyChannel(ch, time, translation[b], rotation[b], scale[b]);
        }
    }

    // World matrices, parents first. The loader only makes bone trees, but a
    // hand-built model might not: a chain longer than the bone count is a
    // cycle and is cut where it closes (that bone hangs from the root).
    std::vector<glm::mat4> world(n);
    std::vector<bool> done(n, false);
    std::vector<size_t> chain;
    for (size_t i = 0; i < n; ++i) {
        chain.clear();
        size_t cur = i;
        // The size bound stops the walk inside a cycle. The walk also stops at a bone whose world
        // matrix is already known.
        while (!done[cur] && chain.size() <= n) {
            chain.push_back(cur);
            const int32_t p = model.bones[cur].parent;
            if (p < 0 || static_cast<size_t>(p) >= n) break;
            cur = size_t(p);
        }
        // Walking the chain backwards computes the outermost ancestor first, so each parent is
        // done before its children.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const size_t b = *it;
            if (done[b]) continue;
            const int32_t p = model.bones[b].parent;
            // A parent that is not yet done (the point where a cycle closes) is treated as no
            // parent, and the bone hangs from rootTransform.
            const bool hasParent = p >= 0 && static_cast<size_t>(p) < n && done[size_t(p)];
            const glm::mat4 local = composeTrs(translation[b], rotation[b], scale[b]);
            world[b] = (hasParent ? world[size_t(p)] : model.rootTransform) * local;
            done[b] = true;
        }
    }

    std::vector<glm::mat4> out(n);
    // The skinning matrix maps bind-pose positions to posed world positions.
    for (size_t i = 0; i < n; ++i) out[i] = world[i] * model.bones[i].inverseBind;
    return out;
}

BakedClip bakeClip(const SkinnedModel& model, int32_t clip, float framesPerSecond) {
    BakedClip baked;
    const bool valid = clip >= 0 && static_cast<size_t>(clip) < model.clips.size();
    baked.duration = valid ? model.clips[size_t(clip)].duration : 0.0f;
    baked.framesPerSecond = framesPerSecond;
    // 1.25 s at 30 fps gives round(37.5) = 38 frames, sampled at 0 to 37/30 s, so the last frame
    // falls just before the clip's end.
    const double frames = std::round(double(baked.duration) * double(framesPerSecond));
    constexpr double kMaxFrames = double(std::numeric_limits<uint32_t>::max());
    // An invalid clip, a zero duration, or zero or negative fps gives a single frame. The count is
    // clamped to the uint32_t range.
    baked.frameCount = frames >= 1.0 ? static_cast<uint32_t>(std::min(frames, kMaxFrames)) : 1u;
    // Matrices are frame-major: bone i of frame f sits at f x boneCount + i.
    baked.matrices.reserve(size_t(baked.frameCount) * model.bones.size());
    for (uint32_t f = 0; f < baked.frameCount; ++f) {
        // Frame 0 avoids dividing by the frame rate, which matters when it is zero and only frame
        // 0 is produced.
        const float t = f == 0 ? 0.0f : float(f) / framesPerSecond;
        const auto pose = evaluatePose(model, clip, t);
        baked.matrices.insert(baked.matrices.end(), pose.begin(), pose.end());
    }
    return baked;
}

} // namespace zlvr
