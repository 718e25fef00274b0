/*
 * Turns world states and pad inputs into bytes and back, and refuses input that does not fit. The
 * bytes carry no field names, so each writer and its reader must go through the same fields in the
 * same order, and the length constants must follow any change. A state packet is a short header
 * with the input lead and pads, followed by a separately built body. Reading fills temporaries
 * first and touches the caller's data only once every check has passed.
 */
#include "Runtime/Net/NetCodec.h"

#include "Engine/Core/Log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {
/// A rotation record must be a unit quaternion; a far-off one would shear the body it is loaded into.
bool UnitLength(Quaternion q) {
    // This is the squared length, so the limits allow lengths from about 0.995 to 1.005. A NaN
    // fails both comparisons and is refused too.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return n > 0.99f && n < 1.01f;
}

void Refused(const char* what, const char* why, size_t bytes) {
    Log::Warningf("NET {} refused: {} ({} bytes)", what, why, bytes);
}

// Must name the last Phase value, now 4; a phase added after it would be refused by Decode.
constexpr int MaxPhase = static_cast<int>(MatchManager::Phase::Ended);
} // namespace

uint8_t NetCodec::Index(int worldCars, int car) {
    // With 4 cars, 2 stays 2, while -1 and 4 both become NoCar. The test against NoCar itself
    // keeps a real index from being mistaken for the mark.
    return car >= 0 && car < worldCars && car < NoCar ? static_cast<uint8_t>(car) : NoCar;
}

int NetCodec::Car(int worldCars, int i) {
    // The reverse of Index: a byte at or above the reader's own car count, which is how NoCar
    // arrives, turns into -1.
    return i >= 0 && i < worldCars ? i : -1;
}

void NetCodec::WriteCar(NetWriter& w, int worldCars, const CarController::State& c, int lastBumped) {
    // Eight flags share one byte, asleep in bit 0 up to demolished in bit 7; a sleeping car that
    // has jumped gives 1 + 4 = 5. ReadCar tests the same bits.
    w.U8(static_cast<uint8_t>(c.asleep | c.jumpHeldLast << 1 | c.hasJumped << 2 | c.hasSecondJump << 3 |
                              c.jumping << 4 | c.supersonic << 5 | c.stuck << 6 | c.demolished << 7));
    w.Bool(c.frozen);
    w.U8(Index(worldCars, lastBumped));
    w.V3(c.pos);
    w.Q4(c.rot);
    w.V3(c.vel);
    w.V3(c.spin);
    // The order here is the wire order and has to match the pointer list in ReadCar. A field added
    // to only one side shifts everything after it.
    for (float f : {c.boost, c.maxSpin, c.jumpTimer, c.airTimer, c.flipTime, c.flipRate, c.flipDuration,
                    c.stuckTime, c.sinceContact, c.supersonicHold, c.bumpCooldown, c.knockTimer, c.demoTimer})
        w.F32(f);
    for (Vector3 v : {c.flipAxis, c.surfaceNormal, c.envNormal, c.preVel, c.preSpin})
        w.V3(v);
}

CarController::State NetCodec::ReadCar(NetReader& r, int worldCars, int& lastBumped) {
    CarController::State c;
    const uint8_t flags = r.U8();
    c.asleep = flags & 1;
    c.jumpHeldLast = flags & 2;
    c.hasJumped = flags & 4;
    c.hasSecondJump = flags & 8;
    c.jumping = flags & 16;
    c.supersonic = flags & 32;
    c.stuck = flags & 64;
    c.demolished = flags & 128;
    c.frozen = r.Bool();
    lastBumped = Car(worldCars, r.U8());
    c.pos = r.V3();
    c.rot = r.Q4();
    c.vel = r.V3();
    c.spin = r.V3();
    for (float* f : {&c.boost, &c.maxSpin, &c.jumpTimer, &c.airTimer, &c.flipTime, &c.flipRate, &c.flipDuration,
                     &c.stuckTime, &c.sinceContact, &c.supersonicHold, &c.bumpCooldown, &c.knockTimer,
                     &c.demoTimer})
        *f = r.F32();
    for (Vector3* v : {&c.flipAxis, &c.surfaceNormal, &c.envNormal, &c.preVel, &c.preSpin})
        *v = r.V3();
    return c;
}

