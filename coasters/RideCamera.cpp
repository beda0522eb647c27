// The on-ride camera.
//
// [SECTION] Rotations
// [SECTION] Boarding and input
// [SECTION] The frame's view
// [SECTION] Seat poses
// [SECTION] Seat, speed and overlay

#include "coasters/RideCamera.h"

#include "coasters/render/VehicleMeshes.h"
#include "engine/platform/SmallMath.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {


// Every quaternion in this file is built here, with each component set by name, because glm's own
// constructor takes w first; this keeps the (x, y, z, w) order the header promises.
glm::quat quatXyzw(float x, float y, float z, float w) {
    glm::quat q;
    q.x = x;
    q.y = y;
    q.z = z;
    q.w = w;
    return q;
}

glm::quat identity() { return quatXyzw(0.0f, 0.0f, 0.0f, 1.0f); }

// Rotation by `angle` about a unit axis.
glm::quat aboutAxis(glm::vec3 axis, float angle) {
    // Unit-quaternion form from the half angle; the axis must already be unit length or the result
    // is not a pure rotation. For example, angle π about +y gives (0, 1, 0, 0).
    const float s = std::sin(0.5f * angle);
    return quatXyzw(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
}

// These two kinds are ridden on the first train and need a closed circuit; `update` gets off when
// such a circuit is open.
bool trainRide(RideKind kind) { return kind == RollerCoaster || kind == BoatRiver; }

// Boat rivers use the boat seat points; every other kind uses the car seat points.
const std::array<glm::vec3, 4>& seatTable(RideKind kind) {
    return kind == BoatRiver ? boatSeatAnchors : carSeatAnchors;
}

} // namespace

// [SECTION] Rotations

