/*
 * Pins down the wire format byte by byte and the way decoding reacts to bad input. States made by
 * hand are checked at fixed offsets, then decoded into a second state and encoded again, so that
 * comparing bytes stands in for comparing fields. A fixture damages copies of one valid packet and
 * expects a refusal to log one warning and leave the output arguments alone. The last tests run
 * the writer and the reader past the end of their buffers. The offsets are literal numbers, so a
 * change of layout has to be carried through both the golden tests and the sweeps.
 */
#include "Runtime/Net/NetCodec.h"
#include "Tests/Runtime/Net/NetStates.h"
#include "Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using NetStates::F32At;
using NetStates::U32At;

namespace {
// Uses a writer of its own, so a test can compare the bytes of two states without touching the
// writer it builds packets with.
std::vector<uint8_t> Body(const SimWorld::State& s) {
    NetWriter w;
    return NetCodec::StateBody(w, s);
}

// Gives each seat its own values so that a shifted or swapped seat shows: seat 0 has throttle 10
// and buttons 0, seat 3 has 40 and 3. Keep n at 12 or below, because a 13th seat would need
// throttle 130, which int8_t cannot hold.
std::vector<NetPad> SeatPads(int n) {
    std::vector<NetPad> pads(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        pads[static_cast<size_t>(i)].throttle = static_cast<int8_t>(10 * (i + 1));
        pads[static_cast<size_t>(i)].buttons = static_cast<uint8_t>(i);
    }
    return pads;
}
} // namespace

// A body takes 110 bytes plus 167 per car and 9 per pad, here 110 + 334 + 18 = 462. The cars start
// at 5, after a four-byte tick and the car count, so car 1 is at 5 + 167 = 172 and the ball at 172
// + 167 = 339.
TEST(NetCodec, GoldenOffsetsOfAOneVersusOneBody) {
    const SimWorld::State s = NetStates::Make(2, 2);
    const std::vector<uint8_t> b = Body(s);
    ASSERT_EQ(b.size(), 462u);
    ASSERT_EQ(NetCodec::BodyLength(2, 2), 462);
    EXPECT_EQ(U32At(b, 0), 123456u);
    EXPECT_EQ(b[4], 2);
    // car 0 at 5: flags asleep | jumpHeldLast | hasSecondJump | supersonic
    EXPECT_EQ(b[5], 0b00101011);
    EXPECT_EQ(b[6], 1) << "frozen";
    EXPECT_EQ(b[7], 1) << "last bumped car 1";
    EXPECT_EQ(F32At(b, 5 + 3), s.cars[0].pos.x);
    EXPECT_EQ(F32At(b, 5 + 15), 0.5f);
    EXPECT_EQ(F32At(b, 5 + 27), 0.5f) << "rot w last";
    EXPECT_EQ(F32At(b, 5 + 31), s.cars[0].vel.x);
    EXPECT_EQ(F32At(b, 5 + 43), s.cars[0].spin.x);
    EXPECT_EQ(F32At(b, 5 + 55), s.cars[0].boost);
    EXPECT_EQ(F32At(b, 5 + 103), s.cars[0].demoTimer);
    EXPECT_EQ(F32At(b, 5 + 107), s.cars[0].flipAxis.x);
    EXPECT_EQ(F32At(b, 5 + 163), s.cars[0].preSpin.z);
    // car 1 at 172: demolished as well, not asleep; last bumped car 0
    EXPECT_EQ(b[172], 0b10101010);
    EXPECT_EQ(b[174], 0);
    // ball at 339
    EXPECT_EQ(b[339], 0b010) << "kinematic";
    EXPECT_EQ(b[340], 3);
    EXPECT_EQ(b[341], 2);
    EXPECT_EQ(b[342], 1) << "last touch car 1";
    EXPECT_EQ(F32At(b, 343), s.ball.lastHitSpeed);
    EXPECT_EQ(F32At(b, 347), s.ball.pos.x);
    EXPECT_EQ(F32At(b, 359 + 4), 0.6f);
    EXPECT_EQ(F32At(b, 387 + 8), s.ball.spin.z);
    // pads at 399
    EXPECT_EQ(b[399], 2);
    EXPECT_EQ(F32At(b, 400), s.pads[0].readyIn);
    EXPECT_EQ(F32At(b, 404), s.pads[0].sinceTaken);
    EXPECT_EQ(b[408], 0);
    EXPECT_EQ(b[417], 1);
    // match at 418
    EXPECT_EQ(b[418], 3) << "GoalScored";
    EXPECT_EQ(F32At(b, 419), s.match.timeLeft);
    EXPECT_EQ(F32At(b, 427), s.match.phaseTimer);
    EXPECT_EQ(b[431], 0b101);
    EXPECT_EQ(b[432], 4);
    EXPECT_EQ(b[433], 7);
    EXPECT_EQ(b[434], 2);
    EXPECT_EQ(b[435], 0xFD);
    EXPECT_EQ(b[436], 0xFF);
    // Two bytes with the low one first: 299 is 0x012B, sent as 0x2B and 0x01.
    EXPECT_EQ(b[437] | b[438] << 8, 299);
    EXPECT_EQ(b[439], 2) << "Orange";
    // blast at 440
    EXPECT_EQ(b[440], 1);
    EXPECT_EQ(F32At(b, 441), s.blast.origin.x);
    EXPECT_EQ(F32At(b, 453), s.blast.waveTime);
    EXPECT_EQ(F32At(b, 457), s.blast.waveRadius);
    EXPECT_EQ(b[461], 5);
}

