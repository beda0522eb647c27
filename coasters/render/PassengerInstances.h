#pragma once
// Seated passengers as instances of the fifteen shared passenger part meshes.
//
// Every passenger of a frame adds one instance to some of fifteen part lists,
// coloured by the person's appearance; the ride drawing submits each list as
// one instanced draw, so all passengers of the park cost fifteen draws. The
// lists are indexed by PassengerList; the shared meshes are held by the ride
// system in a different order (passengerMeshOf maps one to the other).

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderTypes.h"
#include "guests/render/PersonAppearance.h"

namespace zlvr::coasters {

enum PassengerList : uint32_t {
    ListTorso = 0,
    ListLegs = 1,
    ListArms = 2,
    ListArmsRaised = 3,
    ListArmSkin = 4,
    ListArmSkinRaised = 5,
    ListHead = 6,
    ListHair = 7,
    ListEyes = 8,
    ListIris = 9,
    ListPupils = 10,
    ListEarsLids = 11,
    ListBrows = 12,
    ListSmile = 13,
    ListScream = 14,
    PassengerListCount = 15,
};

using PassengerLists = std::array<std::vector<render::InstanceData>, PassengerListCount>;

// Index into RideSystem::passengerMeshes of the mesh drawn for a list.
inline constexpr std::array<uint32_t, PassengerListCount> passengerMeshOf = {0, 1, 2,  3, 13, 14, 4, 5,
                                                                             6, 12, 7, 8, 9,  10, 11};

// Height scales outside this range would poke riders through their seats or
// shrink them out of sight.
inline constexpr float kPassengerMinScale = 0.8f;
inline constexpr float kPassengerMaxScale = 1.05f;

// Appends one passenger seated at `seat` (seat frame, facing -z): pose 0 is
// calm (arms down, smiling), anything else excited (arms raised, screaming).
// The seat's axes are scaled by the clamped height scale; its position stays.
void appendPassenger(PassengerLists& lists, const glm::mat4& seat, const guests::PersonAppearance& look,
                     uint8_t pose);

} // namespace zlvr::coasters
