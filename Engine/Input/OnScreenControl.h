#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector2.h"
#include "Engine/Input/InputDevices.h"
#include "Engine/UI/PointerHandlers.h"

#include <optional>
#include <string>

/// A touch control that writes one control of the virtual gamepad, chosen by a gamepad control path
/// ("<Gamepad>/leftStick", "<Gamepad>/buttonSouth", ...), so that actions bound to "<Gamepad>/..."
/// read it like a real pad. When it is disabled or destroyed, or its path changes, it puts the control
/// back to rest (0) if it had moved it, so nothing stays held. While inactive it writes nothing but
/// that rest value.
class OnScreenControl : public Component {
public:
    explicit OnScreenControl(std::string controlPath);

    const std::string& ControlPath() const { return path; }
    void SetControlPath(std::string controlPath);

    void SendValue(Vector2 v);
    void SendValue(float v) { SendValue(Vector2{v, 0.0f}); }

    void OnDisable() override;

private:
    void Rest();

    std::string path;
    std::optional<GamepadControl> control;
    /// this control last wrote a non-zero value
    bool moved = false;
};

/// An on-screen button: a press writes 1, a release 0, whether they come from the UI event system
/// or are called directly. Presses are not tied to a pointer id; any release lets it go.
class OnScreenButton : public OnScreenControl, public IPointerDownHandler, public IPointerUpHandler {
public:
    using OnScreenControl::OnScreenControl;

    void PointerDown() { SendValue(1.0f); }
    void PointerUp() { SendValue(0.0f); }
    void OnPointerDown(PointerEventData&) override { PointerDown(); }
    void OnPointerUp(PointerEventData&) override { PointerUp(); }
};
