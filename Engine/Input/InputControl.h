#pragma once
#include "Engine/Core/Vector2.h"
#include "Engine/Input/InputDevices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// One bindable control, named by a control path: "<Keyboard>/w", "<Keyboard>/upArrow",
/// "<Mouse>/leftButton", "<Gamepad>/leftStick", "<Gamepad>/buttonSouth" and so on. Keyboard paths
/// name physical key positions. A gamepad path stands for that control on every gamepad, the virtual
/// one included.
struct InputControl {
    enum class Device : uint8_t { Keyboard, Mouse, Gamepad };

    Device device = Device::Keyboard;
    /// the Key, MouseButton or GamepadControl value
    uint8_t index = 0;

    /// nullopt when the path names no control we know.
    static std::optional<InputControl> Parse(std::string_view path);
    /// Parse, logging an error the first time a path is unknown; user names who asked (for the log).
    static std::optional<InputControl> Resolve(std::string_view path, std::string_view user);
    std::string Path() const;

    /// A stick: the value has two axes. Everything else reads (value, 0).
    bool TwoAxis() const;
    /// The control's value now. Over several gamepads the most actuated one counts; on a tie the
    /// earlier one (connected gamepads in connection order, then the virtual gamepad).
    Vector2 Read(const InputDevices& devices) const;
    /// A key or button that went down in time for this frame on any device; never a stick or trigger.
    bool Pressed(const InputDevices& devices) const;

    bool operator==(const InputControl&) const = default;
};
