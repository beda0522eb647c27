/*
 * Exercises GuestRenderer on a fake renderer, which records the draws queued to it rather than
 * rendering them. The People fixture holds a GuestPark and a camera at height 1.6 looking down -z.
 * make() builds the renderer from a fresh characters folder, either empty or holding two glTF
 * fixtures. draw() empties the fake's queues and then calls GuestRenderer::draw, so each check
 * sees one frame's output. The tests cover mesh simplification, the procedural fallback, gate
 * stones, the selection marker, staff figures, and distance and side detail levels. They also
 * cover character instance records, seated riders with their head-look state, and shop vendors.
 */
#include "guests/render/GuestRenderer.h"

#include "engine/render/CameraView.h"
#include "management/ManagementState.h"
#include "support/GltfFixtureWriter.h"
#include "support/GuestPark.h"
#include "support/LogCapture.h"
#include "support/RendererFixture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {
namespace {

namespace fs = std::filesystem;

// A characters folder of the test's own with one man and one woman guest, or none.
fs::path characterFolder(bool withModels) {
    // Each call gets a fresh folder: "none" stays empty so no character models load, and "two"
    // receives a man and a woman fixture.
    const fs::path folder = test::freshTestFolder(withModels ? "two" : "none");
    if (withModels) {
        test::makeCharacterFixture().write(folder / "hombre.glb");
        test::makeCharacterFixture({.height = 1.7f}).write(folder / "mujer.glb");
    }
    return folder;
}

struct People : ::testing::Test {
    test::RendererOnFake fake;
    // Declared after fake so that fake is constructed first and the reference binds to a live
    // renderer.
    render::Renderer& renderer = *fake.renderer;
    testing::GuestPark park;
    // Held by pointer so each test picks the folder through make(); make() must run before any
    // draw().
    std::unique_ptr<GuestRenderer> people;
    render::CameraView camera;

