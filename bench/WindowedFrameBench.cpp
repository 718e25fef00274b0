// The game in a real 1280x720 window: what one frame of the arena costs with lite mode off and on, and
// the worst frame of a windowed match (the first goal included) through the game's own loop. Without a
// display these benchmarks report that they were skipped.
#include "App/GameLoop.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/PerfMode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Width = 1280, Height = 720;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

/// A shown window as the player gets it, or nullptr (and the benchmark skipped) without a display.
std::unique_ptr<Window> OpenWindow(benchmark::State& state) {
    std::string error;
    auto window = Window::Open({.title = "Vorbund bench", .width = Width, .height = Height}, error);
    if (!window) state.SkipWithError(("skipped: no display or GL 3.3 context (" + error + ")").c_str());
    return window;
}

/// The game's start-up into the arena, as main() runs it, with bots in every seat.
/// A fresh data folder each time: what the lite probe stores must not decide the next run.
void StartGame(Window& window) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "vorbund-bench-windowed";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    setenv("VORBUND_DATA_DIR", data.c_str(), 1);
    Application::SetPersistentDataPath(data);
    SceneManager::Shutdown();
    FrameLoop::Reset();
    Time::Reset();
    Input::Reset();
    Input::Install();
    StartupHooks::Clear();
    Application::graphicsDeviceName = window.Device().DeviceName();
    GameStartup::Register();
    ContentRegistry::Register();
    StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
    GameTime::Apply();
    SceneManager::LoadScene(GameFlow::ArenaScene);
    StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
    for (CarController* car : SceneManager::FindObjectsOfType<CarController>(true)) {
        car->useBot = true;
        car->SelectInput();
    }
}

/// Back to the start-up state, the pipeline at its full-quality values included, for the next run.
void StopGame() {
    PerfMode::Restore();
    PerfMode::Reset();
    SceneManager::Shutdown();
    FrameLoop::Reset();
    Input::Reset();
    QualitySettings::Reset();
}

/// One frame of the match in the window: the engine frame with its render hook, then the present.
void BM_WindowedFrame(benchmark::State& state) {
    const bool lite = state.range(0) != 0;
    Log::SetConsole(false);
    std::unique_ptr<Window> window = OpenWindow(state);
    if (!window) return;
    StartGame(*window);
    PerfMode::Set(lite, "bench");
    SceneRenderer renderer(window->Device());
    FrameLoop::AddHook(FrameLoop::Stage::Render,
                       [&](float) { renderer.Render(Camera::main(), window->Width(), window->Height()); });
    // Past the countdown's first second, with every program built and every mesh uploaded.
    for (int i = 0; i < 90; ++i) {
        FrameLoop::Frame(1.0 / 60.0);
        window->Present();
    }
    for (auto _ : state) {
        FrameLoop::Frame(1.0 / 60.0);
        window->Present();
    }
    state.SetLabel(lite ? "lite" : "full");
    StopGame();
    Log::SetConsole(true);
}
BENCHMARK(BM_WindowedFrame)->ArgName("lite")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(240);

