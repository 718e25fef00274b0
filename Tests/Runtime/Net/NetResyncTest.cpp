/*
 * Checks, with plain numbers and no network or world, how a guest moves its clock when a host
 * state arrives. The cases for Decide start from one steady guest and change a few fields, so a
 * failure points at the changed value. The other tests cover what goes with that decision: the
 * round trip estimate, the reason text, the small speed nudge and the pad ring entries that a jump
 * skips.
 */
#include "Runtime/Net/NetResync.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace {
using Kind = NetResync::Kind;

/// A guest in steady play: 20 ticks ahead of the state, inputs on target, a known round trip, no
/// resync or hitch for a long time.
NetResync::Input Steady() {
    // Tick minus from is 20, and taking off the input lead of 6 gives a round trip sample of 14.
    // That differs from the known 12, so the results show whether the sample was used.
    NetResync::Input in;
    in.tick = 1020;
    in.from = 1000;
    in.inputLead = 6;
    in.rttTicks = 12.0f;
    in.jumpedAt = 500;
    in.sinceHitch = 100.0f;
    in.needSync = false;
    in.statesReceived = 100;
    return in;
}

struct Case {
    const char* name;
    NetResync::Input in;
    Kind kind;
    /// for a resync
    int ahead;
    bool sampled;
};

template <class F> NetResync::Input With(F change) {
    NetResync::Input in = Steady();
    change(in);
    return in;
}
} // namespace

// A sync aims at the round trip, rounded up, plus 6. Weighing in the sample of 14 turns 12 into
// 12.2, so 13 + 6 = 19; without a sample it is 12 + 6 = 18. At 61 behind the sample is clipped to
// 48, which gives 15.6 and so 16 + 6 = 22.
TEST(NetResyncTest, DecisionTable) {
    const Case cases[] = {
        {"steady play keeps going", Steady(), Kind::None, 0, true},
        {"the first state syncs 6 ahead while no round trip is known", With([](auto& in) {
             in.tick = 0;
             in.from = 5000;
             in.rttTicks = 0;
             in.jumpedAt = -1000;
             in.needSync = true;
             in.statesReceived = 1;
         }),
         Kind::Sync, 6, false},
        {"a phase change syncs by the round trip", With([](auto& in) { in.needSync = true; }), Kind::Sync, 19,
         true},
        {"61 behind resyncs", With([](auto& in) { in.tick = 1061; }), Kind::Sync, 22, true},
        {"60 behind is compared", With([](auto& in) { in.tick = 1060; }), Kind::None, 0, true},
        {"a state at the guest's tick resyncs", With([](auto& in) { in.from = 1020; }), Kind::Sync, 18,
         false},
        {"a state ahead of the guest resyncs", With([](auto& in) { in.from = 1030; }), Kind::Sync, 18, false},
        {"inputs 7 late jump ahead by 13 more", With([](auto& in) { in.inputLead = -7; }), Kind::Jump, 33,
         true},
        {"a jump is capped at 48", With([](auto& in) {
             // 40 behind plus the missing 13 would be 53, so the cap decides.
             in.inputLead = -7;
             in.tick = 1040;
         }),
         Kind::Jump, 48, true},
        {"47 behind still jumps", With([](auto& in) {
             in.inputLead = -7;
             in.tick = 1047;
         }),
         Kind::Jump, 48, true},
        {"48 behind is too far to jump", With([](auto& in) {
             in.inputLead = -7;
             in.tick = 1048;
         }),
         Kind::None, 0, true},
        {"inputs 6 late do not jump", With([](auto& in) { in.inputLead = -6; }), Kind::None, 0, true},
        {"no jump within 60 ticks of the last", With([](auto& in) {
             in.inputLead = -7;
             in.jumpedAt = 960;
         }),
         Kind::None, 0, true},
        {"a jump 61 ticks after the last", With([](auto& in) {
             in.inputLead = -7;
             in.jumpedAt = 959;
         }),
         Kind::Jump, 33, true},
        {"no sample and no jump soon after a hitch", With([](auto& in) {
             // The limit is 0.5 s plus 12 ticks at 120 a second, 0.6 s in all, so 0.59 and 0.61
             // sit on either side of it.
             in.inputLead = -7;
             in.sinceHitch = 0.59f;
         }),
         Kind::None, 0, false},
        {"a hitch 0.5 s and a round trip ago is over", With([](auto& in) {
             in.inputLead = -7;
             in.sinceHitch = 0.61f;
         }),
         Kind::Jump, 33, true},
        {"inputs 31 early fall back by 25", With([](auto& in) {
             // 31 is 25 above the target of 6, so 40 ahead becomes 15. From the steady 20 it would
             // be -5, which the next case shows held at 6.
             in.inputLead = 31;
             in.tick = 1040;
         }),
         Kind::Back, 15, true},
        {"a fall back keeps 6 ahead", With([](auto& in) { in.inputLead = 31; }), Kind::Back, 6, true},
        {"inputs 30 early stay", With([](auto& in) { in.inputLead = 30; }), Kind::None, 0, true},
        {"no fall back soon after a resync", With([](auto& in) {
             in.inputLead = 31;
             in.jumpedAt = 978; // 42 ticks ago: not more than a round trip of 12 plus 30
         }),
         Kind::None, 0, false},
        {"no sample from the first 30 states", With([](auto& in) { in.statesReceived = 30; }), Kind::None, 0,
         false},
        {"a hostile tick far ahead only resyncs", With([](auto& in) { in.from = INT_MAX; }), Kind::Sync, 18,
         false},
        {"a hostile tick far behind only resyncs", With([](auto& in) { in.from = INT_MIN; }), Kind::Sync, 22,
         true},
    };
    for (const Case& c : cases) {
        const NetResync::Decision d = NetResync::Decide(c.in);
        EXPECT_EQ(d.kind, c.kind) << c.name;
        // Jump and Back count as resyncs too; for None the value of ahead is not looked at.
        EXPECT_EQ(d.Resync() ? d.ahead : 0, c.ahead) << c.name;
        EXPECT_EQ(d.sampled, c.sampled) << c.name;
    }
}

