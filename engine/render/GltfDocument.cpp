// The parser is compiled here, once, with its image and file-system code left
// out (see GltfDocument.h).
//
// [SECTION] File reading and GLB framing
// [SECTION] Confined file access for buffers
// [SECTION] Opening a document
// [SECTION] Validation
// [SECTION] Accessor reads
// [SECTION] Transforms and images
#include <fstream>  // the parser's writer needs it even without its file-system code

#define TINYGLTF_IMPLEMENTATION
#include "engine/render/GltfDocument.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace zlvr::render {

namespace fs = std::filesystem;

namespace {

// -----------------------------------------------------------------------------
// [SECTION] File reading and GLB framing
// -----------------------------------------------------------------------------

// Model files and their buffers beyond this are refused rather than read: the
// parser addresses them with 32-bit sizes.
constexpr uintmax_t kMaxFileBytes = 1u << 30;
// Element count of an accessor that has no buffer behind it (it reads as
// zeros); without a bound a few bytes of JSON could ask for any allocation.
constexpr size_t kMaxUnbackedElements = size_t(1) << 20;
// JSON nesting beyond this is no model; the parser recurses over it.
constexpr int kMaxJsonDepth = 256;

// Reads a regular file into out in one pass. An empty file succeeds with an empty vector. A file
// that shrinks between the size query and the read fails, because gcount falls short of size, but
// out is left resized.
bool readWhole(const fs::path& path, std::vector<uint8_t>& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const uintmax_t size = fs::file_size(path, ec);
    // file_size reports failure through ec. The cap is checked before resize, so an oversized file
    // never causes an allocation.
    if (ec || size > kMaxFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<uintmax_t>(in.gcount()) == size || size == 0;
}

// Assembles a little-endian value byte by byte, so it does not depend on host byte order or
// alignment; the caller must guarantee four readable bytes at p.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Only the four-byte magic is checked here; glbJson checks the rest of the header.
bool isGlb(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

// Checks the GLB framing completely before the parser sees it (it trusts the
// binary chunk's length by eight bytes too much). Returns the JSON chunk.
bool glbJson(const std::vector<uint8_t>& bytes, const char*& json, size_t& jsonSize) {
    // A GLB header is 12 bytes (magic, version, total length) and the first chunk header adds 8
    // (length, type), so 20 bytes is the least that can frame a JSON chunk.
    if (bytes.size() < 20) return false;
    // The values are widened to 64 bits so that sums such as jsonEnd + 8 + binLength cannot wrap.
    const uint64_t version = le32(&bytes[4]);
    const uint64_t length = le32(&bytes[8]);
    const uint64_t jsonLength = le32(&bytes[12]);
    // The declared total length may be shorter than the bytes read, which leaves trailing bytes
    // ignored, but it may not be longer.
    if (version != 2 || length > bytes.size() || jsonLength < 1) return false;
    if (le32(&bytes[16]) != 0x4E4F534Au) return false;  // "JSON"
    // With jsonLength 100, the JSON chunk spans bytes 20 to 119 and jsonEnd is 120; if length is
    // also 120, the file has no binary chunk.
    const uint64_t jsonEnd = 20 + jsonLength;
    if (jsonEnd > length) return false;
    // Anything after the JSON chunk must begin with a whole 8-byte BIN chunk header whose data
    // fits within length; any other chunk layout is refused.
    if (jsonEnd != length) {
        if (jsonEnd + 8 > length) return false;
        const uint64_t binLength = le32(&bytes[jsonEnd]);
        if (le32(&bytes[jsonEnd + 4]) != 0x004E4942u) return false;  // "BIN\0"
        if (jsonEnd + 8 + binLength > length) return false;
    }
    // json points into bytes, so it stays valid only while the caller keeps that vector alive and
    // unmodified.
    json = reinterpret_cast<const char*>(&bytes[20]);
    jsonSize = static_cast<size_t>(jsonLength);
    return true;
}

// Tracks bracket depth in a single pass and skips characters inside strings. Only the running
// maximum matters, so unbalanced closers just push depth negative, and malformed JSON is left for
// the real parsers to reject.
bool nestingWithin(const char* text, size_t size, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the following character, so an escaped quote does not end the
            // string; a trailing backslash only steps i past the end, and the loop then stops.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 256, the 257th open bracket that is still unclosed fails at once,
            // before any recursive parser descends that far.
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The parser takes the address of an embedded image's first byte before any
// range is checked; a view that starts past its buffer is refused first.
bool imageViewsStartInside(const nlohmann::json& root) {
    // Yields the member only when it is an array, so a member of the wrong type counts as absent.
    const auto list = [&](const char* key) {
        auto it = root.find(key);
        return it != root.end() && it->is_array() ? &*it : nullptr;
    };
    const nlohmann::json* images = list("images");
    const nlohmann::json* views = list("bufferViews");
    const nlohmann::json* buffers = list("buffers");
    // Without all three lists there are no image views to cross-check.
    if (!images || !views || !buffers) return true;
    // Missing, negative or non-integer values take the fallback; UINT64_MAX as an index fallback
    // makes the bound checks below skip that entry.
    const auto unsignedAt = [](const nlohmann::json& obj, const char* key, uint64_t fallback) {
        auto it = obj.find(key);
        return it != obj.end() && it->is_number_unsigned() ? it->get<uint64_t>() : fallback;
    };
    for (const auto& image : *images) {
        if (!image.is_object()) continue;
        const uint64_t v = unsignedAt(image, "bufferView", UINT64_MAX);
        if (v >= views->size() || !(*views)[v].is_object()) continue;  // the parser rejects those itself
        const auto& view = (*views)[v];
        const uint64_t b = unsignedAt(view, "buffer", UINT64_MAX);
        if (b >= buffers->size() || !(*buffers)[b].is_object()) continue;
        const uint64_t offset = unsignedAt(view, "byteOffset", 0);
        const uint64_t length = unsignedAt(view, "byteLength", 0);
        const uint64_t bufferLength = unsignedAt((*buffers)[b], "byteLength", 0);
        // The offset is checked first so that the subtraction cannot wrap. For example, a buffer
        // of 100 with offset 90 and length 20 gives 20 > 10 and is refused.
        if (offset > bufferLength || length > bufferLength - offset) return false;
    }
    return true;
}

// -----------------------------------------------------------------------------
// [SECTION] Confined file access for buffers
// -----------------------------------------------------------------------------

struct FsContext {
    // Folder of the model file; every buffer path the parser asks for must resolve inside it.
    fs::path folder;
    bool missing = false;  // a buffer file was asked for and could not be had
    // Declared length per buffer file. The parser wants the file to be
    // exactly that long; a longer one (padding, say) is cut to it instead.
    std::map<fs::path, uint64_t> declaredLength;
};

// Records byteLength for each external buffer URI, keyed by the normalised path that the parser
// will later hand to fsReadWhole, so that the two lookups meet. Embedded data: URIs are skipped.
void collectDeclaredLengths(const nlohmann::json& root, const std::string& base, FsContext& ctx) {
    auto buffers = root.find("buffers");
    if (buffers == root.end() || !buffers->is_array()) return;
    for (const auto& b : *buffers) {
        if (!b.is_object()) continue;
        auto uri = b.find("uri");
        auto length = b.find("byteLength");
        if (uri == b.end() || !uri->is_string() || length == b.end() || !length->is_number_unsigned()) continue;
        const std::string text = uri->get<std::string>();
        // rfind at position 0 can only match at the start, so this is a prefix test.
        if (text.rfind("data:", 0) == 0) continue;
        // The parser's own spelling of the path it will ask for.
        const fs::path asked = fs::path(base + "/" + tinygltf::dlib::urldecode(text)).lexically_normal();
        // emplace keeps the first length when two buffers name the same file.
        ctx.declaredLength.emplace(asked, length->get<uint64_t>());
    }
}

// The test is purely lexical: links are not resolved. For example, folder a/b with candidate
// a/b/../c.bin normalises to a/c.bin, whose relative form ../c.bin begins by climbing out and is
// refused.
bool insideFolder(const fs::path& folder, const fs::path& candidate) {
    const fs::path rel = candidate.lexically_normal().lexically_relative(folder.lexically_normal());
    // An empty result covers differing roots, where lexically_relative returns empty; "." means
    // the folder itself, which is not a file inside it.
    if (rel.empty() || rel == "." || rel.is_absolute()) return false;
    return *rel.begin() != "..";
}

// Existence callback for the parser. It applies the same confinement as reads, and any refusal
// marks the context so that openGltfDocument reports MissingBuffers rather than NotGltf.
bool fsFileExists(const std::string& path, void* user) {
    auto* ctx = static_cast<FsContext*>(user);
    std::error_code ec;
    const bool ok = insideFolder(ctx->folder, fs::path(path)) && fs::is_regular_file(fs::path(path), ec);
    if (!ok) ctx->missing = true;
    return ok;
}

// The path is returned unchanged, so no variable expansion takes place.
std::string fsExpand(const std::string& path, void*) { return path; }

// Read callback for the parser, subject to insideFolder and to readWhole's size cap and
// regular-file check.
bool fsReadWhole(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* ctx = static_cast<FsContext*>(user);
    std::vector<uint8_t> bytes;
    if (!insideFolder(ctx->folder, fs::path(path)) || !readWhole(fs::path(path), bytes)) {
        ctx->missing = true;
        if (err) *err += "unreadable";
        return false;
    }
    // The lookup uses the same normalised form that collectDeclaredLengths stored. A 104-byte file
    // declared as 100 arrives as 100 bytes, while a shorter file passes through unchanged for the
    // parser to judge.
    const auto declared = ctx->declaredLength.find(fs::path(path).lexically_normal());
    if (declared != ctx->declaredLength.end() && bytes.size() > declared->second)
        bytes.resize(static_cast<size_t>(declared->second));
    *out = std::move(bytes);
    return true;
}

// Writing always fails, so the parser cannot create files through these callbacks.
bool fsWriteWhole(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Images are decoded on request by the loaders, never while parsing.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    // Reports success without touching the image, so parsing goes on and no pixels are decoded at
    // this stage.
    return true;
}

// The parser reports buffer trouble only in its error text.
bool mentionsBufferData(const std::string& err) {
    // A failure whose text contains none of these needles, and which did not set ctx.missing, is
    // reported as NotGltf.
    for (const char* needle : {"Buffer", "File size mismatch", "binary size", "File not found", "File is empty"})
        if (err.find(needle) != std::string::npos) return true;
    return false;
}

} // namespace

// -----------------------------------------------------------------------------
// [SECTION] Opening a document
// -----------------------------------------------------------------------------

GltfStatus openGltfDocument(const fs::path& path, GltfDocument& doc) {
    // The steps run from cheapest to costliest: read and frame the file, bound the nesting,
    // inspect the JSON, cross-check image views, load through the confined callbacks, and finally
    // validate the model.
    std::vector<uint8_t> bytes;
    if (!readWhole(path, bytes)) return GltfStatus::NotGltf;

    const bool binary = isGlb(bytes);
    // For a text file the whole file is the JSON; for a binary file, glbJson narrows json and
    // jsonSize to the first chunk.
    const char* json = reinterpret_cast<const char*>(bytes.data());
    size_t jsonSize = bytes.size();
    if (binary && !glbJson(bytes, json, jsonSize)) return GltfStatus::NotGltf;
    // Two bytes is the smallest JSON object, {}. The depth check runs before either JSON parser
    // sees the text, so neither recurses past kMaxJsonDepth.
    if (jsonSize < 2 || !nestingWithin(json, jsonSize, kMaxJsonDepth)) return GltfStatus::NotGltf;

    // Our own look at the JSON: whether it is an object at all, and which
    // materials carry a metallic-roughness block (the parser fills one in
    // with its own defaults either way).
    const nlohmann::json root = nlohmann::json::parse(json, json + jsonSize, nullptr, false);
    // With exceptions turned off, malformed input yields a discarded value instead of throwing.
    if (root.is_discarded() || !root.is_object()) return GltfStatus::NotGltf;
    // Cleared first so that a reused doc carries no entries from an earlier file. There is one
    // entry per materials element, in order, so indexes line up with the material list; non-object
    // entries count as false.
    doc.materialHasPbr.clear();
    if (auto it = root.find("materials"); it != root.end() && it->is_array()) {
        for (const auto& m : *it) {
            auto pbr = m.is_object() ? m.find("pbrMetallicRoughness") : m.end();
            doc.materialHasPbr.push_back(m.is_object() && pbr != m.end() && pbr->is_object());
        }
    }

    // Runs on this independent parse before the parser touches any image view.
    if (!imageViewsStartInside(root)) return GltfStatus::Incoherent;

    // A bare file name has an empty parent, which becomes "." so that buffer lookups and
    // confinement still have a folder.
    doc.folder = path.parent_path();
    if (doc.folder.empty()) doc.folder = ".";

    const std::string base = doc.folder.string();
    // ctx lives in this stack frame and the parser is given only its address, so it must outlive
    // both load calls below.
    FsContext ctx{doc.folder};
    collectDeclaredLengths(root, base, ctx);
    tinygltf::TinyGLTF parser;
    parser.SetFsCallbacks({&fsFileExists, &fsExpand, &fsReadWhole, &fsWriteWhole, &ctx});
    // Image decoding is replaced by skipImage; decodeModelImage does the decoding later, on
    // request.
    parser.SetImageLoader(&skipImage, nullptr);

    std::string err, warn;
    bool ok = false;
    try {
        // Sizes are cast to unsigned int; kMaxFileBytes at 2^30 keeps them within 32 bits.
        if (binary)
            ok = parser.LoadBinaryFromMemory(&doc.model, &err, &warn, bytes.data(),
                                             static_cast<unsigned int>(bytes.size()), base);
        else
            ok = parser.LoadASCIIFromString(&doc.model, &err, &warn, json, static_cast<unsigned int>(jsonSize),
                                            base);
    } catch (const std::bad_alloc&) {
        // Out-of-memory propagates to the caller; any other exception from the parser is treated
        // as a failed load.
        throw;
    } catch (const std::exception&) {
        ok = false;
    }
    // MissingBuffers is reported when a callback saw a missing or refused buffer file, or when the
    // parser's error text names buffer data.
    if (!ok) return (ctx.missing || mentionsBufferData(err)) ? GltfStatus::MissingBuffers : GltfStatus::NotGltf;

    // Only a loaded model that passes every reference and bounds check is Ok; validateDocument
    // also fills doc.parentOf.
    return validateDocument(doc) ? GltfStatus::Ok : GltfStatus::Incoherent;
}

// -----------------------------------------------------------------------------
// [SECTION] Validation
// -----------------------------------------------------------------------------

namespace {

// Unknown component types return 0, which accessorValid and AccessorReader both treat as
// unreadable.
int componentBytes(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// Rows per column (the component count for vectors) and column count.
bool typeShape(int type, int& rows, int& columns) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: rows = 1; columns = 1; return true;
    case TINYGLTF_TYPE_VEC2: rows = 2; columns = 1; return true;
    case TINYGLTF_TYPE_VEC3: rows = 3; columns = 1; return true;
    case TINYGLTF_TYPE_VEC4: rows = 4; columns = 1; return true;
    case TINYGLTF_TYPE_MAT2: rows = 2; columns = 2; return true;
    case TINYGLTF_TYPE_MAT3: rows = 3; columns = 3; return true;
    case TINYGLTF_TYPE_MAT4: rows = 4; columns = 4; return true;
    default: return false;
    }
}

// Matrix columns start on 4-byte boundaries, so small components pad them.
size_t columnBytes(int rows, int columns, int componentSize) {
    // A MAT3 of unsigned bytes has 3-byte columns padded to 4, giving 12 bytes per element; a VEC3
    // of bytes stays at 3, since a vector is a single column and is not padded.
    const size_t raw = size_t(rows) * size_t(componentSize);
    return columns > 1 ? (raw + 3) / 4 * 4 : raw;
}

bool isUnsignedInt(int componentType) {
    return componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

template <class T>
bool validRef(int index, const std::vector<T>& items) {
    // The cast to size_t happens only after the sign check, so negative indices never pass.
    return index >= 0 && static_cast<size_t>(index) < items.size();
}
template <class T>
bool optionalRef(int index, const std::vector<T>& items) {
    // -1 marks an absent reference; any other negative value is invalid.
    return index == -1 || validRef(index, items);
}

// Each view must lie within its buffer's loaded data; 128-bit arithmetic keeps offset plus length
// from wrapping.
bool viewsValid(const tinygltf::Model& m) {
    for (const auto& v : m.bufferViews) {
        if (!validRef(v.buffer, m.buffers)) return false;
        const unsigned __int128 end = (unsigned __int128)v.byteOffset + v.byteLength;
        if (end > m.buffers[size_t(v.buffer)].data.size()) return false;
        // A stride of 0 means tightly packed; an explicit stride must lie between 4 and 252.
        if (v.byteStride != 0 && (v.byteStride < 4 || v.byteStride > 252)) return false;
    }
    return true;
}

// Proves that the last element of a buffer-backed accessor ends inside its view, which
// AccessorReader relies on when it indexes without checks.
bool accessorValid(const tinygltf::Model& m, const tinygltf::Accessor& a) {
    const int size = componentBytes(a.componentType);
    int rows = 0, columns = 0;
    if (size == 0 || !typeShape(a.type, rows, columns)) return false;
    // For example, a float VEC3 is one 12-byte column, and a MAT2 of unsigned shorts is two 4-byte
    // columns, 8 bytes in all.
    const size_t element = columns * columnBytes(rows, columns, size);
    // For sparse accessors only the counts and view references are checked; AccessorReader refuses
    // to read them.
    if (a.sparse.isSparse && (a.sparse.count < 0 || size_t(a.sparse.count) > a.count ||
                              !validRef(a.sparse.indices.bufferView, m.bufferViews) ||
                              !validRef(a.sparse.values.bufferView, m.bufferViews)))
        return false;
    // Without a view the accessor reads as zeros, and its count is capped at kMaxUnbackedElements.
    if (a.bufferView < 0) return a.bufferView == -1 && a.count <= kMaxUnbackedElements;
    if (!validRef(a.bufferView, m.bufferViews)) return false;
    const auto& view = m.bufferViews[size_t(a.bufferView)];
    // A stride of zero means packed. An explicit stride smaller than one element would make
    // elements overlap, so it is refused.
    const size_t stride = view.byteStride ? view.byteStride : element;
    if (stride < element) return false;
    // An empty accessor only needs its offset within the view; the count - 1 below would wrap for
    // 0.
    if (a.count == 0) return a.byteOffset <= view.byteLength;
    // With stride 16, element 12, count 10 and offset 4, the accessor ends at 4 + 16 * 9 + 12 =
    // 160, which must not exceed the view's byteLength.
    const unsigned __int128 end =
        (unsigned __int128)a.byteOffset + (unsigned __int128)stride * (a.count - 1) + element;
    return end <= view.byteLength;
}

bool accessorIs(const tinygltf::Model& m, int index, int type) {
    return validRef(index, m.accessors) && m.accessors[size_t(index)].type == type;
}

// All attributes must share one count, which becomes the vertex count that every index is checked
// against.
bool primitiveValid(const tinygltf::Model& m, const tinygltf::Primitive& p) {
    if (!optionalRef(p.material, m.materials)) return false;
    size_t vertexCount = 0;
    bool first = true;
    for (const auto& [name, index] : p.attributes) {
        if (!validRef(index, m.accessors)) return false;
        const auto& a = m.accessors[size_t(index)];
        if (first) vertexCount = a.count;
        else if (a.count != vertexCount) return false;
        first = false;
        // Only these attribute names have shape rules; any other name passes as long as it
        // references an accessor.
        if ((name == "POSITION" || name == "NORMAL") && a.type != TINYGLTF_TYPE_VEC3) return false;
        if (name == "TEXCOORD_0" && a.type != TINYGLTF_TYPE_VEC2) return false;
        if (name == "WEIGHTS_0" && a.type != TINYGLTF_TYPE_VEC4) return false;
        if (name == "JOINTS_0" && (a.type != TINYGLTF_TYPE_VEC4 || !isUnsignedInt(a.componentType))) return false;
    }
    // Morph-target accessors are only checked for existence, not for shape or count.
    for (const auto& target : p.targets)
        for (const auto& [name, index] : target)
            if (!validRef(index, m.accessors)) return false;
    if (p.indices == -1) return true;
    if (!accessorIs(m, p.indices, TINYGLTF_TYPE_SCALAR)) return false;
    if (!isUnsignedInt(m.accessors[size_t(p.indices)].componentType)) return false;
    if (first) return true;  // no attributes: the primitive is never drawn
    // This read relies on accessorValid having passed for every accessor, which validateDocument
    // checks before meshes. An unreadable index accessor, such as a sparse one, reads 0 for every
    // entry.
    const AccessorReader indices(m, p.indices);
    for (size_t i = 0; i < indices.count(); ++i)
        if (indices.readIndex(i) >= vertexCount) return false;
    return true;
}

// Each transform array is either absent or at its full length, which nodeLocalMatrix relies on.
bool transformSizesValid(const tinygltf::Node& n) {
    return (n.matrix.empty() || n.matrix.size() == 16) && (n.translation.empty() || n.translation.size() == 3) &&
           (n.rotation.empty() || n.rotation.size() == 4) && (n.scale.empty() || n.scale.size() == 3);
}

// One parent per node and no cycles; fills parentOf.
bool nodeForest(const tinygltf::Model& m, std::vector<int>& parentOf) {
    const size_t n = m.nodes.size();
    // -1 marks a root.
    parentOf.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const auto& node = m.nodes[i];
        if (!optionalRef(node.mesh, m.meshes) || !optionalRef(node.skin, m.skins) ||
            !optionalRef(node.camera, m.cameras) || !transformSizesValid(node))
            return false;
        for (int child : node.children) {
            // A child listed under itself, twice under one parent, or under two parents is
            // refused.
            if (!validRef(child, m.nodes) || size_t(child) == i || parentOf[size_t(child)] != -1) return false;
            parentOf[size_t(child)] = static_cast<int>(i);
        }
    }
    // Every node has at most one parent, so a cycle shows as a parent chain
    // that comes back to a node walked from the same start.
    std::vector<uint8_t> rooted(n, 0);
    // walkedFrom records the start that last visited each node. rooted marks nodes already known
    // to reach a root, and walks stop there, so across all starts each node is pushed onto a path
    // at most once.
    std::vector<size_t> walkedFrom(n, SIZE_MAX);
    std::vector<int> path;
    for (size_t start = 0; start < n; ++start) {
        path.clear();
        int cur = static_cast<int>(start);
        while (cur != -1 && !rooted[size_t(cur)]) {
            // Suppose nodes 0 and 1 are each other's child. Starting from 0, the walk visits 0,
            // then 1, then meets 0 again with walkedFrom equal to 0, so the forest is refused.
            if (walkedFrom[size_t(cur)] == start) return false;
            walkedFrom[size_t(cur)] = start;
            path.push_back(cur);
            cur = parentOf[size_t(cur)];
        }
        for (int p : path) rooted[size_t(p)] = 1;
    }
    return true;
}

bool textureRefsValid(const tinygltf::Model& m, const tinygltf::Material& mat) {
    for (int t : {mat.pbrMetallicRoughness.baseColorTexture.index,
                  mat.pbrMetallicRoughness.metallicRoughnessTexture.index, mat.normalTexture.index,
                  mat.occlusionTexture.index, mat.emissiveTexture.index})
        if (!optionalRef(t, m.textures)) return false;
    // Texture indices may be -1 for absent; the factor arrays must have exactly four and three
    // entries.
    return mat.pbrMetallicRoughness.baseColorFactor.size() == 4 && mat.emissiveFactor.size() == 3;
}

bool animationValid(const tinygltf::Model& m, const tinygltf::Animation& anim) {
    for (const auto& s : anim.samplers) {
        if (!accessorIs(m, s.input, TINYGLTF_TYPE_SCALAR) || !validRef(s.output, m.accessors)) return false;
        const size_t keys = m.accessors[size_t(s.input)].count;
        // A cubic-spline key stores an in-tangent, a value and an out-tangent. So 10 input keys
        // need at least 30 outputs; integer division makes 29 give 9, which fails.
        const size_t perKey = s.interpolation == "CUBICSPLINE" ? 3 : 1;
        if (m.accessors[size_t(s.output)].count / perKey < keys) return false;
    }
    for (const auto& c : anim.channels) {
        // A channel with no target node (-1) passes.
        if (!validRef(c.sampler, anim.samplers) || !optionalRef(c.target_node, m.nodes)) return false;
        const int output = anim.samplers[size_t(c.sampler)].output;
        // Paths other than translation, scale and rotation get no shape check here.
        if ((c.target_path == "translation" || c.target_path == "scale") &&
            !accessorIs(m, output, TINYGLTF_TYPE_VEC3))
            return false;
        if (c.target_path == "rotation" && !accessorIs(m, output, TINYGLTF_TYPE_VEC4)) return false;
    }
    return true;
}

} // namespace

// The order matters: views come before accessors, and accessors before primitives, because
// primitiveValid reads index data through AccessorReader, which needs those bounds already proved.
// It stops at the first failure.
bool validateDocument(GltfDocument& doc) {
    const tinygltf::Model& m = doc.model;
    if (!viewsValid(m)) return false;
    for (const auto& a : m.accessors)
        if (!accessorValid(m, a)) return false;
    for (const auto& mesh : m.meshes)
        for (const auto& p : mesh.primitives)
            if (!primitiveValid(m, p)) return false;
    // doc.parentOf is filled here; nodeWorldMatrix walks it and assumes this forest check passed.
    if (!nodeForest(m, doc.parentOf)) return false;
    if (!optionalRef(m.defaultScene, m.scenes)) return false;
    for (const auto& scene : m.scenes)
        for (int n : scene.nodes)
            if (!validRef(n, m.nodes)) return false;
    for (const auto& mat : m.materials)
        if (!textureRefsValid(m, mat)) return false;
    for (const auto& t : m.textures)
        if (!optionalRef(t.source, m.images) || !optionalRef(t.sampler, m.samplers)) return false;
    for (const auto& img : m.images)
        if (!optionalRef(img.bufferView, m.bufferViews)) return false;
    for (const auto& skin : m.skins) {
        for (int j : skin.joints)
            if (!validRef(j, m.nodes)) return false;
        if (!optionalRef(skin.skeleton, m.nodes)) return false;
        // Each joint needs its own MAT4 inverse bind matrix, so fewer matrices than joints is
        // refused, while extra matrices are allowed.
        if (skin.inverseBindMatrices != -1 &&
            (!accessorIs(m, skin.inverseBindMatrices, TINYGLTF_TYPE_MAT4) ||
             m.accessors[size_t(skin.inverseBindMatrices)].count < skin.joints.size()))
            return false;
    }
    for (const auto& anim : m.animations)
        if (!animationValid(m, anim)) return false;
    return true;
}

// -----------------------------------------------------------------------------
// [SECTION] Accessor reads
// -----------------------------------------------------------------------------

AccessorReader::AccessorReader(const tinygltf::Model& model, int accessor) {
    // An invalid index or shape returns before readable_ is set here.
    if (!validRef(accessor, model.accessors)) return;
    const auto& a = model.accessors[size_t(accessor)];
    int columns = 1;
    componentSize_ = componentBytes(a.componentType);
    if (componentSize_ == 0 || !typeShape(a.type, rows_, columns)) return;
    components_ = rows_ * columns;
    componentType_ = a.componentType;
    normalized_ = a.normalized;
    count_ = a.count;
    columnStride_ = columnBytes(rows_, columns, componentSize_);
    // Sparse accessors keep their shape and count but are never marked readable.
    if (a.sparse.isSparse) return;
    readable_ = true;
    // With no view, reads take the !data_ branch and produce zeros.
    if (a.bufferView < 0) return;
    const auto& view = model.bufferViews[size_t(a.bufferView)];
    const auto& buffer = model.buffers[size_t(view.buffer)];
    // The constructor does no bounds checks of its own; it relies on offsets from a document that
    // passed validateDocument.
    stride_ = view.byteStride ? view.byteStride : columns * columnStride_;
    data_ = buffer.data.data() + view.byteOffset + a.byteOffset;
}

// Component c lies in column c / rows_ at row c % rows_. For a MAT3 of bytes (rows 3, columnStride
// 4), component 5 is column 1, row 2, at offset 4 + 2 = 6 within its element.
const uint8_t* AccessorReader::componentAt(size_t i, int c) const {
    return data_ + i * stride_ + size_t(c / rows_) * columnStride_ + size_t(c % rows_) * size_t(componentSize_);
}

// Converts up to n components of element i to float. When n exceeds components_, only the first
// components_ entries of out are written.
bool AccessorReader::readFloats(size_t i, float* out, int n) const {
    if (!readable_ || i >= count_) return false;
    const int k = std::min(n, components_);
    for (int c = 0; c < k; ++c) {
        if (!data_) {
            out[c] = 0.0f;
            continue;
        }
        const uint8_t* p = componentAt(i, c);
        switch (componentType_) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&out[c], p, 4); break;
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const float v = float(int8_t(p[0]));
            // Normalised signed values are divided by the positive maximum and clamped, so -128
            // maps to exactly -1 rather than slightly below it.
            out[c] = normalized_ ? std::max(v / 127.0f, -1.0f) : v;
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[c] = normalized_ ? p[0] / 255.0f : float(p[0]); break;
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t s;
            std::memcpy(&s, p, 2);
            out[c] = normalized_ ? std::max(float(s) / 32767.0f, -1.0f) : float(s);
            break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, p, 2);
            out[c] = normalized_ ? float(s) / 65535.0f : float(s);
            break;
        }
        // Only unsigned 32-bit integers reach this case; they are never normalised and lose
        // precision above 2^24.
        default: {
            uint32_t u;
            std::memcpy(&u, p, 4);
            out[c] = float(u);
        }
        }
    }
    return true;
}

