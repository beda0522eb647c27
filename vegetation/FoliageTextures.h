#pragma once
// The eight textures the plant parts are drawn with, indexed by FoliageKind:
// 0 bark, 1 broadleaf, 2 pine needles, 3 palm fronds, 4 petals (near white:
// the instance tint colours them), 5 stems and leaves, 6 rock, 7 grass blades
// (dark at the root, lighter towards the tip, v running up the blade).
//
// Computed in linear colour and stored sRGB-encoded with alpha 255, size x
// size RGBA8 pixels, row-major, tileable; pixel (j, i) samples u = j / size,
// v = i / size. Deterministic; any thread.

#include <cstdint>
#include <vector>

namespace zlvr::vegetation {

// Any kind above 7 gives plain white.
std::vector<uint8_t> generateFoliageTexture(uint8_t kind, uint32_t size);

} // namespace zlvr::vegetation
