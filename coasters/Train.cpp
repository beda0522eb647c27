// [SECTION] Placing a train
// [SECTION] One physics step
// [SECTION] Lap end and ratings
// [SECTION] Spacing and dispatch
// [SECTION] Car sway and car transforms

#include "coasters/Train.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {

// Preset for boat rivers: only these fields differ from the roller-coaster defaults, and a nonzero
// currentSpeed is what switches on the water current in step.
TrainPhysics TrainPhysics::boatRiver() {
    TrainPhysics p;
    p.rollingResistance = 0.006f;
    p.chainSpeed = 2.6f;
    p.stationSpeed = 1.8f;
    p.dwellSeconds = 5.0f;
    p.carSpacing = 4.3f;
    p.currentSpeed = 3.2f;
    p.currentCoupling = 1.3f;
    return p;
}

// [SECTION] Placing a train

void Train::reset(const TrackPath& path, uint32_t n, float startDistance) {
    cars = std::max(1u, n);
    // A waiting train parks with its last car 1 m past path distance 0. With 4 cars at 2.4 m the
    // head sits at 3 × 2.4 + 1 = 8.2 m. This uses the train's current carSpacing, and an n of 0 is
    // placed as one car.
    distance = path.wrapDistance(float(n == 0 ? 0 : n - 1) * carSpacing + 1.0f);
    restartTimer = 0.0f;
    speed = 0.0f;
    odometer = 0.0f;
    dwellTimer = 0.0f;
    stallTimer = 0.0f;
    headway = 0.0f;
    headwayTimer = 0.0f;
    state = Loading;
    gapLimit = -1.0f;
    dispatchAllowed = 1;
    gapHeld = 0;
    verticalG = 1.0f;
    lateralG = 0.0f;
    longitudinalG = 0.0f;
    current = LapStats{};
    lastLap = LapStats{};
    lapTimer = 0.0f;
    inverted = 0;
    // The height extremes start at opposite ends, so the first recorded frame sets both.
    maxHeight = -1e9f;
    minHeight = 1e9f;
    lapArmed = 0;
    // A train placed out on the track starts running at once, armed to end a lap at the station,
    // with the 3 s restart push.
    if (startDistance >= 0.0f) {
        distance = path.wrapDistance(startDistance);
        state = Running;
        lapArmed = 1;
        restartTimer = 3.0f;
    }
}

// [SECTION] One physics step

namespace {
// Every push of the track moves a working train a metre in well under this.
constexpr float kNoHeadwaySeconds = 10.0f;
} // namespace