// A sample is tick minus from minus lead: 100 + 40 = 140 is clipped to 48, and 12 + 0.1 * 36 =
// 15.6.
TEST(NetResyncTest, RoundTripSamples) {
    // The first sample is taken whole, later ones weigh a tenth; samples are clipped to 0..48.
    struct Sample {
        float rtt;
        int tick, lead;
        float after;
    };
    const Sample cases[] = {
        {0.0f, 1020, 6, 14.0f},
        {12.0f, 1020, 6, 12.2f},
        {12.0f, 1100, -40, 15.6f},
        {12.0f, 1020, 40, 10.8f},
    };
    for (const Sample& s : cases) {
        NetResync::Input in = Steady();
        in.rttTicks = s.rtt;
        in.tick = s.tick;
        in.inputLead = s.lead;
        in.jumpedAt = -100000;
        EXPECT_NEAR(NetResync::Decide(in).rttTicks, s.after, 1e-4f)
            << s.rtt << " " << s.tick << " " << s.lead;
    }
}

TEST(NetResyncTest, ReasonsNameTheLead) {
    EXPECT_EQ(NetResync::Reason(Kind::Jump, -9), "inputs 9 ticks late, jump");
    EXPECT_EQ(NetResync::Reason(Kind::Back, 31), "inputs 31 ticks early, back");
    EXPECT_EQ(NetResync::Reason(Kind::Sync, 4), "sync");
}

// Each tick off the target of 6 changes the speed by 0.01, up to 0.05 either way. INT_MIN is
// included because taking 6 from it as an int would overflow.
TEST(NetResyncTest, NudgeTable) {
    const std::array<std::pair<int, float>, 7> cases = {
        {{6, 1.0f}, {11, 0.95f}, {-20, 1.05f}, {7, 0.99f}, {4, 1.02f}, {1000, 0.95f}, {INT_MIN, 1.05f}}};
    for (const auto& [lead, nudge] : cases)
        EXPECT_NEAR(NetResync::Nudge(lead), nudge, 1e-6f) << lead;
    EXPECT_EQ(NetResync::Nudge(6), 1.0f) << "exactly 1 on target";
}

TEST(NetResyncTest, SkippedTicksRepeatThePadBeforeTheJump) {
    std::array<NetPad, 256> ring{};
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i].throttle = static_cast<int8_t>(i % 100);
    // A copy, because the ring is written next. Tick 299 sits at index 43, and tick 310, the
    // excluded end, at index 54.
    const NetPad before = ring[299 & 255];
    NetResync::FillSkipped(ring, 300, 310);
    for (int t = 300; t < 310; ++t)
        EXPECT_EQ(ring[t & 255], before) << t;
    EXPECT_EQ(ring[310 & 255].throttle, 310 % 256 % 100) << "the new tick is the guest's to fill";
    EXPECT_EQ(ring[299 & 255], before);

    // A jump past the whole ring leaves no entry from before it.
    ring[999 & 255].steer = 55;
    const NetPad last = ring[999 & 255];
    // 400 ticks go round the 256 entries more than once, so the source entry at index 231 is
    // overwritten as well.
    NetResync::FillSkipped(ring, 1000, 1400);
    for (const NetPad& p : ring)
        EXPECT_EQ(p, last);

    // Going back in time skips nothing.
    ring[5].roll = 9;
    NetResync::FillSkipped(ring, 400, 390);
    EXPECT_EQ(ring[5].roll, 9);
}
