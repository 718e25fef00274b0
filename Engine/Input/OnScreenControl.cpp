/*
 * Resolves the path to a gamepad control once, then forwards values to the virtual gamepad for as
 * long as that control is set. A remembered non-zero write decides whether a rest value is still
 * owed.
 */
#include "Engine/Input/OnScreenControl.h"

#include "Engine/Core/Log.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/InputControl.h"

OnScreenControl::OnScreenControl(std::string controlPath) {
    SetControlPath(std::move(controlPath));
}

void OnScreenControl::SetControlPath(std::string controlPath) {
    // Comes before control is replaced, because the rest value must go to the old control.
    Rest();
    path = std::move(controlPath);
    control.reset();
    const std::optional<InputControl> c = InputControl::Resolve(path, "an on-screen control");
    if (!c) return;
    if (c->device != InputControl::Device::Gamepad) {
        Log::Errorf("INPUT on-screen control path \"{}\" is not a gamepad control; it writes nothing", path);
        return;
    }
    control = static_cast<GamepadControl>(c->index);
}

void OnScreenControl::SendValue(Vector2 v) {
    if (!control) return;
    const bool rest = v == Vector2{};
    // Zero passes even while inactive, so a late release still lands.
    if (!rest && !IsActiveAndEnabled()) return;
    Input::Devices().virtualGamepad.Write(*control, v);
    moved = !rest;
}

void OnScreenControl::OnDisable() {
    Rest();
}

void OnScreenControl::Rest() {
    if (moved && control) Input::Devices().virtualGamepad.Write(*control, {});
    moved = false;
}
