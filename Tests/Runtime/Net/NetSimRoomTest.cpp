// The host's side of the join handshake and the room, against scripted guests through the memory
// transport, in the real arena.
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Match/CarController.h"
#include "Tests/Runtime/Net/NetSimWorld.h"

namespace {
// Nothing passes between the real host and the scripted guests until Step runs: first a frame of
// the game, then each peer reads what has come for it. That is why checks on an answer follow a
// Step.
class NetSimRoomTest : public NetSimWorld {};
} // namespace

// Each row seats the guests counted by before and then sends one more hello. Three outcomes are
// told apart: the link drops the peer without a welcome, a welcome carries a refusal and the peer
// is dropped, or a welcome names the seat.
TEST_F(NetSimRoomTest, HelloTable) {
    struct Case {
        const char* what;
        int teams;
        /// hellos before the one under test, seated
        int before;
        int version;
        bool playing;
        /// expected: refusal text, else the seat the guest gets
        const char* refusal;
        int seat;
    } cases[] = {
        {"another version", 1, 0, 2, false, "THE HOST HAS ANOTHER VERSION (3, you 2)", -1},
        {"a full 1v1", 1, 1, 3, false, "THE ROOM IS FULL", -1},
        {"first of 2v2", 2, 0, 3, false, nullptr, 2},
        {"second of 2v2", 2, 1, 3, false, nullptr, 3},
        {"third of 2v2: the host's mate", 2, 2, 3, false, nullptr, 1},
        {"a fourth guest: the link refuses the connection", 2, 3, 3, false, "", -1},
        {"into a running 2v2", 2, 1, 3, true, nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest sets the fixture up once for the whole test, so each row rebuilds the world
        // itself; otherwise the guests and the running match of the row before would still be
        // there.
        TearDown();
        SetUp();
        NetSim& sim = Host(c.teams);
        for (int i = 0; i < c.before; ++i)
            Seated("Seated" + std::to_string(i));
        // StartMatch skips the ready check that PressStart makes: the seated guest has not sent
        // ready here, yet the match has to run.
        if (c.playing) sim.StartMatch();
        Step();
        const int guestsBefore = sim.GuestTotal();
        FakeEnd& p = Peer();
        p.Hello("Newcomer", c.version);
        Step(3);
        // This outcome has to be handled before the welcomes are asserted below, because a peer
        // that the link turned away has none to read.
        if (c.refusal && !*c.refusal) {
            EXPECT_TRUE(p.dropped);
            EXPECT_TRUE(p.welcomes.empty());
            EXPECT_EQ(sim.GuestTotal(), guestsBefore);
            continue;
        }
        ASSERT_FALSE(p.welcomes.empty());
        if (c.refusal) {
            EXPECT_FALSE(p.Last().Accepted);
            EXPECT_EQ(p.Last().Reason, c.refusal);
            EXPECT_TRUE(p.dropped) << "kicked after the refusal";
            EXPECT_EQ(sim.GuestTotal(), guestsBefore) << "the room is unchanged";
            continue;
        }
        EXPECT_TRUE(p.Last().Accepted);
        // In 2v2 the guests fill seats 2 and 3 before seat 1, so the first two play against the
        // host and the third becomes its mate.
        EXPECT_EQ(p.Last().Slot, c.seat);
        EXPECT_EQ(p.Last().TeamSize, c.teams);
        EXPECT_EQ(p.Last().Phase, c.playing ? 1 : 0);
        EXPECT_EQ(sim.GuestTotal(), guestsBefore + 1);
        EXPECT_EQ(sim.Kind(c.seat), NetSim::SeatKind::Player);
    }
}

TEST_F(NetSimRoomTest, ARepeatedHelloKeepsOneSeatAndIsAnsweredWithTheRoster) {
    NetSim& sim = Host(2);
    FakeEnd& p = Seated("Twice");
    const size_t before = p.welcomes.size();
    for (int i = 0; i < 3; ++i)
        p.Hello("Twice");
    Step(2);
    EXPECT_EQ(sim.GuestTotal(), 1);
    int people = 0;
    for (int s = 0; s < sim.SeatCount(); ++s)
        people += sim.GuestOn(s) != nullptr;
    EXPECT_EQ(people, 1) << "no ghost seat";
    EXPECT_GT(p.welcomes.size(), before);
    EXPECT_EQ(p.Last().Humans, "1010");
    // The one seat it held is freed when it goes: all others are bots again.
    p.t.Stop();
    Step(2);
    EXPECT_EQ(sim.GuestTotal(), 0);
    for (int s = 1; s < sim.SeatCount(); ++s)
        EXPECT_EQ(sim.Kind(s), NetSim::SeatKind::Bot);
}

TEST_F(NetSimRoomTest, AGuestNameReachesTheLogAsOneCleanLine) {
    Host();
    LogCapture log;
    FakeEnd& p = Peer();
    // The name is 89 characters long, with a line break that would put a made-up goal on a log
    // line of its own and an escape byte that starts a terminal colour code.
    p.Hello(std::string("Eve\nMATCH GOAL Blue  9-0\x1b[31m") + std::string(60, 'x'));
    Step(2);
    std::string joined;
    for (const auto& l : log.lines)
        if (l.text.rfind("NET host: ", 0) == 0) joined = l.text;
    // Needed before the two searches: on an empty string they would find nothing and pass although
    // no join was logged.
    ASSERT_FALSE(joined.empty());
    EXPECT_EQ(joined.find('\n'), std::string::npos);
    EXPECT_EQ(joined.find('\x1b'), std::string::npos);
    // Logged counts lines that start with the text, so a goal still inside the name does not
    // count; one that had begun a new line would.
    EXPECT_EQ(Logged(log, "MATCH GOAL"), 0);
    EXPECT_EQ(NetSim::Instance()->GuestById(1)->name.size(), 32u) << "cut to 32 characters";
}

TEST_F(NetSimRoomTest, SeatRequestsMoveOnlyToFreeSeatsAndAlwaysAnswerWithTheRoster) {
    struct Case {
        const char* what;
        int want;
        int ready;
        int seatAfter;
        bool readyAfter;
    } cases[] = {
        {"the host's seat", 0, -1, 2, false},  {"another guest's seat", 3, -1, 2, false},
        {"beyond the seats", 4, -1, 2, false}, {"far beyond", 1 << 30, -1, 2, false},
        {"negative", -5, -1, 2, false},        {"a free seat", 1, -1, 1, false},
        {"ready only", -1, 1, 2, true},        {"ready 7 is not ready", -1, 7, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        NetSim& sim = Host(2);
        FakeEnd& a = Seated("A");
        // With A on seat 2 and B on seat 3, seat 1 is the one free seat a request can win.
        Seated("B");
        const size_t before = a.welcomes.size();
        a.Send(NetSeat{c.want, c.ready});
        Step(2);
        EXPECT_EQ(sim.GuestById(1)->slot, c.seatAfter);
        EXPECT_EQ(sim.GuestById(1)->ready, c.readyAfter);
        ASSERT_GT(a.welcomes.size(), before) << "a roster answers every request";
        EXPECT_EQ(a.Last().Slot, c.seatAfter);
    }
}

TEST_F(NetSimRoomTest, TheHostTapsSeats) {
    NetSim& sim = Host(2);
    Seated("A");
    Seated("B");
    ASSERT_EQ(sim.GuestById(1)->slot, 2);
    ASSERT_EQ(sim.GuestById(2)->slot, 3);
    // A tap on a guest's seat pushes that guest to a free one, here 1. That empties seat 2, so the
    // same tap a second time takes the host there instead.
    sim.TapSeat(2);
    EXPECT_EQ(sim.GuestById(1)->slot, 1) << "seat 3 is taken and seat 0 is the host's";
    sim.TapSeat(2);
    EXPECT_EQ(sim.MySlot(), 2) << "a free seat: the host moves there";
    EXPECT_EQ(sim.MyCar(), sim.World()->Cars()[2].Get());

    TearDown();
    SetUp();
    NetSim& one = Host(1);
    Seated("A");
    one.TapSeat(1);
    EXPECT_EQ(one.GuestById(1)->slot, 1) << "no free seat in 1v1";
    EXPECT_EQ(one.MySlot(), 0);
}

TEST_F(NetSimRoomTest, SeatSpamGetsOneRosterPerFrame) {
    Host(2);
    FakeEnd& a = Seated("A");
    FakeEnd& b = Seated("B");
    Step();
    const size_t aBefore = a.welcomes.size(), bBefore = b.welcomes.size();
    for (int i = 0; i < 200; ++i)
        a.Send(NetSeat{i % 4, i % 2});
    // All 200 requests are waiting when the first of these frames begins, and together they earn
    // each guest one roster. The other frame has nothing new to tell and must add none.
    Step(2);
    EXPECT_EQ(a.welcomes.size(), aBefore + 1);
    EXPECT_EQ(b.welcomes.size(), bBefore + 1);
}

TEST_F(NetSimRoomTest, ReadyStartAndTheRosterStrings) {
    NetSim& sim = Host(2);
    EXPECT_TRUE(sim.AllReady()) << "host and bots only";
    FakeEnd& a = Seated("A");
    FakeEnd& b = Seated("B");
    b.Send(NetSeat{-1, 1});
    Step(2);
    EXPECT_EQ(b.Last().Cars.size(), a.Last().Cars.size());
    // The guests sit on 2 and 3, so the zero is the bot's seat 1. In Ready the zero is seat 2,
    // since A has not sent its ready yet.
    EXPECT_EQ(a.Last().Humans, "1011");
    EXPECT_EQ(a.Last().Ready, "1101") << "host and bot seats count as ready";
    EXPECT_EQ(a.Last().HostSlot, 0);
    EXPECT_FALSE(sim.AllReady());
    const int tickBefore = sim.Tick();
    sim.PressStart();
    EXPECT_TRUE(sim.InRoom()) << "not everybody is ready";
    a.Send(NetSeat{-1, 1});
    Step(2);
    ASSERT_TRUE(sim.AllReady());
    sim.PressStart();
    EXPECT_FALSE(sim.InRoom());
    EXPECT_TRUE(sim.Playing());
    // The start moves the tick on by 240, two seconds at 120 ticks per second, and does it at
    // once, before another frame has run.
    EXPECT_EQ(sim.Tick(), tickBefore + 240);
    EXPECT_TRUE(Sim::Authority);
    for (int s = 0; s < sim.SeatCount(); ++s)
        EXPECT_EQ(sim.LastPad(s), NetPad{});
    // padTick says which tick each buffered pad belongs to. The start sets them to -1, so a pad
    // left from before cannot match a tick of the new match.
    for (int id : {1, 2})
        for (int t : sim.GuestById(id)->padTick)
            ASSERT_EQ(t, -1);
    Step();
    EXPECT_EQ(a.Last().Phase, 1);
    EXPECT_EQ(b.Last().Phase, 1);
}

TEST_F(NetSimRoomTest, RematchGoesBackToTheRoomWithEveryGuestUnready) {
    FakeEnd& a = Playing();
    NetSim& sim = *NetSim::Instance();
    Step(10);
    LogCapture log;
    sim.RequestRoom();
    EXPECT_FALSE(sim.InRoom()) << "asked for, done on the next frame";
    Step(2);
    EXPECT_TRUE(sim.InRoom());
    EXPECT_FALSE(sim.Playing());
    EXPECT_FALSE(sim.GuestById(1)->ready);
    EXPECT_EQ(a.Last().Phase, 0);
    // The host's seat still counts as ready, while the guest's flag was cleared. PressStart
    // therefore does nothing until the guest sends ready again.
    EXPECT_EQ(a.Last().Ready, "10");
    EXPECT_EQ(Logged(log, "NET room: back to the room (rematch)"), 1);
    // Stands still in the room: no ticks, no states.
    const int tick = sim.Tick();
    const size_t states = a.states.size();
    Step(5);
    EXPECT_EQ(sim.Tick(), tick);
    EXPECT_EQ(a.states.size(), states);
}

TEST_F(NetSimRoomTest, AGuestLeavingMidMatchHandsItsCarToTheSeatBot) {
    FakeEnd& a = Playing();
    NetSim& sim = *NetSim::Instance();
    Step(30);
    LogCapture log;
    a.t.Stop();
    Step();
    EXPECT_EQ(Logged(log, "NET host: P left, a bot drives Car_Orange now"), 1);
    EXPECT_EQ(sim.GuestTotal(), 0);
    EXPECT_EQ(sim.Kind(1), NetSim::SeatKind::Bot);
    // The bot's own reading, quantised, is what the seat's car gets from now on.
    bool moved = false;
    // The guest sent no pads while it played, so the seat's last pad was neutral and the first one
    // that differs must come from the bot.
    for (int i = 0; i < 200 && !moved; ++i) {
        Step();
        moved = !(sim.LastPad(1) == NetPad{});
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(sim.Playing());
}

TEST_F(NetSimRoomTest, AQuickRoomStartsAtOnceAndSearchesAFullMinuteWheneverItIsAloneAgain) {
    NetSim& sim = Host(1, true);
    EXPECT_TRUE(sim.Searching());
    EXPECT_FLOAT_EQ(sim.SearchLeft(), 60.0f);
    Frames(120, 0.25);
    EXPECT_NEAR(sim.SearchLeft(), 30.0f, 0.01f);
    FakeEnd& a = Seated("A");
    EXPECT_TRUE(sim.Playing()) << "a quick room starts as soon as a guest sits";
    EXPECT_FALSE(sim.Searching());
    sim.RequestRoom();
    Step(2);
    ASSERT_TRUE(sim.InRoom());
    // 40 s pass with the guest in the room, more than the 30 s left of the first search, so a
    // search clock that still ran would close the room here.
    Frames(160, 0.25);
    EXPECT_TRUE(sim.On()) << "not alone: no time-out";
    a.t.Stop();
    Step();
    EXPECT_TRUE(sim.Searching());
    EXPECT_NEAR(sim.SearchLeft(), 60.0f, 0.05f) << "a fresh minute";
    LogCapture log;
    // 59 s of the new minute leave the room open, and the next 2 s carry it past 60.
    Frames(236, 0.25);
    EXPECT_TRUE(sim.On());
    Frames(8, 0.25);
    EXPECT_FALSE(sim.On());
    EXPECT_EQ(OnlineScreen::LastMessage, "label_st_no_players");
    EXPECT_EQ(Logged(log, "NET stopped: nobody came in 60 s"), 1);
    EXPECT_EQ(sim.SearchLeft(), 0.0f) << "never below 0";
}

TEST_F(NetSimRoomTest, TestSwitchesStartTheRoomAndShapeTheMatch) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool quick;
        bool ready;
        /// frames of 1/60 s after the guest's ready until the match must run; -1 never
        int startsWithin;
    } cases[] = {
        {"-netstart 1 waits a second of everybody ready", {"-netstart", "1"}, false, true, 62},
        {"-netstart that is not a number starts at once", {"-netstart", "abc"}, false, true, 3},
        {"-netstart waits for the ready", {"-netstart", "0"}, false, false, -1},
        {"-netstart never in quick rooms (they start by themselves)", {"-netstart", "0"}, true, true, 0},
        {"-netauto starts as soon as a guest sits", {"-netauto"}, false, false, 0},
        {"no switch: the host presses start", {}, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<std::string> args = c.args;
        for (const char* more : {"-netmatch", "42", "-netlead"})
            args.push_back(more);
        NetSim& sim = Host(1, c.quick, args);
        LogCapture log;
        FakeEnd& a = Seated("A");
        if (c.ready) a.Send(NetSeat{-1, 1});
        int frames = 0;
        while (!sim.Playing() && frames < 100) {
            Step();
            ++frames;
        }
        if (c.startsWithin < 0) {
            EXPECT_FALSE(sim.Playing());
            continue;
        }
        ASSERT_TRUE(sim.Playing());
        EXPECT_LE(frames, c.startsWithin + 1);
        // The row that waits a second may take 58 to 63 frames. The others have no lower bound, as
        // the match can be running before the loop's first step.
        if (c.startsWithin > 10) {
            EXPECT_GE(frames, c.startsWithin - 4) << "not before its time";
        }
        // The size is that of the row's own switches, not of args, which has three more. Two
        // entries mean -netstart with its value; -netauto stands alone and logs no such line.
        EXPECT_EQ(Logged(log, "NET test: START by -netstart"), !c.quick && c.args.size() == 2 ? 1 : 0);
        const MatchManager* match = Match();
        EXPECT_EQ(match->BlueScore(), 1) << "-netlead";
        EXPECT_EQ(match->matchSeconds, 42.0f) << "-netmatch";
    }
}

TEST_F(NetSimRoomTest, TheGamesHooksTieTheMatchRulesToTheSession) {
    NetSim& sim = Host(2, false, {"-netmatch", "1", "-netlead"});
    MatchManager* match = Match();
    EXPECT_TRUE(MatchManager::Online());
    sim.TapSeat(2);
    EXPECT_EQ(match->LocalTeam(), "Orange") << "the team of the seat this device drives";
    FakeEnd& a = Seated("A");
    a.Send(NetSeat{-1, 1});
    Step(2);
    sim.PressStart();
    // Blue leads when the second runs out; the end's timer then asks for the room.
    LogCapture log;
    // Up to 30 s of game time for a match of one second, its end and the timer after it. -netlead
    // has put Blue 1-0 ahead, so there is a winner.
    for (int i = 0; i < 60 * 30 && !sim.InRoom(); ++i)
        Step();
    EXPECT_TRUE(sim.InRoom());
    EXPECT_EQ(Logged(log, "MATCH END  Blue wins 1-0"), 1);
    EXPECT_EQ(Logged(log, "NET room: back to the room (rematch)"), 1);
    EXPECT_EQ(a.Last().Phase, 0);
    GameFlow::QuitToLobby();
    EXPECT_FALSE(sim.On());
    EXPECT_EQ(Logged(log, "NET stopped: left the match"), 1);
    EXPECT_FALSE(MatchManager::Online());
}
