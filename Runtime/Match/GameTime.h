#pragma once
#include <set>
#include <string>

/// Game time: named pause holds, slow motion and the online clock nudge, applied to the engine's time
/// scale and fixed step. Slow motion keeps 120 steps per real second by shortening each step.
class GameTime {
public:
    /// Adds or removes a pause hold ("pause", "settings"), then applies.
    static void Hold(const std::string& who, bool on);
    static bool HeldBy(const std::string& who);
    static bool Paused() { return !holds.empty(); }
    static void ReleaseAll();

    static float Slow() { return slow; }
    /// Clamped to 0.05..1; a value that is not finite is refused with a warning.
    static void SetSlow(float value);
    static float Nudge() { return nudge; }
    /// Clamped to 0.9..1.1; a value that is not finite is refused with a warning.
    static void SetNudge(float value);

    /// Time scale 0 while paused, else slow x nudge; fixed step slow/120 s either way.
    static void Apply();
    /// Clears holds and factors without applying them.
    static void ResetStatics();

private:
    static inline std::set<std::string> holds;
    /// slow-motion factor, 0.05..1
    static inline float slow = 1.0f;
    /// clock nudge factor, 0.9..1.1
    static inline float nudge = 1.0f;
};
