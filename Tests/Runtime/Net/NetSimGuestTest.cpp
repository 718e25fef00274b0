// The guest's side of the handshake, the roster and the session's end, against a scripted host.
#include "Engine/Physics/Physics.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Tests/Runtime/Net/NetSimWorld.h"

namespace {
// The guest under test is the real NetSim, while the host is a FakeEnd that collects hellos and
// seat requests and sends the welcomes a test scripts. Join has to come before Pump and Welcome,
// because it creates the host they use.
class NetSimGuestTest : public NetSimWorld {
protected:
    /// The game in a 1v1 arena joining a fake host that listens on the LAN port.
    NetSim& Join(const std::vector<std::string>& args = {}) {
        // The host listens before the guest begins to connect. The two pumped frames at the end
        // give the connection and the guest's hello time to get through.
        host = std::make_unique<FakeEnd>(network);
        host->t.StartServer(NetProtocol::Port, 4);
        Start(args, 1);
        Frames(1);
        NetSim& sim = NetSim::Ensure();
        sim.BeginGuest("127.0.0.1", false);
        Pump(2);
        return sim;
    }
    // The guest's frame runs before the host reads, so the host can pick up in the same round what
    // the guest has just sent. A welcome sent after that waits for the next frame.
    void Pump(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            host->Pump();
        }
    }
    // humans and ready hold one character per seat, '1' for yes, and may be shorter than the
    // number of seats.
    static NetWelcome Roster(int teams, int slot, int phase, std::string humans, std::string ready) {
        NetWelcome w;
        w.Accepted = true;
        w.TeamSize = teams;
        w.Slot = slot;
        w.Phase = phase;
        w.Cars = teams == 2 ? "madar,nasl,brisko,nasl" : "madar,nasl";
        w.Humans = std::move(humans);
        w.Ready = std::move(ready);
        w.Ball = "ball02";
        return w;
    }
    // Accepted keeps its default here, so the reason is all the guest has to choose its status
    // message from.
    static NetWelcome Refusal(const char* reason) {
        NetWelcome w;
        w.Reason = reason;
        return w;
    }
    // Uses connection 1 if the host has noted none. With 0 frames the welcome is only sent, so the
    // caller can count the frames itself.
    void Welcome(const NetWelcome& w, int frames = 1) {
        host->connection = host->connection < 0 ? 1 : host->connection;
        host->Send(w);
        Pump(frames);
    }
    std::unique_ptr<FakeEnd> host;
};
} // namespace

TEST_F(NetSimGuestTest, TheGuestSaysHelloAndSetsUpOnItsFirstWelcome) {
    LogCapture log;
    NetSim& sim = Join();
    ASSERT_EQ(host->hellos.size(), 1u);
    EXPECT_EQ(host->hellos[0].Version, 3);
    EXPECT_EQ(host->hellos[0].Car, GameSettings::D().carId);
    EXPECT_TRUE(sim.Joining());
    // One frame is enough here because Join already started a 1v1 arena; the 2v2 rosters need more
    // frames for theirs to load.
    Welcome(Roster(1, 1, 1, "11", "11"));
    ASSERT_FALSE(sim.Joining());
    EXPECT_EQ(sim.MySlot(), 1);
    EXPECT_EQ(sim.MyCar(), sim.World()->Cars()[1].Get());
    EXPECT_FALSE(Sim::Authority) << "goals come from the host";
    EXPECT_TRUE(Sim::External);
    EXPECT_EQ(sim.SeatCar(1), "nasl");
    EXPECT_EQ(Logged(log, "NET guest: welcome, slot 1 (Car_Orange), waiting for the first state"), 1);
}

