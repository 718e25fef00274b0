#pragma once
// A host and a guest session in one process, on one arena, over the in-memory transport and the
// latency simulator. The two take turns frame by frame; each turn puts back that side's world,
// clocks, simulation flags, car inputs and link, so each session runs as it would on a device of its
// own. The world swap is exact because a saved world is all a step depends on.
#include "Content/ArenaScene.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Net/LatencySimulator.h"
#include "Engine/Net/MemoryTransport.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Match/SimWorld.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/OnlineScreen.h"
#include "Runtime/Net/NetSmooth.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NetPairing {

/// Passes a transport's events on only while its side has the turn.
class TurnTransport : public NetTransport {
public:
    TurnTransport(std::unique_ptr<NetTransport> inner, const bool& open)
        : inner(std::move(inner)), open(open) {}
    bool StartServer(uint16_t port, int slots) override { return inner->StartServer(port, slots); }
    bool StartClient(const std::string& address, uint16_t port) override {
        return inner->StartClient(address, port);
    }
    void Stop() override { inner->Stop(); }
    bool Poll(Event& out) override { return open && inner->Poll(out); }
    bool Send(int connection, Channel channel, std::span<const uint8_t> data) override {
        return inner->Send(connection, channel, data);
    }
    void Disconnect(int connection, bool graceful) override { inner->Disconnect(connection, graceful); }
    void Flush() override {
        if (open) inner->Flush();
    }
    uint16_t LocalPort() const override { return inner->LocalPort(); }
    int PacketSize() const override { return inner->PacketSize(); }

private:
    std::unique_ptr<NetTransport> inner;
    const bool& open;
};

/// Every engine clock, kept per side.
struct Clocks {
    float timeScale, fixedDeltaTime, deltaTime, unscaledDeltaTime, time, unscaledTime;
    double timeAsDouble, unscaledTimeAsDouble, fixedTimeAsDouble, realtimeSinceStartup;
    int frameCount;

    static Clocks Now() {
        return {Time::timeScale,
                Time::fixedDeltaTime,
                Time::deltaTime,
                Time::unscaledDeltaTime,
                Time::time,
                Time::unscaledTime,
                Time::timeAsDouble,
                Time::unscaledTimeAsDouble,
                Time::fixedTimeAsDouble,
                Time::realtimeSinceStartup,
                Time::frameCount};
    }
    void Put() const {
        Time::timeScale = timeScale;
        Time::fixedDeltaTime = fixedDeltaTime;
        Time::deltaTime = deltaTime;
        Time::unscaledDeltaTime = unscaledDeltaTime;
        Time::time = time;
        Time::unscaledTime = unscaledTime;
        Time::timeAsDouble = timeAsDouble;
        Time::unscaledTimeAsDouble = unscaledTimeAsDouble;
        Time::fixedTimeAsDouble = fixedTimeAsDouble;
        Time::realtimeSinceStartup = realtimeSinceStartup;
        Time::frameCount = frameCount;
    }
};

class NetPair {
public:
    struct Side {
        explicit Side(bool isHost) : isHost(isHost) {}
        const bool isHost;
        NetLink link;
        NetSim* sim = nullptr;
        /// has the turn: its transport hands on what arrived
        bool open = false;
        SimWorld::State world;
        Clocks clocks = Clocks::Now();
        bool external = false, replaying = false, authority = true;
        int simTick = 0;
        float nudge = 1.0f, slow = 1.0f;
        std::vector<ICarInputSource*> inputs;
        /// goal and end announcements made in this side's turns
        std::vector<std::string> goals;
        int ends = 0;
        int overtimes = 0;
    };

    /// oneWayMs and loss act on the guest's connection, both ways.
    NetPair(int teamSize, int oneWayMs, float loss) {
        NetLink::MakeTransport = [this, oneWayMs, loss](NetLink::Kind) -> std::unique_ptr<NetTransport> {
            const bool forGuest = made++ > 0;
            std::unique_ptr<NetTransport> t = std::make_unique<MemoryTransport>(network);
            if (forGuest && (oneWayMs > 0 || loss > 0))
                t = std::make_unique<LatencySimulator>(std::move(t), oneWayMs, loss, 2024u,
                                                       [] { return Time::realtimeSinceStartup * 1000.0; });
            return std::make_unique<TurnTransport>(std::move(t), forGuest ? guest.open : host.open);
        };
        GameFlow::TeamSize = teamSize;
        SceneManager::LoadScene(ArenaScene::Name);
        FrameLoop::Frame(1.0 / 60.0);
        match = SceneManager::FindObjectOfType<MatchManager>();
        if (!match) return;
        world = std::make_unique<SimWorld>(*match);
        for (Side* s : {&host, &guest})
            Capture(*s);
        subs.push_back(GameEvents::Goal.Subscribe([this](const std::string& team, Vector3) {
            if (turn) turn->goals.push_back(team);
        }));
        subs.push_back(GameEvents::MatchEnd.Subscribe([this](const std::string&) {
            if (turn) turn->ends += 1;
        }));
        subs.push_back(GameEvents::Overtime.Subscribe([this] {
            if (turn) turn->overtimes += 1;
        }));
        recorder = FrameLoop::AddHook(
            FrameLoop::Stage::Physics, [this](float) { Record(); }, 1000);
    }
    ~NetPair() {
        FrameLoop::RemoveHook(recorder);
        for (Side* s : {&host, &guest})
            if (s->sim) {
                Turn(*s);
                s->sim->StopNet("test over");
            }
        turn = nullptr;
        NetLink::Current = nullptr;
        NetLink::MakeTransport = nullptr;
        NetLink::Rendezvous = nullptr;
        GameEvents::Goal.Clear();
        GameEvents::MatchEnd.Clear();
        GameEvents::Overtime.Clear();
        SceneManager::Shutdown();
        FrameLoop::Reset();
        NetSim::ResetStatics();
        OnlineScreen::ResetStatics();
        GameFlow::ResetStatics();
        Sim::ResetStatics();
        Physics::ResetSettings();
        Time::Reset();
    }
    NetPair(const NetPair&) = delete;
    NetPair& operator=(const NetPair&) = delete;