glm::quat lookRotation(glm::vec3 direction, glm::vec3 up) {
    const glm::vec3 d = glm::normalize(direction);
    glm::vec3 right = glm::cross(d, up);
    // When `direction` is parallel to `up` the cross product vanishes, so a perpendicular in the
    // xy plane is used instead. For d = (0, 1, 0) this gives right = (1, 0, 0).
    if (glm::length(right) < 1e-4f) right = glm::vec3(d.y, -d.x, 0.0f);
    // Looking along z with z as up: no side can be told, take +x.
    right = glm::length(right) < 1e-6f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::normalize(right);
    // Up is rebuilt from right and d, so the three axes are orthonormal even when the given `up`
    // is not perpendicular to `direction`.
    const glm::vec3 u = glm::cross(right, d);
    const glm::vec3 back = -d;
    // m[row][column] of the matrix with columns right, u, back.
    const float m00 = right.x, m10 = right.y, m20 = right.z;
    const float m01 = u.x, m11 = u.y, m21 = u.z;
    const float m02 = back.x, m12 = back.y, m22 = back.z;
    // These are 4w², 4x², 4y² and 4z² read off the matrix diagonal. The branch for the largest one
    // is taken so that `s` stays well away from zero. Looking down -z with up +y gives right
    // (1,0,0), u (0,1,0) and back (0,0,1), so w4 = 4, s = 4 and the result is the identity.
    const float w4 = 1.0f + m00 + m11 + m22;
    const float x4 = 1.0f + m00 - m11 - m22;
    const float y4 = 1.0f - m00 + m11 - m22;
    const float z4 = 1.0f - m00 - m11 + m22;
    if (w4 >= x4 && w4 >= y4 && w4 >= z4) {
        const float s = 2.0f * std::sqrt(w4);
        return quatXyzw((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s);
    }
    if (x4 >= y4 && x4 >= z4) {
        const float s = 2.0f * std::sqrt(x4);
        return quatXyzw(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    if (y4 >= z4) {
        const float s = 2.0f * std::sqrt(y4);
        return quatXyzw((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    const float s = 2.0f * std::sqrt(z4);
    return quatXyzw((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
}

glm::quat slerpShorter(glm::quat a, glm::quat b, float k) {
    // q and -q are the same rotation. Flipping b when the dot product is negative makes the blend
    // take the shorter arc.
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0.0f) {
        b = quatXyzw(-b.x, -b.y, -b.z, -b.w);
        dot = -dot;
    }
    float wa = 1.0f - k, wb = k;
    // Near dot = 1, sin θ tends to zero, so the linear weights 1-k and k are kept instead of
    // dividing by it.
    if (dot <= 0.9999999f) {
        // The min keeps rounding just above 1 from turning acos into NaN.
        const float theta = std::acos(std::min(dot, 1.0f));
        const float s = std::sin(theta);
        wa = std::sin((1.0f - k) * theta) / s;
        wb = std::sin(k * theta) / s;
    }
    const glm::quat r = quatXyzw(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    // The weighted sum is renormalised because the linear-weight case does not stay unit length.
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    // Written as !(len > 0) so that a NaN length also falls back to the identity.
    if (!(len > 0.0f)) return identity();
    return quatXyzw(r.x / len, r.y / len, r.z / len, r.w / len);
}

// [SECTION] Boarding and input

const Coaster* RideCamera::ridden() const { return ride ? coasters->find(*ride) : nullptr; }

std::string RideCamera::enterRide(uint64_t index) {
    const Coaster* C = coasters->find(index);
    CoasterRuntime* R = C ? rides->runtime(index) : nullptr;
    // Every check runs before any state is touched, so a refusal leaves the camera as it was. The
    // missing-track check comes first, so a motorbike circuit without a path gets that message
    // instead of the bike hint.
    if (!C || !R || (C->kind != FlatRide && R->path.samples.size() < 2)) return "Esa atracción todavía no tiene vía";
    // The circuit has no train to sit in; its bike is driven from its own view.
    if (C->kind == MotorbikeCircuit) return "El circuito de motos se recorre en moto: ve paseando hasta la moto y pulsa E";
    if (C->kind == RollerCoaster && !C->closed) return "Primero cierra el circuito de la montaña rusa";
    if (C->kind == BoatRiver && !C->closed) return "Primero cierra el circuito del río de barcas";
    if (C->kind == WaterSlide && C->pieces.size() < 3) return "El tobogán necesita al menos 3 piezas";

    if (!R->running) rides->setRunning(index, true);
    ride = index;
    lookYaw = lookPitch = 0.0f;
    following = 0;
    lastRider = 0;
    if (C->kind == WaterSlide) {
        // Wait for the next swimmer to set off rather than jump onto one
        // halfway down.
        for (const Slider& s : R->slide.sliders) lastRider = std::max(lastRider, s.id);
        // The back seat is not offered on slides (key 2 is ignored there), so a leftover mode 1
        // drops to the float view.
        if (viewMode == 1) viewMode = 0;
    }
    // The first update then takes the seat orientation at once instead of slerping from wherever
    // the last ride left it.
    snap = 1;
    return "";
}

void RideCamera::leave() {
    // View mode, field of view and `lastRider` are kept; `update` returns false from now on.
    ride.reset();
    following = 0;
}

void RideCamera::setViewMode(uint8_t mode) {
    // Picking the current mode again changes nothing, so it does not throw away the look offsets.
    if (mode == viewMode) return;
    viewMode = mode;
    lookYaw = lookPitch = 0.0f;
    snap = 1;
}

void RideCamera::handleInput(const InputState& input, bool uiWantsMouse, bool uiWantsKeyboard) {
    if (!ride) return;
    if (!uiWantsKeyboard) {
        const Coaster* C = ridden();
        const bool slide = C && C->kind == WaterSlide;
        // Key 2 is skipped on water slides, matching the mode that `enterRide` takes away there.
        if (input.pressed(keys::digit(1)) && viewMode != 0) setViewMode(0);
        if (input.pressed(keys::digit(2)) && !slide && viewMode != 1) setViewMode(1);
        if (input.pressed(keys::digit(3)) && viewMode != 2) setViewMode(2);
        if (input.pressed(keys::letter('R'))) lookYaw = lookPitch = 0.0f;
    }
    if (!uiWantsMouse) {
        // Look only while mouse button 2 is held, at 0.005 rad per unit of mouse delta. Yaw stays
        // within ±2.2 and pitch within ±1.2.
        if (input.buttonDown(2)) {
            lookYaw = std::clamp(lookYaw - input.mouseDelta.x * 0.005f, -2.2f, 2.2f);
            lookPitch = std::clamp(lookPitch - input.mouseDelta.y * 0.005f, -1.2f, 1.2f);
        }
        // Each wheel unit changes the angle by 4°, e.g. 80 → 76 for +1, kept within 50..110.
        if (input.wheel != 0.0f) fovDegrees = std::clamp(fovDegrees - 4.0f * input.wheel, 50.0f, 110.0f);
    }
}

// [SECTION] The frame's view

bool RideCamera::update(float alpha, float dt) {
    if (!ride) return false;
    const Coaster* C = ridden();
    std::optional<Pose> pose;
    // A deleted ride, or a train ride whose circuit has been opened, gets no pose, so the camera
    // gets off below.
    if (C && !(trainRide(C->kind) && !C->closed)) pose = seatPose(alpha);
    if (!pose) {
        leave();
        return false;
    }
    const glm::quat q = lookRotation(pose->forward, pose->up);
    if (snap) {
        orientation = q;
        snap = 0;
    } else {
        // Frame-rate independent smoothing. At dt = 1/60, tau 0.12 gives k ≈ 0.13 and tau 0.035
        // gives k ≈ 0.38. Two half frames give the same blend as one full frame. A negative dt is
        // treated as zero, giving k = 0.
        const float tau = pose->smooth ? 0.12f : 0.035f;
        const float k = 1.0f - std::exp(-std::max(dt, 0.0f) / tau);
        orientation = slerpShorter(orientation, q, k);
    }
    // The look offsets are applied after the seat orientation: yaw about the seat's own up, then
    // pitch about the yawed right axis.
    const glm::quat R = orientation * aboutAxis({0.0f, 1.0f, 0.0f}, lookYaw) * aboutAxis({1.0f, 0.0f, 0.0f}, lookPitch);
    view.eye = pose->position;
    view.target = pose->position + R * glm::vec3(0.0f, 0.0f, -10.0f);
    view.up = R * glm::vec3(0.0f, 1.0f, 0.0f);
    // The outside view has a fixed 60°; the wheel zoom only affects the seat views.
    view.fovY = (viewMode == 2 ? 60.0f : fovDegrees) * kDegree;
    view.nearPlane = 0.08f;
    return true;
}

// [SECTION] Seat poses

std::optional<RideCamera::Pose> RideCamera::seatPose(float alpha) {
    const Coaster* C = ridden();
    const CoasterRuntime* R = C ? rides->runtime(*ride) : nullptr;
    if (!R) return std::nullopt;
    if (C->kind == FlatRide) {
        Pose p;
        // Outside view: a point on a circle of radius+12 around the station, at angle
        // stationYaw+0.6, raised to 0.75·height+3, looking at 0.45 of the ride's height. Up is
        // left as world +y.
        if (viewMode == 2) {
            const FlatRideInfo& info = flatRideInfo(C->flatType);
            const float a = C->stationYaw + 0.6f, dist = info.radius + 12.0f;
            const glm::vec3 s = C->station;
            p.position = {s.x + std::sin(a) * dist, s.y + 0.75f * info.height + 3.0f, s.z + std::cos(a) * dist};
            p.forward = glm::vec3(s.x, s.y + 0.45f * info.height, s.z) - p.position;
            p.smooth = true;
            return p;
        }
        // The seat depends on the view mode through `flatSeatIndex`. Without a seat pose the
        // camera gets off.
        const std::optional<SeatPose> seat = rides->flatRideSeatPose(*ride, alpha, flatSeatIndex());
        if (!seat) return std::nullopt;
        p.position = seat->position;
        p.forward = seat->forward;
        p.up = seat->up;
        // The ship's swing is the ride: it is not smoothed away.
        p.smooth = C->flatType != uint8_t(FlatRideType::PirateShip);
        return p;
    }
    // Trains and slides both read the path, which needs at least two samples.
    if (R->path.samples.size() < 2) return std::nullopt;
    if (C->kind == WaterSlide) return slidePose(*R, alpha);
    return trainPose(*R, C->kind == BoatRiver, alpha);
}

std::optional<RideCamera::Pose> RideCamera::slidePose(const CoasterRuntime& R, float alpha) {
    const std::vector<Slider>& swimmers = R.slide.sliders;
    auto findId = [&](uint32_t id) -> const Slider* {
        for (const Slider& s : swimmers)
            if (s.id == id) return &s;
        return nullptr;
    };
    // The followed swimmer has left the list. Raising `lastRider` to its id keeps it from being
    // picked again, and snap avoids swinging across to the next one.
    if (following && !findId(followedRider)) {
        following = 0;
        lastRider = std::max(lastRider, followedRider);
        snap = 1;
    }
    if (!following) {
        // Takes the first swimmer in list order whose id is above `lastRider`, not necessarily the
        // smallest such id.
        for (const Slider& s : swimmers) {
            if (s.id > lastRider) {
                followedRider = s.id;
                following = 1;
                snap = 1;
                break;
            }
        }
    }
    Pose p;
    if (!following) {
        // Waiting at the top, looking down the slide.
        const TrackFrame F = R.path.frameAt(0.5f);
        // 1.5 back along the track and 1.6 up from the point 0.5 into the path.
        p.position = F.position - 1.5f * F.forward + glm::vec3(0.0f, 1.6f, 0.0f);
        p.forward = glm::normalize(F.forward + glm::vec3(0.0f, -0.25f, 0.0f));
        p.smooth = true;
        return p;
    }
    const Slider& s = *findId(followedRider);
    // Blends between the last two ticks by alpha for smooth motion between simulation steps.
    const float d = (1.0f - alpha) * s.previousDistance + alpha * s.distance;
    const TrackFrame F = R.path.frameAt(d);
    if (viewMode == 2) {
        // Chase view from 7 units back along the track, held at the start near the top, and 2.5
        // up, looking at the swimmer.
        const TrackFrame E = R.path.frameAt(std::max(0.0f, d - 7.0f));
        p.position = E.position + glm::vec3(0.0f, 2.5f, 0.0f);
        p.forward = F.position - p.position;
        p.smooth = true;
        return p;
    }
    // The lean rolls the up vector toward -right: lean 0 gives F.up, and lean π/2 gives -F.right.
    const glm::vec3 u = std::cos(s.lean) * F.up - std::sin(s.lean) * F.right;
    p.position = F.position + 0.75f * u;
    p.forward = F.forward;
    p.up = u;
    return p;
}

std::optional<RideCamera::Pose> RideCamera::trainPose(const CoasterRuntime& R, bool boats, float alpha) const {
    // No train means no pose, and `update` then gets off.
    if (R.trains.empty()) return std::nullopt;
    const Train& T = R.trains[0];
    const float L = R.path.length();
    const float h1 = T.distance;
    float h0 = T.previousDistance;
    // Across the end of a circuit the head moved forward a little, not back
    // along the whole lap.
    if (R.path.closed && std::abs(h1 - h0) > 0.5f * L) h0 += h1 <= h0 ? -L : L;
    float d = (1.0f - alpha) * h0 + alpha * h1;
    // At least one car, so (n-1) is never negative.
    const float n = float(std::max<uint32_t>(T.cars, 1));
    const float spacing = T.carSpacing;
    Pose p;
    if (viewMode == 2) {
        // A looks at the train's middle; B is 12 units behind the last car. The camera sits 5
        // above B.
        const TrackFrame A = R.path.frameAt(d - (n - 1.0f) * spacing * 0.5f);
        const TrackFrame B = R.path.frameAt(d - (n - 1.0f) * spacing - 12.0f);
        p.position = B.position + glm::vec3(0.0f, 5.0f, 0.0f);
        p.forward = A.position - p.position;
        p.smooth = true;
        return p;
    }
    // The back view rides the last car. For example, 4 cars with spacing 3 gives d - 9.
    if (viewMode == 1) d -= (n - 1.0f) * spacing;
    const std::optional<CameraSeat> chosen = seat();
    // Without a seat the head's centre line is used. % 4 keeps the index inside the four-entry
    // table.
    const glm::vec3 anchor = chosen ? (boats ? boatSeatAnchors : carSeatAnchors)[chosen->seat % 4] : glm::vec3(0.0f);
    // Seat points use -z as forward, so a seat with negative z lies ahead of the car's reference
    // point and is found further along the track.
    const TrackFrame F = R.path.frameAt(d - anchor.z);
    // The head sways gently with the G forces.
    const float lift = anchor.y + (viewMode == 0 ? 0.68f : 0.92f) - 0.02f * std::clamp(T.verticalG - 1.0f, -1.0f, 3.0f);
    // Shifted 0.04 per lateral g against F.right, at most ±0.08.
    p.position = F.position + lift * F.up + anchor.x * F.right - 0.04f * std::clamp(T.lateralG, -2.0f, 2.0f) * F.right;
    p.forward = F.forward;
    p.up = F.up;
    return p;
}

uint32_t RideCamera::flatSeatIndex() const {
    const Coaster* C = ridden();
    // Only the back view moves off the first seat.
    if (!C || viewMode != 1) return 0;
    const uint32_t e = flatRideInfo(C->flatType).elements;
    // A seat across the ride from the first one.
    return e < 2 ? 1 : e / 2 + 1;
}

// [SECTION] Seat, speed and overlay

std::optional<CameraSeat> RideCamera::seat() const {
    const Coaster* C = ridden();
    // Only train rides in the two seat views have a seat for the ride drawing to hide.
    if (!C || !trainRide(C->kind) || viewMode > 1) return std::nullopt;
    const CoasterRuntime* R = rides->runtime(*ride);
    // The car count comes from the first train, at least 1, and 1 when there is no train.
    const uint32_t n = R && !R->trains.empty() ? std::max<uint32_t>(R->trains[0].cars, 1) : 1;
    const std::array<glm::vec3, 4>& table = seatTable(C->kind);
    CameraSeat s;
    s.ride = *ride;
    s.seat = pickSeatSlot(table, viewMode != 0);
    // The back view sits in the last car, the front view in car 0.
    s.car = viewMode == 1 ? n - 1 : 0;
    if (viewMode == 1) {
        // The row right in front of the camera: same side, nearest ahead.
        const glm::vec3 mine = table[s.seat];
        for (uint32_t k = 0; k < 4; ++k) {
            const glm::vec3 other = table[k];
            // Kept only if on the same side (x within 0.1) and more than 0.1 ahead (smaller z).
            if (std::abs(other.x - mine.x) > 0.1f || !(mine.z - other.z > 0.1f)) continue;
            // ~0 marks no row found yet. Among the rows ahead, the one with the largest z is the
            // nearest.
            if (s.extraSeat == ~uint64_t(0) || other.z > table[s.extraSeat].z) s.extraSeat = k;
        }
    }
    return s;
}

float RideCamera::currentSpeed() const {
    const Coaster* C = ridden();
    const CoasterRuntime* R = C ? rides->runtime(*ride) : nullptr;
    if (!R) return 0.0f;
    if (C->kind == FlatRide) {
        const uint32_t seatIndex = flatSeatIndex();
        // The poses at alpha 0 and 1 are the two ends of the last tick for the same seat.
        const std::optional<SeatPose> a = rides->flatRideSeatPose(*ride, 0.0f, seatIndex);
        const std::optional<SeatPose> b = rides->flatRideSeatPose(*ride, 1.0f, seatIndex);
        // The two poses are one tick of 1/60 s apart.
        return a && b ? glm::distance(a->position, b->position) * 60.0f : 0.0f;
    }
    if (C->kind == WaterSlide) {
        // While waiting at the top there is no swimmer, so the speed reads 0.
        if (!following) return 0.0f;
        for (const Slider& s : R->slide.sliders)
            if (s.id == followedRider) return s.speed;
        return 0.0f;
    }
    // The absolute value makes a train rolling backwards show a positive speed.
    return R->trains.empty() ? 0.0f : std::abs(R->trains[0].speed);
}

RideCameraInfo RideCamera::hudInfo() const {
    RideCameraInfo info;
    const Coaster* C = ridden();
    const CoasterRuntime* R = C ? rides->runtime(*ride) : nullptr;
    if (!R) return info;
    info.rideName = C->name;
    info.viewMode = viewMode;
    // m/s × 3.6 = km/h, e.g. 10 m/s shows 36 km/h.
    info.speedKmh = currentSpeed() * 3.6f;
    if (C->kind == FlatRide) {
        info.onFlatRide = 1;
        static constexpr const char* kSeats[] = {"a caballo",         "en la cabina", "", "dentro de la taza",
                                                 "en la silla",       "en la torre",  "al volante"};
        // Types above 6 use the last entry, so the index stays inside the seven-entry table. Type
        // 2 names a row by view mode instead.
        const uint8_t type = std::min<uint8_t>(C->flatType, 6);
        info.seatText = type == 2 ? (viewMode == 1 ? "fila central" : "última fila") : kSeats[type];
        const float left = R->flat.phaseRemaining();
        info.status = R->flat.running ? fmt::format("En marcha ({:.0f} s)", left)
                                      : fmt::format("Subiendo pasajeros: empieza en {:.0f} s", left);
        return info;
    }
    if (C->kind == WaterSlide) {
        info.onSlide = 1;
        info.status = following ? "Bajando por el tobogán" : "Esperando tu turno en la torre...";
        return info;
    }
    // Returns an all-default info here, not the partly filled one.
    if (R->trains.empty()) return {};
    const Train& T = R->trains[0];
    info.verticalG = T.verticalG;
    info.lateralG = T.lateralG;
    info.longitudinalG = T.longitudinalG;
    // Any state other than Loading or Running reads as stuck.
    info.status = T.state == Loading   ? "Subiendo pasajeros: el tren sale enseguida"
                  : T.state == Running ? "En marcha"
                                       : "¡Tren atascado! Le falta cadena o propulsor";
    return info;
}

} // namespace zlvr::coasters
