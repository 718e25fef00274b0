// The arena frame drawn by the real GL device at 1280x720, seen through the chase camera as the game
// starts it, on the desktop quality level: with the crowd, without it, and in lite mode (which draws a
// third of the crowd). Needs a display (run it
// under xvfb-run); without one it reports the reason and skips.
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/PerfMode.h"
#include "Runtime/Presentation/CrowdRenderer.h"
#include "bench/BenchArena.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
enum Crowd { Without = 0, With = 1, Lite = 2 };

void BM_ArenaFrame1280x720(benchmark::State& state) {
    UseBenchDataDir();
    Log::SetConsole(false);
    std::string error;
    std::unique_ptr<Window> window =
        Window::Open({.title = "bench", .width = 1280, .height = 720, .hidden = true}, error);
    if (!window) {
        state.SkipWithError(("no GL window: " + error).c_str());
        return;
    }
    StartArena();
    // Behind the player's car, as the match's countdown shows it.
    for (int i = 0; i < 40; ++i)
        FrameLoop::Frame(1.0 / 60.0);
    Camera* cam = Camera::main();
    CrowdRenderer* crowd = SceneManager::FindObjectOfType<CrowdRenderer>();
    if (!cam || !crowd) {
        state.SkipWithError("the arena has no camera or no crowd");
        return;
    }
    const auto mode = static_cast<Crowd>(state.range(0));
    // Lite mode as the game switches it: the smaller single-sample buffer, no shadows, a third of the crowd.
    PerfMode::Set(mode == Lite, "benchmark");
    SceneRenderer renderer(window->Device());
    // A first frame builds the programs and uploads the meshes.
    renderer.Render(cam, 1280, 720);
    window->Present();
    int instances = 0, draws = 0;
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        if (mode != Without) crowd->Draw(t, PerfMode::Lite);
        renderer.Render(cam, 1280, 720);
        window->Present();
        instances = renderer.LastStats().instances;
        draws = renderer.LastStats().drawCalls + renderer.LastStats().instancedCalls;
    }
    state.counters["instances"] = instances;
    state.counters["draw_calls"] = draws;
    PerfMode::Set(false, "benchmark");
    SceneManager::Shutdown();
    window.reset();
    Log::SetConsole(true);
}
BENCHMARK(BM_ArenaFrame1280x720)
    ->ArgName("crowd")
    ->Arg(With)
    ->Arg(Without)
    ->Arg(Lite)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
} // namespace
