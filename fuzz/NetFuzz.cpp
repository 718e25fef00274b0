// libFuzzer target for everything that decodes what a peer sends: the message framing and records,
// the state packet, the input packet. Beyond "no crash, no bad read", it checks that whatever is
// accepted encodes to bytes that decode back to the same.
#include "Engine/Core/Log.h"
#include "Runtime/Net/NetCodec.h"
#include "Runtime/Net/NetMessages.h"
#include "Tests/Runtime/Net/NetStates.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {
/// A target roomier than any arena: bodies of every smaller shape decode into it.
constexpr int Cars = 4, Pads = 64;

SimWorld::State Target() {
    return NetStates::Blank(Cars, Pads);
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void StatePacket(std::span<const uint8_t> data) {
    NetCodec::PacketTick(data);
    SimWorld::State s = Target();
    std::vector<NetPad> pads(4);
    int lead = 0;
    if (!NetCodec::ReadStatePacket(data, s, pads, lead)) return;
    NetWriter w;
    const std::vector<uint8_t> body = NetCodec::StateBody(w, s);
    SimWorld::State again = Target();
    NetReader r(body);
    Check(NetCodec::ReadState(r, again));
    Check(NetCodec::StateBody(w, again) == body);
    for (const NetPad& p : pads)
        Check(p == p.Canonical());
}

void InputPacket(std::span<const uint8_t> data) {
    int newest = 0;
    std::vector<NetPad> pads;
    if (!NetCodec::ReadInputPacket(data, newest, pads)) return;
    for (const NetPad& p : pads)
        Check(p == p.Canonical() && NetPad::From(p.Controls()) == p);
}

void Message(std::span<const uint8_t> data) {
    const std::optional<NetMessage> m = NetMessages::Decode(data);
    if (!m) return;
    const std::optional<NetMessage> again = NetMessages::Decode(NetMessages::Encode(*m));
    Check(again && *again == *m);
    if (const auto* s = std::get_if<NetStatePacket>(&*m)) StatePacket(s->Data);
    if (const auto* in = std::get_if<NetInputs>(&*m)) InputPacket(in->Data);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    Message(in);
    StatePacket(in);
    InputPacket(in);
    return 0;
}
