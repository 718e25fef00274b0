#pragma once

/// Engine clocks. The frame loop writes them; everything else reads them.
/// During a fixed step, deltaTime is the fixed step and time is the fixed-step time.
struct Time {
    /// Game seconds per real second; 0 stops the fixed steps.
    static inline float timeScale = 1.0f;
    /// Length of one fixed step in game seconds.
    static inline float fixedDeltaTime = 1.0f / 120.0f;
    /// Longest real frame the loop accepts, s; longer frames are cut to it.
    static inline float maximumDeltaTime = 1.0f / 3.0f;

    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    static inline float time = 0.0f;
    static inline float unscaledTime = 0.0f;
    /// Kept as doubles so that a long session never loses step resolution.
    static inline double timeAsDouble = 0.0;
    static inline double unscaledTimeAsDouble = 0.0;
    static inline double fixedTimeAsDouble = 0.0;
    static inline double realtimeSinceStartup = 0.0;
    static inline int frameCount = 0;
    static inline bool inFixedTimeStep = false;

    static float FixedTime() { return static_cast<float>(fixedTimeAsDouble); }
    /// Back to the start-up values (tests).
    static void Reset();
};
