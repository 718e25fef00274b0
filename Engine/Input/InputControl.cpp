/*
 * Translates control paths to device and index pairs and back, and reads the control that such a
 * pair names. Parse splits the path and looks the control up by name; Resolve adds a log entry for
 * unknown paths. Read and Pressed then switch on the device: keyboard and mouse answer directly,
 * while a gamepad control is looked for on the connected pads and then on the virtual one. The
 * name tables serve both directions, so Path gives back a text that Parse accepts for any control
 * it produced.
 */
#include "Engine/Input/InputControl.h"

#include "Engine/Core/Log.h"

#include <array>
#include <set>

namespace {
// index is a value of the enum that the surrounding table is about, so it means nothing without
// the device.
struct Named {
    const char* name;
    uint8_t index;
};

constexpr uint8_t K(Key k) {
    return static_cast<uint8_t>(k);
}
constexpr uint8_t G(GamepadControl c) {
    return static_cast<uint8_t>(c);
}

// Letters and digits are named by their character, the rest here.
constexpr std::array keyNames{
    Named{"space", K(Key::Space)},           Named{"enter", K(Key::Enter)},
    Named{"escape", K(Key::Escape)},         Named{"tab", K(Key::Tab)},
    Named{"backspace", K(Key::Backspace)},   Named{"leftShift", K(Key::LeftShift)},
    Named{"rightShift", K(Key::RightShift)}, Named{"leftCtrl", K(Key::LeftCtrl)},
    Named{"rightCtrl", K(Key::RightCtrl)},   Named{"leftAlt", K(Key::LeftAlt)},
    Named{"rightAlt", K(Key::RightAlt)},     Named{"upArrow", K(Key::UpArrow)},
    Named{"downArrow", K(Key::DownArrow)},   Named{"leftArrow", K(Key::LeftArrow)},
    Named{"rightArrow", K(Key::RightArrow)},
};

constexpr std::array mouseNames{
    Named{"leftButton", static_cast<uint8_t>(MouseButton::Left)},
    Named{"rightButton", static_cast<uint8_t>(MouseButton::Right)},
    Named{"middleButton", static_cast<uint8_t>(MouseButton::Middle)},
};

// Sticks, triggers and buttons share one table because GamepadControl numbers them together.
constexpr std::array gamepadNames{
    Named{"leftStick", G(GamepadControl::LeftStick)},
    Named{"rightStick", G(GamepadControl::RightStick)},
    Named{"leftTrigger", G(GamepadControl::LeftTrigger)},
    Named{"rightTrigger", G(GamepadControl::RightTrigger)},
    Named{"buttonSouth", G(GamepadControl::ButtonSouth)},
    Named{"buttonEast", G(GamepadControl::ButtonEast)},
    Named{"buttonWest", G(GamepadControl::ButtonWest)},
    Named{"buttonNorth", G(GamepadControl::ButtonNorth)},
    Named{"leftShoulder", G(GamepadControl::LeftShoulder)},
    Named{"rightShoulder", G(GamepadControl::RightShoulder)},
    Named{"start", G(GamepadControl::Start)},
    Named{"select", G(GamepadControl::Select)},
};

// The match is exact and case-sensitive. An empty result makes Parse reject the path.
template <size_t N> std::optional<uint8_t> Lookup(const std::array<Named, N>& table, std::string_view name) {
    for (const Named& n : table)
        if (name == n.name) return n.index;
    return std::nullopt;
}

// The reverse of Lookup, with "?" for an index that the table lacks.
template <size_t N> const char* NameOf(const std::array<Named, N>& table, uint8_t index) {
    for (const Named& n : table)
        if (n.index == index) return n.name;
    return "?";
}

// Relies on the letters and the digits each being consecutive in Key: 'd' is A + 3, which is
// Key::D. An uppercase letter is not accepted.
std::optional<uint8_t> KeyByName(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(K(Key::A) + (c - 'a'));
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(K(Key::Digit0) + (c - '0'));
        return std::nullopt;
    }
    return Lookup(keyNames, name);
}

