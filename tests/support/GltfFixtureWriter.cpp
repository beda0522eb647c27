/*
 * Builds glTF 2.0 test models in memory as a JSON document plus one growing binary blob. Each add
 * call appends data to the blob through addView, records a bufferView and accessor, and returns
 * the new array index, which later calls put into meshes, nodes, skins and animations. Because
 * nodes and skins refer to each other by position, the order of addNode calls fixes the indices.
 * The buffers entry is only filled in when the model is written, either as a .gltf text file with
 * a sibling .bin file or as a single .glb file. The factory functions build a triangle mesh, a
 * small skinned model and a three-box character with animation clips.
 */
#include "GltfFixtureWriter.h"

#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::test {

namespace {

// Creates the named top-level array on first use, so the JSON only holds the sections a fixture
// actually uses.
nlohmann::json& arrayOf(nlohmann::json& root, const char* key) {
    if (!root.contains(key)) root[key] = nlohmann::json::array();
    return root[key];
}

// Returns the new element's index, which is the glTF index other objects use to refer to it. For
// example, the third material appended returns 2.
int append(nlohmann::json& root, const char* key, const nlohmann::json& item) {
    nlohmann::json& list = arrayOf(root, key);
    list.push_back(item);
    return static_cast<int>(list.size() - 1);
}

// Writes little-endian bytes, lowest first. For example, 0x01020304 becomes 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

GltfFixture::GltfFixture() {
    // The buffers array stays empty here; gltfText and glbBytes replace it with the single buffer
    // that describes `bin` at write time.
    json = {{"asset", {{"version", "2.0"}}}, {"buffers", nlohmann::json::array()}};
}

// Pads the blob to a 4-byte boundary before each view so that float data stays aligned. For
// example, after a 6-byte view of three 16-bit indices, the next view starts at offset 8.
int GltfFixture::addView(const void* data, size_t bytes) {
    while (bin.size() % 4 != 0) bin.push_back(0);
    const size_t offset = bin.size();
    const auto* p = static_cast<const uint8_t*>(data);
    bin.insert(bin.end(), p, p + bytes);
    return append(json, "bufferViews", {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}});
}

// Every accessor gets its own bufferView with no accessor byteOffset. setFloat still reads that
// byteOffset, with a default of 0.
int GltfFixture::addAccessor(const void* data, size_t bytes, int componentType, const char* type, size_t count,
                             bool normalized) {
    nlohmann::json a = {{"bufferView", addView(data, bytes)}, {"componentType", componentType},
                        {"type", type}, {"count", count}};
    if (normalized) a["normalized"] = true;
    return append(json, "accessors", a);
}

// Patches one float already stored in the blob. This lets tests corrupt or change data after it
// was added without rebuilding the accessor.
void GltfFixture::setFloat(int accessor, size_t element, int component, float value) {
    const nlohmann::json& a = json.at("accessors").at(size_t(accessor));
    if (a.at("componentType") != 5126) throw std::invalid_argument("setFloat: not a float accessor");
    const std::string type = a.at("type");
    // Any type not listed gives 0 components, so the range check below always throws for it.
    const size_t components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4
                              : type == "MAT4"   ? 16
                                                 : 0;
    if (component < 0 || size_t(component) >= components || element >= a.at("count").get<size_t>())
        throw std::out_of_range("setFloat: no such component");
    const nlohmann::json& view = json.at("bufferViews").at(a.at("bufferView").get<size_t>());
    // The byte position is the view offset plus (element × components + component) × 4. For
    // example, component 1 of element 2 in a VEC3 accessor lies 28 bytes into its view.
    const size_t at = view.at("byteOffset").get<size_t>() + a.value("byteOffset", size_t(0)) +
                      (element * components + size_t(component)) * sizeof(float);
    std::memcpy(bin.data() + at, &value, sizeof value);
}

int GltfFixture::addVec2(const std::vector<glm::vec2>& v) {
    return addAccessor(v.data(), v.size() * sizeof(glm::vec2), 5126, "VEC2", v.size());
}

