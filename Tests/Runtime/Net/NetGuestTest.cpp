/*
 * Tests how a guest follows a host: it syncs to the first state, predicts ahead, judges later
 * states against its own saved ones and replays when they differ. Host and guest talk through an
 * in-memory network, and the test sends packets as the host whenever it likes. Most tests first
 * call Sync, then take a recent state out of the guest's own history, change one thing in it and
 * send it back. An unchanged copy therefore counts as a correct prediction. A frame runs two
 * ticks, which explains much of the tick arithmetic.
 */
#include "Engine/Core/FrameLoop.h"
#include "Engine/Net/MemoryTransport.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Net/NetCodec.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetProtocol.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/NetSmooth.h"
#include "Tests/Content/GameFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>

namespace {
/// A guest session in the arena, joined to a bare host link that the test speaks for: it answers the
/// hello with a roster of a running 1v1 match (the guest on seat 1) and sends states made by hand.
class NetGuestTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Has to be set before the host opens and the guest begins, so that both links get
        // transports on the same in-memory network.
        NetLink::MakeTransport = [this](NetLink::Kind) -> std::unique_ptr<NetTransport> {
            return std::make_unique<MemoryTransport>(network);
        };
        Start();
        Frames(1);
        match = Match();
        ASSERT_NE(match, nullptr);
        world.emplace(*match);
        ASSERT_TRUE(host.Host(NetProtocol::Port));
        // Subscribed before the guest begins, because its hello needs an answer. The id stored
        // here is the one Send addresses later.
        host.HelloReceived.Subscribe([this](int id, const NetHello&) {
            guestId = id;
            NetWelcome w;
            w.Accepted = true;
            w.Ball = "ball01";
            w.Slot = 1;
            w.TeamSize = 1;
            w.Cars = "madar,nasl";
            w.Humans = "11";
            w.Phase = 1;
            w.Ready = "11";
            host.SendWelcome(id, w);
        });
        goals =
            GameEvents::Goal.Subscribe([this](const std::string& team, Vector3) { news.push_back(team); });
        ends = GameEvents::MatchEnd.Subscribe([this](const std::string&) { news.push_back("end"); });
        overtimes = GameEvents::Overtime.Subscribe([this] { news.push_back("overtime"); });
        guest = &NetSim::Ensure();
        guest->BeginGuest("memory", false);
        // The hello and the welcome take some frames. The loop stops as soon as the guest has its
        // world, and after ten frames the assertion below reports the failure.
        for (int i = 0; i < 10 && !guest->World(); ++i)
            Frames(1);
        ASSERT_NE(guest->World(), nullptr);
    }
    void TearDown() override {
        // The handlers write into this fixture, so they are removed before the session is stopped
        // and the scene is torn down.
        GameEvents::Goal.Unsubscribe(goals);
        GameEvents::MatchEnd.Unsubscribe(ends);
        GameEvents::Overtime.Unsubscribe(overtimes);
        // The pointer is still null when SetUp stopped at an earlier assertion.
        if (guest) guest->StopNet("test over");
        host.Stop();
        // The factory captures this fixture, so it must not stay behind in the static after the
        // test.
        NetLink::MakeTransport = nullptr;
        NetLink::Rendezvous = nullptr;
        NetSim::ResetStatics();
        SceneManager::Shutdown();
        GameFixture::TearDown();
    }

    /// Sends a state packet of s with these pads (one per seat) and lets the guest take it.
    void Send(const SimWorld::State& s, const std::vector<NetPad>& pads, int lead = 6) {
        NetWriter body, packet;
        const std::vector<uint8_t> b = NetCodec::StateBody(body, s);
        host.SendState(guestId, NetCodec::StatePacket(packet, b, pads, lead));
        // The frame that delivers the packet also runs two ticks, so the guest has moved on by the
        // time Send returns.
        Frames(1);
    }
    /// The guest's first state: the world as it stands now at tick 1000.
    void Sync(std::vector<NetPad> pads = {NetPad{}, NetPad{}}) {
        SimWorld::State s = world->NewState();
        world->Save(s, 1000);
        Send(s, pads);
        ASSERT_FALSE(guest->NeedSync());
        // Runs 40 more ticks, so the guest has a history of its own from which Recent can take a
        // state.
        Frames(20);
    }
    /// A host state for a tick the guest has passed: its own prediction, and the pads it used then.
    int Recent(SimWorld::State& s, std::vector<NetPad>& pads) {
        // Eight ticks are four frames, which lies well within the history that Sync leaves. Saved
        // is dereferenced without a check, so Sync or an equal run has to come first.
        const int from = guest->Tick() - 8;
        // A copy, so the changes a test makes to it do not reach the guest's own record.
        s = *guest->Saved(from);
        pads = guest->UsedPads(from);
        return from;
    }

    std::shared_ptr<MemoryTransport::Network> network = std::make_shared<MemoryTransport::Network>();
    NetLink host;
    int guestId = -1;
    MatchManager* match = nullptr;
    std::optional<SimWorld> world;
    NetSim* guest = nullptr;
    // What the guest announced, in the order heard: a team name for a goal, "overtime" or "end".
    std::vector<std::string> news;
    int goals = 0, ends = 0, overtimes = 0;
};
} // namespace

