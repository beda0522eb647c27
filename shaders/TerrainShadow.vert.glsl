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
    // The cascades draw a coarser lattice than the scene, which rises above
    // the finer surface in every hollow and would shadow it in spots and
    // bands; lowering the caster by a share of its quad size keeps it under.
    world.y -= 0.3 * pc.step * pc.cellSize;
    gl_Position = pc.viewProj * vec4(world, 1.0);
}
