/*
 * Tests for the support builders. placeTrackSupports walks a path, picks samples at target
 * distances and reports each one through a callback. buildTrackSupports and buildChannelSupports
 * turn the picked samples into column meshes over a terrain grid, and can step around other rides
 * through a TrackSpatialIndex; addSupportColumn builds a single column. Targets start 3 m in and
 * then follow every 6 m for track supports or every 5 m for channel supports. A target whose
 * sample is inverted, in a station or blocked slides to the nearest usable sample, trying ahead
 * first, or is dropped if none is in reach. Meshes are read box by box, so the order of boxes
 * within each support is part of what is tested.
 */
#include "coasters/render/TrackSupports.h"

#include <gtest/gtest.h>

#include "support/MeshChecks.h"
#include "support/TrackFixtures.h"
#include "terrain/TerrainGrid.h"

namespace zlvr::coasters {
namespace {

using test::bevelledBox;
using test::bevelledBoxCentre;
using test::kBevelledBoxVertices;
using test::straightPath;

// Vertex count of one column in prism style (styles 0 and 7 in StyleAndThickness), which is 84,
// against kBevelledBoxVertices for style 1.
constexpr size_t kPrism = 12 * 4 + 12 * 3;

// A blocking predicate that never blocks. Its fifth argument is the sample distance, the only
// argument the walk test's blocking lambda reads.
const SupportBlockedFn kNeverBlocked = [](float, float, float, float, float) { return false; };

// Distances of the samples the walk chooses.
std::vector<float> chosenTrack(const TrackPath& path, const SupportBlockedFn& blocked,
                               const GroundHeightFn& ground = [](float, float) { return 0.0f; }) {
    std::vector<float> out;
    // Passes 3 m, 6 m and 2.75 m, which match the first target, the spacing and the search reach
    // that the walk cases show.
    placeTrackSupports(path, 3.0f, 6.0f, 2.75f, ground, blocked,
                       [&](const TrackSample& s) { out.push_back(s.distance); });
    return out;
}

class TrackSupports : public ::testing::Test {
protected:
    // The grid shared by the fixture tests; only the first test writes heights into it.
    terrain::TerrainGrid terrain{129, 1.0f};
};

TEST_F(TrackSupports, ElevatedStraightGetsEvenlySpacedColumnsToTheGround) {
    // Sloping ground: every column still starts below it and ends under the track.
    std::vector<float>& h = terrain.heightsForWrite();
    // The ground rises 0.05 per step in i and 0.02 per step in j, so each column stands on a
    // different height.
    for (uint32_t j = 0; j < terrain.size; ++j)
        for (uint32_t i = 0; i < terrain.size; ++i) h[j * terrain.size + i] = 0.05f * float(i) + 0.02f * float(j);
    const TrackPath path = straightPath(161, {60, 14, 100}); // 40 m
    // No index, ride 0 and style 1: bevelled-box columns, three boxes per support.
    const render::MeshData mesh = buildTrackSupports(path, terrain, nullptr, 0, 1);
    // A 40 m path gives targets 3, 9, 15, 21, 27, 33 and 39: seven supports of three boxes each.
    ASSERT_EQ(mesh.vertices.size(), 7 * 3 * kBevelledBoxVertices); // targets 3, 9, .., 39 m
    EXPECT_TRUE(test::isWellFormed(mesh));
    EXPECT_TRUE(test::boxesClosedAndOutward(mesh));
    for (size_t k = 0; k < 7; ++k) {
        const glm::vec3 column = bevelledBoxCentre(mesh, 3 * k);
        // Columns stand at z 97, 91, … 61, going along −z from z 100.
        EXPECT_NEAR(column.z, 100.0f - 3.0f - 6.0f * float(k), 1e-3f);
        const float ground = terrain.heightAt(column.x, column.z);
        const render::MeshData one = bevelledBox(mesh, 3 * k);
        // Each column runs from 0.3 m below its ground up to 12.9, which is 1.1 m under the track.
        // The second box is a footing centred 0.025 m below ground, and the third is centred 1 m
        // under the track.
        EXPECT_NEAR(one.boundsMin().y, ground - 0.3f, 1e-3f);
        EXPECT_NEAR(one.boundsMax().y, 14.0f - 1.1f, 1e-3f);
        const glm::vec3 footing = bevelledBoxCentre(mesh, 3 * k + 1);
        EXPECT_NEAR(footing.y, ground - 0.025f, 1e-3f);
        EXPECT_NEAR(bevelledBoxCentre(mesh, 3 * k + 2).y, 14.0f - 1.0f, 1e-3f);
    }
}

TEST_F(TrackSupports, ChannelSupportsEveryFiveMetres) {
    const TrackPath path = straightPath(161, {60, 10, 100});
    // Scale 0.75 and style 0: each support is a prism column followed by one box.
    const render::MeshData mesh = buildChannelSupports(path, terrain, nullptr, 0, 0.75f, 0);
    // Targets at 3, 8, … 38 m, 5 m apart, give eight supports.
    ASSERT_EQ(mesh.vertices.size(), 8 * (kPrism + kBevelledBoxVertices)); // 3, 8, .., 38 m
    EXPECT_TRUE(test::isWellFormed(mesh));
    // Copies just the first support's box, which comes right after its prism, so it can be
    // measured on its own.
    const render::MeshData bar = [&] {
        render::MeshData b;
        b.vertices.assign(mesh.vertices.begin() + kPrism, mesh.vertices.begin() + kPrism + kBevelledBoxVertices);
        return b;
    }();
    // The bar is 2 × 0.9 × 0.75 = 1.35 m wide with its top at 9.24, and it ends 0.1 m past the
    // support at z 97.
    EXPECT_NEAR(bar.boundsMax().x - bar.boundsMin().x, 2 * 0.9f * 0.75f, 1e-4f);
    EXPECT_NEAR(bar.boundsMax().y, 10.0f - 0.82f + 0.06f, 1e-4f);
    EXPECT_NEAR(bar.boundsMax().z, 97.1f, 1e-4f);
}

TEST_F(TrackSupports, LowOrShortTrackGetsNone) {
    struct Case { size_t samples; float height; bool channel; size_t expected; };
    // Track supports start between 1.49 and 1.51 m of track height, and channel supports between
    // 1.3 and 1.33 m. A 12-sample path is only 2.75 m long, so it never reaches the 3 m target,
    // even at 20 m.
    for (const Case c : {Case{161, 0.5f, false, 0}, Case{161, 1.49f, false, 0}, Case{161, 1.51f, false, 7},
                         Case{161, 1.3f, true, 0}, Case{161, 1.33f, true, 8}, Case{12, 20.0f, false, 0}}) {
        const TrackPath path = straightPath(c.samples, {60, c.height, 100});
        const render::MeshData mesh = c.channel ? buildChannelSupports(path, terrain, nullptr, 0, 0.75f, 1)
                                                : buildTrackSupports(path, terrain, nullptr, 0, 1);
        // Style 1 makes three boxes per track support and two per channel support, so this
        // division gives the support count.
        EXPECT_EQ(mesh.vertices.size() / kBevelledBoxVertices / (c.channel ? 2 : 3), c.expected)
            << c.samples << " samples at " << c.height;
    }
}

TEST_F(TrackSupports, InvertedTrackCarriesNoSupport) {
    // Every support of a loop or corkscrew stands under an upright sample and
    // reaches from below the ground to under the track.
    for (PieceType type : {PieceType::Loop, PieceType::Corkscrew, PieceType::LeftHalfCorkscrew}) {
        const TrackPath path =
            test::ridePath({PieceType::Station, PieceType::Straight, type, PieceType::Straight}, {60, 20, 120}, false);
        std::vector<const TrackSample*> chosen;
        // Records the chosen samples themselves so their orientation and flags can be checked.
        placeTrackSupports(path, 3.0f, 6.0f, 2.75f, [](float, float) { return 0.0f; }, kNeverBlocked,
                           [&](const TrackSample& s) { chosen.push_back(&s); });
        ASSERT_FALSE(chosen.empty());
        for (const TrackSample* s : chosen) {
            // Chosen samples have up.y of at least 0.3 and no station flag.
            EXPECT_GE(s->up.y, 0.3f);
            EXPECT_FALSE(s->flags & kFlagStation);
        }
        const render::MeshData mesh = buildTrackSupports(path, terrain, nullptr, 0, 1);
        EXPECT_EQ(mesh.vertices.size(), chosen.size() * 3 * kBevelledBoxVertices);
        EXPECT_TRUE(test::isWellFormed(mesh));
        EXPECT_TRUE(test::boxesClosedAndOutward(mesh));
        for (size_t k = 0; k < chosen.size(); ++k) {
            // Columns reach from 0.3 m under the flat ground up to the height of the point 1.1 m
            // below the sample along its up vector.
            EXPECT_NEAR(bevelledBox(mesh, 3 * k).boundsMin().y, -0.3f, 1e-4f);
            EXPECT_NEAR(bevelledBox(mesh, 3 * k).boundsMax().y, (chosen[k]->position - 1.1f * chosen[k]->up).y, 1e-4f);
        }
    }
}

TEST(TrackSupportWalk, SlidesToTheNearestUsableSampleAheadFirst) {
    // The target at 3 m is reached at sample 12. Marked samples are unusable:
    // inverted, in a station, or blocked.
    struct Case { const char* what; int first, last; float expected; };
    // Samples are 0.25 m apart. With 11..13 inverted, samples 14 (3.5 m) and 10 (2.5 m) are
    // equally near and the one ahead wins. With 12..20 inverted, sample 11 at 2.75 m is used. A
    // station over 5..14 pushes the support to 15 at 3.75 m. With 0..30 inverted nothing usable is
    // in reach, so only the 9 m support remains.
    const Case cases[] = {
        {"nothing in the way", 1, 0, 3.0f},
        {"inverted around the target", 11, 13, 3.5f},      // 14 and 10 equally near: ahead wins
        {"inverted ahead only", 12, 20, 2.75f},
        {"station", 5, 14, 3.75f},
        {"inverted beyond the search range", 0, 30, -1.0f}, // dropped
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            TrackPath path = straightPath(41, {0, 10, 0}); // 10 m: targets 3 and 9
            for (int k = c.first; k <= c.last; ++k) {
                // Kind 0 marks samples with the station flag or by flipping up and right; kind 1
                // leaves the path untouched and blocks the same distance span instead.
                if (kind == 0 && std::string(c.what) == "station") path.samples[k].flags = kFlagStation;
                else if (kind == 0) path.samples[k].up = {0, -1, 0}, path.samples[k].right = {-1, 0, 0};
            }
            SupportBlockedFn blocked = kNeverBlocked;
            if (kind == 1) // the same samples blocked by another track instead
                blocked = [&c](float, float, float, float, float d) { return d >= 0.25f * c.first && d <= 0.25f * c.last; };
            const std::vector<float> chosen = chosenTrack(path, blocked);
            ASSERT_FALSE(chosen.empty()) << c.what;
            if (c.expected < 0) {
                EXPECT_EQ(chosen.size(), 1u) << c.what;
                EXPECT_FLOAT_EQ(chosen.back(), 9.0f) << c.what;
            } else {
                ASSERT_EQ(chosen.size(), 2u) << c.what;
                EXPECT_FLOAT_EQ(chosen[0], c.expected) << c.what << " kind " << kind;
                // The next target counts from the sample that reached 3 m.
                EXPECT_FLOAT_EQ(chosen[1], 9.0f) << c.what;
            }
        }
    }
}

TEST(TrackSpatialIndex, BlocksOnlyColumnsThroughAnotherTrackBand) {
    // A second track at y 4 running along x from (35, 4, 40) to (55, 4, 40);
    // the column's own closed ride, 40 m long, along z at x 60.
    TrackSpatialIndex index;
    TrackPath other = straightPath(81, {35, 4, 40});
    for (TrackSample& s : other.samples) s.position = {35.0f + s.distance, 4.0f, 40.0f};
    // Ride id 1, which differs from the id 0 passed to blocksSupport.
    index.addPath(other, 1);
    TrackPath own = straightPath(161, {60, 4, 80});
    own.closed = 1;
    // The own ride is id 0 and closed, so along-path distances on it wrap around the loop.
    index.addPath(own, 0);
    // The index stores 41 points from the own 161-sample path and 81 from the other.
    EXPECT_EQ(index.points.size(), 41u + 81u);

    struct Case { const char* what; float x, z, ground, top, distance; bool blocked; };
    // A column is blocked within 2 m of the other track in plan but not at 2.3 m, and only when
    // its span from ground to top crosses the track's height band. Own-ride points block only when
    // they are far along the path from the column's distance, measured around the loop on a closed
    // ride.
    const Case cases[] = {
        {"right under the other track", 50, 40, 0, 8, 3, true},
        {"2 m aside", 50, 42, 0, 8, 3, true},
        {"2.3 m aside", 50, 42.3f, 0, 8, 3, false},
        {"top below its band", 50, 40, 0, 2.5f, 3, false},
        {"standing above its band", 50, 40, 6, 12, 3, false},
        {"own track nearby along the path", 60, 78, 0, 8, 1, false},
        {"own track 10 m on along the path", 60, 70, 0, 8, 0, true},
        {"own track near the other way round", 60, 42, 0, 8, 1, false}, // 38 m on, 2 m back
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.blocksSupport(c.x, c.z, c.ground, c.top, 0.6f, 0, c.distance), c.blocked) << c.what;
}

TEST_F(TrackSupports, ColumnMovesOutOfTheWayOfAnotherRide) {
    // Ride 0 runs high along -z from (50, 10, 50); ride 1 crosses under it at
    // z 47, right where the first column would stand.
    const TrackPath high = straightPath(81, {50, 10, 50});
    TrackPath low = straightPath(81, {40, 4, 47});
    // The positions are rewritten so the low ride runs along +x at z 47, crossing 3 m along the
    // high ride.
    for (TrackSample& s : low.samples) s.position = {40.0f + s.distance, 4.0f, 47.0f};
    TrackSpatialIndex index;
    index.addPath(low, 1);

    std::vector<glm::vec2> freeColumns, movedColumns;
    const render::MeshData free = buildTrackSupports(high, terrain, nullptr, 0, 1, &freeColumns);
    // Same path and style with and without the index. The optional output vector receives each
    // placed column's x and z.
    const render::MeshData moved = buildTrackSupports(high, terrain, &index, 0, 1, &movedColumns);
    ASSERT_GE(free.vertices.size(), 3 * kBevelledBoxVertices);
    ASSERT_EQ(moved.vertices.size(), free.vertices.size());
    // Without the index, the first column stands at the 3 m target, z 47.
    EXPECT_NEAR(bevelledBoxCentre(free, 1).z, 47.0f, 1e-3f);
    // Ahead first, the nearest clear sample is 2.25 m past the crossing.
    EXPECT_NEAR(bevelledBoxCentre(moved, 1).z, 44.75f, 1e-3f);
    // The reported centres are the columns actually placed, one per support.
    ASSERT_EQ(movedColumns.size(), moved.vertices.size() / (3 * kBevelledBoxVertices));
    EXPECT_NEAR(freeColumns[0].y, 47.0f, 1e-3f);
    EXPECT_NEAR(movedColumns[0].x, 50.0f, 1e-3f);
    EXPECT_NEAR(movedColumns[0].y, 44.75f, 1e-3f);
    // The channel test reaches only 1.6 m.
    const render::MeshData channel = buildChannelSupports(high, terrain, &index, 0, 0.75f, 1);
    EXPECT_NEAR(bevelledBoxCentre(channel, 0).z, 50.0f - 3.0f - 1.75f, 1e-3f);
}

TEST(SupportColumn, StyleAndThickness) {
    struct Case { uint8_t style; size_t vertices; };
    // Styles 0 and 7 give the prism and style 1 gives one bevelled box.
    for (const Case c : {Case{0, kPrism}, Case{1, kBevelledBoxVertices}, Case{7, kPrism}}) {
        render::MeshData mesh;
        // A column centred at x 5, z 6, running from −0.3 to 12 with half width 0.22.
        addSupportColumn(mesh, 5, 6, -0.3f, 12, 0.22f, c.style);
        ASSERT_EQ(mesh.vertices.size(), c.vertices) << int(c.style);
        EXPECT_TRUE(test::isWellFormed(mesh));
        // Faces point away from the column's middle at y 5.85, halfway between −0.3 and 12.
        EXPECT_TRUE(test::facesPointAwayFrom(mesh, {5, 5.85f, 6})) << int(c.style);
        EXPECT_NEAR(mesh.boundsMax().x, 5.22f, 1e-5f);
        EXPECT_NEAR(mesh.boundsMin().y, -0.3f, 1e-5f);
        EXPECT_NEAR(mesh.boundsMax().y, 12.0f, 1e-5f);
    }
    render::MeshData none;
    // When the bottom equals the top, no geometry is produced.
    addSupportColumn(none, 0, 0, 3, 3, 0.2f, 0);
    EXPECT_TRUE(none.vertices.empty());

    // Over 25 m the track column is thicker.
    terrain::TerrainGrid terrain(129, 1.0f);
    for (const auto& [height, half] : {std::pair{20.0f, 0.22f}, std::pair{30.0f, 0.32f}}) {
        // Twenty samples are enough to reach the 3 m target. Style 0 puts the prism first, and its
        // x extent gives the half width: 0.22 at 20 m and 0.32 at 30 m.
        const render::MeshData mesh = buildTrackSupports(straightPath(20, {60, height, 60}), terrain, nullptr, 0, 0);
        ASSERT_GE(mesh.vertices.size(), kPrism);
        render::MeshData column;
        column.vertices.assign(mesh.vertices.begin(), mesh.vertices.begin() + kPrism);
        EXPECT_NEAR(column.boundsMax().x - 60.0f, half, 1e-4f) << height;
    }
}

} // namespace
} // namespace zlvr::coasters
