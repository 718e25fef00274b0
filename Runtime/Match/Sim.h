#pragma once
#include <cstdint>

/// The simulation clock: the fixed step, the tick being simulated, and who drives the world.
struct Sim {
    /// length of one simulation step (s)
    static constexpr float Dt = 0.008333334f;
    /// True while an outside driver advances the world through SimWorld::Step; the components' own
    /// FixedUpdate then does nothing.
    static inline bool External = false;
    /// Ticks are being re-simulated: events, announcements and simulation log lines are silent.
    static inline bool Replaying = false;
    /// number of the step being computed, written by whoever drives SimWorld before each step; 64
    /// bits, so that no session runs out of steps
    static inline int64_t Tick = 0;
    /// whether this device rules on goals and the final whistle; an online guest does not
    static inline bool Authority = true;

    /// Simulation time of the current step (s): Tick x Dt while External, else the engine's fixed time.
    /// A double, derived from whole steps: one step stays one step apart after days of uptime, where a
    /// float would have lost it, and differences of two times do not depend on when the process began.
    static double Now();
    static void ResetStatics();
};