TEST_F(NetSimGuestTest, RosterTable) {
    struct Case {
        const char* what;
        NetWelcome w;
        /// per seat: human, ready
        std::vector<bool> human, ready;
        bool inRoom;
        int slot;
    } cases[] = {
        {"a short Ready counts the missing seats ready",
         Roster(2, 2, 0, "1010", "1"),
         {1, 0, 1, 0},
         {1, 1, 1, 1},
         true,
         2},
        {"a missing Humans character is a bot",
         Roster(2, 2, 0, "1", "1101"),
         {1, 0, 0, 0},
         {1, 1, 0, 1},
         true,
         2},
        {"a new slot", Roster(2, 3, 0, "1001", "1100"), {1, 0, 0, 1}, {1, 1, 0, 0}, true, 3},
        {"phase 1 leaves the room", Roster(2, 2, 1, "1010", "1111"), {1, 0, 1, 0}, {1, 1, 1, 1}, false, 2},
        {"an unknown phase changes nothing",
         Roster(2, 2, 7, "1010", "1111"),
         {1, 0, 1, 0},
         {1, 1, 1, 1},
         true,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is set up again by hand for each case, since gtest does it only once per
        // test and a joined guest would carry over.
        TearDown();
        SetUp();
        NetSim& sim = Join();
        // This first roster differs from the expected results, so a case can't pass on old values:
        // seat 2 starts as a human and seats 1 to 3 as not ready.
        NetWelcome first = Roster(2, 2, 0, "1010", "1000");
        Welcome(first, 6);
        ASSERT_FALSE(sim.Joining());
        ASSERT_TRUE(sim.InRoom());
        Welcome(c.w);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(sim.Human(s), c.human[static_cast<size_t>(s)]) << s;
            EXPECT_EQ(sim.SeatReady(s), c.ready[static_cast<size_t>(s)]) << s;
        }
        EXPECT_EQ(sim.InRoom(), c.inRoom);
        EXPECT_EQ(sim.MySlot(), c.slot);
        EXPECT_EQ(sim.MyCar(), sim.World()->Cars()[static_cast<size_t>(c.slot)].Get());
        // The host has sent rosters but no world state, so the guest must still be waiting for
        // one.
        EXPECT_EQ(sim.NeedSync(), true);
    }
}

TEST_F(NetSimGuestTest, A2v2RoomLoadsThatArenaAndSetsUpTwoFramesAfterItsRulesAppear) {
    LogCapture log;
    NetSim& sim = Join();
    NetWelcome first = Roster(2, 2, 0, "1010", "1000");
    // Sent by hand and followed by a single frame, to catch the guest while the arena is still
    // loading.
    host->Send(first);
    host->Pump();
    Frames(1);
    EXPECT_EQ(Logged(log, "NET guest: the room is 2v2, loading that arena"), 1);
    EXPECT_TRUE(sim.WaitingWelcome());
    NetWelcome second = Roster(2, 3, 0, "1001", "1000");
    // Sent during the wait, with no frame run, so that the loop below counts from zero. It moves
    // the guest from slot 2 to slot 3.
    Welcome(second, 0);
    int frames = 0;
    while (sim.Joining() && frames < 20) {
        Pump();
        ++frames;
    }
    ASSERT_FALSE(sim.Joining());
    EXPECT_GE(frames, 2);
    EXPECT_EQ(sim.SeatCount(), 4);
    EXPECT_EQ(sim.MySlot(), 3) << "the second welcome replaced the first";
}

TEST_F(NetSimGuestTest, AnArenaThatNeverComesEndsTheWait) {
    NetSim& sim = Join();
    // The 2v2 arena cannot be built here, so the wait never ends by itself.
    SceneManager::RegisterBuilder(GameFlow::ArenaScene, [](Scene&) {});
    // The empty builder is registered after Join, which needed the real arena to start in.
    Welcome(Roster(2, 2, 0, "1010", "1000"));
    ASSERT_TRUE(sim.WaitingWelcome());
    LogCapture log;
    // 60 * 21 = 1260 frames is only an upper bound; the loop ends as soon as the guest gives up.
    for (int i = 0; i < 60 * 21 && sim.On(); ++i)
        Frames(1);
    EXPECT_FALSE(sim.On());
    EXPECT_EQ(OnlineScreen::LastMessage, "label_st_failed");
    EXPECT_EQ(Logged(log, "NET stopped: the host's arena did not load"), 1);
}

