#pragma once
#include "Engine/Core/Vector2.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Input devices as plain state. A platform adapter (SdlInput) writes them from its events; tests and
// on-screen controls write them directly. Screen positions are pixels with the origin at the bottom
// left and y up.

/// Physical key positions (a US layout names them), whatever the active layout prints on them.
// clang-format off
enum class Key : uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Space, Enter, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Count
};
// clang-format on

struct Keyboard {
    std::array<bool, static_cast<size_t>(Key::Count)> down{};

    bool IsDown(Key k) const { return down[static_cast<size_t>(k)]; }
    void Set(Key k, bool on) { down[static_cast<size_t>(k)] = on; }
    void Clear() { down.fill(false); }
};

enum class MouseButton : uint8_t { Left, Right, Middle, Count };

struct Mouse {
    /// pointer position, pixels from the bottom-left corner of the window
    Vector2 position;
    std::array<bool, static_cast<size_t>(MouseButton::Count)> buttons{};
    /// The left button's current press landed on the UI, which takes it as a pointer: bindings read
    /// the button as up until it is released, so a click on an on-screen button is not also a boost.
    bool leftOnUi = false;

    bool IsDown(MouseButton b) const { return buttons[static_cast<size_t>(b)]; }
    /// What an input binding sees of the button.
    bool BindingDown(MouseButton b) const { return IsDown(b) && !(b == MouseButton::Left && leftOnUi); }
    void Set(MouseButton b, bool on) { buttons[static_cast<size_t>(b)] = on; }
    void Clear() {
        buttons.fill(false);
        leftOnUi = false;
    }
};

/// Every control a gamepad offers, in one numbering: the two-axis sticks, the 0..1 triggers, then the
/// buttons.
// clang-format off
enum class GamepadControl : uint8_t {
    LeftStick, RightStick,
    LeftTrigger, RightTrigger,
    ButtonSouth, ButtonEast, ButtonWest, ButtonNorth,
    LeftShoulder, RightShoulder,
    Start, Select,
    Count
};
// clang-format on

struct Gamepad {
    static constexpr int FirstButton = static_cast<int>(GamepadControl::ButtonSouth);
    static constexpr int ButtonCount = static_cast<int>(GamepadControl::Count) - FirstButton;

    /// the platform's id of the device; -1 for the virtual gamepad
    int deviceId = -1;
    std::string name;
    /// x right, y up, each axis -1..1
    Vector2 leftStick, rightStick;
    /// 0 released .. 1 fully pulled
    float leftTrigger = 0.0f, rightTrigger = 0.0f;
    std::array<bool, ButtonCount> buttons{};

    bool IsDown(GamepadControl c) const;
    /// The control as a value: (x, y) for a stick, (value, 0) for a trigger or a button (0 or 1).
    Vector2 Read(GamepadControl c) const;
    /// Writes a control: a stick takes v clamped to -1..1 per axis, a trigger v.x clamped to 0..1, a
    /// button is held when v.x >= 0.5.
    void Write(GamepadControl c, Vector2 v);
    /// Everything released and centred.
    void Clear();
};

/// One finger on a touch screen.
struct Touch {
    /// small pointer id handed out when the finger went down; never the mouse's id
    int pointerId = 0;
    /// pixels from the bottom-left corner
    Vector2 position;
    Vector2 pressPosition;
};

struct Touchscreen {
    std::vector<Touch> touches;

    const Touch* Find(int pointerId) const;
};

enum class PointerPhase : uint8_t { Down, Move, Up };

/// A press, movement or release of the mouse's left button or of a finger, in the order they happened.
struct PointerEvent {
    /// the mouse's pointer id; fingers get small ids from 0 up
    static constexpr int MouseId = -1;

    int pointerId = MouseId;
    PointerPhase phase = PointerPhase::Move;
    /// pixels from the bottom-left corner
    Vector2 position;
};

/// Everything the input layer reads: one keyboard, one mouse, the connected gamepads, the virtual
/// gamepad that on-screen controls write, and the touches.
struct InputDevices {
    Keyboard keyboard;
    Mouse mouse;
    std::vector<Gamepad> gamepads;
    Gamepad virtualGamepad;
    Touchscreen touchscreen;

    Gamepad* FindGamepad(int deviceId);
    /// All released, no gamepads, no touches.
    void Clear();
};
