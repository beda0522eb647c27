// The undo history: terrain chunk snapshots, closures, the open-step rules,
// the step and byte limits and the labels the App shows.
#include "game/UndoHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zlvr::game {
namespace {

using terrain::SampleRect;
using terrain::TerrainGrid;

// 129 samples per side: with 64-cell chunks, chunks 0 and 1 are full
// (65 x 65 samples) and chunk 2 is the last row or column alone.
TerrainGrid rampGrid() {
    // Heights change along both axes, so a sample restored to the wrong place would not match.
    TerrainGrid grid(129);
    for (int32_t z = 0; z < 129; ++z)
        for (int32_t x = 0; x < 129; ++x) grid.setHeight(x, z, 0.1f * float(x) - 0.05f * float(z));
    return grid;
}

// The rectangle is inclusive. The last splat channel is set from x, so splat restores are checked
// sample by sample too.
void bump(TerrainGrid& grid, const SampleRect& r, float by) {
    for (int32_t z = r.z0; z <= r.z1; ++z)
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            grid.setHeight(x, z, grid.sampleHeight(x, z) + by);
            grid.setSplat(x, z, 10, 20, 30, uint8_t(x));
        }
}

void expectSameGround(const TerrainGrid& a, const TerrainGrid& b) {
    ASSERT_EQ(a.heights.size(), b.heights.size());
    EXPECT_TRUE(a.heights == b.heights);
    EXPECT_TRUE(a.splat == b.splat);
}

// A step holding one full chunk: 256 bytes per step plus before and after snapshots of 65 × 65
// samples at 8 bytes each, 256 + 2 × 33 800 = 67 856.
constexpr uint64_t kFullChunkStep = 256 + 2 * 65 * 65 * 8;

TEST(UndoHistory, TerrainStepUndoesAndRedoesExactlyWithRevisionsRaised) {
    TerrainGrid grid = rampGrid();
    const TerrainGrid original = grid;
    UndoHistory history(64, 100);

    history.begin("Subir");
    // x 60..70 reaches both chunk 0 (samples 0..64) and chunk 1 (64..128), so both are
    // snapshotted.
    const SampleRect edit{60, 10, 70, 12}; // straddles chunks (0,0) and (1,0)
    history.recordTerrain(grid, edit);
    bump(grid, edit, 2.0f);
    history.commit(grid);
    const TerrainGrid committed = grid;

    ASSERT_TRUE(history.canUndo());
    EXPECT_EQ(history.undoLabel(), "Subir");
    EXPECT_EQ(history.bytes(), 256 + 2 * (65 * 65 * 8 + 65 * 65 * 8));

    uint64_t rev = grid.revision;
    // The returned rectangle covers the restored chunks whole, not just the edited rows.
    SampleRect r = history.undo(grid);
    expectSameGround(grid, original);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.z0, 0);
    EXPECT_EQ(r.x1, 128);
    EXPECT_EQ(r.z1, 64);
    EXPECT_EQ(grid.revision, rev + 2 * 2 * 65 * 65); // two per written sample
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.redoLabel(), "Subir");

    rev = grid.revision;
    r = history.redo(grid);
    expectSameGround(grid, committed);
    EXPECT_EQ(r.x1, 128);
    EXPECT_GT(grid.revision, rev);
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.canUndo());
}

TEST(UndoHistory, ClosuresRunBackwardsOnUndoAndForwardsOnRedo) {
    TerrainGrid grid(17);
    UndoHistory history(8, 100);
    std::vector<std::string> log;
    history.begin("Camino");
    // Undo runs the closures in reverse order of add; redo runs them in order.
    history.add([&] { log.push_back("u1"); }, [&] { log.push_back("r1"); });
    history.add([&] { log.push_back("u2"); }, [&] { log.push_back("r2"); });
    history.commit(grid);

    const uint64_t rev = grid.revision;
    const SampleRect r = history.undo(grid);
    // Empty means x1 < x0, here 0 and −1.
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, -1);
    EXPECT_EQ(grid.revision, rev); // no terrain in the step
    history.redo(grid);
    EXPECT_EQ(log, (std::vector<std::string>{"u2", "u1", "r1", "r2"}));
    // Closures add no bytes; the step costs only its fixed 256.
    EXPECT_EQ(history.bytes(), 256u);
}

