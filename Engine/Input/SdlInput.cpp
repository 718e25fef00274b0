/*
 * Translates SDL events into the state of the shared input devices and queues pointer events for
 * the mouse and fingers. Pump polls SDL and passes each event to HandleEvent, which updates a
 * device directly or through a helper, with positions converted to bottom-left pixels on the way.
 * Open pads and active fingers live in file-level lists, tied to the device entries by SDL
 * instance id and by pointer id. Losing focus or entering the background releases held input and
 * can raise the pause signal; regaining focus rereads the pads and ends the pause.
 */
#include "Engine/Input/SdlInput.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
// Pairs a controller handle, which has to be closed when the pad goes, with the instance id that
// links it to its Gamepad entry in the devices.
struct OpenPad {
    SDL_JoystickID id;
    SDL_GameController* handle;
};
// Maps SDL's pair of touch device and finger id to a small pointer id. Both parts are compared, so
// equal finger ids on two touch devices stay apart.
struct Finger {
    SDL_TouchID touch;
    SDL_FingerID finger;
    int pointerId;
};

bool opened = false;
std::vector<OpenPad> pads;
std::vector<Finger> fingers;
// Used by ScreenOf when an event names no existing window, with a scale of 1.
int fallbackWidth = 1280, fallbackHeight = 720;
/// A window that never had focus (a hidden one, a test display) cannot lose it.
bool hadFocus = false;
// The last pause state raised, so that several causes in a row raise the signal once.
bool paused = false;

InputDevices& Dev() {
    return Input::Devices();
}

std::optional<Key> KeyOf(SDL_Scancode s) {
    // Relies on the letters of Key being contiguous and in SDL's order: SDL_SCANCODE_C lies 2 past
    // A and so becomes Key::A + 2.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    // SDL places the 0 key after 9, so this range stops at 9 and 0 gets its own case below.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (s - SDL_SCANCODE_1));
    switch (s) {
    case SDL_SCANCODE_0:
        return Key::Digit0;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_RETURN:
        return Key::Enter;
    case SDL_SCANCODE_KP_ENTER:
        return Key::Enter;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_AC_BACK:
        return Key::Escape; // the phone's back button
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_LSHIFT:
        return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL:
        return Key::RightCtrl;
    case SDL_SCANCODE_LALT:
        return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
        return Key::RightAlt;
    case SDL_SCANCODE_UP:
        return Key::UpArrow;
    case SDL_SCANCODE_DOWN:
        return Key::DownArrow;
    case SDL_SCANCODE_LEFT:
        return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT:
        return Key::RightArrow;
    default:
        return std::nullopt;
    }
}

std::optional<GamepadControl> ButtonOf(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return GamepadControl::ButtonSouth;
    case SDL_CONTROLLER_BUTTON_B:
        return GamepadControl::ButtonEast;
    case SDL_CONTROLLER_BUTTON_X:
        return GamepadControl::ButtonWest;
    case SDL_CONTROLLER_BUTTON_Y:
        return GamepadControl::ButtonNorth;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return GamepadControl::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return GamepadControl::RightShoulder;
    case SDL_CONTROLLER_BUTTON_START:
        return GamepadControl::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
        return GamepadControl::Select;
    default:
        return std::nullopt;
    }
}

// The Sint16 range is lopsided: 32767 gives exactly 1, but -32768 gives slightly less than -1,
// which the clamp brings back to -1.
float Axis(Sint16 raw) {
    return Mathf::Clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

/// SDL's stick y grows downwards; ours grows upwards.
void WriteAxis(Gamepad& pad, Uint8 axis, Sint16 raw) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        pad.leftStick.x = Axis(raw);
        break;
    case SDL_CONTROLLER_AXIS_LEFTY:
        pad.leftStick.y = -Axis(raw);
        break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        pad.rightStick.x = Axis(raw);
        break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        pad.rightStick.y = -Axis(raw);
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        // A trigger has no negative side, so a reading below 0 counts as released.
        pad.leftTrigger = Mathf::Clamp01(Axis(raw));
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        pad.rightTrigger = Mathf::Clamp01(Axis(raw));
        break;
    default:
        break;
    }
}

/// Reads a pad's whole state, for a fresh connection and after focus comes back.
void Refresh(Gamepad& pad, SDL_GameController* gc) {
    // Goes through WriteAxis and ButtonOf, so that a polled state gets the same sign flips and
    // mapping as the events do.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        WriteAxis(pad, static_cast<Uint8>(a),
                  SDL_GameControllerGetAxis(gc, static_cast<SDL_GameControllerAxis>(a)));
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (const auto c = ButtonOf(static_cast<Uint8>(b)))
            pad.Write(
                *c, {SDL_GameControllerGetButton(gc, static_cast<SDL_GameControllerButton>(b)) ? 1.0f : 0.0f,
                     0.0f});
}

