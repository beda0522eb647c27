/*
 * Builds the seated rider by baking fixed poses into copies of the standing person's parts, and
 * uploads the result. passengerSeatTransform places body-space parts on the seat;
 * passengerLimbFrames gives each side's leg and arm frames in the same seat space.
 * buildSeatedPassenger and buildPassengerFace merge the transformed parts into a few meshes, arms
 * in a lowered and a raised set, and uploadPassengerMeshes turns them into 15 renderer meshes.
 */
#include "guests/render/SeatedPassenger.h"

#include "engine/render/Renderer.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/MeshPrimitives.h"
#include "guests/render/PersonMeshes.h"

namespace zlvr::guests {

namespace {

const glm::vec3 xAxis(1.0f, 0.0f, 0.0f);
const glm::vec3 zAxis(0.0f, 0.0f, 1.0f);

glm::mat4 translation(glm::vec3 t) { return glm::translate(glm::mat4(1.0f), t); }
glm::mat4 rotation(float angle, glm::vec3 axis) { return glm::rotate(glm::mat4(1.0f), angle, axis); }

} // namespace

// Read right to left: drop the hips to y = 0, lean the body back 0.1 rad, turn it to face -z, then
// move it to the seat. The hip point (0.088, 0.88, 0) ends at (-0.088, 0.08, 0.1), so sides swap.
glm::mat4 passengerSeatTransform() {
    return translation({0.0f, 0.08f, 0.1f}) * rotation(glm::pi<float>(), yAxis) * rotation(-0.1f, xAxis) *
           translation({0.0f, -0.88f, 0.0f});
}

PassengerLimbFrames passengerLimbFrames(float s) {
    PassengerLimbFrames f;
    // The thigh points forward, 0.08 rad below horizontal; the lower leg
    // hangs 0.12 rad forward of vertical.
    f.thigh = translation({0.088f * s, 0.08f, 0.1f}) * rotation(glm::pi<float>(), yAxis) *
              rotation(-(glm::half_pi<float>() - 0.08f), xAxis);
    // Thigh 0.08 rad below horizontal plus a knee bend of π/2 - 0.2 leaves the lower leg 0.12 rad
    // forward of vertical.
    f.knee = f.thigh * translation(kneeInThigh) * rotation(glm::half_pi<float>() - 0.2f, xAxis);

    // Both arm poses turn about the same shoulder point, so switching a rider
    // between them never moves the shoulder.
    const glm::mat4 shoulder = passengerSeatTransform() * translation({shoulderJoint.x * s, shoulderJoint.y, 0.0f});
    // Unlike the thighs, the shoulder includes the seat transform, so the arms follow the torso's
    // lean; -0.55 rad swings the arm forward.
    f.upperArm = shoulder * rotation(-0.55f, xAxis) * rotation(0.12f * s, zAxis);
    f.forearm = f.upperArm * translation(elbowInUpperArm) * rotation(-1.0f, xAxis);
    // -2.75 rad lifts the arm nearly overhead, splayed 0.4 rad, with the forearm bent only 0.3.
    f.upperArmRaised = shoulder * rotation(-2.75f, xAxis) * rotation(0.4f * s, zAxis);
    f.forearmRaised = f.upperArmRaised * translation(elbowInUpperArm) * rotation(-0.3f, xAxis);
    return f;
}

SeatedPassengerMeshes buildSeatedPassenger() {
    const StandingPersonMeshes p = buildStandingPerson();
    const glm::mat4 S = passengerSeatTransform();
    SeatedPassengerMeshes m;
    // Body-space parts take the seat transform directly; the hips join the legs mesh and only
    // short hair is used.
    render::appendTransformed(m[SeatedTorso], p[PartTorso], S);
    render::appendTransformed(m[SeatedHead], p[PartHead], S);
    render::appendTransformed(m[SeatedHair], p[PartHairShort], S);
    render::appendTransformed(m[SeatedLegs], p[PartHips], S);

    for (float s : {-1.0f, 1.0f}) {
        const PassengerLimbFrames f = passengerLimbFrames(s);
        // Both thigh pieces share the hip frame; lower leg, shoe and sole hang from the knee
        // frame.
        render::appendTransformed(m[SeatedLegs], p[PartUpperThigh], f.thigh);
        render::appendTransformed(m[SeatedLegs], p[PartLowerThigh], f.thigh);
        render::appendTransformed(m[SeatedLegs], p[PartLowerLeg], f.knee);
        render::appendTransformed(m[SeatedLegs], p[PartShoe], f.knee);
        render::appendTransformed(m[SeatedLegs], p[PartSole], f.knee);
    }
    for (float s : {-1.0f, 1.0f}) {
        const PassengerLimbFrames f = passengerLimbFrames(s);
        // Sleeve tops go to their own meshes; the lower upper arm, forearm and hand go to skin
        // meshes, each pose getting its own set.
        render::appendTransformed(m[SeatedArms], p[PartUpperArmTop], f.upperArm);
        render::appendTransformed(m[SeatedArmsRaised], p[PartUpperArmTop], f.upperArmRaised);
        render::appendTransformed(m[SeatedArmsSkin], p[PartUpperArmLow], f.upperArm);
        render::appendTransformed(m[SeatedArmsSkinRaised], p[PartUpperArmLow], f.upperArmRaised);
        // Unlike the standing figure's single hand, each seated hand is
        // built for its side so both thumbs face the body's middle.
        render::MeshData hand;
        addHand(hand, s);
        render::appendTransformed(m[SeatedArmsSkin], p[PartForearm], f.forearm);
        render::appendTransformed(m[SeatedArmsSkin], hand, f.forearm);
        render::appendTransformed(m[SeatedArmsSkinRaised], p[PartForearm], f.forearmRaised);
        render::appendTransformed(m[SeatedArmsSkinRaised], hand, f.forearmRaised);
    }
    return m;
}

FaceMeshes buildPassengerFace() {
    const FaceMeshes standing = buildFaceParts();
    const glm::mat4 S = passengerSeatTransform();
    FaceMeshes m;
    // Every face part takes the same seat transform as the head, so it stays on the skin.
    for (uint32_t i = 0; i < FacePartCount; ++i) render::appendTransformed(m[i], standing[i], S);
    return m;
}

// Uploads seven of the face parts; each handle's position in the returned array is fixed by this
// list.
std::array<render::MeshHandle, 15> uploadPassengerMeshes(render::Renderer& renderer) {
    const SeatedPassengerMeshes body = buildSeatedPassenger();
    const FaceMeshes face = buildPassengerFace();
    return {
        renderer.createMesh(body[SeatedTorso], "Pasajero: torso"),
        renderer.createMesh(body[SeatedLegs], "Pasajero: piernas"),
        renderer.createMesh(body[SeatedArms], "Pasajero: brazos"),
        renderer.createMesh(body[SeatedArmsRaised], "Pasajero: brazos arriba"),
        renderer.createMesh(body[SeatedHead], "Pasajero: cabeza"),
        renderer.createMesh(body[SeatedHair], "Pasajero: pelo"),
        renderer.createMesh(face[FaceEyeWhites], "Pasajero: ojos"),
        renderer.createMesh(face[FacePupils], "Pasajero: pupilas"),
        renderer.createMesh(face[FaceEarsLids], "Pasajero: orejas y párpados"),
        renderer.createMesh(face[FaceBrows], "Pasajero: cejas"),
        renderer.createMesh(face[FaceSmile], "Pasajero: sonrisa"),
        renderer.createMesh(face[FaceOpenMouth], "Pasajero: grito"),
        renderer.createMesh(face[FaceIrises], "Pasajero: iris"),
        renderer.createMesh(body[SeatedArmsSkin], "Pasajero: brazos (piel)"),
        renderer.createMesh(body[SeatedArmsSkinRaised], "Pasajero: brazos arriba (piel)"),
    };
}

} // namespace zlvr::guests