// In front of the body stand a two-byte lead, a pad count and 7 bytes per pad, so with four pads
// the body starts at 3 + 28 = 31 and the packet has 31 + 1084 = 1115 bytes.
TEST(NetCodec, GoldenOffsetsOfATwoVersusTwoPacket) {
    const SimWorld::State s = NetStates::Make(4, 34);
    const std::vector<uint8_t> body = Body(s);
    ASSERT_EQ(body.size(), 1084u);
    NetWriter w;
    const std::vector<NetPad> pads = SeatPads(4);
    const std::vector<uint8_t> p = NetCodec::StatePacket(w, body, pads, -2);
    ASSERT_EQ(p.size(), 1115u);
    // A lead of -2 is 0xFFFE in 16 bits, low byte first.
    EXPECT_EQ(p[0], 0xFE);
    EXPECT_EQ(p[1], 0xFF);
    EXPECT_EQ(p[2], 4);
    EXPECT_EQ(p[3], 10) << "seat 0 throttle";
    EXPECT_EQ(p[3 + 21], 40) << "seat 3 throttle";
    EXPECT_EQ(p[3 + 27], 3) << "seat 3 buttons";
    const size_t at = 31;
    EXPECT_EQ(U32At(p, at), 123456u);
    EXPECT_EQ(NetCodec::PacketTick(p), 123456);
    EXPECT_EQ(p[at + 4], 4);
    EXPECT_EQ(p[at + 5 + 167 * 3 + 2], 0) << "car 3 last bumped car 0";
    // With four cars the ball is at 5 + 167 * 4 = 673 in the body. The pad count follows 60 bytes
    // later at 733, and the 34 pads of 9 bytes from 734 put the match at 1040 and the blast at
    // 1062.
    EXPECT_EQ(p[at + 673 + 3], 3) << "ball last touch car 3";
    EXPECT_EQ(p[at + 733], 34);
    EXPECT_EQ(F32At(p, at + 734 + 9 * 33 + 4), s.pads[33].sinceTaken);
    EXPECT_EQ(p[at + 1040], 3);
    EXPECT_EQ(p[at + 1062], 1);
    EXPECT_EQ(p[at + 1083], 5);
}

