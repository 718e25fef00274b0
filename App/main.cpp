// Vorbund: command line, engine start-up and the game loop.
#include "App/GameLoop.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/SdlInput.h"
#include "Engine/Render/Window.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool headless = false;
    double seconds = 0.0;
    GameLoop::Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-headless") headless = true;
        if (args[i] == "-debughud") MatchManager::ShowHudAtStart = true;
        if (args[i] == "-screenshot" && i + 1 < args.size()) options.screenshotPath = args[i + 1];
        if (args[i] == "-seconds" && i + 1 < args.size()) seconds = std::atof(args[i + 1].c_str());
    }
    // Unreadable or negative counts as not given.
    if (!(seconds > 0.0)) seconds = 0.0;
    options.seconds = seconds;
    Application::SetCommandLine(args);

    std::unique_ptr<Window> window;
    if (!headless) {
        std::string error;
        window = Window::Open(WindowOptions{}, error);
        if (!window) Log::Warningf("RENDER no display ({}): running headless", error);
    }
    if (window) {
        Application::graphicsDeviceName = window->Device().DeviceName();
        SdlInput::Open();
        Input::Install([&] {
            SdlInput::SetScreenSize(window->Width(), window->Height());
            SdlInput::Pump([&](const SDL_Event& e) { window->HandleEvent(e); });
        });
    } else {
        // Devices stay at rest, actions still get their per-frame update.
        Input::Install();
    }

    GameStartup::Register();
    ContentRegistry::Register();
    StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
    GameTime::Apply();
    // The first scene's creation hooks run here; its Start waits for the first frame, after the hooks.
    // A build without a lobby scene opens straight in the arena.
    if (SceneManager::CanLoad(GameFlow::LobbyScene))
        SceneManager::LoadScene(GameFlow::LobbyScene);
    else
        SceneManager::LoadScene(GameFlow::ArenaScene);
    StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);

    const int status = window ? GameLoop::RunWindowed(*window, options)
                              : GameLoop::RunHeadlessMatch(seconds > 0.0 ? seconds : 400.0);
    Application::RaiseQuitting();
    SceneManager::Shutdown();
    Input::Reset();
    if (window) SdlInput::Close();
    window.reset();
    return status;
}
