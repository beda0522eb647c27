/*
 * Converts each seated rider into coloured instances of the shared passenger part meshes and draws
 * them in batches. drawPassenger either records the seat, person id and pose, or builds the
 * person's appearance and calls appendPassenger. That adds 11 or 12 instances (no hair for bald
 * riders) to passengerInstances. drawInstanceBatches then sends each non-empty list once and
 * clears it, so it must run after every drawPassenger call of the frame.
 */
#include "coasters/render/PassengerInstances.h"

#include <algorithm>

#include "coasters/RideSystem.h"
#include "engine/render/Renderer.h"

namespace zlvr::coasters {

void appendPassenger(PassengerLists& lists, const glm::mat4& seat, const guests::PersonAppearance& a, uint8_t pose) {
    const float s = std::clamp(a.heightScale, kPassengerMinScale, kPassengerMaxScale);
    glm::mat4 M = seat;
    // Only the three axis columns are scaled, so the figure grows or shrinks about the seat
    // origin; a height scale of 1.2 is clamped to 1.05.
    M[0] *= s;
    M[1] *= s;
    M[2] *= s;
    auto add = [&](PassengerList list, glm::vec3 colour) {
        lists[list].push_back({M, glm::vec4(colour, 1.0f)});
    };
    const bool calm = pose == 0;
    const glm::vec3 skin = a.skinColor;
    add(ListTorso, a.topColor);
    add(ListLegs, a.trousersColor);
    add(calm ? ListArms : ListArmsRaised, a.topColor);
    add(calm ? ListArmSkin : ListArmSkinRaised, skin);
    add(ListHead, skin);
    if (a.hairStyle != guests::HairBald) add(ListHair, a.hairColor);
    add(ListEyes, {0.93f, 0.92f, 0.9f});
    add(ListIris, a.eyeColor);
    add(ListPupils, {0.02f, 0.02f, 0.02f});
    add(ListEarsLids, skin);
    // Bald riders keep their brows.
    add(ListBrows, 0.75f * a.hairColor);
    if (calm)
        add(ListSmile, {0.78f * skin.r, 0.55f * skin.g, 0.55f * skin.b});
    else
        add(ListScream, {0.16f, 0.03f, 0.03f});
}

void RideSystem::drawPassenger(const glm::mat4& seat, uint32_t personId, uint8_t pose) {
    // While recording, nothing is appended and no appearance is built.
    if (recordPassengers) {
        recordedPassengers.push_back({seat, personId, pose});
        return;
    }
    appendPassenger(passengerInstances, seat, guests::makeAppearance(personId), pose);
}

void RideSystem::drawInstanceBatches() {
    struct Batch {
        PassengerList list;
        float roughness;
        bool shadow;
    };
    // Only the torso and head cast shadows: the small parts would cost a
    // shadow draw each for no visible gain.
    static constexpr Batch kBatches[PassengerListCount] = {
        {ListTorso, 0.85f, true},    {ListLegs, 0.85f, false},          {ListArms, 0.85f, false},
        {ListArmsRaised, 0.85f, false}, {ListHead, 0.55f, true},        {ListArmSkin, 0.55f, false},
        {ListArmSkinRaised, 0.55f, false}, {ListHair, 0.75f, false},    {ListEyes, 0.2f, false},
        {ListPupils, 0.2f, false},   {ListIris, 0.2f, false},           {ListEarsLids, 0.55f, false},
        {ListBrows, 0.75f, false},   {ListSmile, 0.55f, false},         {ListScream, 0.55f, false},
    };
    for (const Batch& b : kBatches) {
        std::vector<render::InstanceData>& list = passengerInstances[b.list];
        if (!list.empty()) {
            // Colour comes from each instance, so the material is white and only the roughness
            // varies per part.
            render::Material m;
            m.colour = glm::vec4(1.0f);
            m.metallic = 0.0f;
            m.roughness = b.roughness;
            renderer->drawInstanced(passengerMeshes[passengerMeshOf[b.list]], list, m, b.shadow);
        }
        // Lists are cleared even when they are empty or undrawn, so each frame starts from
        // nothing.
        list.clear();
    }
}

} // namespace zlvr::coasters
