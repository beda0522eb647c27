// Which camera the frame is drawn with, and the modes that move it: riding a
// ride, the motorbike, walking and following a guest.
//
// [SECTION] View priority and riding
// [SECTION] Walking
// [SECTION] Walking obstacles
// [SECTION] Motorbike
// [SECTION] Following a guest
// [SECTION] The "Paseo" window

#include "app/App.h"

#include "app/FollowCamera.h"
#include "app/WalkObstacles.h"
#include "buildings/BuildingRenderer.h"
#include "coasters/RideCamera.h"
#include "frontend/TopBar.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"
#include "paths/PathNetwork.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace zlvr {

// [SECTION] View priority and riding

render::CameraView App::activeView() const {
    // The flags record which view modes are live, and chooseView picks one of them, with the orbit
    // camera as the fallback. rideCamera is checked for null before use.
    ViewFlags flags;
    flags.closeUp = closeUpView.has_value();
    flags.onBike = onBike;
    flags.riding = rideCamera && rideCamera->riding();
    flags.walking = walker.active;
    flags.following = following;
    flags.followViewValid = followViewValid;
    switch (chooseView(flags)) {
    case ViewSource::CloseUp: return *closeUpView;
    case ViewSource::Motorbike: return bikeView;
    case ViewSource::Ride: return rideCamera->view;
    case ViewSource::Walker: return walker.view;
    case ViewSource::Follow: return followView;
    case ViewSource::Orbit: break;
    }
    return orbitCamera.view();
}

void App::enterRideView(uint64_t ride) {
    // A non-empty refusal changes no mode; it is only shown as a warning.
    const std::string refusal = rideCamera->enterRide(ride);
    if (!refusal.empty()) {
        setStatus(refusal, true);
        return;
    }
    // Riding from the orbit view clears the active tool, whereas boarding on foot does not.
    setActiveTool(nullptr);
    setStatus("Montado: botón derecho para mirar, 1/2/3 cambia de sitio, Esc para bajarse", false);
}

void App::boardRide(const NearbyRide& ride) {
    const std::string refusal = rideCamera->enterRide(ride.ride);
    if (!refusal.empty()) {
        setStatus(refusal, true);
        return;
    }
    // boardedRide and boardedOnFoot let resumeWalking place the walker at this ride's exit
    // afterwards.
    boardedRide = ride.ride;
    boardedOnFoot = 1;
    setStatus(fmt::format("Te has subido a {}: Esc para bajarte y seguir paseando", ride.name), false);
}

std::optional<NearbyRide> App::rideToBoard() {
    // entrances and rides are filled in step, so the index chooseEntranceToBoard returns also
    // selects the ride. A negative index means none was chosen.
    std::vector<EntranceCandidate> entrances;
    std::vector<NearbyRide> rides;
    for (const guests::Destination& d : guestSystem->destinations) {
        // Kind 0 destinations, and rides without a runtime or valid gates, cannot be boarded.
        if (d.kind == 0) continue;
        const coasters::CoasterRuntime* rt = rideSystem->runtime(d.rideIndex);
        if (!rt || !rt->gates.valid) continue;
        EntranceCandidate e{rt->gates.entrance, rt->gates.entranceDir};
        // When the last queue stage path has more than one point, the queue's own entrance
        // replaces the gate entrance.
        if (rt->queue && !rt->queue->stagePaths.empty() && rt->queue->stagePaths.back().size() > 1)
            e = {rt->queue->entrance, rt->queue->entranceDirection};
        entrances.push_back(e);
        rides.push_back({d.rideIndex, d.name, e.point, paths::horizontalDistance(e.point, walker.feet)});
    }
    const int chosen = chooseEntranceToBoard(entrances, walker.feet, walker.bodyYaw, walker.moving, boardingArmed);
    if (chosen < 0) return std::nullopt;
    return rides[size_t(chosen)];
}

