// The host's cost of one tick in a 2v2 room with three guests: its intake of their input packets, the
// state it sends every second tick, the world step and the physics step, as the game runs them.
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Core/Time.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Tests/Runtime/Net/FakeEnd.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {
class HostBench {
public:
    explicit HostBench(int guestCount) {
        Log::SetConsole(false);
        data = std::filesystem::temp_directory_path() / ("vorbund-hostbench-" + std::to_string(::getpid()));
        Application::SetPersistentDataPath(data);
        NetLink::MakeTransport = [this](NetLink::Kind) -> std::unique_ptr<NetTransport> {
            return std::make_unique<MemoryTransport>(network);
        };
        StartupHooks::Clear();
        GameStartup::Register();
        ContentRegistry::Register();
        Application::SetCommandLine({"-netbot", "-netauto", "-netmatch", "100000"});
        StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
        GameFlow::TeamSize = 2;
        GameTime::Apply();
        SceneManager::LoadScene(GameFlow::ArenaScene);
        StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
        FrameLoop::Frame(1.0 / 60.0);
        sim = &NetSim::Ensure();
        sim->BeginHost(false, false);
        for (int i = 0; i < guestCount; ++i) {
            guests.push_back(std::make_unique<FakeEnd>(network));
            guests.back()->t.StartClient("memory", 7790);
            Frame();
            guests.back()->Hello("Guest" + std::to_string(i));
            Frame();
        }
        if (guestCount == 0) sim->StartMatch();
        // Past the kickoff countdown, so that the cars drive.
        for (int i = 0; i < 300; ++i)
            Frame();
    }
    ~HostBench() {
        SceneManager::Shutdown();
        NetLink::Get().Stop();
        NetLink::MakeTransport = nullptr;
        StartupHooks::Clear();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
        Application::SetPersistentDataPath({});
    }
    void Frame() {
        Guests();
        FrameLoop::Frame(1.0 / 60.0);
    }
    /// What the guests do between two host ticks: read the states, send their newest inputs.
    void Guests() {
        for (auto& g : guests) {
            g->Pump();
            g->states.clear();
            g->welcomes.clear();
            std::vector<NetPad> pads(10);
            for (NetPad& p : pads)
                p.throttle = 90;
            g->Inputs(sim->Tick() + 6, pads);
        }
    }
    /// One host tick as the frame loop runs it: the link's intake, then one fixed step.
    void Tick() {
        NetLink::Get().Poll();
        FrameLoop::FixedStep();
        NetLink::Get().Flush();
    }

    std::shared_ptr<MemoryTransport::Network> network = std::make_shared<MemoryTransport::Network>();
    std::vector<std::unique_ptr<FakeEnd>> guests;
    NetSim* sim = nullptr;
    std::filesystem::path data;
};

void HostTick(benchmark::State& state, int guestCount) {
    HostBench b(guestCount);
    const int lateBefore = b.sim->Count().LateInputs;
    for (auto _ : state) {
        state.PauseTiming();
        b.Guests();
        state.ResumeTiming();
        b.Tick();
    }
    state.counters["playing"] = b.sim->Playing() ? 1 : 0;
    state.counters["late inputs"] = b.sim->Count().LateInputs - lateBefore;
    state.counters["states sent"] = b.sim->Count().StatesSent;
}

void BM_HostTick2v2ThreeGuests(benchmark::State& state) {
    HostTick(state, 3);
}
BENCHMARK(BM_HostTick2v2ThreeGuests)->Unit(benchmark::kMicrosecond);

/// The same tick with nobody to send to: what the guests add.
void BM_HostTick2v2NoGuests(benchmark::State& state) {
    HostTick(state, 0);
}
BENCHMARK(BM_HostTick2v2NoGuests)->Unit(benchmark::kMicrosecond);
} // namespace
