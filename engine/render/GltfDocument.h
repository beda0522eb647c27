#pragma once
// Shared ground of the static and skinned model loaders (not for other users).
//
// openGltfDocument reads a ".gltf" (with its buffer files) or ".glb" into the
// parser's model and sorts failures into the loaders' three kinds: not a glTF
// file at all, buffer data that cannot be had, and data that contradicts
// itself. The parser resolves references loosely, so a document handed out
// here has passed validateDocument: every index points at something that
// exists, every accessor lies inside its buffer, every primitive index is below
// its vertex count, the nodes form a forest. Reads through AccessorReader are
// therefore in bounds by construction.
//
// Files outside the model's folder are never opened: a buffer or image URI
// that is absolute or climbs out with ".." counts as missing. Images are not
// decoded here; decodeModelImage does it on request, with a size cap.
//
// Nothing here throws for bad input; allocation failures propagate.

// Image decoding and writing live in engine/platform/StbImpl.cpp and file
// access goes through our own confined callbacks, so the parser's own copies
// stay out. Every includer must see the same switches (they change the class).
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render {

enum class GltfStatus : uint8_t {
    Ok,
    NotGltf,         // missing file, not JSON/GLB, or the parser rejected its structure
    MissingBuffers,  // a buffer's file or GLB chunk is absent, short or out of reach
    Incoherent,      // parsed, but references or ranges contradict each other
};

struct GltfDocument {
    tinygltf::Model model;
    std::filesystem::path folder;        // the model file's folder ("." when it has none)
    std::vector<bool> materialHasPbr;    // per material: the metallic-roughness block is present
    std::vector<int> parentOf;           // per node: its parent node, -1 for roots
};

// Parses and validates. On anything but Ok the document's contents are
// unspecified.
GltfStatus openGltfDocument(const std::filesystem::path& path, GltfDocument& doc);

// The coherence check run by openGltfDocument (also fills doc.parentOf).
bool validateDocument(GltfDocument& doc);

// Element reads of one accessor. An accessor without a buffer view reads as
// zeros; a sparse accessor cannot be read (reads return false and leave the
// caller's defaults), as the loaders have no use for sparse data.
class AccessorReader {
public:
    AccessorReader(const tinygltf::Model& model, int accessor);

    size_t count() const { return count_; }
    int components() const { return components_; }

    // Up to n components of element i, converted to float (normalised integer
    // formats map to 0..1 or -1..1). False when the element cannot be read.
    bool readFloats(size_t i, float* out, int n) const;
    // Up to n components of element i as unsigned integers (integers only).
    bool readUints(size_t i, uint32_t* out, int n) const;
    // Component 0 of element i as an index: unsigned 8, 16 or 32 bits; any
    // other component type or an unreadable element reads as 0.
    uint32_t readIndex(size_t i) const;

private:
    const uint8_t* componentAt(size_t i, int c) const;

    const uint8_t* data_ = nullptr;  // null: zeros (no view) or unreadable (sparse)
    bool readable_ = false;
    size_t count_ = 0;
    size_t stride_ = 0;
    size_t columnStride_ = 0;
    int rows_ = 1;
    int components_ = 0;
    int componentType_ = 0;
    int componentSize_ = 0;
    bool normalized_ = false;
};

// Local transform of a node: its matrix when it has one, else T x R x S.
glm::mat4 nodeLocalMatrix(const tinygltf::Node& node);
// Product of the local transforms from the root down to the node.
glm::mat4 nodeWorldMatrix(const GltfDocument& doc, int node);

// RGBA8 pixels of an image file's bytes, rows top to bottom. Refuses images
// wider or taller than kMaxModelImageSide. False on any failure.
constexpr int kMaxModelImageSide = 8192;
bool decodeModelImage(const uint8_t* bytes, size_t size, int& width, int& height,
                      std::vector<uint8_t>& pixels);

// The whole file, when it is a regular file of at most 1 GiB.
bool readModelFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

// A relative URI joined to the model folder, or an empty path when it is
// absolute or would leave the folder.
std::filesystem::path confinedPath(const std::filesystem::path& folder, const std::string& uri);

} // namespace zlvr::render