std::vector<NearbyRide> App::ridesNear(glm::vec3 position) const {
    std::vector<NearbyRide> out;
    for (const guests::Destination& d : guestSystem->destinations) {
        if (d.kind == 0) continue;
        // The entrance falls back to the access point when nodeA is set, and to the ride position
        // otherwise. A valid gate overrides both.
        glm::vec3 entrance = d.nodeA >= 0 ? d.accessPoint : d.position;
        const coasters::CoasterRuntime* rt = rideSystem->runtime(d.rideIndex);
        if (rt && rt->gates.valid) entrance = rt->gates.entrance;
        // The distance is the smaller of the distance to the ride plus 3 and the distance to the
        // entrance. Example: 10 to the ride and 15 to the entrance give 13.
        const float distance = std::min(paths::horizontalDistance(position, d.position) + 3.0f, paths::horizontalDistance(position, entrance));
        out.push_back({d.rideIndex, d.name, entrance, distance});
    }
    // Sorted nearest first; drawWalkHud uses the front entry for its prompt and lists the first
    // five.
    std::sort(out.begin(), out.end(), [](const NearbyRide& a, const NearbyRide& b) { return a.distance < b.distance; });
    return out;
}

// [SECTION] Walking

float App::groundHeight(float x, float z, float reference) const {
    return walkGroundHeight(park.terrain, park.paths, x, z, reference);
}

float App::walkHeightCallback(float x, float z) const { return groundHeight(x, z, walkReferenceHeight); }

bool App::walkFreeCallback(float x, float z) const {
    // A point counts as free when no obstacle lies within 0.28 of it and no guest within 0.55.
    return !occupancy.isBlocked({x, z}, 0.28f) && !guestSystem->anyGuestNear(x, z, 0.55f);
}

void App::startWalking() {
    setActiveTool(nullptr);
    glm::vec3 start = orbitCamera.target;
    // Walking starts at the orbit target, moved to the nearest path node within 40 when
    // nearestNode finds one.
    const int32_t node = park.paths.nearestNode(start, 40.0f);
    if (node >= 0) {
        const paths::PathNode& n = park.paths.nodes[size_t(node)];
        start = n.position;
    }
    // The ground is looked up with a reference height one above the start height.
    start.y = groundHeight(start.x, start.z, start.y + 1.0f);
    const render::CameraView& view = orbitCamera.view();
    // yaw is the orbit camera's look direction from eye to target on the ground plane, so the walk
    // begins facing the same way.
    const float yaw = std::atan2(view.target.x - view.eye.x, view.target.z - view.eye.z);
    walker.start(start, yaw);
    setStatus("Paseando: W A S D para andar, Mayús para correr, E para subirte a una atracción, Esc para salir", false);
}

void App::stopWalking() {
    if (!walker.active) return;
    walker.active = 0;
    // boardedOnFoot is cleared so that a later ride exit does not move the walker.
    boardedOnFoot = 0;
    // The orbit camera's eye sits at +(sin yaw, cos yaw) from its target, the
    // walker's camera at (-sin, cos) from the feet: mirror the yaw so the
    // park is seen from the same side after the cut.
    const float yaw = std::atan2(-std::sin(walker.cameraYaw), std::cos(walker.cameraYaw));
    orbitCamera.setPose(walker.feet, yaw, 0.6981317f, 35.0f);
}

void App::resumeWalking() {
    glm::vec3 position = walker.feet;
    float yaw = walker.bodyYaw;
    if (boardedOnFoot) {
        // After a ride boarded on foot, the walker restarts 1.5 along exitDir from the gate exit,
        // with yaw atan2(-dir.x, -dir.z); exitDir (0,0,1) gives yaw π. Without valid gates it
        // restarts where it was.
        const coasters::CoasterRuntime* rt = rideSystem->runtime(boardedRide);
        if (rt && rt->gates.valid) {
            const glm::vec3 dir = rt->gates.exitDir;
            position = rt->gates.exit + 1.5f * dir;
            yaw = std::atan2(-dir.x, -dir.z);
        }
    }
    position.y = groundHeight(position.x, position.z, position.y + 1.0f);
    walker.start(position, yaw);
    boardingArmed = 0;
    boardedOnFoot = 0;
}