void Train::step(const TrackPath& path, float dt) {
    // A zero step would divide by zero in the felt forces.
    if (path.samples.size() < 2 || !(dt > 0.0f)) return;

    float slopeSum = 0.0f;
    float currentSum = 0.0f;
    uint8_t zones = 0;
    bool headOnStation = false;
    for (uint32_t i = 0; i < cars; ++i) {
        const TrackFrame F = path.frameAt(distance - float(i) * carSpacing);
        slopeSum += F.forward.y;
        zones |= F.flags;
        if (i == 0) headOnStation = (F.flags & kFlagStation) != 0;
        // The water current pulls each car toward a target speed that rises with the square root
        // of the downhill slope. Its pull is weakened on steep drops by the factor 1 / (8g + 1)
        // and skipped on chain pieces.
        if (currentSpeed > 0.0f && !(F.flags & kFlagChain)) {
            const float g = std::max(-F.forward.y, 0.0f);
            const float target = currentSpeed + currentSlopeGain * std::sqrt(g);
            const float rel = target - speed;
            // Boat example on level water: target 3.2, speed 1.2, so rel = 2. The term adds
            // 2·2·0.06 + 2·1.3 = 2.84 m/s².
            currentSum += (std::fabs(rel) * rel * currentQuadCoupling + rel * currentCoupling) / (8.0f * g + 1.0f);
        }
    }

    // forward.y is the sine of the slope, so if every car is on a 30° climb, a = -9.81 · 0.5 ≈
    // -4.9 m/s².
    float a = -gravity * (slopeSum / float(cars));
    // Below 0.01 m/s neither drag nor rolling resistance applies, so a nearly stopped train gets
    // no push whose sign flips with the sign of speed.
    if (std::fabs(speed) > 0.01f)
        a -= (airDrag * speed * speed + rollingResistance * gravity) * (speed >= 0.0f ? 1.0f : -1.0f);

    // Kept for the along-track acceleration felt by the riders further down.
    const float speedBefore = speed;
    // While loading, the train is held still and only the dwell clock runs. It leaves once the
    // dwell is over and stepTrains allows dispatch.
    if (state == Loading) {
        dwellTimer += dt;
        a = 0.0f;
        speed = 0.0f;
        if (dwellTimer >= dwellSeconds && dispatchAllowed) {
            state = Running;
            dwellTimer = 0.0f;
            lapArmed = 0;
            lapTimer = 0.0f;
        }
    } else {
        a += currentSum / float(cars);
        if ((zones & kFlagChain) && speed < chainSpeed) {
            a = std::max(chainAccel, a);
            // Capped so the speed lands exactly on chainSpeed. Example: speed 4.4, dt 0.05 gives a
            // = 0.1 / 0.05 = 2 instead of 3.
            if (speed + a * dt > chainSpeed) a = (chainSpeed - speed) / dt;
        }
        // Booster and brakes are added after the chain clamp, so they stack on it.
        if ((zones & kFlagBooster) && speed < boosterSpeed) a += boosterAccel;
        if ((zones & kFlagBrakes) && speed > brakeSpeed) a -= brakeDecel;
        if ((zones & kFlagClosing) && speed < stationSpeed) a = std::max(2.0f, a);
        if (zones & kFlagStation) {
            if (speed > stationSpeed) a = std::min(-stationDecel, a);
            if (speed < stationSpeed) a = std::max(1.5f, a);
            // The lap ends when the head is on station track but 1.5 m ahead is not, that is, at
            // the far end of the platform.
            if (lapArmed && headOnStation && !(path.frameAt(distance + 1.5f).flags & kFlagStation)) {
                endLap();
                a = 0.0f;
                speed = 0.0f;
            }
        } else {
            lapArmed = 1;
        }
        gapHeld = 0;
        if (gapLimit >= 0.0f) {
            // This is the speed from which braking at 3.5 m/s² stops within gap − 0.3 m (v² =
            // 2·3.5·d). A 7.3 m gap gives vmax = 7 m/s.
            const float vmax = std::sqrt(std::max(gapLimit - 0.3f, 0.0f) * 7.0f);
            if (speed + a * dt > vmax) a = (vmax - speed) / dt;
            // Below 1 m/s (gap under about 0.44 m) the train is held: it may stop but not roll
            // back, and it gets a fresh 3 s restart push once released.
            if (vmax < 1.0f) {
                gapHeld = 1;
                restartTimer = 3.0f;
                if (speed + a * dt < 0.0f) a = -speed / dt;
            }
        }
        if (restartTimer > 0.0f) {
            restartTimer -= dt;
            // For up to 3 s after placing or release, a slow train that is not held gets at least
            // 1.5 m/s².
            if (!gapHeld && speed < 1.5f) a = std::max(1.5f, a);
        }
    }

    // Speed is updated first, and the distance moves with the new speed.
    speed += a * dt;
    distance = path.wrapDistance(distance + speed * dt);
    odometer += std::fabs(speed * dt);
    if (!path.closed && (distance <= 0.0f || distance >= path.length())) speed = 0.0f;

    if (state != Loading) {
        const bool inZone = (zones & (kFlagStation | kFlagClosing | kFlagChain)) != 0;
        // A stall counts only outside the station, closing and chain zones, where slow running is
        // expected.
        if (std::fabs(speed) < 0.3f && !inZone && !gapHeld && restartTimer <= 0.0f)
            stallTimer += dt;
        else
            stallTimer = 0.0f;
        // Speed is signed, so rocking to and fro cancels out here. Any train that nets less than 1
        // m in 10 s is marked Stalled.
        headway += speed * dt;
        if (headway >= 1.0f || gapHeld) {
            headway = 0.0f;
            headwayTimer = 0.0f;
        } else {
            headwayTimer += dt;
        }
        // Recomputed every step, so a stalled train that gets going again returns to Running.
        state = stallTimer > 6.0f || headwayTimer > kNoHeadwaySeconds ? Stalled : Running;
    } else {
        headway = 0.0f;
        headwayTimer = 0.0f;
    }

    // Integer halving: with 5 cars the forces are taken at car 2.
    const float middle = distance - float(cars / 2) * carSpacing;
    const TrackFrame F = path.frameAt(middle);
    const glm::vec3 k = path.curvatureAt(middle);
    const float along = (speed - speedBefore) / dt;
    // Felt acceleration is centripetal (v²k) plus along-track plus the reaction to gravity. On
    // level track at rest this gives verticalG = 1.
    const glm::vec3 A = speed * speed * k + along * F.forward + glm::vec3(0.0f, gravity, 0.0f);
    longitudinalG = glm::dot(F.forward, A) / gravity;
    verticalG = glm::dot(F.up, A) / gravity;
    lateralG = glm::dot(F.right, A) / gravity;

    if (state != Loading) {
        // Time spent held by the gap limit is not counted in the lap.
        if (!gapHeld) lapTimer += dt;
        current.maxSpeed = std::max(current.maxSpeed, std::fabs(speed));
        current.maxVerticalG = std::max(current.maxVerticalG, verticalG);
        current.minVerticalG = std::min(current.minVerticalG, verticalG);
        current.maxLateralG = std::max(current.maxLateralG, std::fabs(lateralG));
        if (verticalG < 0.2f && std::fabs(speed) > 3.0f) current.airtimeSeconds += dt;
        const bool upsideDown = F.up.y < -0.3f;
        // An inversion counts once, on the step where up.y first drops below -0.3.
        if (upsideDown && !inverted) current.inversions += 1;
        inverted = upsideDown ? 1 : 0;
        maxHeight = std::max(maxHeight, F.position.y);
        minHeight = std::min(minHeight, F.position.y);
    }
}