TEST(NetCodec, ReadBackIsBitExactAndWritesTheSameBytes) {
    SimWorld::State s = NetStates::Make(2, 3);
    // Negative zero equals zero in a float comparison and denormals are easily flushed to zero, so
    // the test looks at bit patterns. The smallest denormal has the bits 1, and negative zero has
    // only the sign bit set.
    s.cars[0].boost = -0.0f;
    s.cars[1].spin.y = std::numeric_limits<float>::denorm_min();
    s.ball.lastHitSpeed = -std::numeric_limits<float>::denorm_min() * 3;
    const std::vector<uint8_t> b = Body(s);
    SimWorld::State r = NetStates::Blank(2, 3);
    NetReader reader(b);
    ASSERT_TRUE(NetCodec::ReadState(reader, r));
    EXPECT_EQ(Body(r), b);
    EXPECT_EQ(std::bit_cast<uint32_t>(r.cars[0].boost), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(r.cars[1].spin.y), 1u);
    EXPECT_EQ(std::bit_cast<uint32_t>(r.ball.lastHitSpeed), std::bit_cast<uint32_t>(s.ball.lastHitSpeed));
    EXPECT_EQ(r.lastBumped, (std::vector<int>{1, 0}));
    EXPECT_EQ(r.ballLastTouch, 1);
    EXPECT_EQ(r.match.winner, "Orange");
    EXPECT_EQ(r.match.phase, MatchManager::Phase::GoalScored);
    EXPECT_TRUE(r.pads[1].waiting);
}

// Values wider than their wire field lose the high bits: 300 comes back as 300 - 256 = 44, and 256
// as 0, while -1 survives because its field is read as signed. A winner that is no team name comes
// back empty.
TEST(NetCodec, WideIntegersComeBackTruncated) {
    SimWorld::State s = NetStates::Make(2, 1);
    s.ball.touchedBefore = 300;
    s.match.blue = 256;
    s.match.kickoffIndex = -1;
    s.match.lastCount = -1;
    s.match.winner = "x";
    // Car 7 and, for the ball below, car 2 do not exist in a world of two cars, whose indices are
    // 0 and 1, so both come back as -1.
    s.lastBumped = {7, -1};
    s.ballLastTouch = 2;
    const std::vector<uint8_t> b = Body(s);
    EXPECT_EQ(b[5 + 2], NetCodec::NoCar) << "a car that is not in the world goes as none";
    SimWorld::State r = NetStates::Blank(2, 1);
    NetReader reader(b);
    ASSERT_TRUE(NetCodec::ReadState(reader, r));
    EXPECT_EQ(r.ball.touchedBefore, 44);
    EXPECT_EQ(r.match.blue, 0);
    EXPECT_EQ(r.match.kickoffIndex, -1);
    EXPECT_EQ(r.match.lastCount, -1);
    EXPECT_EQ(r.match.winner, "");
    EXPECT_EQ(r.lastBumped, (std::vector<int>{-1, -1}));
    EXPECT_EQ(r.ballLastTouch, -1);
    // The first argument is the number of cars and the second the index, which is passed through
    // only when it is below that number.
    EXPECT_EQ(NetCodec::Car(2, 2), -1);
    EXPECT_EQ(NetCodec::Car(2, 1), 1);
}

TEST(NetCodec, PacketTickNeedsTheHeaderAndTheTick) {
    EXPECT_EQ(NetCodec::PacketTick({}), -1);
    EXPECT_EQ(NetCodec::PacketTick(std::vector<uint8_t>{0, 0}), -1);
    // The shortest packet with two pads whose tick can be read: 3 header bytes, 14 bytes of pads
    // and 4 of tick make 21. The tick starts at 17, and 0x012C is 300. With one byte less the tick
    // is incomplete and the result is -1.
    std::vector<uint8_t> p(7 * 2 + 7, 0);
    p[2] = 2;
    p[17] = 0x2C;
    p[18] = 0x01;
    EXPECT_EQ(NetCodec::PacketTick(p), 300);
    p.pop_back();
    EXPECT_EQ(NetCodec::PacketTick(p), -1);
}

