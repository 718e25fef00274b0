/*
 * Keeps the input state in file-local variables and advances it once per frame. The hook that
 * Install adds runs the pump and then Update, which publishes the queued pointer events, latches
 * the presses and polls the registered actions.
 */
#include "Engine/Input/Input.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Input/InputAction.h"

#include <algorithm>

namespace {
InputDevices devices;
std::vector<InputAction*> actions;
std::vector<PointerEvent> pending;
std::vector<PointerEvent> published;
int hookHandle = 0;
/// The presses taken since the last Update.
Keyboard keysTaken;

bool Registered(const InputAction* a) {
    return std::find(actions.begin(), actions.end(), a) != actions.end();
}
} // namespace

InputDevices& Input::Devices() {
    return devices;
}

void Input::Update() {
    keysTaken.Clear();
    // Events queued from a callback during this Update land in pending and wait for the next one.
    published.swap(pending);
    pending.clear();
    // Has to precede the polls, which read the presses latched here.
    devices.LatchPresses();
    // A Performed callback may disable or delete other actions: skip those that left meanwhile.
    const std::vector<InputAction*> snapshot = actions;
    // Registered compares addresses only, so it can be asked about an action that a callback has
    // deleted.
    for (InputAction* a : snapshot)
        if (Registered(a)) a->Poll();
}

bool Input::KeyPressed(Key k) {
    return devices.keyboard.Pressed(k) && !keysTaken.IsDown(k);
}

void Input::ConsumeKey(Key k) {
    keysTaken.Set(k, true);
}

void Input::QueuePointerEvent(const PointerEvent& e) {
    pending.push_back(e);
}

const std::vector<PointerEvent>& Input::PointerEvents() {
    return published;
}

size_t Input::EnabledActionCount() {
    return actions.size();
}

void Input::Install(std::function<void()> pump) {
    // A second Install replaces the first hook; otherwise Update would run twice per frame.
    if (hookHandle) FrameLoop::RemoveHook(hookHandle);
    hookHandle = FrameLoop::AddHook(FrameLoop::Stage::Input, [pump = std::move(pump)](float) {
        if (pump) pump();
        Update();
    });
}

void Input::Reset() {
    if (hookHandle) FrameLoop::RemoveHook(hookHandle);
    hookHandle = 0;
    devices.Clear();
    keysTaken.Clear();
    pending.clear();
    published.clear();
}

void Input::Register(InputAction* a) {
    if (!Registered(a)) actions.push_back(a);
}

void Input::Unregister(InputAction* a) {
    std::erase(actions, a);
}