// [SECTION] Lap end and ratings

void Train::endLap() {
    LapStats s = current;
    s.lapSeconds = lapTimer;
    s.heightRange = std::max(maxHeight - minHeight, 0.0f);
    // Example: 25 m/s (90 km/h) → 3.6, 2 inversions → 1.6, 2 s airtime → 1.2, a 40 m height range
    // → 2, for an excitement of 8.4.
    s.excitement = std::clamp(s.maxSpeed * 3.6f / 25.0f + float(s.inversions) * 0.8f + s.airtimeSeconds * 0.6f +
                                  s.heightRange / 20.0f,
                              0.0f, 10.0f);
    s.intensity = std::clamp((s.maxVerticalG - 1.0f) * 1.6f + s.maxLateralG * 3.0f +
                                 std::max(0.0f, -s.minVerticalG) * 3.0f + s.maxSpeed * 3.6f / 40.0f,
                             0.0f, 10.0f);
    s.nausea = std::clamp(s.maxLateralG * 4.0f + float(s.inversions) * 0.9f + (s.maxVerticalG - 3.0f), 0.0f, 10.0f);
    // The lap count carries forward from the previous lap record.
    s.laps = lastLap.laps + 1;
    lastLap = s;
    const uint32_t laps = current.laps;
    current = LapStats{};
    current.laps = laps;
    lapTimer = 0.0f;
    maxHeight = -1e9f;
    minHeight = 1e9f;
    // Back in Loading, the dwell starts from zero at the platform.
    state = Loading;
    dwellTimer = 0.0f;
    speed = 0.0f;
}

// [SECTION] Spacing and dispatch

