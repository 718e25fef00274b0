#pragma once
// The online session in the game as main() starts it, with the link on the in-memory transport, and
// scripted peers on the other end: a fake guest that talks to a real host, a fake host that talks to
// a real guest. Peers send and read the real message bytes.
#include "Runtime/Net/NetCodec.h"
#include "Runtime/Net/NetLaunch.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetMessages.h"
#include "Runtime/Net/NetProtocol.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/OnlineScreen.h"
#include "Tests/Content/GameFixture.h"
#include "Tests/Runtime/Net/FakeEnd.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NetSimWorld : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Online rooms go through the real relay transport and lobby service where a test opens one.
        NetLink::MakeTransport = [this](NetLink::Kind kind) -> std::unique_ptr<NetTransport> {
            if (kind == NetLink::Kind::Relay) return nullptr;
            return std::make_unique<MemoryTransport>(network);
        };
    }
    void TearDown() override {
        SceneManager::Shutdown();
        NetLink::Get().Stop();
        NetLink::MakeTransport = nullptr;
        NetLaunch::ResetStatics();
        OnlineScreen::ResetStatics();
        peers.clear();
        GameFixture::TearDown();
    }
    /// The game in a 1v1 or 2v2 arena, hosting a LAN room.
    NetSim& Host(int teamSize = 1, bool quick = false, const std::vector<std::string>& args = {}) {
        Start(args, teamSize);
        Frames(1);
        NetSim& sim = NetSim::Ensure();
        EXPECT_TRUE(sim.BeginHost(false, quick));
        return sim;
    }
    /// A fake guest connected to the host (not yet said hello).
    FakeEnd& Peer() {
        peers.push_back(std::make_unique<FakeEnd>(network));
        FakeEnd& p = *peers.back();
        p.t.StartClient("memory", NetProtocol::Port);
        Step();
        return p;
    }
    /// A fake guest seated by its hello.
    FakeEnd& Seated(const std::string& name = "Peer") {
        FakeEnd& p = Peer();
        p.Hello(name);
        Step();
        return p;
    }
    /// A 1v1 match started from the room, with one ready fake guest on seat 1.
    FakeEnd& Playing(const std::vector<std::string>& args = {}) {
        NetSim& sim = Host(1, false, args);
        FakeEnd& p = Seated("P");
        p.Send(NetSeat{-1, 1});
        Step(2);
        sim.PressStart();
        Step();
        return p;
    }
    /// One rendered frame for the game, then every peer reads.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            for (auto& p : peers)
                p->Pump();
        }
    }
    static int Logged(const LogCapture& log, const std::string& start) {
        int n = 0;
        for (const LogCapture::Line& l : log.lines)
            n += l.text.rfind(start, 0) == 0;
        return n;
    }

    std::shared_ptr<MemoryTransport::Network> network = std::make_shared<MemoryTransport::Network>();
    std::vector<std::unique_ptr<FakeEnd>> peers;
};
