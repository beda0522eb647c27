#pragma once
// The ground textures the terrain blends by its four weights: a tileable
// colour texture and a relief map per material (0 grass, 1 dirt, 2 rock,
// 3 sand, the order of the weight channels) and one large-scale tint that
// breaks up the repetition of the grass over the park.
//
// Everything is computed on the CPU in linear colour and stored sRGB-encoded
// (colour) or as plain bytes (relief, tint); deterministic, so the same
// arguments give the same bytes on every run and machine. Creation and upload
// failures are the device's. Main thread only for the GPU calls; the pure
// generators may run on any thread.

#include "engine/rhi/Device.h"

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::terrain {

struct GroundMaterial {
    enum : uint8_t { Grass = 0, Dirt = 1, Rock = 2, Sand = 3 };
};

struct TerrainMaterialSet {
    std::array<Handle<rhi::TextureTag>, 4> colour{};  // RGBA8 sRGB, full mips
    std::array<Handle<rhi::TextureTag>, 4> relief{};  // RGBA8 unorm, full mips (normal xz, roughness, height)
    Handle<rhi::TextureTag> grassVariation;            // 256 x 256 RGBA8 unorm, tint x 0.5
};

// Pixels per side of the grass variation texture; one repeat spans 1024 m.
inline constexpr uint32_t kGrassVariationSize = 256;
inline constexpr float kGrassVariationSpan = 1024.0f;

// Creates and uploads all nine textures (size x size for the materials; the
// device builds the mip chains).
TerrainMaterialSet createMaterialTextures(rhi::Device& device, uint32_t size);

// Destroys the colour, then the relief textures, then the variation texture;
// every handle is null afterwards. Null handles are ignored.
void destroyMaterialTextures(rhi::Device& device, TerrainMaterialSet& set);

// size x size RGBA8 pixels of one material, tileable over the square;
// materials above 3 give opaque black.
std::vector<uint8_t> generateMaterialTexture(uint8_t material, uint32_t size);

// The 256 x 256 RGBA8 grass variation image (half the tint, clamped).
std::vector<uint8_t> generateGrassVariation();

// Colour multiplier of the grass at world (x, z): the variation texture's tint
// at full strength (not halved, not clamped), repeating every 1024 m.
glm::vec3 grassTint(float x, float z);

} // namespace zlvr::terrain
