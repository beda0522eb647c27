#include "game/CoasterTool.h"

namespace zlvr::game {

void CoasterTool::drawUi() {}

} // namespace zlvr::game