// Takes a device index, which serves only to open the pad. Everything after that uses the instance
// id, because indices can shift as pads come and go.
void AddPad(int deviceIndex) {
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) {
        Log::Warningf("INPUT gamepad {} could not be opened: {}", deviceIndex, SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    // A pad present at the start can be met twice, by the scan in Open and again as an added
    // event.
    if (Dev().FindGamepad(id)) {
        SDL_GameControllerClose(gc); // already open: SDL counted the reference twice
        return;
    }
    pads.push_back({id, gc});
    Gamepad pad;
    pad.deviceId = id;
    const char* name = SDL_GameControllerName(gc);
    pad.name = name ? name : "gamepad";
    // A button already held or a stick already tilted would otherwise go unnoticed until its next
    // event.
    Refresh(pad, gc);
    Dev().gamepads.push_back(pad);
    Log::Infof("INPUT gamepad connected: {}", pad.name);
}

// Closes the handle and drops the Gamepad entry together, so neither list keeps a pad that the
// other has lost. An id that was not opened here is ignored.
void RemovePad(SDL_JoystickID id) {
    auto it = std::find_if(pads.begin(), pads.end(), [&](const OpenPad& p) { return p.id == id; });
    if (it == pads.end()) return;
    SDL_GameControllerClose(it->handle);
    pads.erase(it);
    std::erase_if(Dev().gamepads, [&](const Gamepad& g) { return g.deviceId == id; });
    Log::Info("INPUT gamepad disconnected");
}

/// Drawable size in pixels and pixels per window point, for the event's window or the fallback.
struct Screen {
    float width, height, scaleX, scaleY;
};
// A drawable 2560 pixels wide in a window 1280 points wide gives scaleX 2. A window size of 0
// gives a scale of 1 instead of a division by zero.
Screen ScreenOf(Uint32 windowId) {
    SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!w) return {float(fallbackWidth), float(fallbackHeight), 1.0f, 1.0f};
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    SDL_GetWindowSize(w, &ww, &wh);
    return {float(pw), float(ph), ww > 0 ? float(pw) / float(ww) : 1.0f,
            wh > 0 ? float(ph) / float(wh) : 1.0f};
}

// Scales first and then flips y: with a scale of 2 and a height of 1440 pixels, the point (100,
// 50) becomes (200, 1340).
Vector2 FromWindowPoint(Uint32 windowId, int x, int y) {
    const Screen s = ScreenOf(windowId);
    return {float(x) * s.scaleX, s.height - float(y) * s.scaleY};
}

// Finds the pointer id of a known finger. For an unknown one it returns -1, or with create set it
// assigns the smallest free id: with 0 and 2 in use, the new finger gets 1.
int PointerIdFor(SDL_TouchID touch, SDL_FingerID finger, bool create) {
    for (const Finger& f : fingers)
        if (f.touch == touch && f.finger == finger) return f.pointerId;
    if (!create) return -1;
    int id = 0;
    while (std::any_of(fingers.begin(), fingers.end(), [&](const Finger& f) { return f.pointerId == id; }))
        ++id;
    fingers.push_back({touch, finger, id});
    return id;
}

void HandleFinger(const SDL_TouchFingerEvent& e) {
    const Screen s = ScreenOf(e.windowID);
    // SDL gives finger positions as fractions of the window with y downwards: on a 1280 by 720
    // screen, (0.25, 0.25) becomes (320, 540).
    const Vector2 at{e.x * s.width, (1.0f - e.y) * s.height};
    std::vector<Touch>& touches = Dev().touchscreen.touches;
    const int id = PointerIdFor(e.touchId, e.fingerId, e.type == SDL_FINGERDOWN);
    if (id < 0) return; // a finger that went down before we listened
    auto touch =
        std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.pointerId == id; });
    if (e.type == SDL_FINGERDOWN) {
        // A repeated down for a known finger keeps its touch entry instead of adding a second one
        // with the same id.
        if (touch == touches.end()) touches.push_back({id, at, at});
        Input::QueuePointerEvent({id, PointerPhase::Down, at});
    } else if (e.type == SDL_FINGERMOTION) {
        if (touch != touches.end()) touch->position = at;
        Input::QueuePointerEvent({id, PointerPhase::Move, at});
    } else {
        if (touch != touches.end()) touches.erase(touch);
        // Frees the pointer id for the next finger. The Up event below still carries it, since id
        // is a copy.
        std::erase_if(fingers, [&](const Finger& f) { return f.pointerId == id; });
        Input::QueuePointerEvent({id, PointerPhase::Up, at});
    }
}

void HandleMouseButton(const SDL_MouseButtonEvent& e) {
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    Mouse& m = Dev().mouse;
    // The button event brings its own position, so a click lands in the right place even if no
    // motion came before it.
    m.position = FromWindowPoint(e.windowID, e.x, e.y);
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        m.Set(MouseButton::Left, down);
        if (down) m.leftOnUi = false; // the event system decides again for this press
        Input::QueuePointerEvent(
            {PointerEvent::MouseId, down ? PointerPhase::Down : PointerPhase::Up, m.position});
        break;
    case SDL_BUTTON_RIGHT:
        m.Set(MouseButton::Right, down);
        break;
    case SDL_BUTTON_MIDDLE:
        m.Set(MouseButton::Middle, down);
        break;
    default:
        break;
    }
}

