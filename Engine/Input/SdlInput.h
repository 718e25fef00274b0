#pragma once
#include <functional>

union SDL_Event;

/// Fills the input devices (Input::Devices) from SDL's events: keys by physical position, the mouse
/// (events that SDL makes up from touches are dropped), hot-plugged game controllers and fingers, each
/// finger with its own small pointer id. Positions become pixels from the window's bottom-left corner.
/// Losing focus or going to the background releases everything held.
class SdlInput {
public:
    /// Starts SDL's event and game-controller parts and opens the controllers already connected.
    /// False, with a warning, when SDL cannot start them; the devices then simply stay at rest.
    static bool Open();
    static void Close();

    /// Takes one SDL event; true when it was an input event.
    static bool HandleEvent(const SDL_Event& e);
    /// Polls every pending SDL event; the ones that are not input go to other (window, quit).
    static void Pump(const std::function<void(const SDL_Event&)>& other = {});

    /// Drawable size used for events that name no window (pixels).
    static void SetScreenSize(int widthPx, int heightPx);
};