TEST(NetCodec, StatePacketLeadIsClampedAndSurplusPadsAreDropped) {
    const SimWorld::State s = NetStates::Make(2, 2);
    const std::vector<uint8_t> body = Body(s);
    const std::vector<NetPad> sent = SeatPads(4);
    NetWriter w;
    // The lead travels as a signed 16-bit number, so larger values stop at 32767 and -32768
    // instead of wrapping; a wrapped 40000 would arrive as -25536.
    const struct {
        int64_t lead;
        int wire;
    } leads[] = {{40000, 32767}, {-40000, -32768}, {32767, 32767}, {-5, -5}, {INT64_MAX, 32767}};
    for (const auto& c : leads) {
        const std::vector<uint8_t> p = NetCodec::StatePacket(w, body, sent, c.lead);
        SimWorld::State r = NetStates::Blank(2, 2);
        // The packet carries four pads but this array takes two. The reader still has to step over
        // all four to find the body, which the comparison of the bodies below confirms.
        std::vector<NetPad> pads(2);
        int lead = 0;
        ASSERT_TRUE(NetCodec::ReadStatePacket(p, r, pads, lead));
        EXPECT_EQ(lead, c.wire) << c.lead;
        EXPECT_EQ(pads[1], sent[1]) << "the array fills as far as it reaches";
        EXPECT_EQ(Body(r), body) << "and the body still decodes";
    }
    // Fewer pads than the array: the rest keep what they held.
    const std::vector<uint8_t> p = NetCodec::StatePacket(w, body, std::vector<NetPad>(1), 0);
    // Filled with values that differ from a default pad, so an overwritten entry would show. One
    // pad was sent: entry 0 becomes the default pad and entry 2 keeps throttle 30.
    std::vector<NetPad> pads = SeatPads(3);
    SimWorld::State r = NetStates::Blank(2, 2);
    int lead = 9;
    ASSERT_TRUE(NetCodec::ReadStatePacket(p, r, pads, lead));
    EXPECT_EQ(pads[0], NetPad{});
    EXPECT_EQ(pads[2], SeatPads(3)[2]);
}

// The received pad has to equal what Canonical() makes of the sent one. The test does not care
// whether the writer or the reader does the conversion.
TEST(NetCodec, StatePacketPadsArriveCanonical) {
    NetPad odd;
    odd.steer = -128;
    odd.buttons = 0xF9;
    NetWriter w;
    const std::vector<uint8_t> p = NetCodec::StatePacket(w, Body(NetStates::Make(2, 0)), std::vector{odd}, 0);
    SimWorld::State r = NetStates::Blank(2, 0);
    std::vector<NetPad> pads(1);
    int lead = 0;
    ASSERT_TRUE(NetCodec::ReadStatePacket(p, r, pads, lead));
    EXPECT_EQ(pads[0], odd.Canonical());
}

