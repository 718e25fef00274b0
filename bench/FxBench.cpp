// The effects at their busiest: a goal burst near its peak while four cars boost. Per frame: the particle
// simulation, the particle pass's collection, and its drawing on the GL device (needs a display).
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/ParticlePass.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Presentation/FxDirector.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
constexpr float FrameDt = 1.0f / 60.0f;
/// Frames from a goal's start through its busiest part (the wave and the second ring).
constexpr int PeakFrames = 24;

class FxScene {
public:
    FxScene() {
        SceneManager::Shutdown();
        Log::SetConsole(false);
        Physics::ResetSettings();
        GameFlow::TeamSize = 2;
        ContentRegistry::Register();
        SceneManager::LoadScene(ArenaScene::Name);
        FrameLoop::Frame(FrameDt);
        match = SceneManager::FindObjectOfType<MatchManager>();
        fx = FxDirector::Instance();
        camera = Camera::main();
        match->FreePlay();
        systems = SceneManager::FindObjectsOfType<ParticleSystem>();
        // Four cars in view of the goal, their exhausts burning in steady state.
        const auto cars = match->Cars();
        for (size_t i = 0; i < cars.size(); ++i) {
            cars[i]->transform().SetPosition({-6.0f + 4.0f * static_cast<float>(i), 0.4f, -30.0f});
            for (const FxDirector::Nitro& n : fx->Nitros())
                if (n.car.Get() == cars[i] && n.normal) n.normal->Play();
        }
        camera->transform().SetPositionAndRotation({0, 6, -14}, Quaternion::LookRotation({0, -0.3f, -1}));
        for (int i = 0; i < 60; ++i)
            Simulate();
    }
    ~FxScene() {
        SceneManager::Shutdown();
        MatchManager::CloneCar = nullptr;
        GameFlow::TeamSize = 1;
        Log::SetConsole(true);
    }
    void Goal() { fx->Play(fx->goalBlue, {0, 1, -46}, Quaternion::LookRotation(Vector3::Forward())); }
    void Simulate() {
        for (ParticleSystem* ps : systems)
            ps->Simulate(FrameDt);
    }
    int Live() const {
        int n = 0;
        for (const ParticleSystem* ps : systems)
            n += ps->ParticleCount();
        return n;
    }

    MatchManager* match = nullptr;
    FxDirector* fx = nullptr;
    Camera* camera = nullptr;
    std::vector<ParticleSystem*> systems;
    ParticlePass pass;
};

/// One iteration is a goal's first PeakFrames frames, each running frame(); the counters give the cost of
/// one frame and the particles it drew.
template <class Frame> void PerFrame(benchmark::State& state, FxScene& s, Frame frame) {
    long frames = 0, particles = 0;
    for (auto _ : state) {
        s.Goal();
        for (int f = 0; f < PeakFrames; ++f) {
            s.Simulate();
            particles += frame();
        }
        frames += PeakFrames;
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(frames),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["particles"] = static_cast<double>(particles) / static_cast<double>(frames);
}

void BM_FxPeakSimulate(benchmark::State& state) {
    FxScene s;
    PerFrame(state, s, [&] { return s.Live(); });
}
BENCHMARK(BM_FxPeakSimulate)->Unit(benchmark::kMicrosecond);

void BM_FxPeakSimulateAndCollect(benchmark::State& state) {
    FxScene s;
    PerFrame(state, s, [&] {
        s.pass.Collect(*s.camera);
        return s.pass.ParticleCount();
    });
}
BENCHMARK(BM_FxPeakSimulateAndCollect)->Unit(benchmark::kMicrosecond);

/// The particle pass drawn on the GL device into a 640x360 target, the simulation included; the frame is
/// read back so that the timing holds the drawing itself and not just its submission.
void BM_FxPeakSimulateAndDrawGL(benchmark::State& state) {
    std::string error;
    auto window = Window::Open({.title = "fx bench", .width = 64, .height = 64, .hidden = true}, error);
    if (!window) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    FxScene s;
    RenderDevice& device = window->Device();
    Image read;
    PerFrame(state, s, [&] {
        RenderStats stats;
        device.Begin({640, 360, true}, Color::Black(),
                     FrameConstants{s.camera->ViewProjection(), s.camera->transform().Position()});
        s.pass.Render(*s.camera, device, stats);
        device.ReadPixels(read);
        device.End();
        return stats.particles;
    });
}
BENCHMARK(BM_FxPeakSimulateAndDrawGL)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
