#pragma once
#include <set>
#include <string>

/// Drives the engine clock (scale and step length) from three inputs: pause requests by name, a slow-motion
/// factor and the small speed correction online play uses to stay in step with the host. In slow motion
/// each step gets shorter, so there are still 120 steps per real second.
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

    /// Pushes the result to the engine: scale = 0 when any hold exists, otherwise slow * nudge;
    /// the fixed step is slow / 120 s in both cases.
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
