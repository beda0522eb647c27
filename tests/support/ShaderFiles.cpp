/*
 * Lists the shader programs the renderer loads and writes a tiny placeholder file for each one
 * missing under basePath()/shaders, so tests can build renderers on the fake device. The list is
 * built once in a function-local static and returned by reference. ensureShaderFiles takes any
 * such list and writes only the names whose file does not yet exist.
 */
#include "ShaderFiles.h"

#include "engine/platform/Files.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace zlvr::test {

const std::vector<std::string>& rendererShaderFiles() {
    static const std::vector<std::string> files{
        "Mesh.vs.spv",           "Mesh.ps.spv",           "ShadowDepth.vs.spv",      "MeshInstanced.vs.spv",
        "MeshInstanced.ps.spv",  "ShadowInstanced.vs.spv", "SkinnedInstanced.vs.spv", "SkinnedInstanced.ps.spv",
        "ShadowSkinned.vs.spv",  "Sky.vs.spv",            "Sky.ps.spv",              "BloomDown.vs.spv",
        "BloomDown.ps.spv",      "BloomUp.vs.spv",        "BloomUp.ps.spv",          "SSAO.vs.spv",
        "SSAO.ps.spv",           "SSAOBlur.vs.spv",       "SSAOBlur.ps.spv",         "Composite.vs.spv",
        "Composite.ps.spv",      "Tonemap.vs.spv",        "Tonemap.ps.spv",
    };
    return files;
}

void ensureShaderFiles(const std::vector<std::string>& fileNames) {
    const std::filesystem::path folder = basePath() / "shaders";
    // A SPIR-V header with no instructions: enough for the fake device's size checks.
    static const std::array<uint32_t, 5> header{0x07230203u, 0x00010600u, 0u, 1u, 0u};
    // Views the five 32-bit words as 20 raw bytes in host byte order. The array is static, so the
    // span stays valid for every write in the loop.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(header.data()), sizeof(header));
    for (const std::string& name : fileNames) {
        if (!std::filesystem::exists(folder / name)) writeFile(folder / name, bytes);
    }
}

} // namespace zlvr::test
