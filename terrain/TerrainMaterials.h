#pragma once
// Stand-in until the ground material textures land: the two generators other
// subsystems read. Every material is a flat mid grey and the grass tint is
// neutral.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::terrain {

// size x size RGBA8 pixels of one material (0 grass, 1 dirt, 2 rock, 3 sand);
// materials above 3 give opaque black.
inline std::vector<uint8_t> generateMaterialTexture(uint8_t material, uint32_t size) {
    const uint8_t grey = material <= 3 ? 128 : 0;
    std::vector<uint8_t> pixels(size_t(size) * size * 4, grey);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

// Colour multiplier of the grass at world (x, z).
inline glm::vec3 grassTint(float, float) { return glm::vec3(1.0f); }

} // namespace zlvr::terrain
