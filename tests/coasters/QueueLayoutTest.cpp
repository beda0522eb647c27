/*
 * Checks layoutQueue, which turns a gate point, a facing and QueueSettings into a switchback queue
 * maze. The maze has rows, a path per stage from the gate to where guests join, stage capacities,
 * fences, belts, floor strips, booths and an optional awning. Stage s opens the first 2(s + 1)
 * rows. openQueueStage picks the open stage from how many guests wait, and visibleBeltSegments
 * picks which belts close off the rows past it. Terrain, when given, sets point heights; points
 * off it keep the gate's height. Tests sweep the settings range and pin hand-worked layouts.
 */
#include "coasters/QueueLayout.h"

#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zlvr::coasters {
namespace {

// The casts narrow to byte fields, so callers pass values up to 255.
QueueSettings settingsOf(int capacity, int booths = 0, int side = 1) {
    QueueSettings q;
    q.mazeEnabled = 1;
    q.capacity = uint8_t(capacity);
    q.waitingCabins = uint8_t(booths);
    q.side = int8_t(side);
    return q;
}

// Gate at (20, 0, 30) facing +z, no terrain.
QueueLayout flatLayout(const QueueSettings& q) { return layoutQueue({20, 0, 30}, {0, 0, 1}, q, nullptr); }

// Even row counts by capacity band; for example, 60 falls in 40..80 and gets 6 rows.
int expectedRows(int capacity) {
    if (capacity <= 11) return 2;
    if (capacity <= 39) return 4;
    if (capacity <= 80) return 6;
    if (capacity <= 135) return 8;
    return 10;
}

// Proper crossing of two segments in plan (touching ends do not count).
bool crossesInPlan(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    // Twice the signed plan area of p, q and r; its sign tells which side of pq the point r lies
    // on.
    auto orient = [](glm::vec3 p, glm::vec3 q, glm::vec3 r) {
        return (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x);
    };
    const float d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
    // Both pairs must fall strictly on opposite sides, by more than 1e-5, so shared ends and
    // collinear touches do not count.
    return ((d1 > 1e-5f && d2 < -1e-5f) || (d1 < -1e-5f && d2 > 1e-5f)) &&
           ((d3 > 1e-5f && d4 < -1e-5f) || (d3 < -1e-5f && d4 > 1e-5f));
}

TEST(QueueLayout, RowsStagesAndCapacitiesOverTheWholeSettingsRange) {
    for (int capacity = 10; capacity <= 200; ++capacity) {
        for (int booths = 0; booths <= 4; ++booths) {
            for (int side : {1, -1}) {
                SCOPED_TRACE(::testing::Message() << "capacity " << capacity << " booths " << booths << " side " << side);
                const QueueLayout L = flatLayout(settingsOf(capacity, booths, side));
                ASSERT_EQ(L.rows, expectedRows(capacity));
                // Q is the total row budget. At capacity 60 it is 46, which over 6 rows is 7.667
                // each; less 1.3 gives rows of 6.3667, inside the 2.5..22 clamp.
                const float Q = 0.75f * float(capacity) + 1.0f;
                const float rowLength = std::clamp(Q / float(L.rows) - 1.3f, 2.5f, 22.0f);
                ASSERT_NEAR(L.rowSpan, rowLength + 1.3f, 1e-4f);
                ASSERT_EQ(L.stagePaths.size(), size_t(L.rows / 2));
                ASSERT_EQ(L.stageCapacities.size(), L.stagePaths.size());
                const float S = 1.2f + 3.2f * float(booths);
                for (size_t s = 0; s < L.stagePaths.size(); ++s) {
                    const int m = 2 * int(s + 1);
                    ASSERT_EQ(L.stageRows[s], m);
                    // A stage path is the access lane S, 3.1 more, m rows, and 1.3 for each row of
                    // the whole maze. Capacity 60 without booths, stage 0, gives 1.2 + 3.1 + 2 ×
                    // 6.3667 + 7.8 ≈ 24.83.
                    ASSERT_NEAR(polylineLength(L.stagePaths[s]), S + 3.1f + float(m) * rowLength + 1.3f * float(L.rows),
                                1e-3f);
                    ASSERT_EQ(L.stagePaths[s].front(), glm::vec3(20, 0, 30)) << "every line starts at the gate";
                    ASSERT_EQ(L.stagePaths[s].back(), L.entrance) << "and ends where guests join";
                    if (s > 0) ASSERT_GT(L.stageCapacities[s], L.stageCapacities[s - 1]);
                }
                // The full path is the last stage's path, and the total capacity is its capacity,
                // never over 200. There is one booth per setting, and one side belt and one
                // closing belt per stage.
                ASSERT_EQ(L.fullPath, L.stagePaths.back());
                ASSERT_EQ(L.totalCapacity, L.stageCapacities.back());
                ASSERT_LE(L.totalCapacity, 200u);
                ASSERT_EQ(L.booths.size(), size_t(booths));
                ASSERT_EQ(L.sideBelts.size(), size_t(L.rows / 2));
                ASSERT_EQ(L.closingBelts.size(), L.sideBelts.size());
            }
        }
    }
}

TEST(QueueLayout, KnownMazesHoldTheirGuests) {
    struct Case {
        int capacity, booths;
        int rows;
        float rowLength;
        std::vector<uint64_t> capacities;
    };
    // Capacity 20 gives 16/4 − 1.3 = 2.7; 15 gives 12.25/4 − 1.3 ≈ 1.76, clamped up to 2.5; 200
    // gives 151/10 − 1.3 = 13.8. Four booths add 17 guests to every stage.
    const Case cases[] = {
        {60, 0, 6, 6.3667f, {31, 48, 65}},
        {60, 4, 6, 6.3667f, {48, 65, 82}},
        {200, 0, 10, 13.8f, {58, 95, 132, 168, 200}},
        {10, 0, 2, 2.95f, {15}},
        {20, 0, 4, 2.7f, {}},
        {15, 0, 4, 2.5f, {}},
        {0, 0, 2, 2.95f, {15}},            // stored below the range: lays out as 10
        {255, 0, 10, 13.8f, {58, 95, 132, 168, 200}},  // above: as 200
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        const QueueLayout L = flatLayout(settingsOf(c.capacity, c.booths));
        EXPECT_EQ(L.rows, c.rows);
        EXPECT_NEAR(L.rowSpan - 1.3f, c.rowLength, 1e-3f);
        if (!c.capacities.empty()) EXPECT_EQ(L.stageCapacities, c.capacities);
    }
    // For capacity 10 the full length is 1.2 + 3.1 + 2 × 2.95 + 1.3 × 2 = 12.8; for 60 it is 1.2 +
    // 3.1 + 6 × 6.3667 + 7.8 ≈ 50.3.
    EXPECT_NEAR(flatLayout(settingsOf(10)).fullLength, 12.8f, 1e-3f);
    const QueueLayout L = flatLayout(settingsOf(60));
    EXPECT_NEAR(polylineLength(L.stagePaths[0]), 24.83f, 0.01f);
    EXPECT_NEAR(L.fullLength, 50.3f, 0.01f);
}

TEST(QueueLayout, DefaultMazeSitsBeyondTheAccessLaneAndMirrorsWithTheSide) {
    // Facing +z the gate's frame has x along world -x.
    const QueueLayout right = flatLayout(settingsOf(60, 1, 1)), left = flatLayout(settingsOf(60, 1, -1));
    // With one booth the access lane is S = 1.2 + 3.2 = 4.4, and six rows make the maze W = 7.8
    // along z.
    const float S = 4.4f, W = 7.8f, L = right.rowSpan - 1.3f;
    EXPECT_EQ(right.stagePaths[0][1], glm::vec3(20, 0, 30 + S)) << "end of the access lane";
    EXPECT_EQ(right.stagePaths[0].size(), 2u + 4u + 2u) << "no bend in the default placement";
    // The entrance lies 1.3 towards world +x of the gate. Along +z it lies past the lane, then
    // 0.6, the rows and 1.2 more.
    EXPECT_NEAR(glm::distance(right.entrance, glm::vec3(20 + 1.3f, 0, 30 + S + 0.6f + W + 1.2f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(right.stagePaths[0][3], glm::vec3(20 - L, 0, 30 + S + 0.6f + 0.65f)), 0.0f, 1e-4f);
    EXPECT_EQ(right.entranceDirection, glm::vec3(0, 0, 1));
    ASSERT_EQ(right.outline.size(), 4u);
    EXPECT_TRUE(right.awning.empty());
    // The single booth stands 2.8 ahead of the gate, facing the way the gate faces.
    EXPECT_NEAR(glm::distance(right.booths[0].center, glm::vec3(20, 0, 30 + 2.8f)), 0.0f, 1e-5f);
    EXPECT_EQ(right.booths[0].facing, glm::vec3(0, 0, 1));

    // Side −1 must mirror side +1 across the world line x = 20 through the gate.
    auto mirrored = [](glm::vec3 p) { return glm::vec3(40.0f - p.x, p.y, p.z); };
    ASSERT_EQ(left.fullPath.size(), right.fullPath.size());
    for (size_t k = 0; k < right.fullPath.size(); ++k)
        EXPECT_NEAR(glm::distance(left.fullPath[k], mirrored(right.fullPath[k])), 0.0f, 1e-4f) << k;
    ASSERT_EQ(left.fences.size(), right.fences.size());
    for (const QueueSegment& f : right.fences) {
        bool found = false;
        // Fence order may differ between the sides and a segment may run either way, so each fence
        // is matched against all of them in both directions.
        for (const QueueSegment& g : left.fences) {
            const glm::vec3 a = mirrored(f.from), b = mirrored(f.to);
            found = found || (glm::distance(g.from, a) < 1e-4f && glm::distance(g.to, b) < 1e-4f) ||
                    (glm::distance(g.from, b) < 1e-4f && glm::distance(g.to, a) < 1e-4f);
        }
        EXPECT_TRUE(found) << f.from.x << " " << f.from.z;
    }
    EXPECT_EQ(left.entranceDirection, right.entranceDirection) << "the rows still grow away from the gate";
}

TEST(QueueLayout, AccessStripsAndWallsFollowTheBooths) {
    // Without booths the first strip runs 0.3 .. 1.2 and the short lane walls
    // 0.6 .. 1.2 from the gate; a bend adds a strip and two walls.
    const QueueLayout plain = flatLayout(settingsOf(60));
    // floorQuads holds four corners per strip, so 12 entries make three strips. Corners 8 and 10
    // give the third strip's near and far edges.
    ASSERT_EQ(plain.floorQuads.size(), 12u);
    EXPECT_NEAR(plain.floorQuads[8].z, 30.3f, 1e-5f);
    EXPECT_NEAR(plain.floorQuads[10].z, 31.2f, 1e-5f);

    QueueSettings q = settingsOf(60);
    // The placed centre is given in the gate's frame: x 10 across lands at world 20 − 10 = 10, and
    // z 12 ahead lands at 30 + 12 = 42. With an awning the layout gets four awning points.
    q.customPlacement = 1;
    q.customX = 10.0f;
    q.customZ = 12.0f;
    q.awning = 1;
    const QueueLayout bent = flatLayout(q);
    EXPECT_EQ(bent.floorQuads.size(), 16u);
    EXPECT_EQ(bent.fences.size(), plain.fences.size() + 2);
    EXPECT_EQ(bent.stagePaths[0].size(), plain.stagePaths[0].size() + 1) << "the bend M";
    EXPECT_EQ(bent.awning.size(), 4u);
    // The centre of the maze floor is the placed point (x across the gate).
    glm::vec3 centre(0.0f);
    for (const glm::vec3& p : bent.outline) centre += p * 0.25f;
    EXPECT_NEAR(centre.x, 10.0f, 1e-3f);
    EXPECT_NEAR(centre.z, 42.0f, 1e-3f);

    // A bend within 0.05 m of the lane's end adds nothing; within 0.1 m only a strip.
    const QueueLayout base = flatLayout(settingsOf(60));
    const float L = base.rowSpan - 1.3f, W = 7.8f;
    for (float off : {0.04f, 0.08f}) {
        QueueSettings n = settingsOf(60);
        n.customPlacement = 1;
        // These values put the centre where the default layout already has it, then off further
        // ahead.
        n.customX = (L - 1.3f) / 2.0f;
        n.customZ = 1.2f + 0.6f + W / 2.0f + off;
        const QueueLayout near = flatLayout(n);
        EXPECT_EQ(near.stagePaths[0].size(), plain.stagePaths[0].size() + (off > 0.05f ? 1u : 0u)) << off;
        EXPECT_EQ(near.floorQuads.size(), plain.floorQuads.size() + (off > 0.05f ? 4u : 0u)) << off;
        EXPECT_EQ(near.fences.size(), plain.fences.size()) << off;
    }
}

TEST(QueueLayout, NoStageLineCrossesAFenceOrAVisibleBelt) {
    std::vector<QueueSettings> settings;
    for (int capacity : {10, 12, 40, 60, 81, 136, 200})
        for (int booths : {0, 2, 4})
            for (int side : {1, -1}) settings.push_back(settingsOf(capacity, booths, side));
    // Placed mazes in every turn, their start M reached from the side the
    // rows begin on and without turning back past square at the bend (a lane
    // aimed through the maze, or doubling back on itself, crosses walls
    // whatever the layout does).
    const QueueLayout plain = flatLayout(settingsOf(90, 1));
    // W is the maze's depth across its rows, and S is the lane with one booth.
    const float L = plain.rowSpan - 1.3f, W = 1.3f * float(plain.rows), S = 4.4f;
    // One bend per quarter turn, given as an offset from the lane's end.
    const glm::vec2 bends[4] = {{-8, 6}, {-8, 6}, {-8, 0}, {8, 6}};
    for (uint8_t turns = 0; turns < 4; ++turns) {
        const glm::vec2 U[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const glm::vec2 u = U[turns], v(-u.y, u.x);
        const glm::vec2 M = glm::vec2(0.0f, S) + bends[turns];
        // From M, the centre sits half of L − 1.3 along the rows and half the depth plus 0.6
        // across them, the same offsets the default centre uses above.
        const glm::vec2 centre = M + u * ((L - 1.3f) / 2.0f) + v * (W / 2.0f + 0.6f);
        QueueSettings q = settingsOf(90, 1);
        q.customPlacement = 1;
        q.customX = centre.x;
        q.customZ = centre.y;
        q.quarterTurns = turns;
        settings.push_back(q);
    }
    for (const QueueSettings& q : settings) {
        // A raised gate and a unit facing off the axes make the checks hold in a general frame.
        const QueueLayout L = layoutQueue({50, 3, 50}, {0.6f, 0.0f, -0.8f}, q, nullptr);
        SCOPED_TRACE(::testing::Message() << "capacity " << int(q.capacity) << " booths " << int(q.waitingCabins)
                                        << " side " << int(q.side) << " turns " << int(q.quarterTurns));
        for (size_t s = 0; s < L.stagePaths.size(); ++s) {
            // The walls a stage's line must not cross are every fence plus the belts showing at
            // that stage.
            std::vector<QueueSegment> walls = L.fences;
            const std::vector<QueueSegment> belts = visibleBeltSegments(L, s);
            walls.insert(walls.end(), belts.begin(), belts.end());
            const std::vector<glm::vec3>& line = L.stagePaths[s];
            for (size_t k = 0; k + 1 < line.size(); ++k)
                for (size_t w = 0; w < walls.size(); ++w)
                    ASSERT_FALSE(crossesInPlan(line[k], line[k + 1], walls[w].from, walls[w].to))
                        << "stage " << s << " segment " << k << " wall " << w;
        }
    }
}

TEST(QueueLayout, VisibleBeltsCloseTheRowsBeyondTheOpenStage) {
    const QueueLayout L = flatLayout(settingsOf(60));
    // Six rows give a side belt after rows 1, 3 and 5.
    ASSERT_EQ(L.sideBeltRows, (std::vector<int32_t>{1, 3, 5}));
    auto same = [](const std::vector<QueueSegment>& a, const std::vector<QueueSegment>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].from != b[i].from || a[i].to != b[i].to) return false;
        return true;
    };
    // At stage s, closing belt s takes the place of side belt s, and the rest stay.
    EXPECT_TRUE(same(visibleBeltSegments(L, 0), {L.closingBelts[0], L.sideBelts[1], L.sideBelts[2]}));
    EXPECT_TRUE(same(visibleBeltSegments(L, 1), {L.sideBelts[0], L.closingBelts[1], L.sideBelts[2]}));
    EXPECT_TRUE(same(visibleBeltSegments(L, 2), {L.sideBelts[0], L.sideBelts[1]})) << "the far fence closes the full maze";
    EXPECT_TRUE(same(visibleBeltSegments(L, 9), visibleBeltSegments(L, 2))) << "a stage past the last is the last";
    EXPECT_TRUE(visibleBeltSegments(QueueLayout{}, 0).empty());
}

TEST(QueueLayout, OpenStageRisesAtEightyFivePercentAndFallsFreelyBelowFiftyFive) {
    const std::vector<uint64_t> caps = {31, 48, 65};
    struct Case {
        uint64_t current, waiting, expected;
    };
    // From stage 0, 25 waiting opens stage 1, and 39 opens stage 2 in one call. From stage 2, 26
    // drops to 1 and 17 drops all the way to 0, while from stage 1, 18 holds. Results never pass
    // the last stage, 2.
    const Case cases[] = {
        {0, 24, 0}, {0, 25, 1}, {0, 38, 1}, {0, 39, 2}, {2, 26, 1}, {2, 17, 0},
        {1, 18, 1}, {1, 38, 1}, {3, 0, 0},  {9, 100, 2}, {2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openQueueStage(caps, c.current, c.waiting), c.expected) << c.current << " " << c.waiting;
    EXPECT_EQ(openQueueStage({}, 3, 100), 0u);
    // A stage that was never risen through still falls all the way.
    EXPECT_EQ(openQueueStage({10, 20, 40, 80}, 3, 1), 0u);
}

TEST(QueueLayout, PointAlongPolylineClampsToItsEndsAndSkipsEmptySegments) {
    // The segments have lengths 0, 4, 3 and 0, 7 in all. At 5 the walk uses 4 along +z and then 1
    // along +x, giving (1, 0, 4), and the direction returned points back the way it came.
    const std::vector<glm::vec3> line = {{0, 0, 0}, {0, 0, 0}, {0, 0, 4}, {3, 0, 4}, {3, 0, 4}};
    glm::vec3 dir(9.0f);
    EXPECT_EQ(pointAlongPolyline(line, 5.0f, &dir), glm::vec3(1, 0, 4));
    EXPECT_EQ(dir, glm::vec3(-1, 0, 0)) << "points back towards the first point";
    EXPECT_EQ(pointAlongPolyline(line, 2.0f, &dir), glm::vec3(0, 0, 2));
    EXPECT_EQ(dir, glm::vec3(0, 0, -1)) << "the leading zero-length segment is skipped";
    // Negative and NaN distances clamp to the start, and distances past the end clamp to the end.
    EXPECT_EQ(pointAlongPolyline(line, -1.0f), glm::vec3(0, 0, 0));
    EXPECT_EQ(pointAlongPolyline(line, 99.0f, &dir), glm::vec3(3, 0, 4)) << "the trailing empty segment keeps the end";
    EXPECT_EQ(dir, glm::vec3(-1, 0, 0));
    EXPECT_EQ(pointAlongPolyline(line, std::numeric_limits<float>::quiet_NaN()), glm::vec3(0, 0, 0));

    dir = glm::vec3(9.0f);
    // An empty list gives the origin; one point, or two equal points, give that point.
    EXPECT_EQ(pointAlongPolyline({}, 1.0f, &dir), glm::vec3(0));
    EXPECT_EQ(pointAlongPolyline({{1, 2, 3}}, 1.0f, &dir), glm::vec3(1, 2, 3));
    EXPECT_EQ(pointAlongPolyline({{1, 2, 3}, {1, 2, 3}}, 1.0f, &dir), glm::vec3(1, 2, 3));
    EXPECT_EQ(dir, glm::vec3(9.0f)) << "no segment, no direction";
    EXPECT_EQ(polylineLength(line), 7.0f);
    EXPECT_EQ(polylineLength({{1, 2, 3}}), 0.0f);
}

TEST(QueueLayout, PointsTakeTheTerrainHeightOnTheGridAndTheEntranceHeightOffIt) {
    // A 33 × 33 grid at 1 m spacing whose height is 0.1 × x, so a point on it should sit at 0.1 x.
    terrain::TerrainGrid terrain(33, 1.0f);
    for (uint32_t j = 0; j < terrain.size; ++j)
        for (uint32_t i = 0; i < terrain.size; ++i) terrain.heightsForWrite()[j * terrain.size + i] = 0.1f * float(i);
    // Gate near the grid's edge x = 32, facing +z: the maze grows towards -x
    // onto the grid with side +1, off it with side -1.
    const QueueLayout on = layoutQueue({30, 7, 5}, {0, 0, 1}, settingsOf(60), &terrain);
    const QueueLayout off = layoutQueue({30, 7, 5}, {0, 0, 1}, settingsOf(60, 0, -1), &terrain);
    for (const glm::vec3& p : on.fullPath) EXPECT_NEAR(p.y, 0.1f * p.x, 1e-4f);
    int offGrid = 0;
    for (const glm::vec3& p : off.fullPath) {
        // Points past x = 32 are off the grid and keep the gate's height, 7.
        if (p.x > 32.0f) {
            EXPECT_EQ(p.y, 7.0f);
            ++offGrid;
        }
    }
    EXPECT_GT(offGrid, 4);
    // Without terrain, every point keeps the gate's height.
    for (const glm::vec3& p : layoutQueue({30, 7, 5}, {0, 0, 1}, settingsOf(60), nullptr).fullPath) EXPECT_EQ(p.y, 7.0f);
}

TEST(QueueLayout, DamagedInputsStayBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    QueueSettings q = settingsOf(60);
    q.customPlacement = 1;
    // NaN, infinite and huge placements with a NaN facing must still give finite points within
    // kMaxQueueOffset × 1.5 + 50 of the gate.
    for (glm::vec2 custom : {glm::vec2(nan, 3.0f), glm::vec2(inf, -inf), glm::vec2(1e30f, 2.0f)}) {
        q.customX = custom.x;
        q.customZ = custom.y;
        const QueueLayout L = layoutQueue({10, 0, 10}, {nan, 0, 1}, q, nullptr);
        for (const glm::vec3& p : L.fullPath) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            ASSERT_LE(glm::distance(p, glm::vec3(10, 0, 10)), kMaxQueueOffset * 1.5f + 50.0f);
        }
        EXPECT_EQ(L.entranceDirection, glm::vec3(0, 0, 1)) << "a direction that is not finite faces +z";
    }
    const QueueLayout still = layoutQueue({10, 0, 10}, {0, 5, 0}, settingsOf(60), nullptr);
    // The lane's first point, 1.2 from the gate along +z, shows the fallback.
    EXPECT_NEAR(glm::distance(still.stagePaths[0][1], glm::vec3(10, 0, 11.2f)), 0.0f, 1e-5f)
        << "an upright direction faces +z";
}

} // namespace
} // namespace zlvr::coasters