TEST_F(NetSimGuestTest, RefusalsAndLossesReturnToTheLobbyWithTheirStatus) {
    struct Case {
        const char* what;
        std::optional<NetWelcome> refusal;
        bool setUp;
        const char* message;
    } cases[] = {
        {"a full room", Refusal("THE ROOM IS FULL"), false, "label_st_full"},
        {"another version", Refusal("THE HOST HAS ANOTHER VERSION (3, you 4)"), false, "label_st_failed"},
        {"the host goes before the welcome", std::nullopt, false, "label_st_failed"},
        {"the host goes during the match", std::nullopt, true, "label_st_host_left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        NetSim& sim = Join();
        if (c.setUp) Welcome(Roster(1, 1, 1, "11", "11"));
        // Without a refusal the host just stops its transport, and the guest has to notice the
        // loss itself. Whether it had already set up decides between the failed and the host left
        // message.
        if (c.refusal)
            Welcome(*c.refusal);
        else
            host->t.Stop();
        Pump(2);
        EXPECT_FALSE(sim.On());
        EXPECT_EQ(OnlineScreen::LastMessage, c.message);
        EXPECT_TRUE(Sim::Authority);
        EXPECT_FALSE(Sim::External);
    }
}

TEST_F(NetSimGuestTest, HostileWelcomesAreTamed) {
    NetSim& sim = Join();
    NetWelcome w = Roster(5, 9, 1, "11", "11");
    w.Cars = "madar,../../etc/passwd";
    // Six characters long, so a check of the length alone would accept it; the code must come out
    // empty.
    w.Code = "12345\n";
    w.Ball = "no-such-ball";
    Welcome(w, 6);
    ASSERT_FALSE(sim.Joining()) << "a team size past 2 plays 2v2";
    EXPECT_EQ(sim.SeatCount(), 4);
    EXPECT_EQ(sim.MySlot(), 3) << "clamped to the seats";
    EXPECT_NE(sim.SeatCar(1), "../../etc/passwd");
    EXPECT_EQ(sim.RoomCode(), "");
    w.Code = "123456";
    // One bad name doesn't spoil the list: seat 0 still takes its new car.
    w.Cars = "brisko,x";
    Welcome(w);
    EXPECT_EQ(sim.RoomCode(), "123456");
    EXPECT_EQ(sim.SeatCar(0), "brisko");
    EXPECT_NE(sim.SeatCar(1), "x");
}

TEST_F(NetSimGuestTest, TestSeatAndAutoReadyAskTheHostOnce) {
    NetSim& sim = Join({"-netsit", "blue", "-netready"});
    Welcome(Roster(2, 2, 0, "1010", "1000"), 6);
    ASSERT_FALSE(sim.Joining());
    // The scripted host never grants anything, so this same roster still shows the guest in slot 2
    // and not ready. A guest that asked on every roster would ask again here.
    Welcome(Roster(2, 2, 0, "1010", "1000"), 2);
    ASSERT_EQ(host->seats.size(), 2u) << "once each, however many rosters come";
    EXPECT_EQ(host->seats[0].Want, 1) << "the free Blue seat";
    // -1 marks the half of the request that is not being asked for, so the seat and the ready
    // state travel in separate messages.
    EXPECT_EQ(host->seats[0].Ready, -1);
    EXPECT_EQ(host->seats[1].Want, -1);
    EXPECT_EQ(host->seats[1].Ready, 1);
}

TEST_F(NetSimGuestTest, StopNetPutsEveryGlobalBack) {
    NetSim& sim = Join();
    Welcome(Roster(1, 1, 1, "11", "11"));
    ASSERT_TRUE(Sim::External);
    // Set by hand to values other than the defaults, so the checks below can tell that StopNet
    // itself put them back.
    Sim::Replaying = true;
    GameTime::SetNudge(1.05f);
    Physics::SetAutoSimulation(false);
    // Collected before the stop, so that the inputs of the same cars can be checked after it.
    std::vector<CarController*> cars;
    for (const auto& c : sim.World()->Cars())
        cars.push_back(c.Get());
    LogCapture log;
    sim.StopNet("test");
    EXPECT_FALSE(Sim::External);
    EXPECT_FALSE(Sim::Replaying);
    EXPECT_TRUE(Sim::Authority);
    EXPECT_EQ(GameTime::Nudge(), 1.0f);
    EXPECT_TRUE(Physics::AutoSimulation());
    EXPECT_FALSE(NetLink::Get().Built());
    EXPECT_EQ(Logged(log, "NET stopped: test"), 1);
    for (CarController* car : cars)
        EXPECT_NE(dynamic_cast<Component*>(car->Input()), nullptr) << "back on its own input component";
    // Off: nothing happens and nothing is logged.
    LogCapture quiet;
    sim.StopNet("again");
    EXPECT_TRUE(quiet.lines.empty());
    // No check follows: the frames only have to run without the session.
    Frames(5);
}

TEST_F(NetSimGuestTest, HostingNeedsAnArena) {
    Start({}, 1);
    // Removes the match from a started arena, and a frame passes before hosting is tried.
    GameObject::Destroy(&SceneManager::FindObjectOfType<MatchManager>()->gameObject());
    Frames(1);
    LogCapture log;
    NetSim& sim = NetSim::Ensure();
    EXPECT_FALSE(sim.BeginHost(false, false));
    EXPECT_FALSE(sim.On());
    EXPECT_FALSE(NetLink::Get().Built());
    EXPECT_EQ(Logged(log, "NET could not host"), 1);
}
