#pragma once
// The colours and column widths the coaster tool's panels share.

#include <imgui.h>

namespace zlvr::game {

inline const ImVec4 kInfo(0.55f, 1.0f, 0.7f, 1.0f);
inline const ImVec4 kWarning(1.0f, 0.55f, 0.4f, 1.0f);

// Two buttons side by side fill the row; one fills it alone.
inline float halfWidth() { return (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f; }
inline float fullWidth() { return ImGui::GetContentRegionAvail().x; }

} // namespace zlvr::game
