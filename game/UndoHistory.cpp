/*
 * Keeps the undo and redo stacks. A step opens with begin, gathers terrain chunk snapshots through
 * recordTerrain and paired closures through add, and closes with commit. commit snapshots the same
 * chunks again as the after state, empties the redo stack, and drops the oldest steps beyond the
 * step limit or byte budget. undo writes the before snapshots back and runs the undo closures in
 * reverse, while redo writes the after snapshots and runs the redo closures in order. Both do
 * nothing while a step is open.
 */
#include "game/UndoHistory.h"

#include <algorithm>

namespace zlvr::game {

namespace {

// Negative chunk indices are cast through uint32_t, so every (cx, cz) pair gets its own key, with
// cz in the high half.
uint64_t chunkKey(int32_t cx, int32_t cz) {
    return (uint64_t(uint32_t(cz)) << 32) | uint64_t(uint32_t(cx));
}

// An empty rectangle does not count, so a default empty total grows to exactly the chunks written.
terrain::SampleRect unite(const terrain::SampleRect& a, const terrain::SampleRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.z0, b.z0), std::max(a.x1, b.x1), std::max(a.z1, b.z1)};
}

} // namespace

// This is an estimate rather than the exact memory: 256 per step plus 4 for every stored height
// and splat value in both snapshot lists.
uint64_t UndoStep::byteSize() const {
    uint64_t size = 256;
    for (const auto* list : {&before, &after})
        for (const TerrainChunkSnapshot& s : *list) size += 4 * uint64_t(s.heights.size() + s.splat.size());
    return size;
}

UndoHistory::UndoHistory(int32_t chunkSize, uint64_t maxSteps, uint64_t byteBudget)
    : chunkSize(std::max(1, chunkSize)), maxSteps(maxSteps), byteBudget(byteBudget) {}

// Bounds are inclusive and a chunk's last row is the next chunk's first. With chunkSize 32, chunk
// 1 covers samples 32..64, clamped to the grid's last sample.
terrain::SampleRect UndoHistory::chunkBounds(const terrain::TerrainGrid& grid, int32_t cx, int32_t cz) const {
    const int64_t last = int64_t(grid.size) - 1;
    const int64_t s = chunkSize;
    terrain::SampleRect r;
    r.x0 = int32_t(std::max<int64_t>(0, cx * s));
    r.z0 = int32_t(std::max<int64_t>(0, cz * s));
    r.x1 = int32_t(std::min<int64_t>(last, (cx + 1) * s));
    r.z1 = int32_t(std::min<int64_t>(last, (cz + 1) * s));
    return r;
}

TerrainChunkSnapshot UndoHistory::capture(const terrain::TerrainGrid& grid, int32_t cx, int32_t cz) const {
    TerrainChunkSnapshot snap;
    snap.chunkX = cx;
    snap.chunkZ = cz;
    const terrain::SampleRect r = chunkBounds(grid, cx, cz);
    if (r.empty()) return snap;
    const size_t count = size_t(r.x1 - r.x0 + 1) * size_t(r.z1 - r.z0 + 1);
    snap.heights.reserve(count);
    snap.splat.reserve(count);
    for (int32_t z = r.z0; z <= r.z1; ++z) {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            const size_t i = size_t(z) * grid.size + size_t(x);
            snap.heights.push_back(grid.heights[i]);
            const uint8_t* w = &grid.splat[i * 4];
            // The four splat weights of a sample are packed into one word, with w[0] in the lowest
            // byte. writeBack unpacks them in the same order.
            snap.splat.push_back(uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24);
        }
    }
    return snap;
}

