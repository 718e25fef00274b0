#pragma once
#include "Engine/Input/InputDevices.h"

#include <functional>
#include <vector>

class InputAction;

/// The input layer's shared state: the devices, the live actions and the frame's pointer events.
/// Order in a frame: the platform adapter writes the devices and queues pointer events, then Update
/// runs the actions' Performed callbacks and publishes the pointer events for the rest of the frame.
class Input {
public:
    static InputDevices& Devices();

    /// Once per frame, after the devices are up to date.
    static void Update();
    /// Adapters queue presses, moves and releases of pointers as they happen.
    static void QueuePointerEvent(const PointerEvent& e);
    /// The pointer events that the last Update published, in the order they happened.
    static const std::vector<PointerEvent>& PointerEvents();
    /// The key went down in time for this frame (a tap shorter than the frame included) and nobody
    /// has taken it this frame.
    static bool KeyPressed(Key k);
    /// Takes this frame's press of the key, so that whoever asks after sees none (a modal question
    /// answering Escape before the screens behind it).
    static void ConsumeKey(Key k);
    /// Enabled actions right now.
    static size_t EnabledActionCount();

    /// Adds the frame loop's input-stage hook: pump (the platform adapter, when given), then Update.
    static void Install(std::function<void()> pump = {});
    /// Devices cleared, hook removed, pending events dropped (tests, shutdown). Live actions stay
    /// registered but read nothing.
    static void Reset();

private:
    friend class InputAction;
    static void Register(InputAction* a);
    static void Unregister(InputAction* a);
};
