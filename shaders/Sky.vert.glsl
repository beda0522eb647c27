#version 460
#include "FullScreenVertex.glsl"
