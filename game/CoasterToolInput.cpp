#include "game/CoasterTool.h"

namespace zlvr::game {

void CoasterTool::onDeactivate() {}
void CoasterTool::updateInput(const ToolContext&) {}
void CoasterTool::drawOverlay(render::Renderer&) {}
bool CoasterTool::capturesWheel(const InputState&) const { return false; }
bool CoasterTool::onEscape() { return false; }

} // namespace zlvr::game
