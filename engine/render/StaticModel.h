#pragma once
// Building models from glTF 2.0 files (".gltf" with its ".bin" and images, or
// a single ".glb"), flattened into world-space triangle meshes.
//
// loadStaticModel reads the default scene (every parentless node when the
// file names none), applies the node transforms, reads the materials with
// their base-colour images and moves the model so that it is centred on the
// origin in x and z and stands on y = 0. It never touches the GPU and keeps no
// state; any thread may call it.
//
// A bad file never throws: the result is empty and the caller's string gets
// one of "no es un archivo glTF válido: {}", "faltan los datos binarios del
// modelo (.bin)", "el modelo tiene datos incoherentes", "el modelo no tiene
// mallas de triángulos", or, for a NaN or infinite number, "el modelo tiene
// posiciones no finitas" or "el modelo tiene normales no finitas". An unreadable image only logs a warning and leaves
// its material untextured. Images are read from the model's folder or below
// it only, and at most 8192 pixels on a side. Allocation failures propagate.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr {

struct ModelMaterial {
    std::string name;  // from the file, "Material {i}" when unnamed, empty for the default material
    glm::vec4 baseColor{1.0f};
    float metallic = 0.0f;
    float roughness = 0.8f;
    glm::vec3 emissive{0.0f};  // factor times the emissive strength
    int32_t textureWidth = 0;  // 0 without a texture
    int32_t textureHeight = 0;
    std::vector<uint8_t> texturePixels;  // RGBA8, rows top to bottom; empty without a texture
};

struct ModelPrimitive {
    render::MeshData mesh;  // model space: node transforms and the centring shift applied
    uint32_t materialIndex = 0;
};

struct StaticModel {
    std::string name;  // the file's stem
    std::vector<ModelPrimitive> primitives;
    std::vector<ModelMaterial> materials;  // never empty for a loaded model
    glm::vec3 boundsMin{0.0f};             // y is always 0
    glm::vec3 boundsMax{0.0f};
    uint64_t triangleCount = 0;
};

// `error` may be null. The path is any file name the platform can open.
std::optional<StaticModel> loadStaticModel(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace zlvr
