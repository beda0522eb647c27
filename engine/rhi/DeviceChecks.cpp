/*
 * Argument checks run before any device work, throwing std::runtime_error with formatted Spanish
 * messages; the region check's result also says whether anything is left to copy.
 */
#include "engine/rhi/DeviceChecks.h"

#include <fmt/format.h>

#include <stdexcept>

namespace zlvr::rhi {

void checkBufferRange(const char* operation, uint64_t offset, uint64_t size, uint64_t bufferSize) {
    // Ruling out size > bufferSize first lets offset be compared with bufferSize - size without
    // wrapping; offset 2^64-1 with size 2 would wrap offset + size to 1, yet fails here.
    if (size > bufferSize || offset > bufferSize - size) {
        throw std::runtime_error(
            fmt::format("{}: escritura fuera del buffer ({} + {} > {})", operation, offset, size, bufferSize));
    }
}

void checkTextureUpload(const TextureDesc& desc, size_t byteCount) {
    const bool rgba8 = desc.format == Format::RGBA8Unorm || desc.format == Format::RGBA8Srgb;
    const bool singleFloat = desc.format == Format::R32Float && desc.mipLevels <= 1;
    if (!rgba8 && !singleFloat) {
        throw std::runtime_error("uploadTexture: formato no admitido (RGBA8, o R32_Float sin mipmaps)");
    }
    // Both accepted formats take 4 bytes per pixel; 64-bit arithmetic keeps large sizes from
    // wrapping.
    const uint64_t expected = uint64_t(desc.width) * desc.height * 4;
    if (expected != byteCount) {
        throw std::runtime_error(fmt::format("uploadTexture: se esperaban {} bytes y llegaron {}", expected, byteCount));
    }
}

bool checkTextureRegionUpload(const TextureDesc& desc, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              size_t byteCount) {
    // An empty rectangle returns false before the bounds test, so any position is accepted then.
    if (width == 0 || height == 0) return false;
    if (uint64_t(x) + width > desc.width || uint64_t(y) + height > desc.height) {
        throw std::runtime_error("uploadTextureRegion: rectángulo fuera de la textura");
    }
    const uint64_t expected = uint64_t(width) * height * 4;
    if (expected != byteCount) {
        throw std::runtime_error(
            fmt::format("uploadTextureRegion: se esperaban {} bytes y llegaron {}", expected, byteCount));
    }
    return true;
}

void checkShaderCode(const ShaderDesc& desc) {
    if (desc.code.empty() || desc.code.size() % 4 != 0) {
        throw std::runtime_error(fmt::format("Shader '{}': SPIR-V inválido", desc.name ? desc.name : "?"));
    }
}

} // namespace zlvr::rhi