bool AccessorReader::readUints(size_t i, uint32_t* out, int n) const {
    // Non-integer types are refused, so float data is never reinterpreted as indices.
    if (!readable_ || i >= count_ || !isUnsignedInt(componentType_)) return false;
    const int k = std::min(n, components_);
    for (int c = 0; c < k; ++c) {
        if (!data_) {
            out[c] = 0;
            continue;
        }
        const uint8_t* p = componentAt(i, c);
        if (componentSize_ == 1) {
            out[c] = p[0];
        } else if (componentSize_ == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            out[c] = s;
        } else {
            std::memcpy(&out[c], p, 4);
        }
    }
    return true;
}

uint32_t AccessorReader::readIndex(size_t i) const {
    uint32_t v = 0;
    // A refused read returns 0, so callers cannot tell a failed read from index 0.
    return readUints(i, &v, 1) ? v : 0;
}

// -----------------------------------------------------------------------------
// [SECTION] Transforms and images
// -----------------------------------------------------------------------------

glm::mat4 nodeLocalMatrix(const tinygltf::Node& node) {
    // A full matrix takes precedence over translation, rotation and scale; glTF stores it
    // column-major, which is the order make_mat4 reads.
    if (node.matrix.size() == 16) {
        float f[16];
        for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(node.matrix[size_t(i)]);
        return glm::make_mat4(f);
    }
    glm::vec3 t(0.0f), s(1.0f);
    glm::quat r(1.0f, 0.0f, 0.0f, 0.0f);
    if (node.translation.size() == 3) t = glm::vec3(node.translation[0], node.translation[1], node.translation[2]);
    // glTF stores rotation as x, y, z, w, while this quat constructor takes w first, hence the
    // reordering.
    if (node.rotation.size() == 4)
        r = glm::quat(float(node.rotation[3]), float(node.rotation[0]), float(node.rotation[1]),
                      float(node.rotation[2]));
    if (node.scale.size() == 3) s = glm::vec3(node.scale[0], node.scale[1], node.scale[2]);
    // Composes T * R * S, so a point is scaled, then rotated, then translated.
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

// Multiplies each parent's local matrix on the left while walking parentOf up to the root,
// recomputing every ancestor on each call. node must be a valid index, and termination relies on
// the acyclic forest that validateDocument proved.
glm::mat4 nodeWorldMatrix(const GltfDocument& doc, int node) {
    glm::mat4 world = nodeLocalMatrix(doc.model.nodes[size_t(node)]);
    for (int p = doc.parentOf[size_t(node)]; p != -1; p = doc.parentOf[size_t(p)])
        world = nodeLocalMatrix(doc.model.nodes[size_t(p)]) * world;
    return world;
}

namespace {

// A PNG without its empty "IDAT" chunks, or nothing when it has none. Empty
// image-data chunks are legal and carry nothing, but the image decoder copies
// from one into a buffer it has not made yet (a null pointer), which is
// undefined behaviour; leaving them out decodes the same picture.
std::optional<std::vector<uint8_t>> withoutEmptyPngData(const uint8_t* bytes, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(bytes, signature, 8) != 0) return std::nullopt;
    // An empty image-data chunk has a zero 4-byte length and the type IDAT; its 12 bytes are the
    // length, the type and the CRC, with no data.
    const auto emptyData = [&](size_t at) {
        return size - at >= 12 && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 3] == 0 &&
               std::memcmp(bytes + at + 4, "IDAT", 4) == 0;
    };
    // Walk the chunks as far as they are whole; the decoder judges the rest.
    std::vector<size_t> empty;
    size_t at = 8;
    // Each chunk is 4 bytes of length, 4 of type, length bytes of data and 4 of CRC, so a chunk at
    // offset at ends at at + 12 + length.
    while (size - at >= 12) {
        const uint64_t length = (uint64_t(bytes[at]) << 24) | (uint64_t(bytes[at + 1]) << 16) |
                                (uint64_t(bytes[at + 2]) << 8) | uint64_t(bytes[at + 3]);
        if (emptyData(at)) empty.push_back(at);
        // Written as a subtraction so that at + 12 + length cannot overflow; a length running past
        // the end stops the walk.
        if (length > size - at - 12) break;
        at += 12 + size_t(length);
    }
    if (empty.empty()) return std::nullopt;
    std::vector<uint8_t> kept;
    kept.reserve(size);
    size_t from = 0;
    // Copies the bytes between empty chunks and skips 12 bytes for each one; an empty IDAT at
    // offset 50 keeps bytes 0 to 49 and resumes at 62.
    for (size_t chunk : empty) {
        kept.insert(kept.end(), bytes + from, bytes + chunk);
        from = chunk + 12;
    }
    kept.insert(kept.end(), bytes + from, bytes + size);
    return kept;
}

} // namespace

