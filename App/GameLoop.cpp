#include "App/GameLoop.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/InputDevices.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Runtime/CarController.h"
#include "Runtime/GameEvents.h"
#include "Runtime/GameFlow.h"
#include "Runtime/GameTime.h"
#include "Runtime/MatchManager.h"

#include <chrono>
#include <thread>

namespace {
/// The match's debug keys R and H: pressed this frame, from the keyboard state before and after the
/// frame's input pump.
void WireDebugKeys() {
    static Keyboard before;
    FrameLoop::AddHook(
        FrameLoop::Stage::Input, [](float) { before = Input::Devices().keyboard; }, -100);
    MatchManager::KeyPressed = [](char key) {
        const Key k = key == 'r' ? Key::R : key == 'h' ? Key::H : Key::Count;
        if (k == Key::Count) return false;
        return Input::Devices().keyboard.IsDown(k) && !before.IsDown(k);
    };
}
} // namespace

int GameLoop::RunWindowed(Window& window, const Options& options) {
    WireDebugKeys();
    SceneRenderer renderer(window.Device());
    const int hook = FrameLoop::AddHook(FrameLoop::Stage::Render, [&](float) {
        if (!options.screenshotPath.empty() && Time::frameCount == Options::ScreenshotFrame)
            renderer.RequestScreenshot(options.screenshotPath);
        renderer.Render(Camera::main(), window.Width(), window.Height());
    });
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    Clock::time_point next = last;
    while (!window.CloseRequested()) {
        const Clock::time_point now = Clock::now();
        FrameLoop::Frame(std::chrono::duration<double>(now - last).count());
        last = now;
        window.Present();
        if (!options.screenshotPath.empty() && Time::frameCount >= Options::ScreenshotFrame) break;

        // -1 is the platform's default, 60 on the desktop.
        const int fps = Application::targetFrameRate < 0 ? 60 : Application::targetFrameRate;
        if (fps > 0) {
            const auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            next += period;
            const Clock::time_point after = Clock::now();
            // A frame that ran long starts a new schedule instead of racing to catch up.
            if (next < after - period) next = after;
            std::this_thread::sleep_until(next);
        }
    }
    FrameLoop::RemoveHook(hook);
    return 0;
}

int GameLoop::RunHeadlessMatch(double maxSeconds) {
    if (!SceneManager::GetSceneByName(GameFlow::ArenaScene)) SceneManager::LoadScene(GameFlow::ArenaScene);
    // Nobody holds a controller here: bots drive every car.
    for (CarController* car : SceneManager::FindObjectsOfType<CarController>(true)) {
        car->useBot = true;
        car->SelectInput();
    }
    bool ended = false;
    std::string winner;
    const int sub = GameEvents::MatchEnd.Subscribe([&](const std::string& w) {
        ended = true;
        winner = w;
    });
    double endedAt = -1;
    while (Time::timeAsDouble < maxSeconds) {
        FrameLoop::Frame(1.0 / 60.0);
        if (ended && endedAt < 0) endedAt = Time::timeAsDouble;
        if (endedAt >= 0 && Time::timeAsDouble > endedAt + 1.0) break;
    }
    GameEvents::MatchEnd.Unsubscribe(sub);
    const MatchManager* match = SceneManager::FindObjectOfType<MatchManager>();
    if (match)
        Log::Infof("FLOW headless match {}: {} {}-{} after {:.1f} s of game time", ended ? "over" : "stopped",
                   ended ? winner + " wins" : std::string("no winner yet"), match->BlueScore(),
                   match->OrangeScore(), Time::timeAsDouble);
    return 0;
}
