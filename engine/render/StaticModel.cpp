/*
 * Loads a glTF document into a StaticModel. loadStaticModel opens the file and reads every
 * material through readMaterial, which pulls in base-colour images through loadModelTexture. It
 * then hands each scene root to StaticModelBuilder, which walks the node tree with its own stack,
 * composing the parent matrix with each local matrix. The builder turns each triangle primitive
 * into a world-space MeshData, stops at the first non-finite position or normal, and records the
 * reason in problem_. After the walk the loader clamps material indices to the material list,
 * joins the primitive bounds and shifts every vertex so the model is centred in x and z and rests
 * on y = 0; any error comes back through noModel as an empty optional.
 */
#include "engine/render/StaticModel.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/platform/Files.h"
#include "engine/render/GltfDocument.h"

namespace zlvr {

namespace {

// True only when none of the three components is NaN or infinite.
bool isFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns the normalised vector, or the fallback when the length is not above minLength; with
// minLength 0 a zero vector, and a NaN length (whose comparison is false), both give the fallback
// instead of a division by zero.
glm::vec3 unitOr(const glm::vec3& v, const glm::vec3& fallback, float minLength) {
    const float len = glm::length(v);
    return len > minLength ? v / len : fallback;
}

// Fills the material's texture fields from its base-colour image; on failure
// they stay empty and a warning names the material.
void loadModelTexture(const render::GltfDocument& doc, const tinygltf::TextureInfo& ref, ModelMaterial& material) {
    const tinygltf::Model& m = doc.model;
    // A negative index means the material has no base-colour texture; the fields keep their
    // defaults and no warning is logged.
    if (ref.index < 0) return;
    const int source = m.textures[size_t(ref.index)].source;
    if (source < 0) return;
    const tinygltf::Image& image = m.images[size_t(source)];

    bool ok = false;
    // An image held in a buffer view (as in a .glb) is decoded straight from the buffer bytes;
    // otherwise the image is read from a file.
    if (image.bufferView >= 0) {
        const auto& view = m.bufferViews[size_t(image.bufferView)];
        const auto& data = m.buffers[size_t(view.buffer)].data;
        ok = render::decodeModelImage(data.data() + view.byteOffset, view.byteLength, material.textureWidth,
                                      material.textureHeight, material.texturePixels);
    } else if (!image.uri.empty() && image.uri.rfind("data:", 0) != 0) {
        // The URI names a file beside the model, taken as written.
        const auto file = render::confinedPath(doc.folder, image.uri);
        std::vector<uint8_t> bytes;
        // An empty result from confinedPath counts as a failure before any read is tried. A data:
        // URI takes neither branch, so ok stays false and it ends in the failure path below.
        ok = !file.empty() && render::readModelFile(file, bytes) &&
             render::decodeModelImage(bytes.data(), bytes.size(), material.textureWidth, material.textureHeight,
                                      material.texturePixels);
    }
    // Resetting all three fields leaves the untextured state (width 0, empty pixels) whatever the
    // decoder left behind.
    if (!ok) {
        material.textureWidth = 0;
        material.textureHeight = 0;
        material.texturePixels.clear();
        spdlog::warn("Modelo: no se pudo leer la textura del material '{}'", material.name);
    }
}

// Builds material i. PBR factors and the texture are read only when doc.materialHasPbr marks the
// material; otherwise the ModelMaterial defaults stay (white, metallic 0, roughness 0.8).
ModelMaterial readMaterial(const render::GltfDocument& doc, size_t i) {
    const tinygltf::Material& src = doc.model.materials[i];
    ModelMaterial mat;
    mat.name = src.name.empty() ? fmt::format("Material {}", i) : src.name;
    if (i < doc.materialHasPbr.size() && doc.materialHasPbr[i]) {
        const auto& pbr = src.pbrMetallicRoughness;
        mat.baseColor = glm::vec4(pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2],
                                  pbr.baseColorFactor[3]);
        mat.metallic = static_cast<float>(pbr.metallicFactor);
        mat.roughness = static_cast<float>(pbr.roughnessFactor);
        loadModelTexture(doc, pbr.baseColorTexture, mat);
    }
    // Emission is the file's factor, scaled by a numeric emissiveStrength from
    // KHR_materials_emissive_strength; for example, factor (1, 0.5, 0) with strength 4 gives (4,
    // 2, 0).
    mat.emissive = glm::vec3(src.emissiveFactor[0], src.emissiveFactor[1], src.emissiveFactor[2]);
    if (auto ext = src.extensions.find("KHR_materials_emissive_strength"); ext != src.extensions.end()) {
        const tinygltf::Value& strength = ext->second.Get("emissiveStrength");
        if (strength.IsNumber()) mat.emissive *= static_cast<float>(strength.GetNumberAsDouble());
    }
    return mat;
}

class StaticModelBuilder {
public:
    StaticModelBuilder(const render::GltfDocument& doc, StaticModel& model) : doc_(doc), model_(model) {}

