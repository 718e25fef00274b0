// Vorbund: command line, engine start-up and the game loop.
#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Runtime/GameEvents.h"
#include "Runtime/GameFlow.h"
#include "Runtime/GameStartup.h"
#include "Runtime/GameTime.h"
#include "Runtime/Net/Sim.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
/// Until the match exists: run the engine loop headless for a few seconds of real time, with a pause and
/// a slow-motion stretch, and report how the fixed steps follow game time.
int RunHeadlessDemo() {
    int steps = 0;
    const int hook = FrameLoop::AddHook(FrameLoop::Stage::Physics, [&](float) { ++steps; });
    auto runSeconds = [&](const char* what, double seconds) {
        const int before = steps;
        const double game0 = Time::timeAsDouble;
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i)
            FrameLoop::Frame(1.0 / 60.0);
        Log::Infof("FLOW {}: {:.1f} s real, {:.3f} s game, {} fixed steps, step {:.6f} s", what, seconds,
                   Time::timeAsDouble - game0, steps - before, Time::fixedDeltaTime);
    };
    runSeconds("normal", 1.0);
    GameTime::Hold("pause", true);
    runSeconds("paused", 1.0);
    GameTime::Hold("pause", false);
    GameTime::SetSlow(0.25f);
    runSeconds("slow motion x0.25", 1.0);
    GameTime::SetSlow(1.0f);
    runSeconds("normal again", 1.0);
    FrameLoop::RemoveHook(hook);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool headless = false;
    for (const std::string& a : args)
        if (a == "-headless") headless = true;

    Application::SetCommandLine(args);

    // Headless for now: devices stay at rest, actions still get their per-frame update.
    Input::Install();
    GameStartup::Register();
    StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
    GameTime::Apply();
    // The first scene's creation hooks run here; its Start waits for the first frame, after the hooks.
    if (SceneManager::CanLoad(GameFlow::LobbyScene)) SceneManager::LoadScene(GameFlow::LobbyScene);
    StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);

    if (!headless) Log::Info("FLOW no window yet: running the headless demo");
    const int status = RunHeadlessDemo();
    Application::RaiseQuitting();
    SceneManager::Shutdown();
    return status;
}
