// A bot match in the real arena scene, stepped by the frame loop as the headless game runs it: what
// one minute of play costs, and how many times faster than real time that is.
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Core/Time.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameFlow.h"
#include "bench/BenchArena.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {
void StartBotArena() {
    StartArena();
    for (CarController* car : SceneManager::FindObjectsOfType<CarController>(true)) {
        car->useBot = true;
        car->SelectInput();
    }
}

void BM_HeadlessMatchMinute(benchmark::State& state) {
    UseBenchDataDir();
    Log::SetConsole(false);
    double game = 0.0, wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        StartBotArena();
        const double start = Time::timeAsDouble;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        while (Time::timeAsDouble - start < 60.0)
            FrameLoop::Frame(1.0 / 60.0);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game += Time::timeAsDouble - start;
    }
    state.counters["realtime_x"] = wall > 0.0 ? game / wall : 0.0;
    SceneManager::Shutdown();
    Log::SetConsole(true);
}
BENCHMARK(BM_HeadlessMatchMinute)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
