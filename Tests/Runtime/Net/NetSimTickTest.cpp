// The host's authoritative tick and its intake of guest inputs, against a scripted guest in the arena.
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameTime.h"
#include "Tests/Runtime/Net/NetSimWorld.h"

#include <climits>
#include <cmath>

namespace {
// The helpers read guest 1 of the running session, so a guest must be seated first, as Playing
// does. They look the session up on each call, because a table row may have replaced it.
class NetSimTickTest : public NetSimWorld {
protected:
    static NetPad Throttle(int v) {
        NetPad p;
        p.throttle = static_cast<int8_t>(v);
        return p;
    }
    static NetSim& Sim() { return *NetSim::Instance(); }
    static const NetSim::Guest& G() { return *Sim().GuestById(1); }
    // The pads lie in a ring: a tick picks its slot by its low bits, so ticks far enough apart
    // share one. padTick names the tick the slot was filled for, and comparing it tells a pad for
    // this tick from an older or later one.
    static bool Holds(int tick) { return G().padTick[static_cast<size_t>(tick & NetSim::Mask)] == tick; }
};
} // namespace

TEST_F(NetSimTickTest, IntakeFilesPadsByTickInsideTheWindow) {
    FakeEnd& p = Playing();
    const int t0 = Sim().Tick();
    const int lateBefore = G().late;
    std::vector<NetPad> pads;
    // The newest pad goes first: with t0 + 5 as the newest tick, throttle 100 is for t0 + 5, 95
    // for t0 and 91 for t0 - 4.
    for (int k = 0; k < 10; ++k)
        pads.push_back(Throttle(100 - k));
    p.Inputs(t0 + 5, pads);
    Step();
    for (int t = t0; t <= t0 + 5; ++t) {
        EXPECT_TRUE(Holds(t)) << t;
        EXPECT_EQ(G().pads[static_cast<size_t>(t & NetSim::Mask)].throttle, 100 - (t0 + 5 - t));
    }
    for (int t = t0 - 4; t < t0; ++t)
        EXPECT_FALSE(Holds(t)) << "already stepped: " << t;
    // The lead is the newest tick minus the host's tick as it was before the frame stepped: t0 + 5
    // - t0.
    EXPECT_EQ(G().lead, 5);
    EXPECT_EQ(Sim().InputLead(), 5);
    EXPECT_EQ(G().late, lateBefore) << "both ticks of the frame had their pads";
}

