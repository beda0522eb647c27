#pragma once
// Draws the park's footpaths into the path network.
//
// The player clicks a start point and then one point after another; every
// accepted click lays one straight piece and the drawing goes on from its end
// node. Holding Ctrl bends the next piece through the mouse position. Ends
// snap, in this order of preference, to the 1 m grid (when on), to ride
// entrances and exits within 3 m, to existing nodes and to existing segments
// (split where the piece meets them); a piece also splits every path it
// crosses and joins it there. A right click ends the drawing, or deletes the
// segment under the mouse when nothing is being drawn.
//
// A piece is refused (false, nothing changed) when any of its stretches is
// shorter than 1.5 m in plan or steeper than 0.35, or when a straight piece
// starts and ends on one node. Every accepted piece and every deletion is one
// undo step holding whole copies of the network from before and after
// (restoring one moves its revision past both) plus the terrain chunks that
// levelling touched. The scripted entry points record the same steps as the
// mouse. Main thread only.

#include "game/Tool.h"
#include "paths/PathNetwork.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::terrain { class TerrainGrid; class TerrainRenderer; }
namespace zlvr::paths { class PathRenderer; }

namespace zlvr::game {

class UndoHistory;

class PathTool : public Tool {
public:
    // Where the end of a piece attaches. At most one of `node` and
    // `segmentHit` is set; a free anchor has neither.
    struct Anchor {
        glm::vec3 position{0.0f};
        int32_t node = -1;                          // existing node it snaps to
        std::optional<paths::SegmentHit> segmentHit; // existing segment it lies on
    };

    PathTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer, paths::PathNetwork& network,
             paths::PathRenderer& pathRenderer, UndoHistory& undo);

    const char* name() const override { return "Caminos"; }
    const char* hotkeyLabel() const override { return "P"; }
    void onDeactivate() override;
    void updateInput(const ToolContext& context) override;
    void drawUi() override;
    void drawOverlay(render::Renderer& renderer) override;
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in); }
    // Ends a drawing under way; false when there was none.
    bool onEscape() override;

    // Scripted pieces: the points are put on the terrain and snapped like
    // clicks (without the extra height). False when refused.
    bool placeStraight(glm::vec3 a, glm::vec3 b);
    bool placeCurve(glm::vec3 a, glm::vec3 bend, glm::vec3 b);
    // Removes the segment under the point (and end nodes left bare); false
    // when there is none. The terrain is not touched.
    bool deleteSegmentAt(glm::vec3 point);

    terrain::TerrainGrid* terrain;
    terrain::TerrainRenderer* terrainRenderer;
    paths::PathNetwork* network;
    paths::PathRenderer* pathRenderer;
    UndoHistory* undo;
    float width = 4.0f;            // "Anchura" of new segments, 2..10 m
    uint8_t style = paths::PathStone;
    bool levelTerrain = true;      // "Nivelar terreno"
    bool gridSnap = false;         // "Rejilla (G)": free points on whole metres
    float extraHeight = 0.0f;      // metres added to free points (raised walkways)
    std::optional<Anchor> strokeStart; // where the next piece starts; empty when idle
    std::optional<Anchor> cursor;      // anchor under the mouse this frame
    std::optional<paths::SegmentHit> hoveredSegment; // marked for deletion
    bool previewValid = false;
    std::optional<Anchor> curveEnd;    // end of the curved piece while Ctrl is held
    std::vector<glm::vec3> curvePoints;
    // Entrance and exit points of every ride with a queue; set by the App.
    std::function<std::vector<glm::vec3>()> accessPoints;

private:
    Anchor makeAnchor(glm::vec3 point, bool applyExtraHeight) const;
    uint32_t resolveAnchor(const Anchor& anchor);
    std::vector<glm::vec3> curvePolyline(const Anchor& from, const Anchor& to, glm::vec3 bend) const;
    bool validatePolyline(const std::vector<glm::vec3>& points) const;
    bool commitStraight(const Anchor& a, const Anchor& b);
    bool commitPolyline(const Anchor& a, const Anchor& b, const std::vector<glm::vec3>& points);
    // Adds the closures that swap between `before` and the live network as
    // it is now, then commits the open step.
    void finishNetworkStep(std::shared_ptr<const paths::PathNetwork> before);
    glm::vec3 onGround(glm::vec3 p) const;
};

} // namespace zlvr::game
