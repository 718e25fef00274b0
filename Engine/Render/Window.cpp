/*
 * Opens an SDL window together with its OpenGL context and render device, and takes them down
 * again in reverse. Open builds them in the order they depend on each other: video subsystem,
 * window, context, device. A failure part way returns nullptr, and the half-built Window's
 * destructor releases whatever exists by then.
 */
#include "Engine/Render/Window.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/GL/GLDevice.h"

#include <SDL.h>

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!options.hidden && (driver == "offscreen" || driver == "dummy")) {
        // These draw where nobody sees: fine for pictures, not for playing.
        error = "only the " + driver + " video driver is available";
        // No Window exists yet to do this in its destructor, so the subsystem is given back by
        // hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    w->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 options.width, options.height, flags);
    if (!w->window) {
        error = SDL_GetError();
        return nullptr; // the destructor gives the video subsystem back
    }
    w->context = SDL_GL_CreateContext(w->window);
    if (!w->context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // The swap interval applies to the current context, and GL calls need one, so this comes
    // before the next two steps.
    SDL_GL_MakeCurrent(w->window, w->context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    w->device = CreateGLDevice(error);
    if (!w->device) return nullptr;
    Log::Infof("RENDER {}x{} window on {}: {}", w->Width(), w->Height(), driver, w->device->Description());
    return w;
}

Window::~Window() {
    device.reset(); // its GL objects go while the context still exists
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last subsystem gone: let SDL shut down its helpers too (its D-Bus link), so nothing lingers.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

int Window::Width() const {
    // The drawable can be larger than the window on a high-DPI display: 1280 units at a scale of 2
    // are 2560 pixels.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return h;
}

bool Window::HandleEvent(const SDL_Event& e) {
    // SDL_QUIT concerns the whole program, while a close event counts only when it carries this
    // window's id. The request stays set once made.
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                               e.window.windowID == SDL_GetWindowID(window))) {
        closeRequested = true;
        return true;
    }
    return false;
}

void Window::Present() {
    SDL_GL_SwapWindow(window);
}