    void SetUp() override {
        camera.eye = {0.0f, 1.6f, 0.0f};
        camera.target = {0.0f, 1.6f, -10.0f};  // looking down -z
    }
    void make(bool withModels) {
        people = std::make_unique<GuestRenderer>(renderer, park.population, *park.system, park.paths,
                                                 characterFolder(withModels));
    }
    // Returns the new guest's index, which tests use as the selection id and to edit its fields
    // afterwards.
    uint32_t addGuest(glm::vec3 at, uint32_t seed = 77, GuestState state = Walking) {
        Guest g;
        g.position = at;
        g.seed = seed;
        g.state = state;
        park.population.guests.push_back(g);
        return uint32_t(park.population.guests.size() - 1);
    }
    // A selected value of ~0u selects no one.
    void draw(double time = 10.0, uint32_t selected = ~0u, std::span<const StaffFigure> staff = {},
              std::span<const SeatedRider> riders = {}) {
        // What the renderer queued last time; a real frame empties these.
        renderer.singleDraws.clear();
        renderer.instancedDraws.clear();
        renderer.instances.clear();
        people->draw(camera, 16.0f / 9.0f, time, selected, staff, riders);
    }
    // Totals the records across the per-model lists; each character person adds two records.
    size_t characterRecords(const std::vector<std::vector<render::InstanceData>>& lists) {
        size_t n = 0;
        for (const auto& l : lists) n += l.size();
        return n;
    }
    // Returns the first instanced draw of that mesh this frame, or null when the part was not
    // drawn.
    const render::InstancedDraw* drawOf(render::MeshHandle mesh) {
        for (const render::InstancedDraw& d : renderer.instancedDraws)
            if (d.mesh == mesh) return &d;
        return nullptr;
    }
    const render::SingleDraw* singleOf(render::MeshHandle mesh) {
        for (const render::SingleDraw& d : renderer.singleDraws)
            if (d.mesh == mesh) return &d;
        return nullptr;
    }
};

// [SECTION] Mesh simplification

TEST(SimplifyMesh, ClustersVerticesPerCellAndKeepsOnlyTrianglesAcrossThreeCells) {
    render::MeshData mesh;
    auto v = [](glm::vec3 p, glm::vec3 n) { return render::Vertex{p, n, glm::vec2(0.3f)}; };
    // With cells of 0.04, vertices 0 and 1 (x of 0.01 and 0.03) floor to the same cell and merge.
    // Vertex 2 lands in cell 2 on x and vertex 3 in cell 2 on y. Vertex 4 at x = -0.01 floors to
    // cell -1.
    mesh.vertices = {v({0.01f, 0.01f, 0}, {0, 0, 1}), v({0.03f, 0.01f, 0}, {1, 0, 0}),  // one cell
                     v({0.1f, 0.01f, 0}, {0, 0, 1}), v({0.01f, 0.1f, 0}, {0, 0, 1}),
                     v({-0.01f, 0.01f, 0}, {0, 0, 1})};  // floor: cell -1
    mesh.indices = {0, 2, 3, 1, 2, 3, 0, 1, 2, 4, 0, 3, 0, 1};  // a stray index pair at the end
    const render::MeshData out = simplifyMesh(mesh, 0.04f);
    // Clusters are numbered by first appearance: the {0,1} cluster becomes 0, vertex 2 becomes 1,
    // vertex 3 becomes 2 and vertex 4 becomes 3.
    ASSERT_EQ(out.vertices.size(), 4u);  // clusters in order of first appearance
    // The triangles (0,2,3) and (1,2,3) both map to (0,1,2), and both are kept. (0,1,2) maps to
    // (0,0,1) and is dropped. (4,0,3) maps to (3,0,2). The trailing pair (0,1) is not a whole
    // triangle and is ignored.
    EXPECT_EQ(out.indices, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 3, 0, 2}));
    EXPECT_NEAR(out.vertices[0].position.x, 0.02f, 1e-6f);
    EXPECT_NEAR(glm::length(out.vertices[0].normal), 1.0f, 1e-6f);
    // The merged normal is (0,0,1) plus (1,0,0), normalised to (√0.5, 0, √0.5). The merged
    // position is the mean x, (0.01 + 0.03) / 2 = 0.02, and uv is reset to zero.
    EXPECT_NEAR(out.vertices[0].normal.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(out.vertices[0].uv, glm::vec2(0.0f));

    // Nothing would survive: the input comes back.
    render::MeshData tiny;
    // All three vertices share one cell, so every triangle collapses and the input is returned
    // unchanged.
    tiny.vertices = {v({0, 0, 0}, {0, 1, 0}), v({0.01f, 0, 0}, {0, 1, 0}), v({0, 0.01f, 0}, {0, 1, 0})};
    tiny.indices = {0, 1, 2};
    const render::MeshData same = simplifyMesh(tiny, 0.04f);
    EXPECT_EQ(same.vertices.size(), 3u);
    EXPECT_EQ(same.indices, tiny.indices);
}

// [SECTION] Without characters

TEST_F(People, WithoutCharactersEveryoneIsProceduralWithFullPartsAndTheirShadows) {
    test::LogCapture log;
    make(false);
    EXPECT_FALSE(people->hasCharacterModels());
    // Without characters the far-guest log line is never written.
    EXPECT_EQ(log.count("Visitantes lejanos"), 0u);
    addGuest({0.0f, 0.0f, -8.0f});
    // One default staff member, asked for the worker model.
    std::vector<StaffFigure> staff(1);
    staff[0].position = {2.0f, 0.0f, -8.0f};
    staff[0].workerModel = 1;
    const SeatedRider rider{glm::translate(glm::mat4(1.0f), {0, 0, -5}), 5, 0};
    draw(10.0, ~0u, staff, std::span(&rider, 1));

    EXPECT_EQ(people->figures.parts[FigureTorso].size(), 2u);  // the guest and the staff member
    // Two procedural figures with two thighs each; the rider adds none, as the single eye-white
    // pair per figure also shows.
    EXPECT_EQ(people->figures.parts[FigureUpperThigh].size(), 4u);
    EXPECT_EQ(people->figures.parts[FigureEyeWhites].size(), 2u);
    // Shadow proxies exist only with character models, so none are made here.
    EXPECT_TRUE(people->figures.shadowProxies.empty());
    EXPECT_TRUE(people->headLook.empty());  // riders are the rides' own business then

    // Only these part indices may cast shadows. Parts with no draw this frame are skipped.
    const std::vector<uint32_t> casters = {0, 1, 2, 4, 11};
    for (uint32_t part = 0; part < FigurePartCount; ++part) {
        const render::InstancedDraw* d = drawOf(people->partMeshes[part]);
        if (!d) continue;
        const bool casts = std::find(casters.begin(), casters.end(), part) != casters.end();
        EXPECT_EQ(bool(d->castsShadow), casts) << part;
    }
    // Far away the simple limbs (part 19) cast as well.
    park.population.guests[0].position = {0.0f, 0.0f, -130.0f};
    // Clearing the staff leaves the one far guest as the only figure.
    staff.clear();
    draw();
    ASSERT_NE(drawOf(people->partMeshes[FigureSimpleLegs]), nullptr);
    EXPECT_TRUE(drawOf(people->partMeshes[FigureSimpleLegs])->castsShadow);
}

