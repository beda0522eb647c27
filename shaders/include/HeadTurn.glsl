// The head turn of a seated rider in the character's bind space, where the
// face looks along +z and the character's left is +x. A positive yaw turns
// the face to the character's right and a positive pitch raises it, the
// senses in which the head look measures where the camera is.
//
// Written in the part of GLSL that C++ with glm reads the same way, so that
// the unit tests turn heads with this very code.
#ifndef ZLVR_HEAD_TURN_GLSL
#define ZLVR_HEAD_TURN_GLSL

mat3 headTurn(float yaw, float pitch) {
    float cy = cos(yaw), sy = sin(yaw), cp = cos(pitch), sp = sin(pitch);
    mat3 turnYaw = mat3(cy, 0.0, sy, 0.0, 1.0, 0.0, -sy, 0.0, cy);
    mat3 turnPitch = mat3(1.0, 0.0, 0.0, 0.0, cp, -sp, 0.0, sp, cp);
    return turnYaw * turnPitch;
}

#endif