void NetCodec::WriteBall(NetWriter& w, int worldCars, const BallController::State& b, int lastTouch) {
    w.U8(static_cast<uint8_t>(b.asleep | b.kinematic << 1 | b.frozen << 2));
    w.U8(static_cast<uint8_t>(b.touchedBefore));
    w.U8(static_cast<uint8_t>(b.touchingNow));
    w.U8(Index(worldCars, lastTouch));
    w.F32(b.lastHitSpeed);
    w.V3(b.pos);
    w.Q4(b.rot);
    w.V3(b.vel);
    w.V3(b.spin);
}

BallController::State NetCodec::ReadBall(NetReader& r, int worldCars, int& lastTouch) {
    BallController::State b;
    const uint8_t flags = r.U8();
    b.asleep = flags & 1;
    b.kinematic = flags & 2;
    b.frozen = flags & 4;
    b.touchedBefore = r.U8();
    b.touchingNow = r.U8();
    lastTouch = Car(worldCars, r.U8());
    b.lastHitSpeed = r.F32();
    b.pos = r.V3();
    b.rot = r.Q4();
    b.vel = r.V3();
    b.spin = r.V3();
    return b;
}

void NetCodec::WriteMatch(NetWriter& w, const MatchManager::State& m) {
    w.U8(static_cast<uint8_t>(m.phase));
    w.F32(m.timeLeft);
    w.F32(m.overtimeTime);
    w.F32(m.phaseTimer);
    w.U8(static_cast<uint8_t>(m.overtime | m.freePlay << 1 | m.waitingForFloor << 2));
    // Each score travels as one byte, so 0 to 255 survive the trip. The kickoff index is signed to
    // let its -1 through.
    w.U8(static_cast<uint8_t>(m.blue));
    w.U8(static_cast<uint8_t>(m.orange));
    w.I8(static_cast<int8_t>(m.kickoffIndex));
    w.I16(static_cast<int16_t>(m.lastCount));
    w.I16(static_cast<int16_t>(m.lastSecond));
    // Only the two team names have a code; anything else is sent as 0 and comes back as no winner.
    w.U8(m.winner == "Blue" ? 1 : m.winner == "Orange" ? 2 : 0);
}

MatchManager::State NetCodec::ReadMatch(NetReader& r) {
    MatchManager::State m;
    // The byte is cast unchecked; Decode compares the phase with MaxPhase before the result is
    // used.
    m.phase = static_cast<MatchManager::Phase>(r.U8());
    m.timeLeft = r.F32();
    m.overtimeTime = r.F32();
    m.phaseTimer = r.F32();
    const uint8_t flags = r.U8();
    m.overtime = flags & 1;
    m.freePlay = flags & 2;
    m.waitingForFloor = flags & 4;
    m.blue = r.U8();
    m.orange = r.U8();
    m.kickoffIndex = r.I8();
    m.lastCount = r.I16();
    m.lastSecond = r.I16();
    const uint8_t winner = r.U8();
    m.winner = winner == 1 ? "Blue" : winner == 2 ? "Orange" : "";
    return m;
}

void NetCodec::WriteBlast(NetWriter& w, const GoalBlast::State& g) {
    w.Bool(g.active);
    w.V3(g.origin);
    w.F32(g.waveTime);
    w.F32(g.waveRadius);
    w.U8(static_cast<uint8_t>(g.hitMask));
}

GoalBlast::State NetCodec::ReadBlast(NetReader& r) {
    GoalBlast::State g;
    g.active = r.Bool();
    g.origin = r.V3();
    g.waveTime = r.F32();
    g.waveRadius = r.F32();
    g.hitMask = r.U8();
    return g;
}

void NetCodec::WriteState(NetWriter& w, const SimWorld::State& s) {
    const int cars = static_cast<int>(s.cars.size());
    // The tick travels as 32 bits, enough for about 207 days of steps at 120 per second.
    w.I32(static_cast<int32_t>(s.tick));
    w.U8(static_cast<uint8_t>(cars));
    for (int i = 0; i < cars; ++i)
        WriteCar(w, cars, s.cars[i], static_cast<size_t>(i) < s.lastBumped.size() ? s.lastBumped[i] : -1);
    WriteBall(w, cars, s.ball, s.ballLastTouch);
    w.U8(static_cast<uint8_t>(s.pads.size()));
    for (const BoostPad::State& p : s.pads) {
        w.F32(p.readyIn);
        w.F32(p.sinceTaken);
        w.Bool(p.waiting);
    }
    WriteMatch(w, s.match);
    WriteBlast(w, s.blast);
}