TEST_F(NetGuestTest, TheFirstStateSyncsSixTicksAheadAndTheGuestPredictsFromThere) {
    LogCapture log;
    EXPECT_TRUE(guest->NeedSync());
    const int before = guest->Tick();
    Frames(5);
    EXPECT_EQ(guest->Tick(), before) << "no steps before the first state";
    SimWorld::State s = world->NewState();
    world->Save(s, 1000);
    Send(s, {NetPad{}, NetPad{}});
    bool logged = false;
    for (const LogCapture::Line& l : log.lines)
        logged = logged || l.text == "NET guest: sync at host tick 1000, running 6 ticks ahead (ping 0 ms)";
    EXPECT_TRUE(logged);
    // The frame's two ticks on top of the 6 ahead.
    EXPECT_EQ(guest->Tick(), 1006 + 2);
    EXPECT_EQ(guest->Count().Rollbacks, 1) << "the sync replays to the new tick";
    // The guest takes the state of tick 1000 and simulates six ticks to reach 1006, which counts
    // as one rollback.
    EXPECT_EQ(guest->Count().ReplayedTicks, 6);
    Frames(20);
    EXPECT_EQ(guest->Tick(), 1006 + 2 + 40);
    EXPECT_FALSE(Sim::Authority);
    // After the 20 frames the guest stands at tick 1048. Tick 1047 is the last one it has
    // completed, and its state must be in the history.
    EXPECT_NE(guest->Saved(1006 + 41), nullptr);
}

TEST_F(NetGuestTest, EachHostStateIsJudgedAgainstThePrediction) {
    Sync();
    struct Case {
        const char* name;
        std::function<void(SimWorld::State&, std::vector<NetPad>&)> change;
        /// the verdict's counter and the reason left
        int NetSim::Counters::*counter;
        const char* why;
    };
    // Moves an axis towards zero and perhaps past it, so the result cannot leave int8_t: 127
    // changed by 60 gives 67, and -127 gives -67.
    auto axis = [](int8_t v, int by) { return static_cast<int8_t>(v <= 0 ? v + by : v - by); };
    // Several cases come in pairs around a tolerance: a host pad may be off by 8 steps but not 9,
    // boost by 0.005 but not 0.02, and the ball by 1.5 cm but not 3 cm.
    const Case cases[] = {
        {"the same world and pads", [](auto&, auto&) {}, &NetSim::Counters::Right, ""},
        {"a host pad 8 steps off", [&](auto&, auto& p) { p[0].throttle = axis(p[0].throttle, 8); },
         &NetSim::Counters::Right, ""},
        {"a host pad 9 steps off", [&](auto&, auto& p) { p[0].steer = axis(p[0].steer, 9); },
         &NetSim::Counters::ByHostInput, "host input"},
        {"a host button", [](auto&, auto& p) { p[0].buttons ^= NetPad::Boost; },
         &NetSim::Counters::ByHostInput, "host input"},
        {"the guest's own pad is its own business",
         [&](auto&, auto& p) { p[1].throttle = axis(p[1].throttle, 60); }, &NetSim::Counters::Right, ""},
        {"boost within 0.01", [](auto& s, auto&) { s.cars[0].boost += 0.005f; }, &NetSim::Counters::Right,
         ""},
        {"boost beyond 0.01", [](auto& s, auto&) { s.cars[0].boost += 0.02f; }, &NetSim::Counters::ByWorld,
         "blue boost"},
        {"the ball 3 cm away", [](auto& s, auto&) { s.ball.pos.x += 0.03f; }, &NetSim::Counters::ByWorld,
         "pos 3.0 cm"},
        {"the ball 1.5 cm away", [](auto& s, auto&) { s.ball.pos.x += 0.015f; }, &NetSim::Counters::Right,
         ""},
        {"the ball 6 cm/s faster", [](auto& s, auto&) { s.ball.vel.x += 0.06f; }, &NetSim::Counters::ByWorld,
         "vel 6.0 cm/s"},
        {"the ball spinning 0.2 rad/s more", [](auto& s, auto&) { s.ball.spin.y += 0.2f; },
         &NetSim::Counters::ByWorld, "spin 0.20 rad/s"},
    };
    for (const Case& c : cases) {
        SimWorld::State s;
        std::vector<NetPad> pads;
        Recent(s, pads);
        c.change(s, pads);
        // Has to be a copy: Count gives access to the live counters, which the next Send changes.
        const NetSim::Counters before = guest->Count();
        Send(s, pads);
        const NetSim::Counters& after = guest->Count();
        // The case names its counter by a pointer to member, so one check serves the three kinds
        // of verdict.
        EXPECT_EQ(after.*c.counter, before.*c.counter + 1) << c.name;
        const bool right = c.counter == &NetSim::Counters::Right;
        EXPECT_EQ(after.Rollbacks, before.Rollbacks + (right ? 0 : 1))
            << c.name << ": a replay only when wrong";
        if (!right) {
            EXPECT_EQ(guest->LastWhy(), c.why) << c.name;
        }
        // With the frame inside Send this makes six ticks, so the state of the next case is newer
        // than this one and is not dropped as stale.
        Frames(2);
    }
}

