#pragma once
// The "Ajustes" window: performance readout, day clock, image quality and
// effects, sound, shadows and camera. App::drawSettingsWindow
// (SettingsWindow.cpp) binds every control to the live value it edits;
// nothing here is saved except the day clock, which belongs to the park.

#include "engine/platform/FrameTiming.h"
#include "engine/render/RenderSettings.h"

#include <string>

namespace zlvr {

// The people renderer's near-detail radius for a quality preset, metres:
// 11 for "Alta", 16 for "Máxima", 0 (off) for the others.
float nearRadiusForQuality(render::Quality quality);

// The vegetation renderer's distance scale for a preset's detail distance.
float vegetationScaleForDetail(float detailDistance);

// One line of the profiler table: "%-24s %6.2f  (pico %.1f)".
std::string profilerLine(const ProfileSection& section);

// The frame-rate cap the settings window allows, 30..360.
inline constexpr int kMinFpsCap = 30;
inline constexpr int kMaxFpsCap = 360;
int clampFpsCap(int fps);

} // namespace zlvr