    // The node's mesh and then its subtree, depth first in child order. The
    // walk keeps its own stack: node depth is whatever the file says.
    void collectNode(int root, const glm::mat4& parentWorld) {
        // Each entry pairs a node with its parent's world matrix, so a node's world matrix is
        // computed only when the node is popped.
        std::vector<std::pair<int, glm::mat4>> stack{{root, parentWorld}};
        while (!stack.empty()) {
            auto [index, above] = stack.back();
            stack.pop_back();
            const tinygltf::Node& node = doc_.model.nodes[size_t(index)];
            const glm::mat4 world = above * render::nodeLocalMatrix(node);
            if (node.mesh >= 0)
                for (const auto& p : doc_.model.meshes[size_t(node.mesh)].primitives) addPrimitive(p, world);
            // Children are pushed in reverse so that the first child is popped next, which gives
            // depth-first order in child order.
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.emplace_back(*it, world);
        }
    }

    // Null, or why the model is refused: a position (after its node's
    // transform) or a normal that is NaN or infinite would reach the bounds,
    // the centring and the GPU.
    const char* problem() const { return problem_; }

    // Appends one primitive in world space and adds its triangle count. Non-triangle modes are
    // skipped without any message, as are primitives that have no positions or zero positions.
    // Once problem_ is set, every later call returns at once, so the first problem found is the
    // one reported.
    void addPrimitive(const tinygltf::Primitive& prim, const glm::mat4& world) {
        if (problem_ || prim.mode != TINYGLTF_MODE_TRIANGLES) return;
        const auto position = prim.attributes.find("POSITION");
        if (position == prim.attributes.end()) return;
        const render::AccessorReader positions(doc_.model, position->second);
        if (positions.count() == 0) return;

        // Accessor index of the named attribute, or -1 when the primitive lacks it.
        const auto attribute = [&](const char* name) {
            const auto it = prim.attributes.find(name);
            return it == prim.attributes.end() ? -1 : it->second;
        };
        const int normalAccessor = attribute("NORMAL");
        const render::AccessorReader normals(doc_.model, normalAccessor);
        const render::AccessorReader uvs(doc_.model, attribute("TEXCOORD_0"));

        ModelPrimitive out;
        // A primitive without a material uses index 0; indices past the list are clamped later in
        // loadStaticModel.
        out.materialIndex = prim.material >= 0 ? static_cast<uint32_t>(prim.material) : 0;
        const glm::mat3 linear(world);
        // Normals use the inverse transpose of the upper 3x3 so that non-uniform scale keeps them
        // perpendicular; for example, scale (2, 1, 1) maps normal (1, 1, 0) to (0.5, 1, 0) before
        // normalisation.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        const size_t count = positions.count();
        auto& mesh = out.mesh;
        mesh.vertices.resize(count);
        for (size_t i = 0; i < count; ++i) {
            render::Vertex& v = mesh.vertices[i];
            glm::vec3 p(0.0f);
            positions.readFloats(i, &p.x, 3);
            v.position = glm::vec3(world * glm::vec4(p, 1.0f));
            // Both the raw and the transformed position are checked, because a finite point can
            // still overflow to infinity under a large node scale.
            if (!isFinite(p) || !isFinite(v.position)) {
                problem_ = "el modelo tiene posiciones no finitas";
                return;
            }
            if (normalAccessor >= 0) {
                glm::vec3 n(0.0f, 1.0f, 0.0f);
                normals.readFloats(i, &n.x, 3);
                if (!isFinite(n)) {
                    problem_ = "el modelo tiene normales no finitas";
                    return;
                }
                // A transformed normal of length 0 falls back to +y, so every stored normal is
                // unit length or +y.
                v.normal = unitOr(normalMatrix * n, glm::vec3(0.0f, 1.0f, 0.0f), 0.0f);
            }
            uvs.readFloats(i, &v.uv.x, 2);
        }

        // Without an index accessor the vertices are drawn in order, three at a time.
        if (prim.indices >= 0) {
            const render::AccessorReader indices(doc_.model, prim.indices);
            mesh.indices.resize(indices.count());
            for (size_t i = 0; i < indices.count(); ++i) mesh.indices[i] = indices.readIndex(i);
        } else {
            mesh.indices.resize(count);
            for (size_t i = 0; i < count; ++i) mesh.indices[i] = static_cast<uint32_t>(i);
        }
        // Trailing indices that do not complete a triangle are neither counted nor swapped.
        const size_t triangles = mesh.indices.size() / 3;

        // A mirroring transform turns the winding around; swapping two
        // corners keeps front faces counter-clockwise.
        if (glm::determinant(linear) < 0.0f)
            for (size_t t = 0; t < triangles; ++t) std::swap(mesh.indices[t * 3 + 1], mesh.indices[t * 3 + 2]);

        // Missing normals are generated after the winding swap, so the cross products point to the
        // same side as the final front faces.
        if (normalAccessor < 0) smoothNormals(mesh, triangles);

        // triangleCount is not rolled back if a later primitive sets problem_, but the whole model
        // is then refused anyway.
        model_.triangleCount += triangles;
        model_.primitives.push_back(std::move(out));
    }

private:
    // Area-weighted: each face adds its unnormalised cross product.
    static void smoothNormals(render::MeshData& mesh, size_t triangles) {
        // sum[i] accumulates every face that touches vertex i; a vertex used by no triangle keeps
        // zero and gets the +y fallback.
        std::vector<glm::vec3> sum(mesh.vertices.size(), glm::vec3(0.0f));
        for (size_t t = 0; t < triangles; ++t) {
            const uint32_t a = mesh.indices[t * 3], b = mesh.indices[t * 3 + 1], c = mesh.indices[t * 3 + 2];
            const glm::vec3 p0 = mesh.vertices[a].position;
            const glm::vec3 n = glm::cross(mesh.vertices[b].position - p0, mesh.vertices[c].position - p0);
            sum[a] += n;
            sum[b] += n;
            sum[c] += n;
        }
        // The 1e-8 threshold sends degenerate or cancelling sums to +y instead of normalising a
        // near-zero vector.
        for (size_t i = 0; i < sum.size(); ++i)
            mesh.vertices[i].normal = unitOr(sum[i], glm::vec3(0.0f, 1.0f, 0.0f), 1e-8f);
    }

