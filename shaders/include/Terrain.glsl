// The terrain's push block and the lattice placement shared by its scene and
// shadow programs. A lattice vertex (column, row, skirt) of a chunk stands for
// grid sample origin + step x (column, row); it is lifted by the height
// texture (fetched, never filtered: R32 float need not support filtering) and
// a skirt vertex hangs 2 x step cells below it, deep enough to cover the gap
// to a neighbour drawn with a finer or coarser lattice.
#ifndef ZLVR_TERRAIN_GLSL
#define ZLVR_TERRAIN_GLSL

#include "Common.glsl"

// Matches the chunk's culling box, which reaches 20 m below its lowest sample.
const float TERRAIN_MAX_SKIRT = 20.0;

vec3 terrainLatticePosition(vec3 lattice, ivec2 origin, float step, float doubleStep, uint heightSlot,
                            float cellSize, uint gridSize) {
    ivec2 s = origin + ivec2(lattice.xy * step + 0.5);
    s = clamp(s, ivec2(0), ivec2(int(gridSize) - 1));
    float h = texelFetch(sampler2D(uTextures[nonuniformEXT(heightSlot)], uSamplers[SAMPLER_NEAREST]), s, 0).r;
    float drop = lattice.z * min(doubleStep * cellSize, TERRAIN_MAX_SKIRT);
    return vec3(float(s.x) * cellSize, h - drop, float(s.y) * cellSize);
}

#endif