int GltfFixture::addVec3(const std::vector<glm::vec3>& v) {
    const int index = addAccessor(v.data(), v.size() * sizeof(glm::vec3), 5126, "VEC3", v.size());
    // An empty list gets no min or max. The accessor then has count 0 and a zero-length view.
    if (!v.empty()) {
        // POSITION accessors must carry their extremes.
        glm::vec3 lo = v[0], hi = v[0];
        for (const auto& p : v) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        json["accessors"][size_t(index)]["min"] = {lo.x, lo.y, lo.z};
        json["accessors"][size_t(index)]["max"] = {hi.x, hi.y, hi.z};
    }
    return index;
}

int GltfFixture::addVec4(const std::vector<glm::vec4>& v) {
    return addAccessor(v.data(), v.size() * sizeof(glm::vec4), 5126, "VEC4", v.size());
}

// min and max are taken from the first and last values, which matches the input only when it is in
// ascending order, as animation key times are.
int GltfFixture::addScalars(const std::vector<float>& v) {
    const int index = addAccessor(v.data(), v.size() * sizeof(float), 5126, "SCALAR", v.size());
    if (!v.empty()) {
        json["accessors"][size_t(index)]["min"] = {v.front()};
        json["accessors"][size_t(index)]["max"] = {v.back()};
    }
    return index;
}

int GltfFixture::addMat4(const std::vector<glm::mat4>& v) {
    return addAccessor(v.data(), v.size() * sizeof(glm::mat4), 5126, "MAT4", v.size());
}

// 5121 stores one byte per index and 5123 stores two little-endian bytes. Any other type stores
// four, and values too large for the chosen width are cut to their low bytes.
int GltfFixture::addIndices(const std::vector<uint32_t>& v, int componentType) {
    std::vector<uint8_t> bytes;
    for (uint32_t i : v) {
        if (componentType == 5121) bytes.push_back(static_cast<uint8_t>(i));
        else if (componentType == 5123) bytes.insert(bytes.end(), {uint8_t(i), uint8_t(i >> 8)});
        else put32(bytes, i);
    }
    return addAccessor(bytes.data(), bytes.size(), componentType, "SCALAR", v.size());
}

// Joints are written as four components per vertex. 5121 gives one byte each and any other type
// gives two little-endian bytes, so one vertex takes 4 or 8 bytes.
int GltfFixture::addJoints(const std::vector<glm::uvec4>& v, int componentType) {
    std::vector<uint8_t> bytes;
    for (const auto& j : v)
        for (int k = 0; k < 4; ++k) {
            if (componentType == 5121) bytes.push_back(static_cast<uint8_t>(j[k]));
            else bytes.insert(bytes.end(), {uint8_t(j[k]), uint8_t(j[k] >> 8)});
        }
    return addAccessor(bytes.data(), bytes.size(), componentType, "VEC4", v.size());
}

int GltfFixture::addMesh(const nlohmann::json& primitives) {
    return append(json, "meshes", {{"primitives", primitives}});
}

int GltfFixture::addNode(const nlohmann::json& node) { return append(json, "nodes", node); }

int GltfFixture::addMaterial(const nlohmann::json& material) { return append(json, "materials", material); }

// Encodes the pixels as PNG and stores them inside the binary blob, so the image needs no external
// file.
int GltfFixture::addEmbeddedTexture(int width, int height, const std::vector<uint8_t>& rgba) {
    const auto png = pngBytes(width, height, rgba);
    const int view = addView(png.data(), png.size());
    const int image = append(json, "images", {{"bufferView", view}, {"mimeType", "image/png"}});
    return append(json, "textures", {{"source", image}});
}

int GltfFixture::addUriTexture(const std::string& uri) {
    const int image = append(json, "images", {{"uri", uri}});
    return append(json, "textures", {{"source", image}});
}

// Marks the new scene as the default by storing its index in "scene". The roots are node indices
// that must already exist.
void GltfFixture::setScene(const std::vector<int>& roots) {
    json["scene"] = append(json, "scenes", {{"nodes", roots}});
}