// The inverse of KeyByName. The tests follow the order of the enum, letters at 0..25 and digits at
// 26..35, so the digit test is right only after the letters have returned. Index 28 gives '2'.
std::string KeyName(uint8_t index) {
    if (index <= K(Key::Z)) return std::string(1, static_cast<char>('a' + (index - K(Key::A))));
    if (index <= K(Key::Digit9)) return std::string(1, static_cast<char>('0' + (index - K(Key::Digit0))));
    return NameOf(keyNames, index);
}
} // namespace

std::optional<InputControl> InputControl::Parse(std::string_view path) {
    const size_t close = path.find(">/");
    // In "<Keyboard>/w" close is 9, so the device is the 8 characters from 1 and the control
    // starts at 11.
    if (path.empty() || path[0] != '<' || close == std::string_view::npos) return std::nullopt;
    const std::string_view device = path.substr(1, close - 1);
    const std::string_view control = path.substr(close + 2);
    std::optional<uint8_t> index;
    InputControl c;
    if (device == "Keyboard") {
        c.device = Device::Keyboard;
        index = KeyByName(control);
    } else if (device == "Mouse") {
        c.device = Device::Mouse;
        index = Lookup(mouseNames, control);
    } else if (device == "Gamepad") {
        c.device = Device::Gamepad;
        index = Lookup(gamepadNames, control);
    }
    // Still empty for an unknown device as well as for an unknown control, so one test covers
    // both.
    if (!index) return std::nullopt;
    c.index = *index;
    return c;
}

std::optional<InputControl> InputControl::Resolve(std::string_view path, std::string_view user) {
    std::optional<InputControl> c = Parse(path);
    // Shared by all callers for the life of the process: a bad path used by two actions is logged
    // for the first one only.
    static std::set<std::string, std::less<>> reported;
    // c is tested first so that valid paths never enter the set; insert reports true only for a
    // path not seen before.
    if (!c && reported.insert(std::string(path)).second)
        Log::Errorf("INPUT unknown control path \"{}\" in {}; it reads 0", path, user);
    return c;
}

std::string InputControl::Path() const {
    switch (device) {
    case Device::Keyboard:
        return "<Keyboard>/" + KeyName(index);
    case Device::Mouse:
        return std::string("<Mouse>/") + NameOf(mouseNames, index);
    case Device::Gamepad:
        return std::string("<Gamepad>/") + NameOf(gamepadNames, index);
    }
    return "?";
}

bool InputControl::TwoAxis() const {
    return device == Device::Gamepad &&
           (index == G(GamepadControl::LeftStick) || index == G(GamepadControl::RightStick));
}

bool InputControl::Pressed(const InputDevices& devices) const {
    switch (device) {
    case Device::Keyboard:
        return devices.keyboard.Pressed(static_cast<Key>(index));
    case Device::Mouse:
        // The Binding variants leave out a left click that the UI took, so it does not trigger
        // actions too.
        return devices.mouse.BindingPressed(static_cast<MouseButton>(index));
    case Device::Gamepad:
        break;
    }
    const auto control = static_cast<GamepadControl>(index);
    // Sticks and triggers give false on every pad, because Gamepad::Pressed accepts button numbers
    // only.
    for (const Gamepad& pad : devices.gamepads)
        if (pad.Pressed(control)) return true;
    return devices.virtualGamepad.Pressed(control);
}

Vector2 InputControl::Read(const InputDevices& devices) const {
    switch (device) {
    case Device::Keyboard:
        // Held includes a press latched for this frame, so a key tapped and already released still
        // reads 1.
        return {devices.keyboard.Held(static_cast<Key>(index)) ? 1.0f : 0.0f, 0.0f};
    case Device::Mouse:
        return {devices.mouse.BindingHeld(static_cast<MouseButton>(index)) ? 1.0f : 0.0f, 0.0f};
    case Device::Gamepad:
        break;
    }
    const auto control = static_cast<GamepadControl>(index);
    Vector2 best;
    // Starts below any squared length, so the first pad is taken even when centred. With no pads
    // connected, the virtual gamepad's 0 still beats -1.
    float bestSq = -1.0f;
    for (const Gamepad& pad : devices.gamepads) {
        const Vector2 v = pad.Read(control);
        if (v.SqrMagnitude() > bestSq) {
            best = v;
            bestSq = v.SqrMagnitude();
        }
    }
    const Vector2 onScreen = devices.virtualGamepad.Read(control);
    return onScreen.SqrMagnitude() > bestSq ? onScreen : best;
}
