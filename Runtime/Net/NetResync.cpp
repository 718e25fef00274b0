/*
 * Decides from ticks and timing alone when a guest must move its clock and by how much. Decide
 * refines the round-trip estimate first, since a plain sync takes its distance from it; Nudge
 * handles the small errors in between, and FillSkipped patches the input ring after a jump.
 */
#include "Runtime/Net/NetResync.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace {
/// Round-trip samples above this (ticks) are clipped: no resync runs further ahead anyway.
constexpr int64_t MaxSample = NetResync::MaxAhead;
/// Weight of a new round-trip sample once an estimate exists.
constexpr float RttFilter = 0.1f;

int Ahead(int64_t ticks) {
    return static_cast<int>(std::clamp<int64_t>(ticks, NetResync::LeadTarget, NetResync::MaxAhead));
}
} // namespace

NetResync::Decision NetResync::Decide(const Input& in) {
    // In 64 bits: the ticks come from a peer and their differences must not overflow.
    const int64_t t = in.tick;
    const int64_t from = in.from;
    const int64_t lead = in.inputLead;
    const int64_t sinceJump = t - in.jumpedAt;
    const int64_t rttCeil = static_cast<int64_t>(std::ceil(in.rttTicks));

    Decision d;
    d.behind = from < t;
    // The reported lead needs a round trip to show the last jump: at 12 ticks of round trip, more
    // than 42 ticks must have passed.
    d.quiet = sinceJump > rttCeil + 30;
    d.hitched = in.sinceHitch <= in.rttTicks / TickRate + 0.5f;
    d.rttTicks = in.rttTicks;

    if (!d.hitched && d.quiet && t > 0 && d.behind && in.statesReceived > 30) {
        // The guest's distance ahead, less the part its inputs arrived early, is the round trip:
        // tick 118, state 100 and lead 6 give 12.
        const float sample = static_cast<float>(std::clamp<int64_t>(t - lead - from, 0, MaxSample));
        // The first sample is taken whole; later ones move the estimate by a tenth, so 12 with a
        // sample of 22 becomes 13.
        const float k = d.rttTicks <= 0.0f ? 1.0f : RttFilter;
        d.rttTicks += k * (sample - d.rttTicks);
        d.sampled = true;
    }

    const bool jump =
        t >= 1 && lead <= -(LeadTarget + 1) && !d.hitched && sinceJump > 60 && t - from < MaxAhead;
    const bool back = d.behind && d.quiet && lead > 30;
    const bool resync = t - from > 60 || !d.behind || t == 0 || in.needSync || jump || back;
    if (!resync) return d;
    if (jump || back) {
        d.kind = jump ? Kind::Jump : Kind::Back;
        // Corrects the present distance by the error in lead: 10 ahead with lead -8 gives 10 + 6 +
        // 8 = 24.
        d.ahead = Ahead(t - from + LeadTarget - lead);
    } else {
        d.kind = Kind::Sync;
        d.ahead = Ahead(static_cast<int64_t>(std::ceil(d.rttTicks)) + LeadTarget);
    }
    return d;
}

std::string NetResync::Reason(Kind kind, int inputLead) {
    switch (kind) {
    case Kind::Jump:
        return fmt::format("inputs {} ticks late, jump", -static_cast<int64_t>(inputLead));
    case Kind::Back:
        return fmt::format("inputs {} ticks early, back", inputLead);
    case Kind::Sync:
        return "sync";
    case Kind::None:
        break;
    }
    return "";
}

float NetResync::Nudge(int inputLead) {
    // Lead 9 is 3 ticks too early and gives 0.97; lead -10 hits the limit and gives 1.05.
    const float d = std::clamp((static_cast<float>(inputLead) - LeadTarget) * 0.01f, -0.05f, 0.05f);
    return 1.0f - d;
}

void NetResync::FillSkipped(std::span<NetPad> ring, int from, int to) {
    if (ring.empty() || to <= from) return;
    const int64_t mask = static_cast<int64_t>(ring.size()) - 1;
    // Copied, not referenced, because a long fill overwrites this slot too.
    const NetPad last = ring[static_cast<size_t>((static_cast<int64_t>(from) - 1) & mask)];
    // A jump longer than the ring touches every entry once, the newest ticks last.
    const int64_t first =
        std::max<int64_t>(from, static_cast<int64_t>(to) - static_cast<int64_t>(ring.size()));
    for (int64_t tick = first; tick < to; ++tick)
        ring[static_cast<size_t>(tick & mask)] = last;
}
