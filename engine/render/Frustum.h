#pragma once
// Culling against the four side planes of a view-projection: left, right,
// bottom and top. There is no near or far plane: the projection's far plane
// is at infinity and what lies behind the eye is already outside the sides of
// any frustum narrower than 180 degrees.
//
// Planes are (a, b, c, d) with a unit (a, b, c) pointing into the frustum; a
// point p is inside a plane when a p.x + b p.y + c p.z + d >= 0.

#include <array>

#include <glm/glm.hpp>

namespace zlvr::render {

using FrustumPlanes = std::array<glm::vec4, 4>;

// From M with rows m0..m3: m3 + m0 (left), m3 - m0 (right), m3 + m1 (bottom),
// m3 - m1 (top), each divided by the length of its (a, b, c) part.
FrustumPlanes frustumSidePlanes(const glm::mat4& viewProj);

// False as soon as the box corner farthest along some plane's normal lies
// outside that plane; true otherwise (conservative: a box near a corner of the
// frustum may pass without being seen).
bool boxInFrustum(const FrustumPlanes& planes, glm::vec3 boxMin, glm::vec3 boxMax);

} // namespace zlvr::render
