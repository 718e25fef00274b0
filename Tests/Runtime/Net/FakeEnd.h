#pragma once
// A scripted peer of online play on the in-memory transport: it sends and reads the real message
// bytes. Used by the session tests and the host benchmark.
#include "Engine/Net/MemoryTransport.h"
#include "Runtime/Net/NetMessages.h"
#include "Runtime/Net/NetPad.h"
#include "Runtime/Net/NetProtocol.h"
#include "Runtime/Net/NetWriter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// One end of a memory connection that sends and records messages.
class FakeEnd {
public:
    explicit FakeEnd(std::shared_ptr<MemoryTransport::Network> network) : t(std::move(network)) {}

    /// Reads what arrived.
    void Pump() {
        NetTransport::Event e;
        while (t.Poll(e)) {
            if (e.kind == NetTransport::Event::Kind::Connected) {
                connection = e.connection;
                connected = true;
            } else if (e.kind == NetTransport::Event::Kind::Disconnected) {
                connected = false;
                dropped = true;
            } else if (std::optional<NetMessage> m = NetMessages::Decode(e.data)) {
                if (const auto* w = std::get_if<NetWelcome>(&*m)) welcomes.push_back(*w);
                if (const auto* s = std::get_if<NetStatePacket>(&*m)) states.push_back(s->Data);
                if (const auto* h = std::get_if<NetHello>(&*m)) hellos.push_back(*h);
                if (const auto* s = std::get_if<NetSeat>(&*m)) seats.push_back(*s);
                if (const auto* in = std::get_if<NetInputs>(&*m)) inputs.push_back(in->Data);
            }
        }
    }
    void Send(const NetMessage& m) {
        const bool reliable =
            !std::holds_alternative<NetInputs>(m) && !std::holds_alternative<NetStatePacket>(m);
        t.Send(connection, reliable ? NetTransport::Channel::Reliable : NetTransport::Channel::Unreliable,
               NetMessages::Encode(m));
    }
    void Hello(const std::string& name = "Peer", int version = NetProtocol::Version,
               const std::string& car = "nasl") {
        Send(NetHello{version, name, car});
    }
    /// An input packet: newest tick, then the pads newest first.
    void Inputs(int newest, const std::vector<NetPad>& pads) {
        NetWriter w;
        w.I32(newest);
        w.U8(static_cast<uint8_t>(pads.size()));
        for (const NetPad& p : pads)
            w.Pad(p);
        Send(NetInputs{w.ToArray()});
    }
    const NetWelcome& Last() const { return welcomes.back(); }

    MemoryTransport t;
    int connection = -1;
    bool connected = false;
    bool dropped = false;
    std::vector<NetWelcome> welcomes;
    std::vector<std::vector<uint8_t>> states;
    std::vector<NetHello> hellos;
    std::vector<NetSeat> seats;
    std::vector<std::vector<uint8_t>> inputs;
};