// A pad's tick picks its ring slot modulo the ring size, so tick 300 in a ring of 256 is slot 44
// and the entries go backwards from there. The packet has 4 bytes of tick, a count byte and 7
// bytes per pad, so ten pads take 75 bytes.
TEST(NetCodec, InputPacketListsTheNewestTicksFirst) {
    std::vector<NetPad> ring(256);
    for (int i = 0; i < 256; ++i)
        ring[static_cast<size_t>(i)].steer = static_cast<int8_t>(i - 128);
    NetWriter w;
    const std::vector<uint8_t> p = NetCodec::InputPacket(w, 300, ring, 10);
    ASSERT_EQ(p.size(), 75u);
    EXPECT_EQ(U32At(p, 0), 300u);
    EXPECT_EQ(p[4], 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<int8_t>(p[5 + 7 * i + 1]), 44 - i - 128) << "entry " << i << " is ring slot " << 44 - i;
    int newest = 0;
    std::vector<NetPad> got;
    ASSERT_TRUE(NetCodec::ReadInputPacket(p, newest, got));
    EXPECT_EQ(newest, 300);
    ASSERT_EQ(got.size(), 10u);
    // The last of the ten entries is nine ticks older than the newest: slot 44 - 9 = 35.
    EXPECT_EQ(got[9], ring[35]);

    // A count of zero or less leaves just the five header bytes. A count of 1000 is cut to 255,
    // the most that the count byte can hold.
    EXPECT_EQ(NetCodec::InputPacket(w, 5, ring, 0).size(), 5u);
    EXPECT_EQ(NetCodec::InputPacket(w, 5, ring, -3).size(), 5u);
    EXPECT_EQ(NetCodec::InputPacket(w, 5, ring, 1000).size(), 5u + 7 * 255);
    // INT_MIN falls on slot 0, so the two ticks before it are slots 255 and 254. The mask turns
    // the signed steer into the unsigned byte found in the packet.
    EXPECT_EQ(NetCodec::InputPacket(w, INT_MIN, ring, 3)[5 + 7 * 2 + 1], ring[254].steer & 0xFF)
        << "ticks before INT_MIN wrap into the ring";
    LogCapture log;
    // A ring of 100 entries is refused with an empty packet and one logged error, while the rings
    // of 256 and 16 in these tests are accepted.
    EXPECT_TRUE(NetCodec::InputPacket(w, 5, std::vector<NetPad>(100), 3).empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(NetCodec, InputPacketOfTheWrongLengthIsRefused) {
    std::vector<NetPad> ring(16);
    ring[3].throttle = -128;
    NetWriter w;
    const std::vector<uint8_t> p = NetCodec::InputPacket(w, 3, ring, 2);
    // These start with recognisable contents, so a refusal that writes to its outputs before it
    // fails would be noticed.
    int newest = 77;
    std::vector<NetPad> got{NetPad{}};
    LogCapture log;
    // Two pads make a packet of 5 + 14 = 19 bytes, so this tries the 19 lengths from 0 to 18.
    // Together with the longer packet below that makes 20 warnings.
    for (size_t n = 0; n < p.size(); ++n)
        EXPECT_FALSE(NetCodec::ReadInputPacket(std::span(p).first(n), newest, got)) << n;
    std::vector<uint8_t> longer = p;
    longer.push_back(0);
    EXPECT_FALSE(NetCodec::ReadInputPacket(longer, newest, got));
    EXPECT_EQ(newest, 77);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning), static_cast<int>(p.size()) + 1) << "one line per refusal";
    ASSERT_TRUE(NetCodec::ReadInputPacket(p, newest, got));
    EXPECT_EQ(got[0].throttle, -127) << "pads arrive canonical";
}

namespace {
/// A valid 2v2 packet and a target to decode it into, so each case can check the target stays as it was.
class StatePacketSweep : public ::testing::Test {
protected:
    void SetUp() override {
        // Each refusal logs a warning, and the truncation sweep alone causes 863 of them, one per
        // byte of the packet: 31 for header and pads, then 110 + 167 * 4 + 9 * 6 = 832 for the
        // body.
        Log::SetConsole(false);
        body = Body(NetStates::Make(4, 6));
        packet = NetCodec::StatePacket(w, body, SeatPads(4), 12);
        // The extra argument sets the target apart from the state in the packet, so a decode that
        // stops halfway would leave a trace in its bytes.
        target = NetStates::Make(4, 6, 50.0f);
        before = Body(target);
    }
    // The console setting belongs to the whole process, so it has to be turned on again for the
    // tests that follow.
    void TearDown() override { Log::SetConsole(true); }
    /// Decodes data, expecting a refusal that leaves target, pads and lead alone.
    void ExpectRefused(std::span<const uint8_t> data, const std::string& what) {
        std::vector<NetPad> pads(4);
        // The roll of 99 and the lead of 555 are markers that must still be there after the
        // refusal.
        pads[2].roll = 99;
        int lead = 555;
        LogCapture log;
        EXPECT_FALSE(NetCodec::ReadStatePacket(data, target, pads, lead)) << what;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << what;
        EXPECT_EQ(lead, 555) << what;
        EXPECT_EQ(pads[2].roll, 99) << what;
        EXPECT_EQ(pads[0], NetPad{}) << what;
        EXPECT_EQ(Body(target), before) << what;
    }
    // Returns a copy of the valid packet with bytes written over it at that offset. The copy does
    // not grow, so the offset plus the number of bytes has to stay within the packet.
    std::vector<uint8_t> Poke(size_t at, std::span<const uint8_t> bytes) const {
        std::vector<uint8_t> p = packet;
        std::copy(bytes.begin(), bytes.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
        return p;
    }
    // Gives the four bytes of f in wire order, low byte first: 3.0f is 0x40400000 and becomes 00
    // 00 40 40.
    static std::vector<uint8_t> Bits(float f) {
        const uint32_t u = std::bit_cast<uint32_t>(f);
        return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                static_cast<uint8_t>(u >> 24)};
    }