// [SECTION] Walking obstacles

void App::updateWalkObstacles() {
    // The obstacle map is rebuilt only when one of the four values changes: the object, plant and
    // ride geometry revisions, or the hash of the ride records.
    const std::array<uint64_t, 4> key{park.objects.revision, park.plants.revision, rideSystem->geometryRevision,
                                      rideRecordsHash(park.coasters)};
    if (key == walkObstacleKey) return;
    walkObstacleKey = key;
    const coasters::RideSystem& rides = *rideSystem;
    fillWalkObstacles(occupancy, park.terrain, park.objects, buildingRenderer->catalog, park.plants, park.coasters,
                      [&rides](uint64_t ride) { return rides.runtime(ride); });
}

// [SECTION] Motorbike

void App::startMotorbike(uint64_t ride) {
    // A refusal leaves onBike and bikeRide unchanged.
    const std::string refusal = rideSystem->startBikeRide(ride);
    if (!refusal.empty()) {
        setStatus(refusal, true);
        return;
    }
    bikeRide = ride;
    onBike = 1;
    // The name falls back to "el circuito" when the index is out of range or the ride no longer
    // exists.
    const bool known = ride < park.coasters.coasters.size() && park.coasters.coasters[ride].exists;
    const std::string name = known ? park.coasters.coasters[ride].name : "el circuito";
    setStatus(fmt::format("En la moto de {}: W acelerar, S frenar, A/D girar, Espacio saltar, en el aire W/S mueven "
                          "el morro. E o Esc para bajarte",
                          name),
              false);
}

bool App::updateMotorbike(float dt, bool uiWantsKeyboard) {
    const coasters::CoasterRuntime* rt = rideSystem->runtime(bikeRide);
    const bool exists = bikeRide < park.coasters.coasters.size() && park.coasters.coasters[bikeRide].exists;
    // The bike is abandoned, and false returned, when the runtime is gone, is no longer a
    // motorbike circuit, or its ride was removed.
    if (!rt || rt->kind != coasters::MotorbikeCircuit || !exists) {
        leaveMotorbike();
        return false;
    }
    coasters::BikeInput bike;
    // While the UI holds the keyboard no keys are read, and the bike gets a default BikeInput.
    if (!uiWantsKeyboard) {
        auto held = [this](Key a, Key b) { return input.down(a) || input.down(b) ? 1.0f : 0.0f; };
        // Each axis is one key pair minus the other: W alone gives 1, S alone -1, and both
        // together 0. The nose pitch reuses the throttle value.
        bike.throttle = held(keys::letter('W'), keys::Up) - held(keys::letter('S'), keys::Down);
        bike.nosePitch = bike.throttle;
        bike.steer = held(keys::letter('D'), keys::Right) - held(keys::letter('A'), keys::Left);
        bike.jump = input.down(keys::Space);
    }
    rideSystem->driveBike(bikeRide, bike, dt);
    // When no chase camera is returned, bikeView keeps its last value.
    if (auto chase = rideSystem->bikeChaseCamera(bikeRide)) bikeView = *chase;
    return true;
}

void App::leaveMotorbike() {
    if (!onBike) return;
    // The bike's position is read before the ride is stopped. When it is known, the walker
    // restarts on the ground there and keeps its body yaw.
    const std::optional<glm::vec3> at = rideSystem->bikePosition(bikeRide);
    rideSystem->stopBikeRide(bikeRide);
    onBike = 0;
    if (at) walker.start({at->x, groundHeight(at->x, at->z, at->y + 1.0f), at->z}, walker.bodyYaw);
    setStatus("Te has bajado de la moto", false);
}

