// Writes the fuzz target's seed corpus: one valid input of each kind. Usage: net_seeds DIR
#include "Runtime/Net/NetCodec.h"
#include "Runtime/Net/NetMessages.h"
#include "Tests/Runtime/Net/NetStates.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
// Needs at least one car, since seat 0 is written without a check. Each car gets one pad, and
// those after the first keep their default values.
std::vector<uint8_t> Packet(int cars, int pads) {
    NetWriter w;
    const std::vector<uint8_t> body = NetCodec::StateBody(w, NetStates::Make(cars, pads));
    std::vector<NetPad> seats(static_cast<size_t>(cars));
    seats[0].throttle = 127;
    seats[0].buttons = NetPad::Boost;
    return NetCodec::StatePacket(w, body, seats, -3);
}

// Replaces a file of the same name; the directory must already exist, because ofstream does not
// create it.
void Save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: net_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<NetPad> ring(256);
    // The cast brings the unsigned wrap-around back into range: i = 0 gives -127, 127 gives 0, 254
    // gives 127 and 255 starts again at -127, so -128 never appears.
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i].steer = static_cast<int8_t>(i % 255 - 127);
    NetWriter w;
    const std::vector<uint8_t> inputs = NetCodec::InputPacket(w, 300, ring, 10);
    // Both shapes fit the 4 cars and 64 pads of the fuzz target's state.
    Save(dir, "state-1v1-4pads", Packet(2, 4));
    Save(dir, "state-2v2-34pads", Packet(4, 34));
    Save(dir, "inputs-10", inputs);
    Save(dir, "msg-hello", NetMessages::Encode(NetHello{3, "Pixel 7", "octane"}));
    NetWelcome roster;
    roster.Accepted = true;
    roster.HostCar = "octane";
    roster.Cars = "octane,dominus";
    roster.Humans = "11";
    roster.Ready = "10";
    roster.TeamSize = 1;
    roster.Slot = 1;
    roster.Code = "042917";
    Save(dir, "msg-welcome", NetMessages::Encode(roster));
    NetWelcome refusal;
    refusal.Reason = "THE ROOM IS FULL";
    Save(dir, "msg-refusal", NetMessages::Encode(refusal));
    Save(dir, "msg-seat", NetMessages::Encode(NetSeat{2, 1}));
    // The same bytes as inputs-10, now framed, so the fuzzer reaches InputPacket through Message
    // as well as directly.
    Save(dir, "msg-inputs", NetMessages::Encode(NetInputs{inputs}));
    Save(dir, "msg-state-1v1", NetMessages::Encode(NetStatePacket{Packet(2, 2)}));
    return 0;
}
