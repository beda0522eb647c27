// Push block of the terrain's scene programs; byte for byte
// terrain::TerrainPush (96 bytes).
#ifndef ZLVR_TERRAIN_PUSH_GLSL
#define ZLVR_TERRAIN_PUSH_GLSL

layout(push_constant, std430) uniform Push {
    ivec2 origin;      // first sample column and row of the chunk
    float step;        // samples per lattice quad
    float doubleStep;
    uint heightTexture;
    uint normalTexture;
    uint weightTexture;
    uint flags;        // bit 0 brush ring, bit 1 grid overlay
    uint colourTextures[4]; // grass, dirt, rock, sand
    vec3 brushCentre;
    float brushRadius;
    float cellSize;
    uint gridSize;
    float shaderParam; // relief strength
    uint grassVariation;
    uint reliefTextures[4];
} pc;

const uint TERRAIN_FLAG_BRUSH = 1u;
const uint TERRAIN_FLAG_GRID = 2u;

#endif