/// Full and lite frames taken in turns in one window, so that a machine whose load changes while the
/// benchmark runs weighs on both alike: the mean of each and lite's share of full.
void BM_WindowedFrameLiteShare(benchmark::State& state) {
    constexpr int Rounds = 8, PerRound = 40, Settle = 8;
    Log::SetConsole(false);
    std::unique_ptr<Window> window = OpenWindow(state);
    if (!window) return;
    StartGame(*window);
    SceneRenderer renderer(window->Device());
    FrameLoop::AddHook(FrameLoop::Stage::Render,
                       [&](float) { renderer.Render(Camera::main(), window->Width(), window->Height()); });
    double sum[2] = {0, 0};
    int count[2] = {0, 0};
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round)
            for (int lite = 0; lite < 2; ++lite) {
                PerfMode::Set(lite != 0, "bench");
                for (int i = 0; i < PerRound; ++i) {
                    const Clock::time_point t0 = Clock::now();
                    FrameLoop::Frame(1.0 / 60.0);
                    window->Present();
                    // The first frames after a switch make the other buffers.
                    if (i < Settle) continue;
                    sum[lite] += Ms(Clock::now() - t0);
                    ++count[lite];
                }
            }
    }
    const double full = sum[0] / std::max(1, count[0]), lite = sum[1] / std::max(1, count[1]);
    state.counters["full_ms"] = full;
    state.counters["lite_ms"] = lite;
    state.counters["lite_share"] = full > 0 ? lite / full : 0.0;
    StopGame();
    Log::SetConsole(true);
}
BENCHMARK(BM_WindowedFrameLiteShare)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Seconds of a windowed match through the game's loop, unpaced so that each frame's length is its
/// work. A goal is forced a few seconds into play by putting the ball in the orange goal.
void BM_WindowedMatchWorstFrame(benchmark::State& state) {
    const bool lite = state.range(0) != 0;
    constexpr double Seconds = 8.0, GoalAt = 5.0, Settle = 1.0;
    Log::SetConsole(false);
    std::unique_ptr<Window> window = OpenWindow(state);
    if (!window) return;
    double worst = 0, goalWorst = 0, total = 0, first = 0, second = 0, toFirst = 0;
    int frames = 0, goals = 0, secondSteps = -1;
    for (auto _ : state) {
        StartGame(*window);
        PerfMode::Set(lite, "bench");
        const Clock::time_point begin = Clock::now();
        Clock::time_point frameStart{};
        double goalTime = -1;
        bool forced = false;
        FrameLoop::AddHook(
            FrameLoop::Stage::Input,
            [&](float) {
                const Clock::time_point now = Clock::now();
                const double since = std::chrono::duration<double>(now - begin).count();
                if (Time::frameCount == 1) toFirst = Ms(now - begin);
                if (Time::frameCount == 2) {
                    first = Ms(now - frameStart);
                    secondSteps = -1;
                }
                if (Time::frameCount == 3) {
                    second = Ms(now - frameStart);
                    secondSteps = FrameLoop::LastFrameFixedSteps();
                }
                if (Time::frameCount > 1 && since > Settle) {
                    const double ms = Ms(now - frameStart);
                    worst = std::max(worst, ms);
                    total += ms;
                    ++frames;
                    if (goalTime >= 0 && since - goalTime < 1.0) goalWorst = std::max(goalWorst, ms);
                }
                frameStart = now;
                const auto* match = SceneManager::FindObjectOfType<MatchManager>();
                if (!forced && since > GoalAt && match &&
                    match->CurrentPhase() == MatchManager::Phase::Playing)
                    if (auto* ball = SceneManager::FindObjectOfType<BallController>(); ball && ball->Body()) {
                        forced = true;
                        ball->Body()->SetPosition({0.0f, 2.0f, -49.0f});
                        ball->Body()->SetVelocity({0.0f, 0.0f, -5.0f});
                    }
            },
            -1000);
        // Unpaced: the loop's wait for the frame rate would hide the work.
        FrameLoop::AddHook(
            FrameLoop::Stage::Render, [](float) { Application::targetFrameRate = 0; }, 1000);
        const int goalSub = GameEvents::Goal.Subscribe([&](const std::string&, Vector3) {
            ++goals;
            goalTime = std::chrono::duration<double>(Clock::now() - begin).count();
        });
        GameLoop::Options options;
        options.seconds = Seconds;
        GameLoop::RunWindowed(*window, options);
        GameEvents::Goal.Unsubscribe(goalSub);
        StopGame();
    }
    state.counters["worst_ms"] = worst;
    state.counters["goal_worst_ms"] = goalWorst;
    state.counters["mean_ms"] = frames > 0 ? total / frames : 0.0;
    state.counters["frame1_ms"] = first;
    state.counters["frame2_ms"] = second;
    state.counters["frame2_steps"] = secondSteps;
    state.counters["to_frame1_ms"] = toFirst;
    state.counters["goals"] = goals;
    state.SetLabel(lite ? "lite" : "full");
    Log::SetConsole(true);
}
BENCHMARK(BM_WindowedMatchWorstFrame)
    ->ArgName("lite")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace
