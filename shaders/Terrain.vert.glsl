#version 460
// One terrain chunk: the shared lattice placed at the chunk and lifted.
#include "Terrain.glsl"
#include "TerrainPush.glsl"

layout(location = 0) in vec3 inLattice; // column, row, skirt flag

layout(location = 0) out vec3 outWorld;

void main() {
    vec3 world = terrainLatticePosition(inLattice, pc.origin, pc.step, pc.doubleStep, pc.heightTexture, pc.cellSize,
                                        pc.gridSize);
    outWorld = world;
    gl_Position = frame.viewProj * vec4(world, 1.0);
}