const char* NetCodec::Decode(NetReader& r, SimWorld::State& s) {
    // Check the counts and the exact length before anything is written anywhere.
    const int start = r.Position();
    const int left = r.Left();
    // Four bytes of tick and one of car count are the least that the look ahead needs.
    if (left < 5) return "too short";
    // Looking ahead on a copy leaves r at the start of the body for the real pass.
    NetReader peek = r;
    peek.Skip(4);
    const int cars = peek.U8();
    // Fewer cars than the world has are accepted; only a surplus is refused, since it would have
    // no place in s.
    if (cars > static_cast<int>(s.cars.size())) return "more cars than the world";
    peek.Skip(CarBytes * cars + BallBytes);
    const int pads = peek.U8();
    if (peek.Failed()) return "too short";
    if (pads > static_cast<int>(s.pads.size())) return "more pads than the world";
    // The length must match exactly, so r may hold nothing after the body.
    if (left != BodyLength(cars, pads)) return left < BodyLength(cars, pads) ? "too short" : "too long";

    // Decode into temporaries, so a bad value found late changes nothing.
    thread_local std::vector<CarController::State> carsIn;
    // Both vectors keep their capacity between calls, which spares an allocation per packet, and
    // each thread has its own pair.
    thread_local std::vector<BoostPad::State> padsIn;
    // The car count is a single byte, so 255 entries suffice. Those from cars upward stay unset
    // and must not be read.
    std::array<int, 255> bumped;
    carsIn.resize(static_cast<size_t>(cars));
    padsIn.resize(static_cast<size_t>(pads));
    const int worldCars = static_cast<int>(s.cars.size());
    const int tick = r.I32();
    // Already known from the look ahead; read again only to move past it, as with the pad count
    // below.
    r.U8();
    for (int i = 0; i < cars; ++i) {
        // Indices are checked against the world's car count, not the packet's, because they will
        // be looked up in the world.
        carsIn[i] = ReadCar(r, worldCars, bumped[i]);
        if (!UnitLength(carsIn[i].rot)) return "car rotation not a unit quaternion";
    }
    int ballTouch = -1;
    BallController::State ball = ReadBall(r, worldCars, ballTouch);
    if (!UnitLength(ball.rot)) return "ball rotation not a unit quaternion";
    r.U8();
    for (BoostPad::State& p : padsIn) {
        p.readyIn = r.F32();
        p.sinceTaken = r.F32();
        p.waiting = r.Bool();
    }
    MatchManager::State match = ReadMatch(r);
    const GoalBlast::State blast = ReadBlast(r);
    // Also catches readers that consume a different number of bytes than BodyLength counts.
    if (r.Failed() || r.Position() - start != left) return "too short";
    if (r.SawNonFinite()) return "a number is not finite";
    if (static_cast<int>(match.phase) > MaxPhase) return "unknown match phase";
    // The match turns any index of zero or more into a spot; -1 means none yet; lower is nonsense.
    if (match.kickoffIndex < -1) return "kickoff index out of range";

    // No refusal is possible from here on, so the state changes as a whole or not at all. If the
    // body has 2 cars and the world 4, cars 2 and 3 keep their old values.
    s.tick = tick;
    s.lastBumped.resize(s.cars.size(), -1);
    for (int i = 0; i < cars; ++i) {
        s.cars[i] = std::move(carsIn[i]);
        s.lastBumped[i] = bumped[i];
    }
    s.ball = ball;
    s.ballLastTouch = ballTouch;
    std::copy(padsIn.begin(), padsIn.end(), s.pads.begin());
    s.match = std::move(match);
    s.blast = blast;
    return nullptr;
}

bool NetCodec::ReadState(NetReader& r, SimWorld::State& s) {
    // Taken before decoding, which moves the reader on and would leave a smaller number for the
    // log.
    const int bytes = r.Left();
    const char* why = Decode(r, s);
    if (why) Refused("state body", why, static_cast<size_t>(bytes));
    return !why;
}