std::string GltfFixture::gltfText(const std::string& binUri) const {
    nlohmann::json doc = json;
    // The buffer points to binUri, which write() makes a bare file name so that it resolves next
    // to the .gltf file.
    doc["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}, {"uri", binUri}}});
    return doc.dump(1);
}

std::vector<uint8_t> GltfFixture::glbBytes() const {
    nlohmann::json doc = json;
    // No uri is set, so buffer 0 refers to the GLB's own binary chunk.
    doc["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
    std::string text = doc.dump();
    while (text.size() % 4 != 0) text.push_back(' ');
    std::vector<uint8_t> payload = bin;
    while (payload.size() % 4 != 0) payload.push_back(0);

    std::vector<uint8_t> out;
    put32(out, 0x46546C67u);  // "glTF"
    put32(out, 2);
    // The total length counts the 12-byte header, two 8-byte chunk headers and both padded chunks.
    // For example, 101 bytes of JSON (padded to 104) and 30 bytes of data (padded to 32) give 12 +
    // 8 + 104 + 8 + 32 = 164.
    put32(out, static_cast<uint32_t>(12 + 8 + text.size() + 8 + payload.size()));
    put32(out, static_cast<uint32_t>(text.size()));
    put32(out, 0x4E4F534Au);  // "JSON"
    out.insert(out.end(), text.begin(), text.end());
    put32(out, static_cast<uint32_t>(payload.size()));
    put32(out, 0x004E4942u);  // "BIN\0"
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void GltfFixture::write(const std::filesystem::path& path) const {
    if (path.extension() == ".glb") {
        writeBytes(path, glbBytes());
        return;
    }
    // The .bin file takes the stem of the target path. For example, model.gltf gets model.bin in
    // the same directory.
    const std::string binName = path.stem().string() + ".bin";
    const std::string text = gltfText(binName);
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    writeBytes(path.parent_path() / binName, bin);
}

std::vector<uint8_t> pngBytes(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    // stb_image_write may call the sink several times, and each call appends its chunk to the
    // vector passed as the context.
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    // The rgba vector must hold width × height × 4 bytes, since the row stride is width × 4.
    stbi_write_png_to_func(sink, &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This check covers both a failed open and a failed write.
    if (!out) throw std::runtime_error("no se pudo escribir el modelo de prueba");
}

GltfFixture makeTriangleModel(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices,
                              bool withNormals, const glm::vec3& normal) {
    GltfFixture f;
    nlohmann::json attributes = {{"POSITION", f.addVec3(positions)}};
    // Every vertex gets the same normal. No setScene is called, so the model has one node and no
    // scene entry.
    if (withNormals) attributes["NORMAL"] = f.addVec3(std::vector<glm::vec3>(positions.size(), normal));
    nlohmann::json prim = {{"attributes", attributes}};
    // An empty index list produces a non-indexed primitive.
    if (!indices.empty()) prim["indices"] = f.addIndices(indices);
    f.addNode({{"mesh", f.addMesh(nlohmann::json::array({prim}))}});
    return f;
}

GltfFixture makeSkinnedModel() {
    GltfFixture f;
    // The triangle spans x from 0 to 1 and y from 0 to 2.
    const int positions = f.addVec3({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
    const int normals = f.addVec3({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    const int joints = f.addJoints({{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}});
    // These weight rows are written exactly as given.
    const int weights = f.addVec4({{1, 0, 0, 0}, {2, 2, 0, 0}, {0, 0, 0, 0}});
    const int indices = f.addIndices({0, 1, 2}, 5123);
    f.addMaterial({{"name", "Piel"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.8, 0.6, 0.4, 1.0}}}}});
    const int mesh = f.addMesh({{{"attributes",
                                  {{"POSITION", positions},
                                   {"NORMAL", normals},
                                   {"JOINTS_0", joints},
                                   {"WEIGHTS_0", weights}}},
                                 {"indices", indices},
                                 {"material", 0}}});

    // Nodes form the chain Armature (0) → Root (1) → Spine (2), plus Body (3), which holds the
    // skinned mesh. Root sits at (0,1,5) in world space and Spine at (0,2,5).
    f.addNode({{"name", "Armature"}, {"translation", {0, 0, 5}}, {"children", {1}}});
    f.addNode({{"name", "Root"}, {"translation", {0, 1, 0}}, {"children", {2}}});
    f.addNode({{"name", "Spine"}, {"translation", {0, 1, 0}}});
    f.addNode({{"name", "Body"}, {"mesh", mesh}, {"skin", 0}});
    f.setScene({0, 3});

    // Bind pose = rest pose: the inverse binds undo the joints' world placement.
    const int inverseBinds = f.addMat4({glm::inverse(glm::translate(glm::mat4(1.0f), {0, 1, 5})),
                                        glm::inverse(glm::translate(glm::mat4(1.0f), {0, 2, 5}))});
    // Joint slots 0 and 1 map to nodes 1 and 2, the Root and Spine nodes, so JOINTS_0 values refer
    // to these slots and not to node indices.
    f.json["skins"] = {{{"joints", {1, 2}}, {"inverseBindMatrices", inverseBinds}, {"skeleton", 1}}};

    // Each clip becomes its own animation with one sampler and one channel. Its key times go into
    // a new scalar accessor.
    const auto clip = [&](const char* name, int node, const char* path, const char* interpolation,
                          const std::vector<float>& times, int output) {
        const int input = f.addScalars(times);
        nlohmann::json anim = {
            {"name", name},
            {"samplers", {{{"input", input}, {"output", output}, {"interpolation", interpolation}}}},
            {"channels", {{{"sampler", 0}, {"target", {{"node", node}, {"path", path}}}}}}};
        arrayOf(f.json, "animations").push_back(anim);
    };
    clip("Idle", 2, "translation", "LINEAR", {0, 0.5f, 1}, f.addVec3({{0, 1, 0}, {0, 2, 0}, {0, 4, 0}}));
    clip("Step", 1, "translation", "STEP", {0, 0.5f, 1}, f.addVec3({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
    const float h = std::sqrt(0.5f);
    // The two keys are q and −q, which describe the same rotation.
    clip("Turn", 2, "rotation", "LINEAR", {0, 1}, f.addVec4({{0, h, 0, h}, {0, -h, 0, -h}}));
    // A clip with a single key at time 0.
    clip("Pose", 1, "translation", "LINEAR", {0}, f.addVec3({{0, 3, 0}}));
    return f;
}

GltfFixture makeCharacterFixture(const CharacterFixtureOptions& o) {
    GltfFixture f;
    const float h = o.height;
    struct Box {
        glm::vec3 lo, hi;
        int jointLow, jointHigh; // bottom and top corners
        int material;
    };
    const int head = o.headJoint;
    // There are three boxes: torso from 0 to 0.85h, neck from 0.85h to 0.97h and hair from 0.97h
    // to h. The torso is weighted to joint slots 0 and 1, and the other two boxes are weighted
    // fully to the head slot.
    const Box boxes[3] = {
        {{-0.2f * h, 0.0f, -0.1f * h}, {0.2f * h, 0.85f * h, 0.1f * h}, 0, 1, 0},
        {{-0.08f * h, 0.85f * h, -0.08f * h}, {0.08f * h, 0.97f * h, 0.08f * h}, head, head, 1},
        {{-0.085f * h, 0.97f * h, -0.085f * h}, {0.085f * h, 1.0f * h, 0.085f * h}, head, head, 2},
    };
    const char* materialNames[3] = {"Shirt", "Skin", "Hair"};
    const glm::vec4 colours[3] = {{0.2f, 0.3f, 0.7f, 1}, {0.8f, 0.6f, 0.45f, 1}, {0.1f, 0.07f, 0.05f, 1}};
    for (int m = 0; m < 3; ++m)
        f.addMaterial({{"name", materialNames[m]},
                       {"pbrMetallicRoughness",
                        {{"baseColorFactor", {colours[m].r, colours[m].g, colours[m].b, colours[m].a}}}}});

    nlohmann::json primitives = nlohmann::json::array();
    // Each box becomes one primitive with 24 vertices and 36 indices.
    for (const Box& b : boxes) {
        std::vector<glm::vec3> pos, nrm;
        std::vector<glm::uvec4> joints;
        std::vector<glm::vec4> weights;
        // Four vertices per face with the face's normal.
        const glm::vec3 c = (b.lo + b.hi) * 0.5f;
        const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::vector<uint32_t> idx;
        for (int a = 0; a < 3; ++a) {
            for (float side : {-1.0f, 1.0f}) {
                const glm::vec3 n = axes[a] * side;
                const glm::vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
                const uint32_t base = uint32_t(pos.size());
                for (int k = 0; k < 4; ++k) {
                    const float su = (k == 1 || k == 2) ? 1.0f : -1.0f;
                    const float sv = k >= 2 ? 1.0f : -1.0f;
                    // c + n × halfExtent reaches the face plane, and su and sv pick a corner. For
                    // k = 0..3 the corners are (−,−), (+,−), (+,+), (−,+). For example, for a box
                    // with h = 2, the torso's +y face lies at y = 1.7.
                    glm::vec3 p = c + n * glm::dot(b.hi - c, axes[a]) + u * (su * glm::dot(b.hi - c, u)) +
                                  v * (sv * glm::dot(b.hi - c, v));
                    pos.push_back(p);
                    nrm.push_back(n);
                    // A vertex above the box centre takes the top joint. On the torso, the top
                    // face and upper side corners follow slot 1 and the rest follow slot 0.
                    const int j = p.y > c.y ? b.jointHigh : b.jointLow;
                    joints.push_back({uint32_t(j), 0, 0, 0});
                    weights.push_back({1, 0, 0, 0});
                }
                // Faces on the negative side use the reversed winding, so every face keeps the
                // same facing relative to its normal.
                if (side > 0) idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                else idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
            }
        }
        primitives.push_back({{"attributes",
                               {{"POSITION", f.addVec3(pos)},
                                {"NORMAL", f.addVec3(nrm)},
                                {"JOINTS_0", f.addJoints(joints)},
                                {"WEIGHTS_0", f.addVec4(weights)}}},
                              {"indices", f.addIndices(idx)},
                              {"material", b.material}});
    }
    const int mesh = f.addMesh(primitives);

    // An empty headBoneName falls back to "Neck".
    const std::string headName = o.headBoneName.empty() ? "Neck" : o.headBoneName;
    f.addNode({{"name", "Armature"}, {"children", {1}}});
    f.addNode({{"name", "Hips"}, {"translation", {0, 0.5f * h, 0}}, {"children", {2}}});
    f.addNode({{"name", "Spine"}, {"translation", {0, 0.2f * h, 0}}, {"children", {3}}});
    f.addNode({{"name", headName}, {"translation", {0, 0.2f * h, 0}}});
    f.addNode({{"name", "Body"}, {"mesh", mesh}, {"skin", 0}});
    f.setScene({0, 4});
    // The inverse binds match the joints' rest world heights: Hips at 0.5h, Spine at 0.7h (0.5h +
    // 0.2h) and head at 0.9h.
    const int inverseBinds = f.addMat4({glm::inverse(glm::translate(glm::mat4(1.0f), {0, 0.5f * h, 0})),
                                        glm::inverse(glm::translate(glm::mat4(1.0f), {0, 0.7f * h, 0})),
                                        glm::inverse(glm::translate(glm::mat4(1.0f), {0, 0.9f * h, 0}))});
    f.json["skins"] = {{{"joints", {1, 2, 3}}, {"inverseBindMatrices", inverseBinds}, {"skeleton", 1}}};

    for (size_t k = 0; k < o.clips.size(); ++k) {
        // Clip k rotates the Spine node (node 2) about z to 0.15 × (k + 1) radians and back. For
        // example, the second clip peaks at 0.3 rad at half its length.
        const float angle = 0.15f * float(k + 1);
        const float length = k < o.clipLengths.size() ? o.clipLengths[k] : 1.0f;
        std::vector<float> times = {0.0f, 0.5f * length, length};
        std::vector<glm::vec4> values;
        for (float a : {0.0f, angle, 0.0f}) {
            const glm::quat q = glm::angleAxis(a, glm::vec3(0, 0, 1));
            values.push_back({q.x, q.y, q.z, q.w});
        }
        // Only the first clip is extended, with an identity key at time longClip.
        if (k == 0 && o.longClip > 1.0f) {
            times.push_back(o.longClip);
            values.push_back({0, 0, 0, 1});
        }
        const int input = f.addScalars(times);
        const int output = f.addVec4(values);
        nlohmann::json anim = {
            {"name", o.clips[k]},
            {"samplers", {{{"input", input}, {"output", output}, {"interpolation", "LINEAR"}}}},
            {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}}};
        arrayOf(f.json, "animations").push_back(anim);
    }
    return f;
}

} // namespace zlvr::test
