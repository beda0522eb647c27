#pragma once
// Writes small glTF models for the loader tests and the model fuzzer.
//
// A GltfFixture is the JSON document plus one binary buffer under
// construction. The add* helpers append typed data to the buffer (each in its
// own 4-byte aligned buffer view) and return the accessor index; the JSON is
// public so a test can break it on purpose. write() produces either a ".gltf"
// with a ".bin" beside it (named after the ".gltf") or a single ".glb".
// Depends on nothing but the engine libraries, so the fuzzer can link it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace zlvr::test {

class GltfFixture {
public:
    GltfFixture();

    nlohmann::json json;
    std::vector<uint8_t> bin;

    // Raw bytes as a new buffer view; returns the view index.
    int addView(const void* data, size_t bytes);
    // An accessor over a new view holding `bytes` of data.
    int addAccessor(const void* data, size_t bytes, int componentType, const char* type, size_t count,
                    bool normalized = false);

    int addVec2(const std::vector<glm::vec2>& v);
    int addVec3(const std::vector<glm::vec3>& v);
    int addVec4(const std::vector<glm::vec4>& v);
    int addScalars(const std::vector<float>& v);
    int addMat4(const std::vector<glm::mat4>& v);
    // componentType 5121, 5123 or 5125.
    int addIndices(const std::vector<uint32_t>& v, int componentType = 5125);
    // componentType 5121 or 5123.
    int addJoints(const std::vector<glm::uvec4>& v, int componentType = 5123);

    // Overwrites one component of element `element` of a tightly packed float
    // accessor, in `bin`: a NaN or an infinity, which the JSON cannot hold.
    void setFloat(int accessor, size_t element, int component, float value);

    // Appends and returns the index.
    int addMesh(const nlohmann::json& primitives);
    int addNode(const nlohmann::json& node);
    int addMaterial(const nlohmann::json& material);
    // A PNG image stored in a buffer view, with a texture using it.
    int addEmbeddedTexture(int width, int height, const std::vector<uint8_t>& rgba);
    // A texture whose image is referred to by URI.
    int addUriTexture(const std::string& uri);
    // A scene with the given root nodes, made the default one.
    void setScene(const std::vector<int>& roots);

    // The buffer's declared size follows `bin` at write time.
    std::string gltfText(const std::string& binUri) const;
    std::vector<uint8_t> glbBytes() const;
    // ".glb" by extension, otherwise ".gltf" plus "<stem>.bin" beside it.
    void write(const std::filesystem::path& path) const;
};

std::vector<uint8_t> pngBytes(int width, int height, const std::vector<uint8_t>& rgba);
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Triangles in one mesh on one node (node 0, mesh 0), every vertex with
// `normal` when withNormals is set. No indices gives a non-indexed primitive.
GltfFixture makeTriangleModel(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices,
                              bool withNormals = true, const glm::vec3& normal = {0.0f, 0.0f, 1.0f});

// A character: node 0 "Armature" (translation 0, 0, 5) holds the joints
// "Root" (node 1, at 0, 1, 0) and its child "Spine" (node 2, at 0, 1, 0);
// node 3 is the skinned mesh (one triangle; vertex 2 has all-zero weights).
// Clips: "Idle" moves Spine linearly with keys 0, 0.5, 1 s to y 1, 2, 4;
// "Step" moves Root with step keys 0, 0.5, 1 s to x 0, 1, 2; "Turn" rotates
// Spine from q to -q (the same orientation) over 1 s; "Pose" holds one key at
// 0 s (duration 0). The material "Piel" has colour (0.8, 0.6, 0.4).
GltfFixture makeSkinnedModel();

// A small person for the character tests: bones "Hips" (at half the height),
// "Spine" and the head bone (`headBoneName`, empty for none, then "Neck"),
// each 0.2 x height above its parent; a body box (material "Shirt", hips and
// spine), a head box (material "Skin", head bone) and a hair slab on top
// (material "Hair"). Every name of `clips` becomes a 1 s clip swinging the
// spine (linear keys at 0, half and the whole clip length, 1 s unless given) by an angle that grows with the
// clip's position in the list; `longClip` seconds, when positive, add one
// more key at that time to the first clip.
struct CharacterFixtureOptions {
    float height = 1.8f;
    std::string headBoneName = "Head";
    std::vector<std::string> clips = {"Idle", "Walk", "Run", "Wave", "Interact", "Idle_Neutral", "SitDown"};
    float longClip = 0.0f;
    // Seconds per clip, in the order of `clips`; 1 s for the ones not given.
    std::vector<float> clipLengths;
    // Joint index written for the head box (past the skeleton to break the file).
    int headJoint = 2;
};
GltfFixture makeCharacterFixture(const CharacterFixtureOptions& options = {});

} // namespace zlvr::test