// [SECTION] Following a guest

void App::followGuest(bool announce) {
    // When pickGuestToFollow finds nobody, following ends and a warning is shown.
    const std::optional<uint32_t> pick = pickGuestToFollow(park.guests.guests, clock);
    if (!pick) {
        following = 0;
        setStatus("No hay visitantes a los que seguir", true);
        return;
    }
    setActiveTool(nullptr);
    // Walking is ended by clearing walker.active directly rather than through stopWalking, so the
    // orbit camera is not moved.
    walker.active = 0;
    followedGuest = *pick;
    following = 1;
    followViewValid = 0;
    if (announce) setStatus("Siguiendo a un visitante: K para cambiar de visitante, Esc para dejarlo", false);
}

bool App::updateFollowCamera(float alpha) {
    if (!following) return false;
    const auto& records = park.guests.guests;
    // A followed guest who is no longer alive, or whose index is past the records, is swapped for
    // another. If none is left, the false return makes render stop following.
    if (followedGuest >= records.size() || !records[followedGuest].alive) {
        followGuest(false);
        if (!following) return false;
        setStatus("Ese visitante se fue a casa: seguimos a otro", false);
    }
    const guests::Guest& g = records[followedGuest];

    FollowPose pose;
    bool poseFound = false;
    if (g.state == guests::OnRide) {
        const guests::RideSeat seat = guestSystem->findRideSeat(followedGuest);
        if (seat.found) {
            // The seat transform's columns give the pose: column 3 is the position, negated column
            // 2 the forward direction, and column 1 the up direction.
            if (auto m = rideSystem->riderSeatTransform(seat.ride, seat.train, seat.seat, alpha)) {
                pose.position = glm::vec3((*m)[3]);
                pose.forward = -glm::normalize(glm::vec3((*m)[2]));
                pose.up = glm::normalize(glm::vec3((*m)[1]));
                pose.seated = true;
                poseFound = true;
            }
        }
        if (!poseFound) {
            // Between seat updates keep the last view rather than dropping
            // to the ground under the ride.
            if (followViewValid) return true;
            pose.position = g.position;
            pose.forward = {std::sin(g.yaw), 0.0f, std::cos(g.yaw)};
        }
    } else {
        const auto& destinations = guestSystem->destinations;
        const guests::Destination* destination =
            g.destination >= 0 && size_t(g.destination) < destinations.size() ? &destinations[size_t(g.destination)]
                                                                                : nullptr;
        pose = followPoseOnFoot(guestSystem->guestPose(followedGuest), destination);
    }

    const float extent = park.terrain.extent();
    // Outside the terrain square the height is unknown, so nullopt is returned.
    auto terrainHeight = [this, extent](float x, float z) -> std::optional<float> {
        if (x < 0.0f || z < 0.0f || x > extent || z > extent) return std::nullopt;
        return park.terrain.heightAt(x, z);
    };
    const glm::vec3 eye = followWantedEye(pose, terrainHeight, occupancy);
    // advanceFollowView updates followView, followViewValid and the seat-switch state in place,
    // using this frame's duration from frameMs.
    advanceFollowView({followView, followViewValid, followSeatedLastFrame, followSeatSwitchHold}, pose, eye,
                      float(frameMs / 1000.0));

    followLabel = std::string(guests::guestStateName(g.state));
    // The guest's thought is added to the label only while its timer runs.
    if (g.thought != 0 && g.thoughtTimer > 0.0f)
        followLabel += fmt::format("  |  \"{}\"", guests::thoughtText(g.thought));
    return true;
}

void App::stopFollowing() {
    if (!following) return;
    following = 0;
    followLabel.clear();
    followViewValid = 0;
    // The orbit camera takes over at the last follow target.
    orbitCamera.setPose(followView.target, 3.4906585f, 0.7853982f, 40.0f);
}

// [SECTION] The "Paseo" window