std::vector<uint8_t> NetCodec::StateBody(NetWriter& w, const SimWorld::State& s) {
    w.Reset();
    WriteState(w, s);
    // An overflow yields an empty vector, so a caller has to check for that before building a
    // packet.
    if (w.Overflowed()) {
        Log::Warningf("NET state body of {} cars and {} pads does not fit {} bytes", s.cars.size(), s.pads.size(),
                      NetWriter::Capacity);
        return {};
    }
    return w.ToArray();
}

std::vector<uint8_t> NetCodec::StatePacket(NetWriter& w, std::span<const uint8_t> body, std::span<const NetPad> pads,
                                           int64_t inputLead) {
    // The count is sent as one byte; pads past the 255th are dropped.
    const size_t n = std::min<size_t>(pads.size(), 255);
    w.Reset();
    // Clamping keeps the sign right: a lead of 40000 is sent as 32767, while a bare cast would
    // wrap it to -25536.
    w.I16(static_cast<int16_t>(std::clamp<int64_t>(inputLead, INT16_MIN, INT16_MAX)));
    w.U8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i)
        w.Pad(pads[i]);
    std::vector<uint8_t> packet;
    packet.reserve(static_cast<size_t>(w.Length()) + body.size());
    packet.assign(w.Written().begin(), w.Written().end());
    // The body is appended behind the writer's output, so one encoded body can follow different
    // headers without being encoded again.
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

int NetCodec::PacketTick(std::span<const uint8_t> data) {
    if (data.size() < 3) return -1;
    const int n = data[2];
    // Three header bytes, 7 per pad and 4 for the tick. With 2 pads the tick occupies bytes 17 to
    // 20, so at least 21 are needed. Nothing else in the packet is checked here.
    if (data.size() < static_cast<size_t>(7 * n + 7)) return -1;
    NetReader r(data.subspan(static_cast<size_t>(PacketHeaderLength(n))));
    return r.I32();
}

bool NetCodec::ReadStatePacket(std::span<const uint8_t> data, SimWorld::State& s, std::span<NetPad> pads,
                               int& inputLead) {
    NetReader r(data);
    const int lead = r.I16();
    const int n = r.U8();
    // Pads wait here until the body has been accepted, so a refused packet leaves pads and
    // inputLead as they were. The one-byte count cannot exceed the array.
    std::array<NetPad, 255> got;
    for (int i = 0; i < n; ++i)
        got[i] = r.Pad().Canonical();
    const char* why = r.Failed() ? "too short" : Decode(r, s);
    if (why) {
        Refused("state packet", why, data.size());
        return false;
    }
    // Pads beyond the caller's span are dropped, and span entries beyond n keep their values.
    std::copy_n(got.begin(), std::min<size_t>(static_cast<size_t>(n), pads.size()), pads.begin());
    inputLead = lead;
    return true;
}

std::vector<uint8_t> NetCodec::InputPacket(NetWriter& w, int newestTick, std::span<const NetPad> ring, int count) {
    // The mask below picks the right slot only when the ring size is a power of two.
    if (ring.empty() || !std::has_single_bit(ring.size())) {
        Log::Errorf("NET input ring of {} pads is not a power of two", ring.size());
        return {};
    }
    const int n = std::clamp(count, 0, 255);
    const int64_t mask = static_cast<int64_t>(ring.size()) - 1;
    w.Reset();
    w.I32(newestTick);
    w.U8(static_cast<uint8_t>(n));
    // Pads go out newest first. With a ring of 64 and newest tick 66, i = 0 reads slot 2 and i = 3
    // reads slot 63; the mask also maps negative ticks into the ring.
    for (int i = 0; i < n; ++i)
        w.Pad(ring[static_cast<size_t>((static_cast<int64_t>(newestTick) - i) & mask)]);
    return w.ToArray();
}

bool NetCodec::ReadInputPacket(std::span<const uint8_t> data, int& newestTick, std::vector<NetPad>& pads) {
    NetReader r(data);
    const int tick = r.I32();
    const int n = r.U8();
    // Checked before either output is written, so a refusal leaves both untouched. A count of 0 is
    // valid and empties pads.
    if (r.Failed() || data.size() != static_cast<size_t>(InputPacketLength(n))) {
        Refused("input packet", "wrong length", data.size());
        return false;
    }
    newestTick = tick;
    pads.resize(static_cast<size_t>(n));
    for (NetPad& p : pads)
        p = r.Pad().Canonical();
    return true;
}