TEST(UndoHistory, OpenStepBlocksUndoAndRedoAndAddWhileClosedIsIgnored) {
    TerrainGrid grid(17);
    UndoHistory history(8, 100);
    int undone = 0, redone = 0;
    // With no step open, add and commit do nothing.
    history.add([&] { ++undone; }, [&] { ++redone; }); // closed: dropped
    history.commit(grid);                               // closed: nothing
    EXPECT_FALSE(history.canUndo());

    for (int i = 0; i < 2; ++i) {
        history.begin(i == 0 ? "A" : "B");
        history.add([&] { ++undone; }, [&] { ++redone; });
        history.commit(grid);
    }
    history.undo(grid);
    ASSERT_TRUE(history.canRedo());

    // While C is open, undo and redo return empty rectangles and run no closures; only B's first
    // undo has run.
    history.begin("C");
    EXPECT_TRUE(history.stepOpen());
    EXPECT_TRUE(history.undo(grid).empty());
    EXPECT_TRUE(history.redo(grid).empty());
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(redone, 0);
    EXPECT_EQ(history.undoCount(), 1u);
    EXPECT_EQ(history.redoCount(), 1u);

    // A step that recorded nothing is not kept and the redo stack survives.
    history.commit(grid);
    EXPECT_FALSE(history.stepOpen());
    EXPECT_EQ(history.undoCount(), 1u);
    EXPECT_EQ(history.redoLabel(), "B");
}

TEST(UndoHistory, CommittingAfterUndosEmptiesTheRedoStack) {
    TerrainGrid grid(17);
    UndoHistory history(8, 100);
    for (const char* label : {"A", "B", "C"}) {
        history.begin(label);
        history.add([] {}, [] {});
        history.commit(grid);
    }
    // B and C are now on the redo stack.
    history.undo(grid);
    history.undo(grid);
    EXPECT_EQ(history.redoCount(), 2u);
    EXPECT_EQ(history.undoLabel(), "A");

    history.begin("D");
    history.add([] {}, [] {});
    // Committing D discards them, so the bytes count only A and D.
    history.commit(grid);
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.redo(grid).empty());
    EXPECT_EQ(history.undoLabel(), "D");
    EXPECT_EQ(history.bytes(), 2u * 256u);
}

TEST(UndoHistory, KeepsOnlyTheNewestHundredSteps) {
    TerrainGrid grid(17);
    UndoHistory history(64, 100);
    std::vector<int> undoneSteps;
    // 101 steps against a limit of 100, so the oldest is dropped.
    for (int i = 0; i < 101; ++i) {
        history.begin("paso " + std::to_string(i));
        history.add([&, i] { undoneSteps.push_back(i); }, [] {});
        history.commit(grid);
    }
    EXPECT_EQ(history.undoCount(), 100u);
    EXPECT_EQ(history.bytes(), 100u * 256u);
    while (history.canUndo()) history.undo(grid);
    // Undo runs newest first, from 100 down to 1.
    ASSERT_EQ(undoneSteps.size(), 100u);
    EXPECT_EQ(undoneSteps.back(), 1); // step 0 is gone
}

TEST(UndoHistory, OverlappingRecordsCaptureEachChunkOnceAtFirstTouch) {
    TerrainGrid grid = rampGrid();
    const TerrainGrid original = grid;
    UndoHistory history(64, 100);
    history.begin("Suavizar");
    for (int tick = 0; tick < 5; ++tick) {
        // Each rectangle stays inside chunk (0, 0) and overlaps the one before.
        const SampleRect r{10 + tick, 10, 30 + tick, 20};
        history.recordTerrain(grid, r);
        bump(grid, r, 0.5f);
    }
    history.commit(grid);
    // The before snapshot is taken at the first record, while the ramp is still untouched, so undo
    // restores it despite the five bumps.
    EXPECT_EQ(history.bytes(), kFullChunkStep); // one chunk, before and after
    history.undo(grid);
    expectSameGround(grid, original);
}

