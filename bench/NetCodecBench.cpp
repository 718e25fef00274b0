// The packet codec on a 2v2 world of the arena's 34 pads: what the host pays per state tick to encode,
// and a guest to decode.
#include "Runtime/Net/NetCodec.h"
#include "Tests/Runtime/Net/NetStates.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
constexpr int Pads = 34;

SimWorld::State World(int cars) {
    return NetStates::Make(cars, Pads);
}

void BM_EncodeStatePacket2v2(benchmark::State& state) {
    const SimWorld::State s = World(4);
    const std::vector<NetPad> pads(4);
    NetWriter bodyWriter, packetWriter;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> body = NetCodec::StateBody(bodyWriter, s);
        const std::vector<uint8_t> packet = NetCodec::StatePacket(packetWriter, body, pads, 3);
        bytes = packet.size();
        benchmark::DoNotOptimize(packet.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeStatePacket2v2)->Unit(benchmark::kNanosecond);

void BM_DecodeStatePacket2v2(benchmark::State& state) {
    const SimWorld::State s = World(4);
    NetWriter w;
    const std::vector<uint8_t> body = NetCodec::StateBody(w, s);
    const std::vector<uint8_t> packet = NetCodec::StatePacket(w, body, std::vector<NetPad>(4), 3);
    SimWorld::State into = World(4);
    std::vector<NetPad> pads(4);
    int lead = 0;
    for (auto _ : state) {
        const bool ok = NetCodec::ReadStatePacket(packet, into, pads, lead);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = static_cast<double>(packet.size());
}
BENCHMARK(BM_DecodeStatePacket2v2)->Unit(benchmark::kNanosecond);

/// Packet sizes for the log of a run: a 1v1 and a 2v2 state packet with the arena's pads.
void BM_EncodeStatePacket1v1(benchmark::State& state) {
    const SimWorld::State s = World(2);
    const std::vector<NetPad> pads(2);
    NetWriter bodyWriter, packetWriter;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> packet =
            NetCodec::StatePacket(packetWriter, NetCodec::StateBody(bodyWriter, s), pads, 3);
        bytes = packet.size();
        benchmark::DoNotOptimize(packet.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeStatePacket1v1)->Unit(benchmark::kNanosecond);
} // namespace
