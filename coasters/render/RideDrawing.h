#pragma once
// Small pure rules of the ride drawing, shared by its source files
// (RideDrawing.cpp: coasters, slides and the frame's order;
// FlatRideDrawing.cpp: flat rides, boats and the motorbike;
// GateQueueDrawing.cpp: gates and queue mazes; PassengerInstances.cpp).
// RideSystem::draw and its helpers are declared in coasters/RideSystem.h.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "coasters/RideSystem.h"
#include "engine/render/RenderTypes.h"

namespace zlvr::coasters {

// Ride colour `index` of the ten-colour palette. Takes the index as a 32-bit
// value so that sums of colour bytes and element numbers wrap at 10, never
// at 256.
glm::vec3 ridePalette(uint32_t index);

// Draws a mesh that may not have been built (a null handle draws nothing).
void drawIfSet(render::Renderer& r, render::MeshHandle mesh, const glm::mat4& model, const render::Material& m);
inline void drawIfSet(render::Renderer& r, render::MeshHandle mesh, const render::Material& m) {
    drawIfSet(r, mesh, glm::mat4(1.0f), m);
}

// A plain opaque material of the ride drawing.
render::Material rideMaterial(glm::vec3 colour, float metallic, float roughness, glm::vec3 emissive = glm::vec3(0.0f));

// The tint the hovered ride is drawn with.
inline constexpr glm::vec3 kHoverTint{1.0f, 0.82f, 0.25f};

// Distance of a train's head `alpha` of the way from its previous to its
// current distance; a train that crossed the end of a closed circuit of
// length `length` during the tick takes the short way.
float blendedHeadDistance(float previous, float current, float length, float alpha);

// True when the on-ride camera sits in seat `seat` (or the row in front of
// it) of car `car` of train `train` of ride `ride`; only train 0 is ridden.
bool seatHidden(const std::optional<SeatRecord>& hidden, uint64_t ride, uint64_t train, uint32_t car,
                uint32_t seat);

// Model matrix of a gate at `point`: local z along the horizontal part of
// `direction` (+z when that is too short), x across the gate.
glm::mat4 gateFrame(glm::vec3 point, glm::vec3 direction);

// A belt from a to b: the 1 m belt strip stretched along the horizontal part
// of b - a, level at a's height, plus its two posts. Adds nothing when the
// belt has under 5 cm of horizontal extent.
void appendBelt(std::vector<render::InstanceData>& belts, std::vector<render::InstanceData>& posts, glm::vec3 a,
                glm::vec3 b);

// Matrix of one motorbike wheel: the wheel mesh (built with its axle along
// its z) turned so that the axle lies across the bike, moved to `offset` in
// the bike frame `bike` and spun by `odometer` metres driven.
glm::mat4 bikeWheelMatrix(const glm::mat4& bike, glm::vec3 offset, float odometer);

// Element colour of a flat ride of `type` with car colour byte `carColour`.
glm::vec3 flatRideElementColour(FlatRideType type, uint8_t carColour, uint32_t element);

} // namespace zlvr::coasters