TEST_F(People, GateFacesItsFirstAliveSegmentElsePlusZ) {
    make(false);
    // Gate a's node starts a segment only 0.05 long, taken as too short, so its stone faces +z
    // even though a longer line from the same point is added after it.
    const std::vector<uint32_t> a = park.line({{50, 0, 50}, {50, 0, 50.05f}});   // too short
    park.line({{50, 0, 50}, {60, 0, 50}});                                       // comes second
    const std::vector<uint32_t> b = park.line({{80, 0, 80}, {90, 0, 80}});
    const uint32_t lone = park.paths.addNode({20, 0, 20});
    // Node 9999 does not exist, so that gate draws neither stone nor sign. The other three gates
    // map EntryOnly, ExitOnly and EntryAndExit to the three sign colours checked below.
    park.population.gates = {{a[0], EntryOnly}, {b[0], ExitOnly}, {lone, EntryAndExit}, {9999, EntryAndExit}};
    draw();
    std::vector<const render::SingleDraw*> stones;
    for (const render::SingleDraw& d : renderer.singleDraws)
        if (d.mesh == people->gateStoneMesh) stones.push_back(&d);
    ASSERT_EQ(stones.size(), 3u);  // the missing node draws nothing
    // Column 2 of the model matrix is the stone's local z axis. A yaw of pi/2 turns +z into +x.
    EXPECT_NEAR(stones[0]->model[2].z, 1.0f, 1e-6f);   // short first segment: +z
    EXPECT_NEAR(stones[1]->model[2].x, 1.0f, 1e-6f);   // towards (90, 0, 80): yaw pi/2
    EXPECT_NEAR(stones[2]->model[2].z, 1.0f, 1e-6f);   // no segment: +z
    // The stone's translation puts it 0.3 below the ground.
    EXPECT_NEAR(stones[0]->model[3].y, -0.3f, 1e-6f);
    std::vector<glm::vec3> signs;
    for (const render::SingleDraw& d : renderer.singleDraws)
        if (d.mesh == people->gateSignMesh) signs.push_back(glm::vec3(d.material.colour));
    ASSERT_EQ(signs.size(), 3u);
    EXPECT_EQ(signs[0], glm::vec3(0.25f, 0.65f, 0.3f));
    EXPECT_EQ(signs[1], glm::vec3(0.75f, 0.25f, 0.2f));
    EXPECT_EQ(signs[2], glm::vec3(0.7f, 0.12f, 0.08f));
}

TEST_F(People, SelectionMarkerFollowsAHiddenGuestButNotARider) {
    make(false);
    Destination toilet;
    toilet.kind = 0;
    toilet.shopKind = 3;
    toilet.innerPoint = {3.0f, 0.0f, -6.0f};
    park.system->destinations.push_back(toilet);
    // A Shopping guest at this destination, with 6 seconds left on its timer, is hidden, as the
    // assertion below confirms.
    const uint32_t hidden = addGuest({3.0f, 0.0f, -5.0f}, 9, Shopping);
    park.population.guests[hidden].destination = int32_t(park.system->destinations.size() - 1);
    park.population.guests[hidden].stateTimer = 6.0f;
    ASSERT_FALSE(park.system->guestPose(hidden).visible);
    const uint32_t riding = addGuest({0.0f, 0.0f, -5.0f}, 10, OnRide);

    draw(10.0, hidden);
    EXPECT_TRUE(people->figures.parts[FigureTorso].empty());  // neither is drawn as a person
    const render::SingleDraw* marker = singleOf(people->markerMesh);
    ASSERT_NE(marker, nullptr);
    // The marker takes x and z from the destination's inner point (3, -6), not from the guest's
    // own position (3, -5), and sits at height 2.2.
    EXPECT_EQ(glm::vec3(marker->model[3]), glm::vec3(3.0f, 2.2f, -6.0f));

    draw(11.0, riding);
    EXPECT_EQ(singleOf(people->markerMesh), nullptr);
    // Index 1000 has no guest, so no marker is drawn.
    draw(12.0, 1000);
    EXPECT_EQ(singleOf(people->markerMesh), nullptr);
}

