#include "App/GameLoop.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/InputDevices.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Engine/UI/UiRenderer.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Screens/PauseMenu.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
/// Work per frame (the frame, its drawing and the present, without the wait for the frame rate): the
/// baseline for performance work.
struct FrameStats {
    int frames = 0;
    double total = 0.0, worst = 0.0;

    void Add(double seconds) {
        ++frames;
        total += seconds;
        worst = std::max(worst, seconds);
    }
    void Report() const {
        if (frames == 0) return;
        Log::Infof("FRAME {} frames: mean {:.2f} ms, worst {:.2f} ms of work per frame", frames,
                   total / frames * 1000.0, worst * 1000.0);
    }
};

} // namespace

int GameLoop::RunWindowed(Window& window, const Options& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const bool screenshot = !options.screenshotPath.empty();
    bool last = false;
    SceneRenderer renderer(window.Device());
    // The UI canvases: backdrop canvases behind the scene, the rest over it, each pass in sort order.
    UiRenderer ui;
    renderer.SetScreenPasses(
        [&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Backdrop, w, h); },
        [&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Overlay, w, h); });
    // Every program and buffer a frame of the scene needs is made now and at each later load, so
    // that no draw in play waits for the driver.
    const auto warmUp = [&] { renderer.WarmUp(window.Width(), window.Height()); };
    warmUp();
    const int loaded = SceneManager::SceneLoaded.Subscribe([&](Scene&) { warmUp(); });
    const int hook = FrameLoop::AddHook(FrameLoop::Stage::Render, [&](float) {
        if (last && screenshot) renderer.RequestScreenshot(options.screenshotPath);
        renderer.Render(Camera::main(), window.Width(), window.Height());
    });
    FrameStats stats;
    Clock::time_point lastFrame = Clock::now();
    Clock::time_point next = lastFrame;
    bool first = true;
    while (!window.CloseRequested()) {
        const Clock::time_point now = Clock::now();
        last = options.seconds > 0.0 ? std::chrono::duration<double>(now - start).count() >= options.seconds
                                     : screenshot && Time::frameCount + 1 >= Options::ScreenshotFrame;
        FrameLoop::Frame(std::chrono::duration<double>(now - lastFrame).count());
        lastFrame = now;
        window.Present();
        stats.Add(std::chrono::duration<double>(Clock::now() - now).count());
        // The lobby and the match's pause menu answer Escape themselves (their quit questions end the
        // run or go back); anywhere else Escape ends the windowed run.
        // The scene search runs only while Escape is down.
        const bool escape = Input::Devices().keyboard.IsDown(Key::Escape);
        const bool answered = escape && (SceneManager::GetSceneByName(GameFlow::LobbyScene) != nullptr ||
                                         PauseMenu::Instance());
        if (last || Application::QuitRequested() || (escape && !answered)) break;
        // The first frame starts every object; game time starts after it, so that the second frame
        // does not run the fixed steps of that start-up.
        if (first) next = lastFrame = Clock::now();
        first = false;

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
    SceneManager::SceneLoaded.Unsubscribe(loaded);
    stats.Report();
    if (!screenshot) return 0;
    // A screenshot run is for its picture: without it the run failed.
    const std::optional<std::string>& outcome = renderer.ScreenshotOutcome();
    if (!outcome)
        Log::Errorf("RENDER no screenshot {}: the window closed before the frame was drawn",
                    options.screenshotPath);
    return outcome && outcome->empty() ? 0 : 1;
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

int GameLoop::RunHeadlessOnline(double maxSeconds) {
    using Clock = std::chrono::steady_clock;
    bool ended = false;
    std::string winner;
    const int endSub = GameEvents::MatchEnd.Subscribe([&](const std::string& w) {
        ended = true;
        winner = w;
    });
    const int goalSub = GameEvents::Goal.Subscribe(
        [](const std::string& team, Vector3) { Log::Infof("FLOW goal {}", team); });
    const Clock::time_point start = Clock::now();
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    Clock::time_point last = start, next = start;
    Clock::time_point endedAt{}, stoppedAt{};
    bool began = false, stopped = false;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    while (since(start) < maxSeconds) {
        const Clock::time_point now = Clock::now();
        FrameLoop::Frame(std::chrono::duration<double>(now - last).count());
        last = now;
        const NetSim* sim = NetSim::Instance();
        const bool on = sim && sim->On();
        if (on) began = true;
        if (began && !on && !stopped) {
            stopped = true;
            stoppedAt = Clock::now();
        }
        // Nothing to wait for: the launch gave up before a session began.
        if (!began && !GameObject::Find("NET_LAUNCH") && Time::frameCount > 2) break;
        if (ended && endedAt == Clock::time_point{}) endedAt = Clock::now();
        if (ended && since(endedAt) > 1.0) break;
        if (stopped && since(stoppedAt) > 0.5) break;
        next += period;
        if (next < Clock::now() - period) next = Clock::now();
        std::this_thread::sleep_until(next);
    }
    GameEvents::MatchEnd.Unsubscribe(endSub);
    GameEvents::Goal.Unsubscribe(goalSub);
    const MatchManager* match = SceneManager::FindObjectOfType<MatchManager>();
    Log::Infof("FLOW headless online run {}: {} {}-{} after {:.1f} s", ended ? "over" : "stopped",
               ended ? winner + " wins" : std::string("no winner yet"), match ? match->BlueScore() : 0,
               match ? match->OrangeScore() : 0, since(start));
    return began ? 0 : 1;
}
