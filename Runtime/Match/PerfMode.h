#pragma once
#include "Engine/Core/Component.h"

#include <functional>
#include <regex>
#include <string>

/// Lite mode, the reduced-cost graphics setup for low-end phones. It is decided at start from the
/// "gfx" launch extra, the lite setting and the GPU name; PerfProbe can also enable it when the first
/// match runs slowly.
class PerfMode {
public:
    /// lite mode is on
    static inline bool Lite = false;
    /// reason of the last decision; "" at start
    static inline std::string Why;

    /// Chooses lite mode from the extra "gfx", the setting lite, and on phones the graphics chip.
    static void Decide();
    /// Applies or undoes lite mode over the pipeline's current values, and logs the result.
    static void Set(bool on, const std::string& why);
    /// The graphics device name belongs to a chip known to be weak.
    static bool WeakGpu(const std::string& name);
    /// Start-up hook before the first scene: Restore runs when the application quits.
    static void Boot();
    /// Leaves the pipeline at full quality: undoes lite mode when it is on.
    static void Restore();
    /// The start-of-run state (tests).
    static void Reset();

    /// Lite mode's caps.
    static constexpr float LiteScale = 0.6f;
    static constexpr int LiteFpsCap = 60;
};

/// Measures the first seconds of play in an arena and switches lite mode on when the game runs slowly
/// while lite is on automatic. Lives on the object "PERF_PROBE".
class PerfProbe : public Component {
public:
    /// Playing time measured (unscaled s).
    static constexpr float Window = 5.0f;
    /// Below this average the probe turns lite mode on (frames/s).
    static constexpr float SlowFps = 40.0f;

    /// The probe of the scene, made when there is none.
    static PerfProbe* Ensure();

    /// True while the scene's match is in its Playing phase. While unset no frame counts as play, so
    /// the probe never measures.
    static inline std::function<bool()> MatchPlaying;

    void Update() override;
    /// One rendered frame that lasted dt unscaled seconds.
    void Sample(bool playing, float dt);

    float AvgFps() const { return avgFps; }
    bool Done() const { return done; }

private:
    float avgFps = 0.0f;
    int frames = 0;
    /// playing time counted (unscaled s)
    float time = 0.0f;
    bool done = false;
};