/// Focus gone or the app sent to the background: nothing may stay held.
void ReleaseAll() {
    InputDevices& d = Dev();
    d.keyboard.Clear();
    // Comes before the mouse is cleared, since it needs the button state to know whether a press
    // is in progress and must get its Up.
    if (d.mouse.IsDown(MouseButton::Left))
        Input::QueuePointerEvent({PointerEvent::MouseId, PointerPhase::Up, d.mouse.position});
    d.mouse.Clear();
    for (const Touch& t : d.touchscreen.touches)
        Input::QueuePointerEvent({t.pointerId, PointerPhase::Up, t.position});
    d.touchscreen.touches.clear();
    // Fingers still on the glass lose their ids here, so their later moves and lifts are ignored
    // until they touch down again.
    fingers.clear();
    for (Gamepad& g : d.gamepads)
        g.Clear();
}

// A button held across the focus change sends no new press, so the state that ReleaseAll cleared
// has to be polled from SDL.
void RefreshPads() {
    for (const OpenPad& p : pads)
        if (Gamepad* g = Dev().FindGamepad(p.id)) Refresh(*g, p.handle);
}

void SetPaused(bool on) {
    if (on == paused) return;
    // Stored before raising, so a listener that leads back here with the same state does not raise
    // the signal again.
    paused = on;
    Application::Paused.Raise(on);
}

bool HandleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        ReleaseAll();
        if (hadFocus) SetPaused(true);
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        ReleaseAll();
        // Pauses whether or not the window ever had focus. If a focus loss comes as well,
        // SetPaused finds the state unchanged and raises nothing.
        SetPaused(true);
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        hadFocus = true;
        RefreshPads();
        SetPaused(false);
        return true;
    default:
        return false;
    }
}
} // namespace

bool SdlInput::Open() {
    if (opened) return true;
    // Fingers are fingers: no made-up mouse clicks from touches, no made-up touches from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warningf("INPUT SDL input could not start: {}", SDL_GetError());
        return false;
    }
    opened = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) AddPad(i);
    return true;
}

// Does nothing unless Open succeeded, which keeps the SDL subsystem start and quit calls balanced.
// Only gamepads opened here are taken out of the devices; other entries stay.
void SdlInput::Close() {
    if (!opened) return;
    for (const OpenPad& p : pads) {
        SDL_GameControllerClose(p.handle);
        std::erase_if(Dev().gamepads, [&](const Gamepad& g) { return g.deviceId == p.id; });
    }
    pads.clear();
    fingers.clear();
    hadFocus = paused = false;
    SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    opened = false;
}

bool SdlInput::HandleEvent(const SDL_Event& e) {
    InputDevices& d = Dev();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat says nothing new about a held key, so it is consumed without setting the key
        // again.
        if (e.key.repeat) return true;
        if (const auto k = KeyOf(e.key.keysym.scancode)) d.keyboard.Set(*k, e.type == SDL_KEYDOWN);
        return true;
    case SDL_MOUSEMOTION:
        // Returns true although the event is dropped, so that Pump does not hand it to other.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        d.mouse.position = FromWindowPoint(e.motion.windowID, e.motion.x, e.motion.y);
        Input::QueuePointerEvent({PointerEvent::MouseId, PointerPhase::Move, d.mouse.position});
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID) HandleMouseButton(e.button);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        HandleFinger(e.tfinger);
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index, while in the removed event below it is an instance id.
        AddPad(e.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        RemovePad(e.cdevice.which);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (Gamepad* g = d.FindGamepad(e.caxis.which)) WriteAxis(*g, e.caxis.axis, e.caxis.value);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (Gamepad* g = d.FindGamepad(e.cbutton.which))
            if (const auto c = ButtonOf(e.cbutton.button))
                g->Write(*c, {e.cbutton.state ? 1.0f : 0.0f, 0.0f});
        return true;
    case SDL_APP_WILLENTERBACKGROUND:
        ReleaseAll();
        SetPaused(true);
        return true;
    case SDL_APP_DIDENTERFOREGROUND:
        SetPaused(false);
        return true;
    case SDL_WINDOWEVENT:
        return HandleWindowEvent(e.window);
    default:
        return false;
    }
}

void SdlInput::Pump(const std::function<void(const SDL_Event&)>& other) {
    SDL_Event e;
    // With an empty other, events that are not input are still taken off the queue and dropped.
    while (SDL_PollEvent(&e))
        if (!HandleEvent(e) && other) other(e);
}

void SdlInput::SetScreenSize(int widthPx, int heightPx) {
    fallbackWidth = std::max(1, widthPx);
    fallbackHeight = std::max(1, heightPx);
}
