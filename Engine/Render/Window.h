#pragma once
#include "Engine/Render/RenderDevice.h"

#include <memory>
#include <string>

union SDL_Event;

struct WindowOptions {
    std::string title = "Vorbund";
    int width = 1280;
    int height = 720;
    /// A window that is never shown: a GL context for offscreen pictures.
    bool hidden = false;
    bool resizable = true;
    /// Wait for the display's refresh on Present; off lets the loop pace itself to its target rate.
    bool vsync = false;
};

/// An SDL window with an OpenGL 3.3 core context and its GL device.
class Window {
public:
    /// nullptr when no display or no suitable context can be had; error says why.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Drawable size in pixels.
    int Width() const;
    int Height() const;
    /// Takes the events the window cares about (close); returns true when it used the event.
    bool HandleEvent(const SDL_Event& event);
    bool CloseRequested() const { return closeRequested; }
    /// Shows the frame drawn since the last Present.
    void Present();
    RenderDevice& Device() { return *device; }

private:
    Window() = default;
    struct SDL_Window* window = nullptr;
    void* context = nullptr;
    std::unique_ptr<RenderDevice> device;
    bool closeRequested = false;
};
