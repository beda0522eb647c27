#pragma once
// The editing tools' common interface and their per-frame input.
//
// The App keeps one active tool and drives it the same way every frame
// (updateInput, drawOverlay), every fixed tick (update) and in the tool panel
// (drawUi). Tools read keys only when the UI does not want the keyboard and
// the mouse only when the UI does not want the mouse. Main thread only.

#include "engine/platform/InputState.h"

#include <cmath>

namespace zlvr::render {
struct CameraView;
class Renderer;
}

namespace zlvr::game {

struct ToolContext {
    const InputState* input = nullptr;
    const render::CameraView* camera = nullptr;  // the orbit camera's view
    float viewportWidth = 1.0f;
    float viewportHeight = 1.0f;
    bool uiWantsMouse = false;
    bool uiWantsKeyboard = false;
    bool rightClick = false;  // a right click completed this frame
};

class Tool {
public:
    virtual ~Tool() = default;
    virtual const char* name() const = 0;
    virtual const char* hotkeyLabel() const = 0;
    virtual void onActivate() {}
    virtual void onDeactivate() = 0;
    virtual void updateInput(const ToolContext& context) = 0;
    virtual void update(float dt) {}
    virtual void drawUi() = 0;
    virtual void drawOverlay(render::Renderer& renderer) {}
    virtual bool capturesWheel(const InputState& input) const { return false; }
    // False when the tool had nothing to cancel (the App then closes it).
    virtual bool onEscape() = 0;
    virtual bool capturesArrowKeys() const { return false; }
};

inline bool ctrlHeld(const InputState& in) { return in.down(keys::LCtrl) || in.down(keys::RCtrl); }
inline bool altHeld(const InputState& in) { return in.down(keys::LAlt) || in.down(keys::RAlt); }
inline bool shiftHeld(const InputState& in) { return in.down(keys::LShift) || in.down(keys::RShift); }

// How far along the pointer's ray the tools look for ground or a thing, metres.
inline constexpr float kPickRange = 4000.0f;

inline float roundTo(float v, float step) { return std::round(v / step) * step; }

} // namespace zlvr::game