    /// The host opens its room on the LAN port, the guest joins it.
    bool Begin() {
        if (!match) return false;
        Turn(host);
        host.sim = &NetSim::Ensure();
        if (!host.sim->BeginHost(false, false)) return false;
        Turn(guest);
        GameObject* go = GameObject::Create("NET_SIM_GUEST");
        GameObject::DontDestroyOnLoad(go);
        guest.sim = go->AddComponent<NetSim>();
        guest.sim->BeginGuest("memory", false);
        return true;
    }

    /// One real frame of realDt seconds on each side, the host first.
    void Frame(double realDt = 1.0 / 60.0) {
        for (Side* s : {&host, &guest}) {
            Turn(*s);
            if (s == &host && BeforeHostFrame) BeforeHostFrame();
            FrameLoop::Frame(realDt);
            if (s == &guest && AfterGuestFrame) AfterGuestFrame();
        }
    }

    /// Puts the given side's world, clocks, flags, inputs and link in place.
    void Turn(Side& next) {
        if (turn == &next) return;
        if (turn) Leave(*turn);
        Enter(next);
        turn = &next;
    }

    /// the game's start-up wiring and content, first in and last out
    ArenaStart start;
    Side host{true};
    Side guest{false};
    Side* turn = nullptr;
    MatchManager* match = nullptr;
    /// the pair's own view of the shared world objects
    std::unique_ptr<SimWorld> world;
    /// the host's world after each tick, by the tick it is the start of, and the pads it stepped
    /// each tick with
    std::map<int, SimWorld::State> hostStates;
    std::map<int, std::vector<NetPad>> hostPads;
    /// runs in the host's turn before its frame, and in the guest's after its frame
    std::function<void()> BeforeHostFrame;
    std::function<void()> AfterGuestFrame;

private:
    void Capture(Side& s) {
        world->Save(s.world, 0);
        s.clocks = Clocks::Now();
        s.external = Sim::External;
        s.replaying = Sim::Replaying;
        s.authority = Sim::Authority;
        s.simTick = Sim::Tick;
        s.nudge = GameTime::Nudge();
        s.slow = GameTime::Slow();
        s.inputs.clear();
        for (const auto& c : world->Cars())
            s.inputs.push_back(c ? c->Input() : nullptr);
    }
    void Smoothing(bool on) {
        std::vector<NetSmooth*> all = SceneManager::FindObjectsOfType<NetSmooth>(true);
        for (NetSmooth* n : all)
            n->SetEnabled(on);
    }
    void Leave(Side& s) {
        Capture(s);
        if (s.sim) s.sim->SetEnabled(false);
        if (!s.isHost) Smoothing(false);
        s.open = false;
    }
    void Enter(Side& s) {
        world->Load(s.world);
        GameTime::SetSlow(s.slow);
        GameTime::SetNudge(s.nudge);
        s.clocks.Put();
        Sim::External = s.external;
        Sim::Replaying = s.replaying;
        Sim::Authority = s.authority;
        Sim::Tick = s.simTick;
        for (size_t i = 0; i < s.inputs.size(); ++i)
            if (CarController* c = world->Cars()[i].Get()) c->SetInput(s.inputs[i]);
        if (s.sim) s.sim->SetEnabled(true);
        if (!s.isHost) Smoothing(true);
        NetLink::Current = &s.link;
        s.open = true;
    }
    /// After every physics step of the host's turn: what its tick produced.
    void Record() {
        if (turn != &host || !host.sim || !host.sim->Playing()) return;
        const int t = host.sim->Tick();
        if (t == lastRecorded) return;
        lastRecorded = t;
        world->Save(hostStates[t], t);
        std::vector<NetPad>& pads = hostPads[t - 1];
        pads.clear();
        for (int s = 0; s < host.sim->SeatCount(); ++s)
            pads.push_back(host.sim->LastPad(s));
    }

    std::shared_ptr<MemoryTransport::Network> network = std::make_shared<MemoryTransport::Network>();
    int made = 0;
    int recorder = 0;
    int lastRecorded = -1;
    std::vector<int> subs;
};

} // namespace NetPairing
