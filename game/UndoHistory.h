#pragma once
// Named undo steps of the park's edits.
//
// One edit is one step: begin(label), recordTerrain(grid, rect) before every
// terrain change, the change itself, add(undo, redo) for everything that is
// not terrain, commit(grid). Terrain is kept as square chunks of `chunkSize`
// cells (neighbouring chunks share their border samples), captured once per
// step as they were before the step first touched them and again at commit.
// Closures own what they restore (shared snapshots or record copies) and are
// released with their step.
//
// Undo and redo act only while no step is open and return the union of the
// terrain samples they wrote ({0, 0, -1, -1} when none), for the terrain
// renderer; every sample written raises the grid's revision by two. At most
// `maxSteps` committed steps and `byteBudget` bytes of snapshots are kept; the
// oldest go first, even the newest step when it alone is over the budget.
// Calls in the wrong state are ignored; nothing fails. Main thread only.

#include "terrain/TerrainGrid.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace zlvr::game {

// One chunk's samples, row by row (z outer, x inner); splat words hold the
// grass, dirt, rock and sand bytes from the low byte up.
struct TerrainChunkSnapshot {
    int32_t chunkX = 0;
    int32_t chunkZ = 0;
    std::vector<float> heights;
    std::vector<uint32_t> splat;
};

struct UndoStep {
    std::string label;
    std::vector<TerrainChunkSnapshot> before; // capture order
    std::vector<TerrainChunkSnapshot> after;  // same chunks, as committed
    std::vector<std::function<void()>> undoActions;
    std::vector<std::function<void()>> redoActions;

    UndoStep() = default;
    UndoStep(UndoStep&&) = default;
    UndoStep& operator=(UndoStep&&) = default;
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

    // Bookkeeping size: 256 plus 4 bytes per stored height and splat word.
    uint64_t byteSize() const;
};

inline constexpr uint64_t kUndoByteBudget = 268435456; // 256 MiB

class UndoHistory {
public:
    UndoHistory(int32_t chunkSize, uint64_t maxSteps, uint64_t byteBudget = kUndoByteBudget);

    // Starts a step; an unfinished one is dropped (its terrain changes stay).
    void begin(std::string label);
    // Captures the chunks under `rect` not yet captured in this step.
    void recordTerrain(const terrain::TerrainGrid& grid, const terrain::SampleRect& rect);
    void add(std::function<void()> undo, std::function<void()> redo);
    // Ends the step; one that recorded nothing is not kept and leaves the
    // redo stack alone, any other empties it.
    void commit(const terrain::TerrainGrid& grid);

    terrain::SampleRect undo(terrain::TerrainGrid& grid);
    terrain::SampleRect redo(terrain::TerrainGrid& grid);
    void clear();

    bool canUndo() const { return !done.empty(); }
    bool canRedo() const { return !undone.empty(); }
    bool stepOpen() const { return open; }
    // Label of the step the next undo (redo) takes back; empty when none.
    std::string undoLabel() const { return done.empty() ? std::string() : done.back().label; }
    std::string redoLabel() const { return undone.empty() ? std::string() : undone.back().label; }
    size_t undoCount() const { return done.size(); }
    size_t redoCount() const { return undone.size(); }
    // Bytes held by the committed and undone steps.
    uint64_t bytes() const { return byteTotal; }

    const int32_t chunkSize;
    const uint64_t maxSteps;
    const uint64_t byteBudget;

private:
    // Sample bounds of chunk (cx, cz), clamped to the grid; empty when none.
    terrain::SampleRect chunkBounds(const terrain::TerrainGrid& grid, int32_t cx, int32_t cz) const;
    TerrainChunkSnapshot capture(const terrain::TerrainGrid& grid, int32_t cx, int32_t cz) const;
    terrain::SampleRect writeBack(terrain::TerrainGrid& grid, const std::vector<TerrainChunkSnapshot>& chunks) const;

    std::deque<UndoStep> done;   // oldest at the front
    std::vector<UndoStep> undone; // next to redo at the back
    UndoStep pending;
    std::unordered_set<uint64_t> capturedChunks;
    bool open = false;
    uint64_t byteTotal = 0;
};

} // namespace zlvr::game