    NetWriter w;
    // The encoded target from SetUp, which ExpectRefused compares against. A test that decodes
    // into target successfully makes it out of date.
    std::vector<uint8_t> body, packet, before;
    SimWorld::State target;
};
} // namespace

TEST_F(StatePacketSweep, EveryTruncationAndExtensionIsRefused) {
    for (size_t n = 0; n < packet.size(); ++n) {
        // A copy of exactly n bytes, so the sanitizers see any read past its end.
        const std::vector<uint8_t> cut(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(n));
        ExpectRefused(cut, "cut to " + std::to_string(n));
    }
    // Nine bytes are the size of one pad entry, so trailing zeros that would make a whole extra
    // pad are refused as well.
    for (size_t extra = 1; extra <= 9; ++extra) {
        std::vector<uint8_t> longer = packet;
        longer.resize(packet.size() + extra, 0);
        ExpectRefused(longer, "extended by " + std::to_string(extra));
    }
}

TEST_F(StatePacketSweep, CountsAboveTheWorldAreRefused) {
    const size_t bodyAt = 31;
    // More cars than the world, with the packet made long enough to hold them.
    std::vector<uint8_t> cars = packet;
    cars[bodyAt + 4] = 5;
    // Without the 167 inserted bytes the length alone would give the packet away; with them it is
    // as long as five cars need.
    cars.insert(cars.begin() + static_cast<std::ptrdiff_t>(bodyAt + 5), 167, 0);
    ExpectRefused(cars, "five cars");
    std::vector<uint8_t> pads = packet;
    // The pad count is at 5 + 167 * 4 + 60 = 733 in the body, and the first pad at 734, where the
    // nine bytes for a seventh pad go in.
    pads[bodyAt + 5 + 167 * 4 + 60] = 7;
    pads.insert(pads.begin() + static_cast<std::ptrdiff_t>(bodyAt + 734), 9, 0);
    ExpectRefused(pads, "seven pads");
    ExpectRefused(Poke(bodyAt + 4, std::vector<uint8_t>{255}), "255 cars");
}

