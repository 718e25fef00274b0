#pragma once
#include "Runtime/Net/NetPad.h"

#include <cstdint>
#include <span>
#include <string>

/// The guest's clock decisions, as pure functions: on each host state, whether its round trip may be
/// measured and whether it must jump to a new distance ahead of the host; on each tick, how much to
/// speed up or slow down its clock.
class NetResync {
public:
    /// ticks the guest's inputs should arrive before the host needs them
    static constexpr int LeadTarget = 6;
    /// the farthest the guest runs ahead of a state after a resync (ticks)
    static constexpr int MaxAhead = 48;
    /// frames longer than this (s) count as a hitch
    static constexpr float HitchSeconds = 0.08f;
    /// ticks per second of the netcode clock
    static constexpr int TickRate = 120;

    enum class Kind { None, Sync, Jump, Back };

    /// What the guest knows when a host state arrives.
    struct Input {
        /// the guest's tick before the state
        int tick = 0;
        /// the state's tick
        int from = 0;
        /// how early the guest's inputs reached the host (ticks; negative: late)
        int inputLead = 0;
        /// round-trip estimate (ticks), 0 while none is known
        float rttTicks = 0.0f;
        /// the tick of the last resync
        int jumpedAt = -1000;
        /// real time since the last frame gap over HitchSeconds (s)
        float sinceHitch = 1000.0f;
        bool needSync = false;
        /// states received, this one included
        int statesReceived = 0;
    };

    struct Decision {
        Kind kind = Kind::None;
        /// new distance ahead of the state's tick (ticks), for a resync
        int ahead = 0;
        /// the round-trip estimate after this state (ticks)
        float rttTicks = 0.0f;
        /// a round-trip sample was taken
        bool sampled = false;
        bool behind = false;
        bool quiet = false;
        bool hitched = false;

        bool Resync() const { return kind != Kind::None; }
    };

    static Decision Decide(const Input& in);
    /// The log reason of a resync: "sync", or the lead and what the guest does about it.
    static std::string Reason(Kind kind, int inputLead);
    /// Clock factor: inputs arriving earlier than the target slow the guest down, later ones speed it
    /// up, by 1 % a tick and at most 5 %.
    static float Nudge(int inputLead);
    /// After a jump from tick `from` to `to`, the own pads of the skipped ticks repeat the pad of the
    /// tick before the jump, so that the host gets a plausible input for them. ring: pads by tick AND
    /// (size - 1), size a power of two.
    static void FillSkipped(std::span<NetPad> ring, int from, int to);
};
