/*
 * Tests how characters are animated and chosen: clip sampling on CharacterModel, walk clip timing,
 * model picks from a CharacterLibrary with hand-filled lists, and the head-look controller. The
 * head-look tests drive updateHeadLook in fixed steps through its delay, hold, fade and cooldown.
 * A final test feeds the yaw and pitch it returns to the skinned shader's head-turn function,
 * compiled here as C++. For several seat frames it checks that the seated rider's face ends up
 * pointing at the camera.
 */
#include "guests/render/CharacterChoice.h"
#include "guests/render/CharacterLibrary.h"

#include "support/RendererFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {

// The skinned shader's own head turn, compiled here as C++.
namespace shader {
using glm::mat3;
using std::cos;
using std::sin;
#include "shaders/include/HeadTurn.glsl"
} // namespace shader

namespace {

// Builds a model whose clip slots all hold the same record. The cases below treat the record's
// fields as first palette row, frame count, frames per second and duration.
CharacterModel modelWith(uint32_t bones, ClipRecord clip) {
    CharacterModel m;
    m.boneCount = bones;
    m.clips.fill(clip);
    return m;
}

TEST(ClipSampling, LoopWrapsAndBlendsIntoTheFirstFrame) {
    // A sample holds the rows of the two frames to blend in x and y, and the blend in z. Rows step
    // by the bone count, so with three bones frame 1 starts at 10 + 3 = 13. Frame 29 starts at 10
    // + 87 = 97, and its next frame wraps back to row 10.
    const CharacterModel m = modelWith(3, {10, 30, 30.0f, 1.0f});
    struct Case { const char* what; float time; glm::vec4 sample; };
    const Case cases[] = {
        {"negative time samples the start", -2.0f, {10, 13, 0, 0}},
        {"a whole duration wraps to frame 0", 1.0f, {10, 13, 0, 0}},
        {"half a frame in", 0.5f / 30.0f, {10, 13, 0.5f, 0}},
        {"the last frame blends into the first", 29.5f / 30.0f, {10 + 29 * 3, 10, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec4 s = m.sampleLoop(ClipWalk, c.time);
        EXPECT_EQ(s.x, c.sample.x);
        EXPECT_EQ(s.y, c.sample.y);
        EXPECT_NEAR(s.z, c.sample.z, 1e-3f);
    }
    // One frame: both rows are the clip's first, the blend is the fraction.
    const CharacterModel single = modelWith(4, {5, 1, 30.0f, 1.0f});
    // 0.02 s at 30 frames per second is 0.6 of a frame.
    const glm::vec4 s = single.sampleLoop(ClipIdle, 0.02f);
    EXPECT_EQ(s.x, 5.0f);
    EXPECT_EQ(s.y, 5.0f);
    EXPECT_NEAR(s.z, 0.6f, 1e-4f);
}

TEST(ClipSampling, ClampedPicksTheFrameAtThePhase) {
    // A clamped sample uses one row for both halves and no blend. Phase 0 to 1 spans frames 0 to
    // frameCount - 1, so phase 1.0 gives frame 30 (row 7 + 60) and phase 0.5 gives frame 15. A
    // negative phase clamps to frame 0, and an empty clip falls back to its first row.
    const CharacterModel m = modelWith(2, {7, 31, 30.0f, 31.0f / 30.0f});
    EXPECT_EQ(m.sampleClamped(ClipSitDown, 1.0f), glm::vec4(7 + 30 * 2, 7 + 30 * 2, 0, 0));
    EXPECT_EQ(m.sampleClamped(ClipSitDown, 0.5f), glm::vec4(7 + 15 * 2, 7 + 15 * 2, 0, 0));
    EXPECT_EQ(m.sampleClamped(ClipSitDown, -3.0f), glm::vec4(7, 7, 0, 0));
    EXPECT_EQ(modelWith(2, {7, 0, 30.0f, 1.0f}).sampleClamped(ClipSitDown, 1.0f), glm::vec4(7, 7, 0, 0));
}

TEST(ClipSampling, WalkClipLoopsOncePerStride) {
    // Each expected time equals its clip's duration, 1.0 s walking and 0.8 s running, so one
    // stride's travel plays exactly one loop of the clip the flag selects.
    CharacterModel m = modelWith(1, {0, 30, 30.0f, 1.0f});
    m.clips[ClipRun].duration = 0.8f;
    EXPECT_NEAR(walkClipTime(m, 3.2f * 1.7f, false), 1.0f, 1e-6f);  // 1.7 m walked
    EXPECT_NEAR(walkClipTime(m, 3.2f * 3.6f, true), 0.8f, 1e-6f);   // 3.6 m run
}

TEST(ModelChoice, PicksFollowTheListsAndFallBack) {
    test::RendererOnFake fake;
    // The folder is missing, so nothing loads and one error is kept; the pick lists stay empty for
    // the cases below to fill by hand.
    CharacterLibrary lib(*fake.renderer, ZLVR_TEST_TMP "/no-such-characters");
    EXPECT_EQ(lib.modelCount(), 0u);
    ASSERT_EQ(lib.errors.size(), 1u);
    EXPECT_EQ(lib.errors[0].rfind("no está la carpeta de personajes ", 0), 0u);

    EXPECT_EQ(lib.pickGuestModel(5, true), 0u);  // nothing at all: model 0
    lib.womenWorkers = {4, 9};
    EXPECT_EQ(lib.pickWorkerModel(3), 9u);       // odd: women first, 3 mod 2
    EXPECT_EQ(lib.pickWorkerModel(2), 4u);       // even prefers men, none: women, 2 mod 2
    lib.womenWorkers.clear();
    lib.menGuests = {6};
    EXPECT_EQ(lib.pickWorkerModel(3), 6u);       // no workers: the only guest model
    EXPECT_EQ(lib.pickGuestModel(12345, true), 6u);
    lib.womenGuests = {1, 2, 3};
    // With the true flag the women list is preferred; before it was filled, the pick fell back to
    // the only man. The expected value recomputes the library's seed hash and indexes the list
    // with it.
    const uint32_t x = 12345u * 0x9E3779B1u;
    EXPECT_EQ(lib.pickGuestModel(12345, true), lib.womenGuests[(x ^ (x >> 13)) % 3]);
    // With no chefs listed, a chef pick equals the guest pick for the same seed and flag.
    EXPECT_EQ(lib.pickChefModel(12345, true), lib.pickGuestModel(12345, true));
    lib.chefs = {7, 8};
    // Seed 5 with the false flag lands on the second of the two chefs.
    EXPECT_EQ(lib.pickChefModel(5, false), 8u);
}

// [SECTION] Head look

struct HeadLook : ::testing::Test {
    HeadLookParams params;
    HeadLookState state;
    HeadLookInput in;

    // The head sits at (0, 1, 0) with an upright frame facing +z. The default camera stands 0.5 m
    // to its right and 2 m ahead, at head height.
    void SetUp() override {
        in.headPosition = {0, 1, 0};
        in.forward = {0, 0, 1};
        in.right = {1, 0, 0};
        in.up = {0, 1, 0};
        lookFrom({0.5f, 1.0f, 2.0f});
    }
    // Keeps the camera aimed at the head, so only its position changes between cases.
    void lookFrom(glm::vec3 eye) {
        in.cameraEye = eye;
        in.cameraForward = glm::normalize(in.headPosition - eye);
    }
    // Steps the controller with a fixed dt for the given time and returns the last yaw and pitch.
    // The 1e-4 margin stops drift in the float t from adding an extra step.
    glm::vec2 run(float seconds, float dt = 0.01f) {
        glm::vec2 out(0.0f);
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) out = updateHeadLook(state, in, dt, params);
        return out;
    }
};

TEST_F(HeadLook, TurnsAfterTheDelayHoldsFadesAndCoolsDown) {
    // No turn at 0.34 s, but active after 0.02 s more, so the look delay ends between 0.34 and
    // 0.36 s.
    EXPECT_EQ(run(0.34f), glm::vec2(0.0f));
    EXPECT_FALSE(state.active);
    run(0.02f);
    EXPECT_TRUE(state.active);
    // The target yaw is atan2(0.5, 2.0), about 0.245 rad, from the camera's right and forward
    // offsets. Pitch is zero because the camera is at head height.
    const float yaw = std::atan2(0.5f, 2.0f);
    const glm::vec2 held = run(0.32f + 0.5f);
    EXPECT_NEAR(held.x, yaw, 1e-5f);
    EXPECT_NEAR(held.y, 0.0f, 1e-5f);
    // The target stays while the camera moves away during the turn.
    lookFrom({-3.0f, 1.0f, 0.5f});
    EXPECT_NEAR(run(0.2f).x, yaw, 1e-5f);
    run(1.2f);  // past the end of the fade-out
    EXPECT_FALSE(state.active);
    // The cooldown after a look is over 3 s, so the three seconds of looking below all fall inside
    // it.
    EXPECT_GT(state.cooldown, 3.0f);
    // Looked at again during the cooldown: nothing.
    lookFrom({0.5f, 1.0f, 2.0f});
    EXPECT_EQ(run(3.0f), glm::vec2(0.0f));
    EXPECT_FALSE(state.active);
}

TEST_F(HeadLook, LimitsAndSteps) {
    lookFrom({0.0f, 1.0f, 0.2f});  // too close
    run(2.0f);
    EXPECT_FALSE(state.active);
    // Being too close also stops the look timer from counting, not only the turn.
    EXPECT_EQ(state.lookTimer, 0.0f);

    lookFrom({0.5f, 1.0f, 2.0f});
    updateHeadLook(state, in, 1.0f, params);  // a long pause counts as 0.1 s
    EXPECT_NEAR(state.lookTimer, 0.1f, 1e-6f);

    // Clears the timer and cooldown left over from the steps above.
    state = {};
    lookFrom({0.3f, 3.5f, -1.0f});  // behind and above: both limits
    run(0.36f);
    ASSERT_TRUE(state.active);
    // Camera yaw atan2(0.3, -1), near 2.85 rad, and its steep pitch both go past the limits, so
    // the targets clamp to 1.15 and 0.45 rad.
    EXPECT_NEAR(state.targetYaw, 1.15f, 1e-6f);
    EXPECT_NEAR(state.targetPitch, 0.45f, 1e-6f);
}

// The rider's face, turned by the shader with what the head look hands it,
// points at the camera: the seat frame and the input are the people
// drawing's, the model matrix its own function and the turn the shader's code.
TEST(HeadLookTurn, TheShadersTurnPointsTheFaceAtTheCamera) {
    const HeadLookParams params;
    struct Case {
        const char* what;
        glm::vec3 camera; // in the rider's frame: right, up, forward
        bool withinLimits;
    };
    // The last camera sits about atan2(2.4, 0.2) ≈ 1.49 rad to the side, past the 1.15 rad yaw
    // limit, so the face can only turn toward it.
    const Case cases[] = {
        {"camera to the right", {1.4f, 0.0f, 1.6f}, true},
        {"camera to the left", {-1.4f, 0.0f, 1.6f}, true},
        {"camera above", {0.0f, 0.75f, 2.2f}, true},
        {"camera below and to the left", {-0.9f, -0.6f, 1.8f}, true},
        {"camera right beside the rider", {2.4f, 0.4f, 0.2f}, false},
    };
    struct Seat {
        const char* what;
        glm::mat4 transform;
    };
    // The three seat frames share one position: one unrotated, one yawed 2 rad, and one yawed,
    // pitched and rolled, so the check holds off the world axes.
    const glm::mat4 at = glm::translate(glm::mat4(1.0f), {3.0f, 2.0f, -5.0f});
    const Seat seats[] = {
        {"a seat facing -z", at},
        {"a seat turned 2 rad", glm::rotate(at, 2.0f, glm::vec3(0, 1, 0))},
        {"a seat on a climbing, banked car",
         glm::rotate(glm::rotate(glm::rotate(at, -0.7f, glm::vec3(0, 1, 0)), 0.35f, glm::vec3(1, 0, 0)), -0.3f,
                     glm::vec3(0, 0, 1))},
    };
    for (const Seat& seat : seats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(seat.what) + ", " + c.what);
            const glm::mat4& S = seat.transform;
            HeadLookInput in;
            // The head is 0.62 m up the seat's local y. The rider faces the seat's local -z, with
            // the seat's x and y as right and up.
            in.headPosition = glm::vec3(S * glm::vec4(0.0f, 0.62f, 0.0f, 1.0f));
            in.forward = -glm::normalize(glm::vec3(S[2]));
            in.right = glm::normalize(glm::vec3(S[0]));
            in.up = glm::normalize(glm::vec3(S[1]));
            // The camera offset is given in the rider's right, up, forward frame and turned into
            // world space here.
            in.cameraEye = in.headPosition + c.camera.x * in.right + c.camera.y * in.up + c.camera.z * in.forward;
            in.cameraForward = glm::normalize(in.headPosition - in.cameraEye);
            HeadLookState state;
            glm::vec2 head(0.0f);
            // One second in 0.01 s steps clears the look delay and the fade-in, so the full turn
            // is applied.
            for (int k = 0; k < 100; ++k) head = updateHeadLook(state, in, 0.01f, params); // past the fade-in
            ASSERT_TRUE(state.active);
            ASSERT_EQ(state.weight, 1.0f);

            // Only the rotation part of the rider model matrix is used. The face is the model's
            // local +z, before and after the shader's head turn.
            const glm::mat3 model(riderModelMatrix(S, 0.97f));
            const glm::vec3 before = glm::normalize(model * glm::vec3(0.0f, 0.0f, 1.0f));
            const glm::vec3 after = glm::normalize(model * (shader::headTurn(head.x, head.y) * glm::vec3(0, 0, 1)));
            const glm::vec3 toCamera = glm::normalize(in.cameraEye - in.headPosition);
            EXPECT_GT(glm::dot(before, in.forward), 0.9999f) << "the character faces the seat's way";
            EXPECT_GT(glm::dot(after, toCamera), glm::dot(before, toCamera) + 0.05f) << "the face turns to the camera";
            if (c.withinLimits) EXPECT_GT(glm::dot(after, toCamera), 0.9999f) << "and looks straight at it";
        }
    }
}

} // namespace
} // namespace zlvr::guests