TEST(StaffFigures, StandWhileWorkingOrIdleAndWearTheirKindsColours) {
    management::ManagementState state;
    auto hire = [&](management::StaffKind kind, management::StaffPhase phase, float idle, uint8_t alive = 1) {
        management::StaffMember m;
        m.kind = kind;
        m.phase = phase;
        m.idleTime = idle;
        m.alive = alive;
        // out starts with one entry, so out[k] belongs to the staff member hired k-th from zero
        // minus one; out[4] is the fourth hire, with seed 3 + 40 = 43.
        m.seed = uint32_t(state.staff.size()) + 40;
        state.staff.push_back(m);
    };
    hire(management::Cleaner, management::Patrolling, 11.9f);
    hire(management::Cleaner, management::Patrolling, 12.0f);
    hire(management::Mechanic, management::Working, 0.0f);
    hire(management::Mechanic, management::WalkingToTask, 30.0f);
    hire(management::Mechanic, management::Working, 0.0f, 0);
    std::vector<StaffFigure> out(1);  // appended to
    collectStaffFigures(state, out);
    // One prior entry plus four living staff; the hire with alive = 0 is left out.
    ASSERT_EQ(out.size(), 5u);
    // Idle 11.9 still patrols while idle 12.0 stands, so standing starts at 12 idle seconds.
    EXPECT_EQ(out[1].moving, 1);
    EXPECT_EQ(out[2].moving, 0);
    EXPECT_EQ(out[3].moving, 0);
    EXPECT_EQ(out[3].working, 1);
    // An idle time of 30 does not stop a mechanic who is walking to a task.
    EXPECT_EQ(out[4].moving, 1);
    EXPECT_EQ(out[1].shirtColor, glm::vec3(0.12f, 0.45f, 0.15f));
    EXPECT_EQ(out[4].trousersColor, glm::vec3(0.06f, 0.1f, 0.3f));
    EXPECT_EQ(out[4].seed, 43u);
    EXPECT_EQ(out[4].workerModel, 1);
}

// [SECTION] With characters

