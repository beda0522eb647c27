#pragma once
// The building blocks of every procedural texture and of the per-object random
// variation (plants, grass scatter, ride details, generated terrain).
//
// The hash formula is fixed: generated content must come out identical on
// every run and every machine, so the hashes work in wrapping unsigned 32-bit
// arithmetic and the noises in plain f32 (the build turns off fused
// multiply-add). Negative lattice coordinates enter the hashes as their 32-bit
// two's complement.
//
// Images are square, n x n pixels, row-major (index y * n + x). Colour images
// are RGBA8, 4 bytes per pixel in R, G, B, A order.
//
// Free functions without state; they allocate only their results and may be
// called from any thread.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render {

// Deterministic integer hash of (x, y, seed). hash2D(0, 0, 0) is 0 and the
// hash is not symmetric in x and y.
uint32_t hash2D(uint32_t x, uint32_t y, uint32_t seed);

// The low 24 bits of hash2D as a fraction: in [0, 1), never 1.
float hash2DUnit(uint32_t x, uint32_t y, uint32_t seed);

// Value noise with a quintic fade, `octaves` layers (at least one), each layer
// scaling the frequency by `lacunarity` and the amplitude by `gain`; the sum
// is normalised by the amplitudes, so the result stays in [-1, 1]. With one
// octave at integer coordinates it is exactly the lattice value there.
float fractalNoise(float x, float y, uint32_t seed, int32_t octaves, float lacunarity,
                   float gain);

// Value noise over the unit square whose lattice wraps: the result repeats
// when u or v changes by 1 as long as `period` is a whole number. Each octave
// doubles the period and halves the amplitude. Result in [-1, 1].
float tileableNoise(float u, float v, float period, int32_t octaves, uint32_t seed);

// Each channel clamped to [0, 1], then sRGB-encoded.
glm::vec3 linearToSrgb(glm::vec3 linear);

// The image under construction in the texture generators: width x width
// RGBA8 pixels. Generators fill `pixels` with 255 before writing.
struct RgbaImage {
    uint32_t width = 0;
    std::vector<uint8_t> pixels;

    // Writes the sRGB encoding of a linear colour with alpha 255. No bounds
    // check: the caller stays inside the image.
    void setPixelLinear(uint32_t x, uint32_t y, glm::vec3 linear);
};

// Box blur of width 2 * radius + 1 over an n x n float image, wrapping around
// the edges so that tileable images stay tileable. A negative radius, n <= 0
// or an image holding fewer than n * n values gives an all-zero result of the
// input's size.
std::vector<float> blurSeparable(const std::vector<float>& image, int32_t n, int32_t radius);

struct SurfaceMapParams {
    float normalStrength = 1.0f;  // slope scale of the derived normals
    float roughnessBright = 0.5f; // roughness where the colour is brightest
    float roughnessDark = 0.5f;   // roughness where it is darkest
    float detailContrast = 1.0f;  // gain of the fine detail in the derived height
};

// The surface texture of a material derived from its colour texture: per
// pixel R, G the x and z of a normal, B a roughness, A a height; n x n x 4
// bytes. Relief is taken from the luminance of the stored bytes, with the
// neighbours wrapping around the edges. A size below 4 or a colour span
// shorter than n * n * 4 bytes gives an all-zero map.
std::vector<uint8_t> buildSurfaceMap(std::span<const uint8_t> colour, uint32_t n,
                                     const SurfaceMapParams& params);

} // namespace zlvr::render