terrain::SampleRect UndoHistory::writeBack(terrain::TerrainGrid& grid,
                                           const std::vector<TerrainChunkSnapshot>& chunks) const {
    terrain::SampleRect total;
    for (const TerrainChunkSnapshot& snap : chunks) {
        const terrain::SampleRect r = chunkBounds(grid, snap.chunkX, snap.chunkZ);
        if (r.empty()) continue;
        // The history is cleared whenever the park (and so the grid's size)
        // changes; a snapshot that no longer fits its chunk is left alone
        // rather than read past its end.
        const size_t count = size_t(r.x1 - r.x0 + 1) * size_t(r.z1 - r.z0 + 1);
        // A snapshot that no longer fits its chunk is left alone rather than read past its end.
        if (snap.heights.size() != count || snap.splat.size() != count) continue;
        size_t k = 0;
        for (int32_t z = r.z0; z <= r.z1; ++z) {
            for (int32_t x = r.x0; x <= r.x1; ++x, ++k) {
                grid.setHeight(x, z, snap.heights[k]);
                const uint32_t w = snap.splat[k];
                grid.setSplat(x, z, uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
            }
        }
        total = unite(total, r);
    }
    return total;
}

// Starting a step discards any pending step that was never committed, along with its snapshots.
void UndoHistory::begin(std::string label) {
    pending = UndoStep();
    pending.label = std::move(label);
    capturedChunks.clear();
    open = true;
}

void UndoHistory::recordTerrain(const terrain::TerrainGrid& grid, const terrain::SampleRect& rect) {
    if (!open || rect.empty()) return;
    // Coordinates are clamped at 0 before dividing. With chunkSize 32, a rectangle from x 30 to 40
    // touches chunks 0 and 1.
    const int32_t cz0 = std::max(0, rect.z0) / chunkSize, cz1 = std::max(0, rect.z1) / chunkSize;
    const int32_t cx0 = std::max(0, rect.x0) / chunkSize, cx1 = std::max(0, rect.x1) / chunkSize;
    for (int32_t cz = cz0; cz <= cz1; ++cz)
        for (int32_t cx = cx0; cx <= cx1; ++cx)
            if (capturedChunks.insert(chunkKey(cx, cz)).second) pending.before.push_back(capture(grid, cx, cz));
}

void UndoHistory::add(std::function<void()> undo, std::function<void()> redo) {
    // Closures added outside an open step are dropped.
    if (!open) return;
    pending.undoActions.push_back(std::move(undo));
    pending.redoActions.push_back(std::move(redo));
}

void UndoHistory::commit(const terrain::TerrainGrid& grid) {
    if (!open) return;
    open = false;
    capturedChunks.clear();
    // A step with no terrain and no closures is discarded, so a click that changed nothing leaves
    // no entry.
    if (pending.before.empty() && pending.undoActions.empty()) {
        pending = UndoStep();
        return;
    }
    pending.after.reserve(pending.before.size());
    for (const TerrainChunkSnapshot& s : pending.before) pending.after.push_back(capture(grid, s.chunkX, s.chunkZ));

    byteTotal += pending.byteSize();
    done.push_back(std::move(pending));
    pending = UndoStep();

    // A new step makes the redo history unreachable, so its bytes are subtracted and it is
    // cleared.
    for (const UndoStep& s : undone) byteTotal -= s.byteSize();
    undone.clear();

    // The oldest steps go first. A single step larger than the budget is itself removed at once.
    while (!done.empty() && (done.size() > maxSteps || byteTotal > byteBudget)) {
        byteTotal -= done.front().byteSize();
        done.pop_front();
    }
}

terrain::SampleRect UndoHistory::undo(terrain::TerrainGrid& grid) {
    if (open || done.empty()) return {};
    UndoStep step = std::move(done.back());
    done.pop_back();
    const terrain::SampleRect rect = writeBack(grid, step.before);
    // Undo closures run newest first, the reverse of the order they were added.
    for (auto it = step.undoActions.rbegin(); it != step.undoActions.rend(); ++it)
        if (*it) (*it)();
    undone.push_back(std::move(step));
    // The rewritten rectangle is returned so the caller can mark it dirty. It is empty when no
    // snapshot was written.
    return rect;
}

terrain::SampleRect UndoHistory::redo(terrain::TerrainGrid& grid) {
    if (open || undone.empty()) return {};
    UndoStep step = std::move(undone.back());
    undone.pop_back();
    const terrain::SampleRect rect = writeBack(grid, step.after);
    for (auto& action : step.redoActions)
        if (action) action();
    done.push_back(std::move(step));
    return rect;
}

// Empties both stacks and any open step and resets the byte total.
void UndoHistory::clear() {
    done.clear();
    undone.clear();
    pending = UndoStep();
    capturedChunks.clear();
    open = false;
    byteTotal = 0;
}

} // namespace zlvr::game