TEST_F(People, DetailFallsWithDistanceAndSide) {
    test::LogCapture log;
    make(true);
    ASSERT_TRUE(people->hasCharacterModels());
    // The far-guest log line is written once, when the character models load.
    EXPECT_EQ(log.count("Visitantes lejanos: "), 1u);
    struct Case { const char* what; glm::vec3 at; int list; bool proxy; bool procedural; };
    // list: 0 none, 1 near, 2 main, 3 far
    const Case cases[] = {
        {"30 m behind: full mesh", {0, 0, 30}, 2, false, false},
        {"50 m behind: only its shadow", {0, 0, 50}, 0, true, false},
        {"50 m ahead: far mesh and shadow", {0, 0, -50}, 3, true, false},
        {"80 m ahead: procedural", {0, 0, -80}, 0, true, true},
        {"80 m behind: nothing", {0, 0, 80}, 0, false, false},
        {"8 m ahead: near mesh", {0, 0, -8}, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        park.population.guests.clear();
        addGuest(c.at);
        draw();
        // Each character guest yields two records, and they land in at most one of the three
        // lists.
        EXPECT_EQ(characterRecords(people->nearLists), c.list == 1 ? 2u : 0u);
        EXPECT_EQ(characterRecords(people->mainLists), c.list == 2 ? 2u : 0u);
        EXPECT_EQ(characterRecords(people->farLists), c.list == 3 ? 2u : 0u);
        EXPECT_EQ(people->figures.shadowProxies.size(), c.proxy ? 1u : 0u);
        EXPECT_EQ(people->figures.parts[FigureTorso].size(), c.procedural ? 1u : 0u);
    }
    // Procedural figures no longer cast from their parts.
    for (const render::InstancedDraw& d : renderer.instancedDraws)
        if (d.skinBufferIndex < 0 && d.drawInScene) EXPECT_FALSE(d.castsShadow);
}

TEST_F(People, NearRadiusFollowsTheQualitySetting) {
    make(true);
    addGuest({0.0f, 0.0f, -13.0f});
    // The guest stands 13 ahead. Radii 0 and 11 leave it in the main list, while 16 covers it and
    // moves both records to the near list.
    for (auto [radius, nearRecords] : {std::pair{0.0f, 0u}, {11.0f, 0u}, {16.0f, 2u}}) {
        people->nearRadius = radius;
        draw();
        EXPECT_EQ(characterRecords(people->nearLists), nearRecords) << radius;
        EXPECT_EQ(characterRecords(people->mainLists), 2u - nearRecords) << radius;
    }
}

TEST_F(People, CharacterRecordsCarryLookClipAndPlacement) {
    make(true);
    const uint32_t seed = 4321;
    const uint32_t g = addGuest({1.0f, 0.0f, -10.0f}, seed);
    // A positive vomit timer while Queuing gives the sick skin tint and the neutral idle clip.
    park.population.guests[g].vomitTimer = 2.0f;
    park.population.guests[g].state = Queuing;
    draw(100.0);
    const PersonAppearance app = makeAppearance(seed);
    const uint32_t model = people->characters->pickGuestModel(seed, app.female);
    // The guest at about 10.05 lands in the near or the main list depending on the default near
    // radius, so the test reads whichever one is filled.
    const auto& list = people->nearLists[model].empty() ? people->mainLists[model] : people->nearLists[model];
    ASSERT_EQ(list.size(), 2u);
    const glm::vec3 sickSkin = 0.55f * app.skinColor + 0.45f * glm::vec3(0.45f, 0.65f, 0.3f);
    // Seed 4321 >> 3 = 540, and 540 % 628 = 540, so w is 5.40.
    EXPECT_EQ(list[0].params, glm::vec4(sickSkin, float((seed >> 3) % 628) * 0.01f));
    // The height scale is applied to the model matrix, so column 1 has that length.
    EXPECT_NEAR(glm::length(glm::vec3(list[0].model[1])), app.heightScale, 1e-5f);
    // Seed 4321 >> 11 = 2, and 2 % 30 = 2, so w is 0.02 + 0.8 = 0.82.
    EXPECT_EQ(list[1].model[0], glm::vec4(app.hairColor, float((seed >> 11) % 30) * 0.01f + 0.8f));
    // Standing sick: the neutral idle clip, offset by the seed.
    const glm::vec4 expected =
        people->characters->models[model].sampleLoop(ClipIdleNeutral, float(seed % 89) * 0.21f + 100.0f);
    EXPECT_EQ(list[1].model[1], expected);
    // A zero column 3 marks a standing person, where riders carry (0, 0, 0, 1).
    EXPECT_EQ(list[1].model[3], glm::vec4(0.0f));
}

TEST_F(People, RidersSitInTheirSeatsAndLongSessionsKeepTheirHeadStateSmall) {
    make(true);
    std::vector<SeatedRider> riders;
    for (uint32_t id = 0; id < 100; ++id)
        riders.push_back({glm::translate(glm::mat4(1.0f), {float(id), 1.0f, -6.0f}), id, 0});
    draw(1.0, ~0u, {}, riders);
    // One head-look entry is kept per rider seen.
    EXPECT_EQ(people->headLook.size(), 100u);
    EXPECT_EQ(characterRecords(people->mainLists), 200u);  // no distance or frustum test for riders

    // Record 2 of a rider: the middle of the sit-down clip, seated flag.
    const PersonAppearance app = makeAppearance(3);
    const uint32_t model = people->characters->pickGuestModel(3, app.female);
    const auto& list = people->mainLists[model];
    ASSERT_FALSE(list.empty());
    // Riders use a clamped sample halfway through the sit-down clip and 0.95 in model[0].w.
    EXPECT_EQ(list[1].model[1], people->characters->models[model].sampleClamped(ClipSitDown, 0.5f));
    EXPECT_EQ(list[1].model[3], glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(list[1].model[0].w, 0.95f);

    // Riders come and go on a busy day: the state follows the riders on screen.
    for (int frame = 1; frame <= 200; ++frame) {
        std::vector<SeatedRider> batch;
        for (uint32_t k = 0; k < 20; ++k)
            batch.push_back({glm::translate(glm::mat4(1.0f), {float(k), 1.0f, -6.0f}), 1000u * frame + k, 0});
        draw(1.0 + frame * 0.1, ~0u, {}, batch);
    }
    // Five seconds at 0.1 per frame is 50 earlier frames plus the current one, so at most 51 * 20
    // entries.
    EXPECT_LE(people->headLook.size(), 20u * 51u);  // at most the last five seconds' riders
    // At time 100 with no riders, every entry is older than the window and all of them are
    // dropped.
    draw(100.0, ~0u, {}, {});
    EXPECT_TRUE(people->headLook.empty());
}

TEST_F(People, RiderSeatTransformIsLoweredTurnedAndScaled) {
    make(true);
    const glm::mat4 seat = glm::translate(glm::mat4(1.0f), {4.0f, 2.0f, -6.0f});
    const SeatedRider rider{seat, 77, 1};
    draw(1.0, ~0u, {}, std::span(&rider, 1));
    const PersonAppearance app = makeAppearance(77);
    // The rider's scale is the height scale clamped to [0.85, 1.05].
    const float s = std::clamp(app.heightScale, 0.85f, 1.05f);
    const auto& list = people->mainLists[people->characters->pickGuestModel(77, app.female)];
    ASSERT_EQ(list.size(), 2u);
    // The seat at y 2 is lowered by 0.42 * s; with s = 1 the rider sits at y 1.58.
    EXPECT_NEAR(list[0].model[3].y, 2.0f - 0.42f * s, 1e-5f);
    // A half turn about y flips the local z axis, which is then scaled by s.
    EXPECT_NEAR(list[0].model[2].z, -s, 1e-5f);  // turned round to face -z
    // Here w is (77 % 628) * 0.01 = 0.77, taken from the seed itself and not from seed >> 3.
    EXPECT_EQ(list[0].params.w, float(77 % 628) * 0.01f);
}

TEST_F(People, VendorsStandBehindTheirCountersAndStaffPlayTheirClips) {
    make(true);
    Destination food;
    food.kind = 0;
    food.shopKind = 1;
    food.objectIndex = 3;
    food.transform = glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, -8.0f}), 0.5f, glm::vec3(0, 1, 0));
    park.system->destinations.push_back(food);
    // A copy of the stall with shopKind 3; the expected total of six records shows it adds no
    // vendor.
    Destination toilet = food;
    toilet.shopKind = 3;
    park.system->destinations.push_back(toilet);

    std::vector<StaffFigure> staff(2);
    staff[0].position = {2.0f, 0.0f, -9.0f};
    staff[0].workerModel = 1;
    staff[0].working = 1;
    staff[1].position = {-2.0f, 0.0f, -9.0f};
    staff[1].moving = 1;
    staff[1].running = 1;
    staff[1].animPhase = 5.0f;
    draw(20.0, ~0u, staff);
    EXPECT_EQ(characterRecords(people->nearLists) + characterRecords(people->mainLists), 6u);  // one vendor, two staff

    // The vendor's id comes from the object index: 3 * 7919 + 13 = 23770.
    const uint32_t id = 3u * 7919u + 13u;
    const uint32_t model = people->characters->pickChefModel(id, makeAppearance(id).female);
    const auto& near = people->nearLists[model];
    bool vendorFound = false;
    // Records come in pairs, and the first of each pair holds the placement.
    for (size_t k = 0; k + 1 < near.size(); k += 2) {
        // The vendor is expected at shop-local (0, 0.1, 0.35) carried through the stall's
        // transform.
        if (glm::distance(glm::vec3(near[k].model[3]), glm::vec3(food.transform * glm::vec4(0, 0.1f, 0.35f, 1))) <
            1e-5f) {
            vendorFound = true;
            EXPECT_EQ(near[k].params.w, 0.0f);  // the food stall's shirt hue
        }
    }
    EXPECT_TRUE(vendorFound);
}

} // namespace
} // namespace zlvr::guests
