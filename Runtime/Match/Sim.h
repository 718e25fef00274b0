#pragma once
#include <cstdint>

/// The simulation clock: the fixed step, the tick being simulated, and who drives the world.
struct Sim {
    /// length of one simulation step (s)
    static constexpr float Dt = 0.008333334f;
    /// The world is stepped from outside through SimWorld.Step; objects' own fixed steps do nothing.
    static inline bool External = false;
    /// Ticks are being re-simulated: events, announcements and simulation log lines are silent.
    static inline bool Replaying = false;
    /// Tick of the step under way, written by whoever steps the world from outside; 64 bits, so that
    /// no session runs out of ticks.
    static inline int64_t Tick = 0;
    /// This peer decides goals and the end of the match (false only on an online guest).
    static inline bool Authority = true;

    /// Simulation time of the current step (s): Tick x Dt while External, else the engine's fixed time.
    /// A double, derived from whole steps: one step stays one step apart after days of uptime, where a
    /// float would have lost it, and differences of two times do not depend on when the process began.
    static double Now();
    static void ResetStatics();
};
