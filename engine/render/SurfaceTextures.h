#pragma once
// Hand-tuned tileable colour textures shared by several subsystems: the three
// path surfaces and the building materials (which reuse the path wood and
// stone). Users upload them as sRGB textures with full mip chains and derive
// relief maps with render::buildSurfaceMap.
//
// Results are size x size RGBA8 pixels, row-major, every pixel written with
// alpha 255; colours are computed in linear space and stored sRGB-encoded.
// Pixel (x, y) samples u = x / size, v = y / size, and every pattern repeats
// exactly at u = 1 and v = 1, so the textures tile. Deterministic: the same
// arguments give the same bytes on every run.

#include <cstdint>
#include <vector>

namespace zlvr::paths {

// Path surface kinds follow the path styles: 0 stone paving, 1 asphalt,
// 2 wooden planks. Any other kind gives an opaque black image.
std::vector<uint8_t> makeSurfaceTexture(uint8_t kind, uint32_t size);

} // namespace zlvr::paths

namespace zlvr::buildings {

// Building materials 0 to 8: 0 light grey, 1 wooden planks (path surface 2),
// 2 grey rounded tiles, 3 light blue-grey, 4 dark grey, 5 stone paving (path
// surface 0), 6 near white, 7 light and dark stripes, 8 green two-tone.
// Materials 9 and above give an opaque white image.
std::vector<uint8_t> makeMaterialTexture(uint8_t material, uint32_t size);

} // namespace zlvr::buildings