TEST_F(NetGuestTest, AReplayWithTheSameInputsIsBitForBitTheSame) {
    NetPad drive;
    drive.throttle = 127;
    drive.steer = 60;
    drive.buttons = NetPad::Boost;
    // The host's pad is part of the prediction too, so both cars drive and the replay has real
    // movement to repeat.
    Sync({drive, drive});
    Frames(60);
    const int now = guest->Tick();
    const int from = now - 40;
    NetWriter w;
    std::vector<std::vector<uint8_t>> recorded;
    for (int t = from; t < now; ++t)
        recorded.push_back(NetCodec::StateBody(w, *guest->Saved(t)));
    SimWorld::State present = world->NewState();
    // The history is read for ticks before now, so the present state is saved separately to check
    // where the replay ends.
    world->Save(present, now);
    const std::vector<uint8_t> presentBytes = NetCodec::StateBody(w, present);
    ASSERT_NE(recorded.front(), recorded.back()) << "the cars moved";

    // Copied out of the history, because the replay saves those same ticks again while it runs.
    const SimWorld::State start = *guest->Saved(from);
    guest->Rollback(start, from, true);
    for (int t = from; t < now; ++t)
        EXPECT_EQ(NetCodec::StateBody(w, *guest->Saved(t)), recorded[static_cast<size_t>(t - from)]) << t;
    world->Save(present, now);
    EXPECT_EQ(NetCodec::StateBody(w, present), presentBytes);
    // The replay steps the simulation itself, so the switches it uses have to be back to normal
    // afterwards.
    EXPECT_FALSE(Sim::Replaying);
    EXPECT_TRUE(Physics::AutoSimulation());
    for (NetSmooth* s : guest->Smoothing())
        EXPECT_EQ(s->LastError(), 0.0f) << "nothing moved, so nothing to hide";
}

TEST_F(NetGuestTest, GoalsOvertimeAndTheEndAreAnnouncedOnceFromHostStates) {
    // The guest's first state already shows 2-0: a score, not a goal.
    SimWorld::State s = world->NewState();
    world->Save(s, 1000);
    s.match.blue = 2;
    Send(s, {NetPad{}, NetPad{}});
    Frames(10);
    struct Step {
        int blue, orange;
        bool overtime;
        MatchManager::Phase phase;
        std::vector<std::string> heard;
    };
    using P = MatchManager::Phase;
    // Going from 3-1 to 3-3 still gives a single "Orange", since a rise in a score is announced
    // once however large it is. A repeated state is silent, and so is the fall back to 0-0, after
    // which goals count again.
    const Step steps[] = {
        {2, 0, false, P::Playing, {}},
        {3, 0, false, P::GoalScored, {"Blue"}},
        {3, 0, false, P::GoalScored, {}},
        {3, 1, false, P::Playing, {"Orange"}},
        {3, 3, true, P::Playing, {"Orange", "overtime"}},
        {3, 3, true, P::Playing, {}},
        {4, 3, true, P::Ended, {"Blue", "end"}},
        {4, 3, true, P::Ended, {}},
        {0, 0, false, P::Countdown, {}},
        {1, 0, false, P::Playing, {"Blue"}},
    };
    for (const Step& step : steps) {
        std::vector<NetPad> pads;
        const int from = Recent(s, pads);
        s.match.blue = step.blue;
        s.match.orange = step.orange;
        s.match.overtime = step.overtime;
        s.match.phase = step.phase;
        s.match.winner = step.phase == P::Ended ? "Blue" : "";
        // Cleared just before sending, so news holds what this one state caused.
        news.clear();
        Send(s, pads);
        // Makes sure the state was taken; a dropped one would also be silent and could pass the
        // steps that expect no news.
        ASSERT_EQ(guest->StateTick(), from);
        EXPECT_EQ(news, step.heard) << step.blue << "-" << step.orange;
        Frames(2);
    }
}

TEST_F(NetGuestTest, StaleAndImpossibleTicksAreDropped) {
    Sync();
    SimWorld::State s;
    std::vector<NetPad> pads;
    const int from = Recent(s, pads);
    Send(s, pads);
    const int received = guest->Count().StatesReceived;
    // An older state, the same one again and a tick past any real session change nothing.
    SimWorld::State old = *guest->Saved(from - 2);
    Send(old, pads);
    Send(s, pads);
    // If this tick were accepted, later real states would look old and be dropped, which is why
    // the test ends by sending one more.
    s.tick = INT_MAX;
    Send(s, pads);
    EXPECT_EQ(guest->Count().StatesReceived, received);
    // The three dropped packets are counted as arrived but not as received.
    EXPECT_EQ(guest->Count().StatesArrived, received + 3);
    // The guest still takes the next real state.
    Recent(s, pads);
    Send(s, pads);
    EXPECT_EQ(guest->Count().StatesReceived, received + 1);
}