void stepTrains(std::vector<Train>& trains, const TrackPath& path, float& dispatchTimer, float dt, bool allowed) {
    const size_t n = trains.size();
    if (n == 0) return;
    // The shortest completed lap among all trains; 0 while none has finished a lap.
    float best = 0.0f;
    for (const Train& t : trains)
        if (t.lastLap.lapSeconds > 0.0f && (best == 0.0f || t.lastLap.lapSeconds < best)) best = t.lastLap.lapSeconds;
    dispatchTimer += dt;
    const float L = path.length();
    for (size_t i = 0; i < n; ++i) {
        Train& T = trains[i];
        if (n == 1) {
            T.gapLimit = -1.0f;
            T.dispatchAllowed = allowed ? 1 : 0;
        } else {
            const Train& A = trains[i == 0 ? n - 1 : i - 1];
            // Free track from this head to 4 m short of the predecessor's last car.
            float gap = path.wrapDistance(A.distance - float(A.cars - 1) * A.carSpacing - 4.0f - T.distance);
            // While the predecessor is loading or has just left, this train also stops 1 m before
            // path distance 0, short of the platform.
            if (A.state == Loading || A.lapTimer < 4.0f) gap = std::min(gap, path.wrapDistance(-1.0f - T.distance));
            const float behindLast = path.wrapDistance(A.lastCarDistance() - T.distance);
            bool dispatch;
            // With a known lap time, departures are spread at (best lap + dwell) / n. Every rule
            // also needs 20 m clear behind the predecessor's last car.
            if (best > 0.0f)
                dispatch = dispatchTimer >= (best + T.dwellSeconds) / float(n) && behindLast > 20.0f && allowed;
            else
                dispatch = dispatchTimer > 4.0f && path.wrapDistance(A.distance - T.distance) >= L / float(n) &&
                           behindLast > 20.0f && allowed;
            T.gapLimit = gap;
            T.dispatchAllowed = dispatch ? 1 : 0;
        }
        const bool wasLoading = T.state == Loading;
        // Trains step in index order, so train i sees train i-1 already moved this tick, while
        // train 0 sees the last train's previous state.
        T.step(path, dt);
        // Any departure restarts the shared dispatch clock.
        if (wasLoading && T.state != Loading) dispatchTimer = 0.0f;
    }
}

// [SECTION] Car sway and car transforms

void CarSway::step(const TrackFrame& F, glm::vec3 k, float v, float a, float dt) {
    // Load is the track-normal acceleration, floored at 0; side is the lateral push the car feels.
    const float load = std::max(v * v * glm::dot(k, F.up) + 9.81f * F.up.y, 0.0f);
    const float side = -9.81f * F.right.y - v * v * glm::dot(k, F.right);
    // Damped pendulum about 0.95 m long, driven by the load and side components resolved at the
    // current swing angle.
    swingRate += ((std::cos(swing) * side - std::sin(swing) * load) / 0.95f - 1.8f * swingRate) * dt;
    swing += swingRate * dt;
    // At ±0.25 rad the swing stops and rebounds at 35 % of its rate.
    if (std::fabs(swing) > 0.25f) {
        swing = std::copysign(0.25f, swing);
        swingRate = -0.35f * swingRate;
    }
    // Steep downhill weakens the pitch and heave response to acceleration, as in the current term.
    const float m = 1.0f / (8.0f * std::max(-F.forward.y, 0.0f) + 1.0f);
    pitchRate += (-25.0f * pitch - 4.0f * pitchRate + 0.2f * a * m) * dt;
    pitch = std::clamp(pitch + pitchRate * dt, -0.06f, 0.06f);
    heaveRate += (-36.0f * heave - 4.2f * heaveRate - (0.4f * std::max(-a, 0.0f) * m + 0.29f * (load - 9.81f))) * dt;
    heave = std::clamp(heave + heaveRate * dt, -0.08f, 0.1f);
}

glm::mat4 carSwayRotation(const CarSway& s) {
    // The pitch pivots 0.55 m below the car origin; heave then shifts the car up, and swing rolls
    // everything about the car's z axis.
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), s.swing, glm::vec3(0, 0, 1));
    m = glm::translate(m, glm::vec3(0.0f, s.heave - 0.55f, 0.0f));
    m = glm::rotate(m, s.pitch, glm::vec3(1, 0, 0));
    return glm::translate(m, glm::vec3(0.0f, 0.55f, 0.0f));
}

glm::mat4 carTransform(const TrackPath& path, float carSpacing, const Train& train, uint32_t i, float h) {
    const TrackFrame F = path.frameAt(h - float(i) * carSpacing);
    // The columns put the car's local -z along the track's forward direction, and its y along up.
    glm::mat4 m(glm::vec4(F.right, 0.0f), glm::vec4(F.up, 0.0f), glm::vec4(-F.forward, 0.0f),
                glm::vec4(F.position, 1.0f));
    if (i < train.sway.size()) m = m * carSwayRotation(train.sway[i]);
    // A small bob and roll whose phase depends on car index and head distance, so the cars bob
    // only while the train moves.
    const float phi = 1.7f * float(i) + 0.9f * h;
    m = glm::translate(m, glm::vec3(0.0f, 0.025f * std::sin(phi), 0.0f));
    return glm::rotate(m, 0.025f * std::sin(0.7f * phi + 0.4f), glm::vec3(0, 0, 1));
}

} // namespace zlvr::coasters