    const render::GltfDocument& doc_;
    StaticModel& model_;
    const char* problem_ = nullptr;
};

// Writes the message only when the caller passed a string, and always returns no model.
std::optional<StaticModel> noModel(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

} // namespace

std::optional<StaticModel> loadStaticModel(const std::filesystem::path& path, std::string* error) {
    render::GltfDocument doc;
    // Each document status maps to its own error message; only Ok falls through to building.
    switch (render::openGltfDocument(path, doc)) {
    case render::GltfStatus::NotGltf:
        return noModel(error, fmt::format("no es un archivo glTF válido: {}", pathText(path.filename())));
    case render::GltfStatus::MissingBuffers: return noModel(error, "faltan los datos binarios del modelo (.bin)");
    case render::GltfStatus::Incoherent: return noModel(error, "el modelo tiene datos incoherentes");
    case render::GltfStatus::Ok: break;
    }
    const tinygltf::Model& m = doc.model;

    StaticModel model;
    model.name = pathText(path.stem());
    for (size_t i = 0; i < m.materials.size(); ++i) model.materials.push_back(readMaterial(doc, i));
    // A file without materials still gets one default material, so index 0 is always valid.
    if (model.materials.empty()) model.materials.emplace_back();

    StaticModelBuilder builder(doc, model);
    // With a default scene only its root nodes are walked; otherwise every node whose parentOf
    // entry is negative starts a walk. Both cases use identity as the parent matrix.
    if (m.defaultScene >= 0) {
        for (int root : m.scenes[size_t(m.defaultScene)].nodes) builder.collectNode(root, glm::mat4(1.0f));
    } else {
        for (size_t i = 0; i < m.nodes.size(); ++i)
            if (doc.parentOf[i] < 0) builder.collectNode(static_cast<int>(i), glm::mat4(1.0f));
    }
    // The first non-finite value refuses the whole model, even if other primitives were already
    // built.
    if (builder.problem()) return noModel(error, builder.problem());
    if (model.primitives.empty()) return noModel(error, "el modelo no tiene mallas de triángulos");

    // materials is never empty at this point, so size() - 1 cannot wrap.
    const uint32_t lastMaterial = static_cast<uint32_t>(model.materials.size() - 1);
    // The bounds start inverted (lo at +max, hi at -max), so the first primitive's bounds replace
    // them.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (auto& p : model.primitives) {
        p.materialIndex = std::min(p.materialIndex, lastMaterial);
        lo = glm::min(lo, p.mesh.boundsMin());
        hi = glm::max(hi, p.mesh.boundsMax());
    }
    // Centres x and z on 0 and lifts the lowest point to y = 0; for example, bounds x in [2, 6]
    // and y in [-1, 3] give a shift of x -4 and y +1, so x becomes [-2, 2] and y becomes [0, 4].
    const glm::vec3 shift(-(lo.x + hi.x) * 0.5f, -lo.y, -(lo.z + hi.z) * 0.5f);
    for (auto& p : model.primitives)
        for (auto& v : p.mesh.vertices) v.position += shift;
    // The bounds are shifted rather than recomputed, so boundsMin.y is exactly 0 (lo.y plus
    // -lo.y).
    model.boundsMin = lo + shift;
    model.boundsMax = hi + shift;
    return model;
}

} // namespace zlvr
