/*
 * Provides the integer hash, value noise, colour encoding and blur used to build procedural
 * textures and their relief maps. hash2D mixes a cell coordinate and a seed into 32 bits;
 * hash2DUnit maps that to [0, 1) and lattice maps it to [-1, 1). fractalNoise and tileableNoise
 * interpolate those lattice values, and tileableNoise wraps the cell indices so that each octave
 * repeats over u and v in [0, 1]. setPixelLinear encodes colours with linearToSrgb, and
 * buildSurfaceMap derives a packed normal, roughness and height image from a colour texture, using
 * blurSeparable to separate fine detail from broad shading.
 */
#include "engine/render/TextureToolkit.h"

#include <algorithm>
#include <cmath>

// Index
// [SECTION] Hash and lattice
// [SECTION] Noise
// [SECTION] Colour encoding
// [SECTION] Blur and surface maps

namespace zlvr::render {

// [SECTION] Hash and lattice

uint32_t hash2D(uint32_t x, uint32_t y, uint32_t seed) {
    // Rounds of multiplying and xor-shifting spread every input bit over the result; unsigned
    // arithmetic wraps, so overflow is well defined.
    uint32_t h = seed ^ (x * 0x27D4EB2Du);
    h = (h ^ (h >> 15)) * 0x85EBCA6Bu;
    h ^= y * 0x165667B1u;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

float hash2DUnit(uint32_t x, uint32_t y, uint32_t seed) {
    // 24 bits fit a float's mantissa exactly, so the result never rounds up to 1.
    return static_cast<float>(hash2D(x, y, seed) & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

namespace {

// Lattice value in [-1, 1).
float lattice(int64_t a, int64_t b, uint32_t seed) {
    // The casts keep only the low 32 bits, so cells 2^32 apart share a value.
    return 2.0f * hash2DUnit(static_cast<uint32_t>(a), static_cast<uint32_t>(b), seed) - 1.0f;
}

// floor(p) as an integer. Coordinates beyond the 64-bit range (and NaN) would
// make the conversion undefined; they land on cell 0 instead.
int64_t latticeCell(float p) {
    const float f = std::floor(p);
    // The negated comparison is also true for NaN, so NaN falls into the out-of-range case.
    if (!(std::fabs(f) < 9.0e18f)) return 0;
    return static_cast<int64_t>(f);
}

// Reduces i into [0, m) for m > 0; for example, with m = 8, i = -1 gives 7 and i = 9 gives 1, both
// without a division.
int64_t wrapIndex(int64_t i, int64_t m) {
    // Lattice and pixel indices almost always lie within one period of the
    // range; the divisions are kept for the rest.
    if (i >= 0 && i < m) return i;
    if (i >= m && i - m < m) return i - m;
    if (i < 0 && i + m >= 0) return i + m;
    return ((i % m) + m) % m;
}

} // namespace

// [SECTION] Noise

float fractalNoise(float x, float y, uint32_t seed, int32_t octaves, float lacunarity,
                   float gain) {
    float frequency = 1.0f;
    float amplitude = 1.0f;
    float sum = 0.0f;
    float weight = 0.0f;
    // Octave k samples at lacunarity^k times the coordinates, with amplitude gain^k and its own
    // seed. For positive gain, dividing by the summed amplitudes keeps the result in [-1, 1]; zero
    // octaves give 0.
    for (int32_t k = 0; k < octaves; ++k) {
        const float px = frequency * x;
        const float py = frequency * y;
        const int64_t X = latticeCell(px);
        const int64_t Y = latticeCell(py);
        const float fx = px - static_cast<float>(X);
        const float fy = py - static_cast<float>(Y);
        // The quintic fade has zero first and second derivatives at 0 and 1, so neighbouring cells
        // join smoothly.
        const float ux = fx * fx * fx * (fx * (6.0f * fx - 15.0f) + 10.0f);
        const float uy = fy * fy * fy * (fy * (6.0f * fy - 15.0f) + 10.0f);
        const uint32_t s = seed + 101u * static_cast<uint32_t>(k);
        const float value =
            (lattice(X, Y, s) * (1.0f - ux) + lattice(X + 1, Y, s) * ux) * (1.0f - uy) +
            (lattice(X, Y + 1, s) * (1.0f - ux) + lattice(X + 1, Y + 1, s) * ux) * uy;
        sum += value * amplitude;
        weight += amplitude;
        amplitude *= gain;
        frequency *= lacunarity;
    }
    return weight != 0.0f ? sum / weight : 0.0f;
}

float tileableNoise(float u, float v, float period, int32_t octaves, uint32_t seed) {
    float c = period;
    float amplitude = 1.0f;
    float sum = 0.0f;
    float weight = 0.0f;
    for (int32_t k = 0; k < octaves; ++k) {
        // Shifting each octave's lattice keeps the octaves' cell borders apart.
        const float offset = 0.5f + 0.25f * static_cast<float>(k);
        const float px = c * u + offset;
        const float py = c * v + 1.7f * offset;
        const int64_t X = latticeCell(px);
        const int64_t Y = latticeCell(py);
        const float fx = px - static_cast<float>(X);
        const float fy = py - static_cast<float>(Y);
        // The lattice period is the octave's whole cell count, at least 1. For example, period 64
        // gives m = 64 at octave 0 and m = 128 at octave 1; cell 64 wraps to 0, so u = 1 matches u
        // = 0 whenever c is a whole number.
        const int64_t m = std::max<int64_t>(1, latticeCell(c));
        const int64_t X0 = wrapIndex(X, m);
        const int64_t Y0 = wrapIndex(Y, m);
        // The right and upper neighbours wrap too, so the last cell blends back into cell 0.
        const int64_t X1 = X0 + 1 == m ? 0 : X0 + 1;
        const int64_t Y1 = Y0 + 1 == m ? 0 : Y0 + 1;
        const uint32_t s = seed + 31u * static_cast<uint32_t>(k);
        // A cubic smoothstep here, not the quintic fade used in fractalNoise.
        const float ux = fx * fx * (3.0f - 2.0f * fx);
        const float uy = fy * fy * (3.0f - 2.0f * fy);
        const float value =
            (lattice(X0, Y0, s) * (1.0f - ux) + lattice(X1, Y0, s) * ux) * (1.0f - uy) +
            (lattice(X0, Y1, s) * (1.0f - ux) + lattice(X1, Y1, s) * ux) * uy;
        sum += value * amplitude;
        weight += amplitude;
        // Each octave halves its amplitude and doubles its frequency; with 3 octaves the weights
        // are 1, 0.5 and 0.25, and the sum is divided by 1.75.
        amplitude *= 0.5f;
        c *= 2.0f;
    }
    return weight != 0.0f ? sum / weight : 0.0f;
}

// [SECTION] Colour encoding

glm::vec3 linearToSrgb(glm::vec3 linear) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        // Clamps to [0, 1] before the sRGB transfer curve, so out-of-range colours saturate.
        const float c = std::clamp(linear[i], 0.0f, 1.0f);
        out[i] = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    }
    return out;
}

void RgbaImage::setPixelLinear(uint32_t x, uint32_t y, glm::vec3 linear) {
    const glm::vec3 s = linearToSrgb(linear);
    // Precondition: x < width, y < height, and pixels holds width x height x 4 bytes.
    uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    // Adding 0.5 rounds to nearest; s lies in [0, 1], so the byte never exceeds 255.
    p[0] = static_cast<uint8_t>(s.r * 255.0f + 0.5f);
    p[1] = static_cast<uint8_t>(s.g * 255.0f + 0.5f);
    p[2] = static_cast<uint8_t>(s.b * 255.0f + 0.5f);
    p[3] = 255;
}

// [SECTION] Blur and surface maps

std::vector<float> blurSeparable(const std::vector<float>& image, int32_t n, int32_t radius) {
    std::vector<float> temp(image.size(), 0.0f);
    std::vector<float> result(image.size(), 0.0f);
    // Invalid sizes or an input shorter than n x n give an all-zero result of the input's length.
    if (n <= 0 || radius < 0) return result;
    const size_t N = static_cast<size_t>(n);
    if (image.size() < N * N) return result;
    // A box filter of 2 r + 1 taps with wrap-around; for example, radius 2 averages five pixels in
    // each direction.
    const float width = static_cast<float>(2 * static_cast<int64_t>(radius) + 1);
    const int64_t n64 = n;
    // Radii at or above n use the per-tap wrapIndex loops; smaller radii take the padded path
    // below.
    if (radius >= n) {
        for (int64_t y = 0; y < n64; ++y) {
            const float* row = image.data() + y * n64;
            for (int64_t x = 0; x < n64; ++x) {
                float sum = 0.0f;
                for (int64_t k = -radius; k <= radius; ++k) sum += row[wrapIndex(x + k, n64)];
                temp[y * n64 + x] = sum / width;
            }
        }
        for (int64_t y = 0; y < n64; ++y) {
            for (int64_t x = 0; x < n64; ++x) {
                float sum = 0.0f;
                for (int64_t k = -radius; k <= radius; ++k) sum += temp[wrapIndex(y + k, n64) * n64 + x];
                result[y * n64 + x] = sum / width;
            }
        }
        return result;
    }
    // The same sums in the same order as the plain loops above (so the same
    // bits), but with the taps as the outer loop: the inner loops then run over
    // contiguous pixels without wrapping and vectorise.
    const int64_t r = radius;
    std::vector<float> padded(static_cast<size_t>(n64 + 2 * r));
    std::vector<float> acc(N);
    for (int64_t y = 0; y < n64; ++y) {
        const float* row = image.data() + y * n64;
        // padded holds the row extended by r wrapped pixels on each side, so tap k for pixel x is
        // padded[x + k]; for example, n = 8 and r = 2 give padded[0] = row[6] and padded[1] =
        // row[7].
        for (int64_t i = 0; i < n64 + 2 * r; ++i) padded[size_t(i)] = row[wrapIndex(i - r, n64)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int64_t k = 0; k <= 2 * r; ++k) {
            const float* tap = padded.data() + k;
            for (size_t x = 0; x < N; ++x) acc[x] += tap[x];
        }
        float* out = temp.data() + y * n64;
        for (size_t x = 0; x < N; ++x) out[x] = acc[x] / width;
    }
    for (int64_t y = 0; y < n64; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        // Vertical pass: whole rows are added tap by tap, and only the row index wraps.
        for (int64_t k = -r; k <= r; ++k) {
            const float* tap = temp.data() + wrapIndex(y + k, n64) * n64;
            for (size_t x = 0; x < N; ++x) acc[x] += tap[x];
        }
        float* out = result.data() + y * n64;
        for (size_t x = 0; x < N; ++x) out[x] = acc[x] / width;
    }
    return result;
}

std::vector<uint8_t> buildSurfaceMap(std::span<const uint8_t> colour, uint32_t n,
                                     const SurfaceMapParams& params) {
    const size_t count = static_cast<size_t>(n) * n;
    std::vector<uint8_t> out(count * 4, 0);
    // Sizes under 4, or a colour buffer shorter than n x n x 4 bytes, give an all-zero map.
    if (n < 4 || colour.size() < count * 4) return out;

    std::vector<float> lum(count);
    // Luminance from the stored bytes with Rec. 709 weights; the bytes are used as stored, without
    // converting them to linear first.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = colour.data() + i * 4;
        lum[i] = 0.2126f * static_cast<float>(p[0]) / 255.0f +
                 0.7152f * static_cast<float>(p[1]) / 255.0f +
                 0.0722f * static_cast<float>(p[2]) / 255.0f;
    }
    const int32_t size = static_cast<int32_t>(n);
    // The blur radius is n / 24, at least 1; for example, n = 256 gives radius 10.
    const std::vector<float> blur = blurSeparable(lum, size, std::max<int32_t>(1, size / 24));

    // Fine detail amplified, large-scale shading flattened to 30 %: the colour
    // texture already carries the broad light and dark.
    std::vector<float> height(count);
    for (size_t i = 0; i < count; ++i)
        height[i] = (lum[i] - blur[i]) * params.detailContrast + 0.5f + (blur[i] - 0.5f) * 0.3f;

    // The slope scale grows with resolution so the relief looks the same at any size; at n = 256
    // and normalStrength 1 it is 6.
    const float scale = static_cast<float>(n) * params.normalStrength * 6.0f / 256.0f;
    auto toByte = [](float v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    for (uint32_t y = 0; y < n; ++y) {
        // Neighbours wrap around the edges so that the map tiles like the colour texture.
        const uint32_t yUp = (y + n - 1) % n;
        const uint32_t yDown = (y + 1) % n;
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t xLeft = (x + n - 1) % n;
            const uint32_t xRight = (x + 1) % n;
            // Central differences: height rising to the right tilts the normal towards -x.
            const float dx = -(height[y * n + xRight] - height[y * n + xLeft]) * 0.5f * scale;
            const float dz = -(height[yDown * n + x] - height[yUp * n + x]) * 0.5f * scale;
            // Normalises (dx, 1, dz); only the x and z components are stored, mapped from [-1, 1]
            // to bytes.
            const float len = std::sqrt(dx * dx + dz * dz + 1.0f);
            const size_t i = static_cast<size_t>(y) * n + x;
            uint8_t* p = out.data() + i * 4;
            p[0] = toByte(dx / len * 0.5f + 0.5f);
            p[1] = toByte(dz / len * 0.5f + 0.5f);
            // Blue holds roughness, interpolated by luminance from roughnessDark to
            // roughnessBright, and alpha holds the height; both are clamped to [0, 1].
            p[2] = toByte(params.roughnessDark +
                          (params.roughnessBright - params.roughnessDark) * lum[i]);
            p[3] = toByte(height[i]);
        }
    }
    return out;
}

} // namespace zlvr::render
