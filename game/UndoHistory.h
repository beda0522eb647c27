#pragma once
// Named undo steps of the park's edits.
//
// Stand-in until the editing tools land: it records nothing, so there is never
// a step to undo or redo, and undo/redo change nothing.

#include "terrain/TerrainGrid.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zlvr::game {

class UndoHistory {
public:
    UndoHistory(int32_t terrainChunkSize, uint64_t maxSteps) : chunkSize(terrainChunkSize), maxSteps(maxSteps) {}

    void begin(const std::string& label) {}
    void recordTerrain(const terrain::SampleRect& rect) {}
    void add(std::function<void()> undo, std::function<void()> redo) {}
    void commit(terrain::TerrainGrid& terrain) {}

    terrain::SampleRect undo(terrain::TerrainGrid& terrain) { return {}; }
    terrain::SampleRect redo(terrain::TerrainGrid& terrain) { return {}; }
    bool canUndo() const { return false; }
    bool canRedo() const { return false; }
    bool stepOpen() const { return false; }
    std::string undoLabel() const { return {}; }
    std::string redoLabel() const { return {}; }
    void clear() {}

    int32_t chunkSize;
    uint64_t maxSteps;
    uint64_t byteTotal = 0;  // snapshot bytes held by all done and undone steps
};

} // namespace zlvr::game
