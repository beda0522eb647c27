#pragma once
// Argument checks shared by every rhi::Device implementation (and the test
// fake), so that a bad call fails the same way everywhere. Each throws
// std::runtime_error with the device's Spanish message; none allocates GPU
// objects, so a failing call leaves nothing behind.

#include "engine/rhi/RhiTypes.h"

#include <cstddef>
#include <cstdint>

namespace zlvr::rhi {

// offset + size must lie inside a buffer of bufferSize bytes (no overflow):
// "{operation}: escritura fuera del buffer ({offset} + {size} > {bufferSize})".
void checkBufferRange(const char* operation, uint64_t offset, uint64_t size, uint64_t bufferSize);

// "uploadTexture: formato no admitido (RGBA8, o R32_Float sin mipmaps)" and
// "uploadTexture: se esperaban {} bytes y llegaron {}".
void checkTextureUpload(const TextureDesc& desc, size_t byteCount);

// False (nothing to do) for a zero width or height; otherwise throws
// "uploadTextureRegion: rectángulo fuera de la textura" or
// "uploadTextureRegion: se esperaban {} bytes y llegaron {}".
bool checkTextureRegionUpload(const TextureDesc& desc, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              size_t byteCount);

// "Shader '{}': SPIR-V inválido" (name, or "?") for empty code or a size not a multiple of 4.
void checkShaderCode(const ShaderDesc& desc);

} // namespace zlvr::rhi
