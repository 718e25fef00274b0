#include "App/GameLoop.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Runtime/GameTime.h"

#include <chrono>
#include <thread>

int GameLoop::RunWindowed(Window& window, const Options& options) {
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

int GameLoop::RunHeadlessDemo() {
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