TEST_F(StatePacketSweep, ValuesNoPeerSendsAreRefused) {
    // These follow the layout for 4 cars and 6 pads. The ball's 60 bytes and the pad count give
    // the 61 before the first pad, and the match takes 22 bytes.
    const size_t bodyAt = 31, car1 = bodyAt + 5 + 167, ball = bodyAt + 5 + 167 * 4, pad0 = ball + 61,
                 match = pad0 + 9 * 6, blast = match + 22;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        // Offset in the whole packet, counted from its first byte and not from the body, because
        // Poke works on the packet.
        size_t at;
        std::vector<uint8_t> bytes;
        const char* what;
    } cases[] = {
        {car1 + 3, Bits(nan), "NaN car position"},
        {car1 + 103, Bits(-inf), "infinite demolition timer"},
        {car1 + 155 + 8, Bits(inf), "infinite pre-step spin"},
        {ball + 4, Bits(nan), "NaN hit speed"},
        {pad0 + 9 * 5 + 4, Bits(inf), "infinite pad time"},
        {match + 1, Bits(nan), "NaN clock"},
        {blast + 17, Bits(inf), "infinite wave radius"},
        {match, {5}, "phase 5"},
        {match, {255}, "phase 255"},
        {match + 16, {0xFE}, "kickoff index -2"},
        {match + 16, {0x80}, "kickoff index -128"},
        {car1 + 15, std::vector<uint8_t>(16, 0), "zero car rotation"},
        {ball + 20, Bits(3.0f), "stretched ball rotation"},
    };
    for (const auto& c : cases)
        ExpectRefused(Poke(c.at, c.bytes), c.what);
    // The same places with sound values decode.
    std::vector<NetPad> pads(4);
    int lead = 0;
    // The kickoff index is a signed byte: 0xFF is -1 and is accepted, while -2 is refused above.
    // These two decodes change target, so ExpectRefused cannot be used after them in this test.
    EXPECT_TRUE(NetCodec::ReadStatePacket(Poke(match + 16, std::vector<uint8_t>{0xFF}), target, pads, lead));
    EXPECT_EQ(target.match.kickoffIndex, -1);
    EXPECT_TRUE(NetCodec::ReadStatePacket(Poke(match + 16, std::vector<uint8_t>{100}), target, pads, lead));
}

TEST_F(StatePacketSweep, AShorterBodyLeavesTheRestOfTheTarget) {
    // A body of 3 cars and 4 pads into a world of 4 and 6: the entries past the counts keep their values.
    const SimWorld::State small = NetStates::Make(3, 4, 900.0f);
    const std::vector<uint8_t> p = NetCodec::StatePacket(w, Body(small), SeatPads(3), 0);
    std::vector<NetPad> pads(4);
    int lead = 0;
    // Copied before the decode, because the entries past the sent counts are compared with their
    // old values.
    const SimWorld::State was = target;
    ASSERT_TRUE(NetCodec::ReadStatePacket(p, target, pads, lead));
    EXPECT_EQ(target.cars[2].pos, small.cars[2].pos);
    EXPECT_EQ(target.cars[3].pos, was.cars[3].pos);
    EXPECT_EQ(target.pads[3].readyIn, small.pads[3].readyIn);
    EXPECT_EQ(target.pads[5].readyIn, was.pads[5].readyIn);
}

TEST(NetWriter, AWritePastTheBufferFailsWithoutWriting) {
    NetWriter w;
    // Four-byte writes fill the buffer to its last byte, which is not yet an overflow. The next
    // single byte is one, and it must not move the length.
    for (int i = 0; i < NetWriter::Capacity / 4; ++i)
        w.I32(i);
    EXPECT_FALSE(w.Overflowed());
    w.U8(1);
    EXPECT_TRUE(w.Overflowed());
    EXPECT_EQ(w.Length(), NetWriter::Capacity);
    w.Reset();
    EXPECT_FALSE(w.Overflowed());
    LogCapture log;
    // Twelve cars need 110 + 167 * 12 = 2114 bytes. Eleven need 1947 and fit, as the last check
    // shows after the same writer has overflowed.
    EXPECT_TRUE(NetCodec::StateBody(w, NetStates::Make(12, 0)).empty()) << "12 cars do not fit 2048 bytes";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(NetCodec::StateBody(w, NetStates::Make(11, 0)).size(), 110u + 167 * 11);
}

TEST(NetReader, AReadPastTheEndGivesZeroAndFails) {
    const std::vector<uint8_t> three{1, 2, 3};
    NetReader r(three);
    // The low byte comes first, so the bytes 1 and 2 read as 0x0201. One byte is then left, too
    // few for the next read, and it stays unread once the reader has failed.
    EXPECT_EQ(r.I16(), 0x0201);
    EXPECT_EQ(r.I32(), 0);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.U8(), 0) << "a failed reader stays failed";
    EXPECT_EQ(r.Left(), 1);
}
