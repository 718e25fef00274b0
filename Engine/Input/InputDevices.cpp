/*
 * Implements the gamepad state, the lookups by id and the operations that span all devices.
 * Writers go through Gamepad::Write, which clamps values and notes button presses; LatchPresses
 * later hands those presses to the frame, and Read combines them with the current state.
 */
#include "Engine/Input/InputDevices.h"

#include "Engine/Core/Mathf.h"

#include <algorithm>

namespace {
// Negative for sticks and triggers, LeftStick being 0 - 4 = -4, so callers must check the range
// before indexing.
int ButtonIndex(GamepadControl c) {
    return static_cast<int>(c) - Gamepad::FirstButton;
}
} // namespace

bool Gamepad::IsDown(GamepadControl c) const {
    const int i = ButtonIndex(c);
    return i >= 0 && i < ButtonCount && buttons[i];
}

bool Gamepad::Pressed(GamepadControl c) const {
    const int i = ButtonIndex(c);
    return i >= 0 && i < ButtonCount && presses.frame[static_cast<size_t>(i)];
}

Vector2 Gamepad::Read(GamepadControl c) const {
    switch (c) {
    case GamepadControl::LeftStick:
        return leftStick;
    case GamepadControl::RightStick:
        return rightStick;
    case GamepadControl::LeftTrigger:
        return {leftTrigger, 0.0f};
    case GamepadControl::RightTrigger:
        return {rightTrigger, 0.0f};
    default:
        return {IsDown(c) || Pressed(c) ? 1.0f : 0.0f, 0.0f};
    }
}

void Gamepad::Write(GamepadControl c, Vector2 v) {
    // Each axis is clamped by itself, so a stick written as (1, 1) keeps a length of about 1.414.
    const Vector2 axes{Mathf::Clamp(v.x, -1.0f, 1.0f), Mathf::Clamp(v.y, -1.0f, 1.0f)};
    switch (c) {
    case GamepadControl::LeftStick:
        leftStick = axes;
        break;
    case GamepadControl::RightStick:
        rightStick = axes;
        break;
    case GamepadControl::LeftTrigger:
        leftTrigger = Mathf::Clamp01(v.x);
        break;
    case GamepadControl::RightTrigger:
        rightTrigger = Mathf::Clamp01(v.x);
        break;
    default: {
        const int i = ButtonIndex(c);
        if (i < 0 || i >= ButtonCount) break;
        const bool on = v.x >= 0.5f;
        // Must run before the new state is stored, since a press is recognised by the old state
        // being up.
        presses.Note(static_cast<size_t>(i), buttons[static_cast<size_t>(i)], on);
        buttons[static_cast<size_t>(i)] = on;
    }
    }
}

void Gamepad::Clear() {
    leftStick = rightStick = Vector2{};
    leftTrigger = rightTrigger = 0.0f;
    buttons.fill(false);
    presses.Clear();
}

const Touch* Touchscreen::Find(int pointerId) const {
    for (const Touch& t : touches)
        if (t.pointerId == pointerId) return &t;
    return nullptr;
}

// The result points into the vector, so adding or removing gamepads can invalidate it. It is null
// for an unknown id.
Gamepad* InputDevices::FindGamepad(int deviceId) {
    auto it = std::find_if(gamepads.begin(), gamepads.end(),
                           [&](const Gamepad& g) { return g.deviceId == deviceId; });
    return it == gamepads.end() ? nullptr : &*it;
}

void InputDevices::LatchPresses() {
    keyboard.presses.Latch();
    mouse.presses.Latch();
    for (Gamepad& g : gamepads)
        g.presses.Latch();
    virtualGamepad.presses.Latch();
}

void InputDevices::Clear() {
    keyboard.Clear();
    // Assigning a new Mouse also resets the position, which Mouse::Clear leaves alone.
    mouse = Mouse{};
    gamepads.clear();
    virtualGamepad.Clear();
    touchscreen.touches.clear();
}