// Always decodes to four channels, so pixels holds width * height * 4 bytes.
bool decodeModelImage(const uint8_t* bytes, size_t size, int& width, int& height, std::vector<uint8_t>& pixels) {
    // The decoder takes an int length, so inputs above INT_MAX are refused.
    if (!bytes || size == 0 || size > size_t(INT_MAX)) return false;
    // cleaned owns the copy that bytes points to from here on, and it lives until the function
    // returns.
    const std::optional<std::vector<uint8_t>> cleaned = withoutEmptyPngData(bytes, size);
    if (cleaned) {
        bytes = cleaned->data();
        size = cleaned->size();
    }
    int w = 0, h = 0, channels = 0;
    const int len = static_cast<int>(size);
    // The header alone gives the dimensions, so oversized images are refused before any pixel
    // memory is allocated.
    if (!stbi_info_from_memory(bytes, len, &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0 || w > kMaxModelImageSide || h > kMaxModelImageSide) return false;
    stbi_uc* data = stbi_load_from_memory(bytes, len, &w, &h, &channels, 4);
    if (!data) return false;
    width = w;
    height = h;
    // The pixels are copied into the vector and the decoder's buffer is freed right away.
    pixels.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

// Applies the same size cap and regular-file check as the document read.
bool readModelFile(const fs::path& path, std::vector<uint8_t>& bytes) { return readWhole(path, bytes); }

// Returns an empty path to mean refused: an empty URI, any root, or a ".." component anywhere.
// Unlike insideFolder, this checks components without normalising, so a/../b is refused as well.
fs::path confinedPath(const fs::path& folder, const std::string& uri) {
    if (uri.empty()) return {};
    const fs::path rel(uri);
    if (rel.has_root_path()) return {};
    for (const auto& part : rel)
        if (part == "..") return {};
    return folder / rel;
}

} // namespace zlvr::render
