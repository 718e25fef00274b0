// The online guest in a 2v2 bot match against a host in the same process, 100 ms ping and 10 % loss:
// one 60-tick rollback (load, replay, smoothing targets), and the guest's work per rendered frame.
#include "Runtime/Net/NetSim.h"
#include "Tests/Runtime/Net/NetPair.h"
#include "bench/BenchArena.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {
using NetPairing::NetPair;

/// A 2v2 match under way, the guest synced and predicting.
std::unique_ptr<NetPair> Match() {
    UseBenchDataDir();
    // These statics are set before the pair is built, so both ends start under them. A 600 s match
    // outlasts the 1200 timed frames of the frame benchmark, which are 20 s of play.
    NetSim::BotDrives = true;
    NetSim::AutoStart = true;
    NetSim::TestMatchSeconds = 600.0f;
    auto pair = std::make_unique<NetPair>(2, 50, 0.1f);
    if (!pair->Begin()) return nullptr;
    // Untimed warm-up. The rollback benchmark reads the state saved 60 ticks back, so the guest
    // needs at least that much history.
    for (int i = 0; i < 600; ++i)
        pair->Frame();
    return pair;
}

void BM_GuestRollback60Ticks2v2(benchmark::State& state) {
    std::unique_ptr<NetPair> pair = Match();
    if (!pair || !pair->guest.sim || pair->guest.sim->SeatCount() != 4) {
        state.SkipWithError("no 2v2 match");
        return;
    }
    pair->Turn(pair->guest);
    NetSim& guest = *pair->guest.sim;
    const int from = guest.Tick() - 60;
    // A copy, not a reference into the guest's history: the replay runs over those same ticks, and
    // each iteration must start from the same state.
    const SimWorld::State start = *guest.Saved(from);
    for (auto _ : state)
        guest.Rollback(start, from, true);
    state.counters["ticks"] = guest.Tick() - from;
}
BENCHMARK(BM_GuestRollback60Ticks2v2)->Unit(benchmark::kMillisecond);

void BM_GuestFrame2v2At100msPing(benchmark::State& state) {
    std::unique_ptr<NetPair> pair = Match();
    if (!pair || !pair->guest.sim) {
        state.SkipWithError("no match");
        return;
    }
    // A copy as baseline, so that rollbacks during the warm-up are not counted.
    const NetSim::Counters before = pair->guest.sim->Count();
    double worst = 0.0;
    int frames = 0;
    for (auto _ : state) {
        pair->Turn(pair->host);
        FrameLoop::Frame(1.0 / 60.0);
        pair->Turn(pair->guest);
        // Just the guest's frame is timed; the host's frame and the switches between the two ends
        // stay outside. SetIterationTime passes the result on, as UseManualTime requires.
        const auto t0 = std::chrono::steady_clock::now();
        FrameLoop::Frame(1.0 / 60.0);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        worst = std::max(worst, s);
        ++frames;
    }
    const NetSim::Counters& c = pair->guest.sim->Count();
    state.counters["worst_ms"] = worst * 1000.0;
    state.counters["replayed_per_frame"] =
        frames > 0 ? static_cast<double>(c.ReplayedTicks - before.ReplayedTicks) / frames : 0.0;
    state.counters["rollbacks_per_frame"] =
        frames > 0 ? static_cast<double>(c.Rollbacks - before.Rollbacks) / frames : 0.0;
    // The round trip is in ticks of 1/120 s: 12 ticks give 12 * 1000 / 120 = 100 ms.
    state.counters["ping_ms"] = pair->guest.sim->RttTicks() * 1000.0 / 120.0;
}
BENCHMARK(BM_GuestFrame2v2At100msPing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1200);
} // namespace
