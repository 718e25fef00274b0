// Vorbund: command line, engine start-up and the game loop.
#include "App/CommandLine.h"
#include "App/GameLoop.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/SdlInput.h"
#include "Engine/Online/DeviceIdStore.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/Render/Window.h"
#include "Engine/UI/Display.h"
#include "Runtime/Match/DeviceLog.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"

#include <SDL.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {
/// What a run opens, closed in one order however the run ends (its end, an early return, an
/// exception): the scenes go while the input and the window they may use still stand.
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        Application::RaiseQuitting();
        AudioDevice::Close();
        SceneManager::Shutdown();
        Input::Reset();
        if (window) SdlInput::Close();
        window.reset();
    }

    std::unique_ptr<Window> window;
};

int Run(const CommandLine::Options& options, const std::vector<std::string>& args) {
    Session session;
    MatchManager::ShowHudAtStart = options.debugHud;
    // Which lobby server, and which identity (two processes on one machine, two players).
    if (!options.lobby.empty()) LobbyClient::ConfigureServer(options.lobby);
    if (!options.profile.empty()) DeviceIdStore::SetProfile(options.profile);
    Application::SetCommandLine(args);

    const bool screenshot = !options.loop.screenshotPath.empty();
    if (!options.headless) {
        std::string error;
        session.window = Window::Open(WindowOptions{}, error);
        if (!session.window && screenshot) {
            Log::Errorf("RENDER no screenshot {}: no window to read it from ({})",
                        options.loop.screenshotPath, error);
            return 1;
        }
        if (!session.window) Log::Warningf("RENDER no display ({}): running headless", error);
    }
    Window* window = session.window.get();
    if (window) {
        Application::graphicsDeviceName = window->Device().DeviceName();
        // Sound plays in the windowed game only; without a sound card SDL's dummy driver takes the mix.
        AudioDevice::Open();
        SdlInput::Open();
        Input::Install([window] {
            SdlInput::SetScreenSize(window->Width(), window->Height());
            Display::SetSize(window->Width(), window->Height());
            SdlInput::Pump([window](const SDL_Event& e) { window->HandleEvent(e); });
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
    // A window opens on the lobby; a headless run, or a build without a lobby scene, plays in the arena.
    if (window && SceneManager::CanLoad(GameFlow::LobbyScene))
        SceneManager::LoadScene(GameFlow::LobbyScene);
    else
        SceneManager::LoadScene(GameFlow::ArenaScene);
    StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);

    const double seconds = options.loop.seconds;
    if (window) return GameLoop::RunWindowed(*window, options.loop);
    if (options.online) return GameLoop::RunHeadlessOnline(seconds > 0.0 ? seconds : 400.0);
    return GameLoop::RunHeadlessMatch(seconds > 0.0 ? seconds : 400.0);
}
} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine::Options options;
    std::string error;
    if (!CommandLine::Parse(args, options, error)) {
        fmt::print(stderr, "vorbund: {}\n\n{}", error, CommandLine::Usage());
        return CommandLine::UsageStatus;
    }
    if (options.help) {
        fmt::print("{}", CommandLine::Usage());
        return 0;
    }
    // From here on every warning reaches the device log, also those raised before it can open.
    DeviceLog::Listen();
    try {
        return Run(options, args);
    } catch (const std::exception& e) {
        Log::Exception(fmt::format("FLOW the game stopped: {}", e.what()));
    } catch (...) {
        Log::Exception("FLOW the game stopped on an unknown exception");
    }
    return 1;
}
