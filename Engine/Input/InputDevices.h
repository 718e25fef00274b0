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

/// Presses of N buttons that went down since the input layer last looked, held for the frame after, so
/// that a tap down and up again between two looks is still seen once.
template <size_t N> struct PressLatch {
    /// went down since the last Latch
    std::array<bool, N> incoming{};
    /// went down before the last Latch, in time for this frame
    std::array<bool, N> frame{};

    void Note(size_t i, bool wasDown, bool down) {
        if (down && !wasDown) incoming[i] = true;
    }
    /// Once per frame, by the input layer.
    void Latch() {
        frame = incoming;
        incoming.fill(false);
    }
    void Clear() {
        incoming.fill(false);
        frame.fill(false);
    }
};

/// Buttons named by Id, each down or up, with the presses latched for the frame.
template <class Id, size_t N> struct ButtonSet {
    std::array<bool, N> down{};
    PressLatch<N> presses;

    /// Down right now.
    bool IsDown(Id b) const { return down[static_cast<size_t>(b)]; }
    /// Went down in time for this frame (also when it is up again already).
    bool Pressed(Id b) const { return presses.frame[static_cast<size_t>(b)]; }
    /// Down now or pressed for this frame: what actions read.
    bool Held(Id b) const { return IsDown(b) || Pressed(b); }
    void Set(Id b, bool on) {
        presses.Note(static_cast<size_t>(b), IsDown(b), on);
        down[static_cast<size_t>(b)] = on;
    }
    void Clear() {
        down.fill(false);
        presses.Clear();
    }
};

struct Keyboard : ButtonSet<Key, static_cast<size_t>(Key::Count)> {};

enum class MouseButton : uint8_t { Left, Right, Middle, Count };

struct Mouse : ButtonSet<MouseButton, static_cast<size_t>(MouseButton::Count)> {
    /// pointer position, pixels from the bottom-left corner of the window
    Vector2 position;
    /// The left button's last press landed on the UI, which takes it as a pointer: bindings read the
    /// button as up until it goes down again off the UI, so a click on an on-screen button (even one
    /// shorter than a frame) is not also a boost.
    bool leftOnUi = false;

    /// What an input binding sees of the button: Held and Pressed, less a press the UI took.
    bool BindingHeld(MouseButton b) const { return Held(b) && !TakenByUi(b); }
    bool BindingPressed(MouseButton b) const { return Pressed(b) && !TakenByUi(b); }
    bool TakenByUi(MouseButton b) const { return b == MouseButton::Left && leftOnUi; }
    void Clear() {
        ButtonSet::Clear();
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
    PressLatch<ButtonCount> presses;

    /// A button down right now.
    bool IsDown(GamepadControl c) const;
    /// A button that went down in time for this frame.
    bool Pressed(GamepadControl c) const;
    /// The control as a value: (x, y) for a stick, (value, 0) for a trigger or a button (1 while down
    /// or pressed for this frame).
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
    /// Hands the presses since the last call to this frame (Input::Update).
    void LatchPresses();
    /// All released, no gamepads, no touches.
    void Clear();
};