void App::drawWalkHud() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Pivot (0.5, 0) centres the window horizontally on half the display width, 14 pixels below
    // the top.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, 14.0f), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.72f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    // ImGui requires End even when Begin returns false.
    if (!ImGui::Begin("Paseo", nullptr, flags)) {
        ImGui::End();
        return;
    }
    const char* state = walker.running ? "corriendo" : walker.moving ? "andando" : "parado";
    const std::string clockText = environment::formatClock(park.time.hour);
    ImGui::Text("Paseando por %s  |  %s  |  %s", parkName.c_str(), clockText.c_str(), state);
    ImGui::TextColored(ImVec4(0.85f, 0.85f, 0.85f, 1.0f), "%s",
                       "W A S D: andar  |  Mayús: correr  |  Botón der.: girar  |  Rueda: acercar  |  E: subir  |  "
                       "Esc: salir");

    const std::vector<NearbyRide> near = ridesNear(walker.feet);
    // A bike within 4 takes the prompt ahead of any ride. The ride prompt uses the same limit of 8
    // as the Subir buttons.
    if (const std::optional<uint64_t> bike = rideSystem->nearestIdleBike(walker.feet, 4.0f)) {
        const bool known = *bike < park.coasters.coasters.size() && park.coasters.coasters[*bike].exists;
        const std::string name = known ? park.coasters.coasters[*bike].name : "este circuito";
        ImGui::PushFont(nullptr, ImGui::GetFontSize() * 1.3f);
        ImGui::TextColored(ImVec4(1.0f, 0.78f, 0.35f, 1.0f), "Pulsa E para coger la moto de %s", name.c_str());
        ImGui::PopFont();
    } else if (!near.empty() && near.front().distance <= 8.0f) {
        ImGui::PushFont(nullptr, ImGui::GetFontSize() * 1.3f);
        ImGui::TextColored(ImVec4(0.55f, 1.0f, 0.6f, 1.0f), "Pulsa E para subir a %s", near.front().name.c_str());
        ImGui::PopFont();
    }

    ImGui::SeparatorText("Atracciones cerca");
    const glm::vec2 forward = walker.cameraForward(), right = walker.cameraRight();
    std::optional<NearbyRide> board;
    for (size_t i = 0; i < near.size() && i < 5; ++i) {
        const NearbyRide& r = near[i];
        const glm::vec2 offset{r.entrance.x - walker.feet.x, r.entrance.z - walker.feet.z};
        // b is the bearing of the entrance from the camera's forward direction, positive to the
        // right: below 0.5 rad it reads delante, above 2.6 detrás. Example: an entrance straight
        // to the right gives b ≈ 1.57, a la derecha.
        const float b = std::atan2(glm::dot(offset, right), glm::dot(offset, forward));
        const char* where = std::abs(b) < 0.5f ? "delante"
                            : std::abs(b) > 2.6f ? "detrás"
                            : b > 0.0f          ? "a la derecha"
                                                : "a la izquierda";
        ImGui::Text("%-28s %4.0f m  %s", r.name.c_str(), r.distance, where);
        if (r.distance <= 8.0f) {
            ImGui::SameLine();
            // PushID gives each Subir button its own id, since all of them share one label.
            ImGui::PushID(int(i));
            if (ImGui::SmallButton("Subir")) board = r;
            ImGui::PopID();
        }
    }
    const bool stop = ImGui::Button("Dejar de pasear (Esc)");
    // The status line is shown only while statusNoticeVisible reports the notice as still current.
    if (statusNoticeVisible(statusText, statusTime, clock)) {
        const ImVec4 colour = statusWarning ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f) : ImVec4(0.55f, 1.0f, 0.7f, 1.0f);
        ImGui::TextColored(colour, "%s", statusText.c_str());
    }
    ImGui::End();
    // Acted on after the window is closed: both change the mode it shows.
    if (board) boardRide(*board);
    if (stop) stopWalking();
}

} // namespace zlvr
