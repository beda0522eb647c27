#version 460
// Depth of one terrain chunk in a shadow cascade.
#include "Terrain.glsl"

layout(push_constant, std430) uniform Push {
    mat4 viewProj;
    ivec2 origin;
    float step;
    float doubleStep;
    uint heightTexture;
    float cellSize;
    uint gridSize;
    uint zero;
} pc;

layout(location = 0) in vec3 inLattice;

void main() {
    vec3 world = terrainLatticePosition(inLattice, pc.origin, pc.step, pc.doubleStep, pc.heightTexture, pc.cellSize,
                                        pc.gridSize);
    gl_Position = pc.viewProj * vec4(world, 1.0);
}