TEST(UndoHistory, BeginWhileOpenDropsTheUnfinishedStep) {
    TerrainGrid grid = rampGrid();
    UndoHistory history(64, 100);
    bool firstUndone = false;
    history.begin("A");
    history.recordTerrain(grid, {0, 0, 5, 5});
    bump(grid, {0, 0, 5, 5}, 1.0f);
    history.add([&] { firstUndone = true; }, [] {});
    const TerrainGrid afterFirst = grid;

    // Beginning B drops A without undoing it.
    history.begin("B");
    history.add([] {}, [] {});
    history.commit(grid);
    history.undo(grid);
    EXPECT_FALSE(firstUndone);
    expectSameGround(grid, afterFirst); // A's terrain change stays
    EXPECT_FALSE(history.canUndo());
}

TEST(UndoHistory, StepsOverTheByteBudgetGoOldestFirstEvenTheNewest) {
    TerrainGrid grid = rampGrid();
    // Budget: two full-chunk steps plus one closure step, 2 × 67 856 + 256 = 135 968 bytes.
    UndoHistory history(64, 100, 2 * kFullChunkStep + 256);
    auto terrainStep = [&](const char* label, SampleRect r) {
        history.begin(label);
        history.recordTerrain(grid, r);
        bump(grid, r, 1.0f);
        history.commit(grid);
    };
    terrainStep("A", {0, 0, 10, 10});
    terrainStep("B", {0, 0, 10, 10});
    EXPECT_EQ(history.undoCount(), 2u);
    history.begin("C");
    history.add([] {}, [] {});
    history.commit(grid);
    EXPECT_EQ(history.undoCount(), 3u);
    // A total exactly at the budget is kept.
    EXPECT_EQ(history.bytes(), 2 * kFullChunkStep + 256);

    // D pushes the total over the budget, and dropping A brings it back to exactly the budget.
    terrainStep("D", {0, 0, 10, 10}); // over budget: A goes
    EXPECT_EQ(history.undoCount(), 3u);
    EXPECT_EQ(history.bytes(), 2 * kFullChunkStep + 256);

    // Three full chunks alone exceed the budget: everything goes.
    terrainStep("E", {0, 0, 128, 10});
    // E spans chunk columns 0, 1 and 2: 256 + 2 × (4225 + 4225 + 65) × 8 = 136 496 bytes, over 135
    // 968 alone, so it goes along with B, C and D.
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.bytes(), 0u);
}

TEST(UndoHistory, RedoStackBytesAreReleasedAndClearResetsEverything) {
    TerrainGrid grid = rampGrid();
    UndoHistory history(64, 100);
    history.begin("A");
    history.recordTerrain(grid, {0, 0, 3, 3});
    history.commit(grid);
    history.undo(grid);
    // Undone steps keep their bytes until the redo stack is emptied.
    EXPECT_EQ(history.bytes(), kFullChunkStep); // undone steps still count

    history.begin("B");
    history.add([] {}, [] {});
    history.commit(grid);
    // Committing B empties the redo stack and frees A's snapshots.
    EXPECT_EQ(history.bytes(), 256u);

    history.begin("C");
    // clear also closes the open step C.
    history.clear();
    EXPECT_FALSE(history.stepOpen());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.bytes(), 0u);
    EXPECT_EQ(history.undoLabel(), "");
}

TEST(UndoHistory, EdgeChunksHoldOnlyTheSamplesInsideTheGrid) {
    TerrainGrid grid = rampGrid();
    UndoHistory history(64, 100);
    history.begin("Bajar");
    // Chunk (2, 2) holds only sample (128, 128): before and after snapshots of one 8-byte sample.
    history.recordTerrain(grid, {128, 128, 128, 128}); // chunk (2, 2): one sample
    // The bump covers more than was recorded.
    bump(grid, {120, 120, 128, 128}, -1.0f);
    history.commit(grid);
    EXPECT_EQ(history.bytes(), 256u + 2u * 8u);
    // The rectangle is the snapshotted chunk, starting at 128. (127, 127) lies in chunk (1, 1),
    // which was never recorded, so it stays lowered.
    const SampleRect r = history.undo(grid);
    EXPECT_EQ(r.x0, 128);
    EXPECT_EQ(r.z1, 128);
    EXPECT_FLOAT_EQ(grid.sampleHeight(128, 128), 0.1f * 128 - 0.05f * 128);
    EXPECT_FLOAT_EQ(grid.sampleHeight(127, 127), 0.1f * 127 - 0.05f * 127 - 1.0f); // outside the snapshot
}

} // namespace
} // namespace zlvr::game