TEST_F(NetSimTickTest, HostileInputPacketsAreReadSafely) {
    struct Case {
        const char* what;
        /// packet bytes, built from the host's tick at send time
        std::function<std::vector<uint8_t>(int tick)> bytes;
        /// lead afterwards; INT_MIN: unchanged
        int lead;
        /// ticks (relative to the send tick) that must hold a pad afterwards, and ones that must not
        std::vector<int> held, notHeld;
    };
    // Writes a header of 5 bytes, the newest tick and the pad count, and then as many filler bytes
    // as asked. A pad takes 7 bytes, so count and length can be made to disagree.
    auto packet = [](int64_t newest, int count, int padBytes, uint8_t fill) {
        NetWriter w;
        w.I32(static_cast<int32_t>(newest));
        w.U8(static_cast<uint8_t>(count));
        for (int i = 0; i < padBytes; ++i)
            w.U8(fill);
        return w.ToArray();
    };
    // The lead is taken even when no pad is kept, and is held to 16 bits: near INT_MAX it reads
    // 32767. Pads are filed as far as whole ones were sent and their tick is less than 256 ahead:
    // 17 bytes hold two pads and 3 bytes over, so t + 4 and t + 3 are filed and t + 2 is not.
    const Case cases[] = {
        {"shorter than its header",
         [](int) {
             return std::vector<uint8_t>{1, 2, 3, 4};
         },
         INT_MIN,
         {},
         {0}},
        {"a pad 256 ticks ahead", [&](int t) { return packet(t + 256, 1, 7, 1); }, 256, {}, {256, 0}},
        {"the last pad inside the window", [&](int t) { return packet(t + 255, 1, 7, 1); }, 255, {255}, {}},
        {"newest near INT_MAX", [&](int) { return packet(INT_MAX, 3, 21, 1); }, 32767, {}, {0}},
        {"newest near INT_MIN", [&](int) { return packet(INT_MIN, 3, 21, 1); }, -32768, {}, {0}},
        {"cut in the middle of a pad", [&](int t) { return packet(t + 4, 3, 17, 1); }, 4, {4, 3}, {2}},
        {"more pads announced than sent", [&](int t) { return packet(t + 9, 255, 7, 1); }, 9, {9}, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        FakeEnd& p = Playing();
        const int t0 = Sim().Tick();
        const int leadBefore = G().lead;
        p.Send(NetInputs{c.bytes(t0)});
        Step();
        EXPECT_EQ(G().lead, c.lead == INT_MIN ? leadBefore : c.lead);
        for (int k : c.held)
            EXPECT_TRUE(Holds(t0 + k)) << k;
        for (int k : c.notHeld)
            EXPECT_FALSE(Holds(t0 + k)) << k;
        EXPECT_TRUE(Sim().Playing()) << "the match goes on";
    }
}

TEST_F(NetSimTickTest, PadsFromAGuestAreCanonicalBeforeTheyDriveOrAreSentOn) {
    FakeEnd& p = Playing();
    const int t0 = Sim().Tick();
    NetPad raw;
    raw.throttle = -128;
    raw.steer = -128;
    raw.buttons = 0xFF;
    // Both ticks of the coming frame get the raw pad. -128 has to become -127, because an axis is
    // the byte divided by 127 and -128 would give about -1.008.
    p.Inputs(t0 + 1, {raw, raw});
    Step();
    const NetPad& used = Sim().LastPad(1);
    EXPECT_EQ(used.throttle, -127);
    EXPECT_EQ(used.steer, -127);
    EXPECT_EQ(used.buttons, NetPad::Jump | NetPad::Boost | NetPad::Handbrake);
    EXPECT_EQ(used.Controls().throttle, -1.0f) << "never past full throttle";
}

TEST_F(NetSimTickTest, ALateInputRepeatsTheLastPadAndCountsLate) {
    FakeEnd& p = Playing();
    const int t0 = Sim().Tick();
    const int lateBefore = Sim().Count().LateInputs;
    const int guestLate = G().late;
    p.Inputs(t0 + 1, {Throttle(50)});
    Step();
    ASSERT_EQ(Sim().Tick(), t0 + 2);
    EXPECT_EQ(Sim().Count().LateInputs, lateBefore + 1) << "tick t0 had none";
    EXPECT_EQ(Sim().LastPad(1), Throttle(50));
    // A pad for a tick that was stepped already is dropped; the last one drives on, counted late.
    p.Inputs(t0, {Throttle(-90)});
    Step();
    EXPECT_FALSE(Holds(t0));
    EXPECT_EQ(Sim().LastPad(1), Throttle(50));
    // The first frame stepped t0 without a pad, the second stepped t0 + 2 and t0 + 3 without one:
    // 1 + 2 = 3.
    EXPECT_EQ(G().late, guestLate + 3);
    EXPECT_EQ(Sim().Count().LateInputs, lateBefore + 3);
}

TEST_F(NetSimTickTest, StatesGoOutOnEvenTicksOnlyWhileGuestsAreThere) {
    NetSim& alone = Host(1);
    alone.StartMatch();
    Step(10);
    EXPECT_EQ(alone.Count().StatesSent, 0) << "nobody to send to";
    // The tick starts at 0, the match start adds 240, and 10 frames add two ticks each.
    EXPECT_EQ(alone.Tick(), 260);

    TearDown();
    SetUp();
    LogCapture log;
    FakeEnd& p = Playing();
    const size_t before = p.states.size();
    Step(20);
    ASSERT_EQ(p.states.size(), before + 20) << "one state every second tick, two ticks a frame";
    int last = -1;
    for (size_t i = before; i < p.states.size(); ++i) {
        const int t = NetCodec::PacketTick(p.states[i]);
        EXPECT_EQ(t % 2, 0);
        if (last >= 0) {
            EXPECT_EQ(t, last + 2);
        }
        last = t;
    }
    const SimWorld& world = *Sim().World();
    const int seats = Sim().SeatCount();
    // In 1v1 that is 3 + 7 * 2 = 17 bytes besides the body.
    const size_t expected = 3 + 7 * static_cast<size_t>(seats) +
                            NetCodec::BodyLength(seats, static_cast<int>(world.Pads().size()));
    EXPECT_EQ(p.states.back().size(), expected);
    EXPECT_EQ(Logged(log, "NET state packet"), 1) << "the first state's size, once";
    EXPECT_EQ(Logged(log, fmt::format("NET state packet {} bytes for {} cars", expected, seats)), 1);
}

TEST_F(NetSimTickTest, EverySeatDrivesOnQuantisedPads) {
    Playing({"-netbot"});
    Step(240);
    const SimWorld& world = *Sim().World();
    bool anyInput = false;
    for (int s = 0; s < Sim().SeatCount(); ++s) {
        const CarControls& c = world.Cars()[static_cast<size_t>(s)]->Controls();
        // The car has to drive on the pad as decoded, not on the bot's raw reading, which can lie
        // between two steps of 1/127.
        EXPECT_EQ(c, Sim().LastPad(s).Controls()) << "seat " << s;
        for (float axis : {c.throttle, c.steer, c.pitch, c.roll, c.dodge.x, c.dodge.y}) {
            const float steps = axis * 127.0f;
            EXPECT_NEAR(steps, std::round(steps), 1e-4f);
        }
        anyInput = anyInput || !(Sim().LastPad(s) == NetPad{});
    }
    EXPECT_TRUE(anyInput) << "the host's bot drives its own seat";
    CarControls half;
    half.throttle = 0.5f;
    // 0.5 * 127 is 63.5, halfway between 63 and 64.
    EXPECT_EQ(NetPad::From(half).throttle, 64) << "halves round to even";
}

TEST_F(NetSimTickTest, TheStatusLineOncePerSecond) {
    LogCapture log;
    FakeEnd& p = Playing();
    p.Inputs(Sim().Tick() + 3, {Throttle(1)});
    // 121 frames are 242 ticks, just over two seconds, so two status lines are due; a third
    // depends on where the second stood when the log began.
    Step(121);
    ASSERT_GE(Logged(log, "NET host tick "), 2);
    EXPECT_LE(Logged(log, "NET host tick "), 3);
    std::string line;
    for (const auto& l : log.lines)
        if (l.text.rfind("NET host tick ", 0) == 0) line = l.text;
    EXPECT_NE(line.find("  guests 1  guest inputs "), std::string::npos) << line;
    EXPECT_NE(line.find(" ticks early  late "), std::string::npos) << line;
    EXPECT_NE(line.find("  [P slot 1: +"), std::string::npos) << line;
}

TEST_F(NetSimTickTest, SlowMotionUnderTheSessionIsTurnedOff) {
    Playing();
    LogCapture log;
    GameTime::SetSlow(0.5f);
    GameTime::Apply();
    Step(2);
    EXPECT_EQ(GameTime::Slow(), 1.0f);
    // Half speed turns the step of 1/120 s, 8.33 ms, into 4.17 ms. Once the session has put it
    // back, the next frame finds nothing to report, so the line appears once.
    EXPECT_EQ(Logged(log, "NET: the physics step was 4.17 ms (slow motion?), back to 1/120 s"), 1);
}
