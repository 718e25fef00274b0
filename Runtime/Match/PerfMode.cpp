/*
 * Switches between full and lite graphics by writing the render pipeline, the texture mipmap limit
 * and the frame-rate cap. Boot ties the decision to the settings' Applied hook and the undo to
 * quitting; the decision picks a mode by precedence and leaves the writing to Set. The probe adds
 * up playing time and, after one slow window, stores lite in the settings and applies it through
 * the same Set.
 */
#include "Runtime/Match/PerfMode.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/QualitySettings.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/LaunchMode.h"

#include <algorithm>
#include <optional>

namespace {
/// The pipeline's full-quality values, saved by the first Set and again after every quality-level
/// switch, so that lite mode never puts one level's values back under another.
struct Saved {
    int switches;
    float scale;
    int msaa;
    bool hdr;
    float shadowDist;
};
std::optional<Saved> saved;
std::optional<Event<>::HandleId> quitHook;

/// GPUs treated as low-end: the Mali-T line and the small Mali-G cores, Adreno 3xx-5xx and 60x-61x,
/// and all PowerVR.
const std::regex& Weak() {
    static const std::regex weak(R"(Mali-G(31|51|52|57|68)|Mali-T|Adreno \(TM\) ([345]\d\d|6[01]\d)|PowerVR)",
                                 std::regex::ECMAScript | std::regex::icase);
    return weak;
}
} // namespace

bool PerfMode::WeakGpu(const std::string& name) {
    return std::regex_search(name, Weak());
}

void PerfMode::Decide() {
    const std::optional<std::string> gfx = LaunchMode::ReadExtra("gfx");
    const int lite = GameSettings::D().lite;
    const std::string& gpu = Application::graphicsDeviceName;
    // The launch extra beats the saved setting, which beats the GPU check. A missing extra equals
    // neither word, and a setting other than 0 or 1 means automatic.
    if (gfx == "lite")
        Set(true, "launch option gfx=lite");
    else if (gfx == "full")
        Set(false, "launch option gfx=full");
    else if (lite == 0)
        Set(false, "settings");
    else if (lite == 1)
        Set(true, "settings");
    else if (Application::isMobilePlatform && WeakGpu(gpu))
        Set(true, "weak GPU " + gpu);
    else
        Set(false, "auto");
}

void PerfMode::Set(bool on, const std::string& why) {
    Lite = on;
    Why = why;
    RenderSettings* pipeline = RenderSettings::Pipeline();
    if (pipeline) {
        // Taken only at first use or after a level switch; otherwise the pipeline may already hold
        // lite values. With a scale of 1.0, lite writes 0.6, and saving again on a second call
        // would make 0.6 the full value.
        if (!saved || saved->switches != QualitySettings::Switches())
            saved = Saved{QualitySettings::Switches(), pipeline->renderScale, pipeline->msaaSamples,
                          pipeline->hdr, pipeline->shadowDistance};
        pipeline->renderScale = on ? std::min(saved->scale, LiteScale) : saved->scale;
        pipeline->hdr = on ? false : saved->hdr;
        pipeline->msaaSamples = on ? 1 : saved->msaa;
        pipeline->shadowDistance = on ? 0.0f : saved->shadowDist;
    }
    QualitySettings::globalTextureMipmapLimit = on ? 1 : 0;
    const int fps = on ? std::min(GameSettings::D().targetFps, LiteFpsCap) : GameSettings::D().targetFps;
    Application::targetFrameRate = fps;
    Log::Infof("PERF lite={} ({})  gpu {}  scale {:.2f}  fps cap {}", on ? "ON" : "off", why,
               Application::graphicsDeviceName, pipeline ? pipeline->renderScale : 0.0f, fps);
}

void PerfMode::Boot() {
    // Dropping the old subscription first keeps a second Boot from running Restore twice on quit.
    if (quitHook) Application::Quitting.Unsubscribe(*quitHook);
    quitHook = Application::Quitting.Subscribe(&PerfMode::Restore);
    GameSettings::Applied = &PerfMode::Decide;
}

void PerfMode::Restore() {
    if (Lite) Set(false, "quit");
}

void PerfMode::Reset() {
    // The pipeline is left as it is, so the next Set takes whatever it holds then as full quality.
    Lite = false;
    Why.clear();
    saved.reset();
    if (quitHook) Application::Quitting.Unsubscribe(*quitHook);
    quitHook.reset();
}

PerfProbe* PerfProbe::Ensure() {
    if (PerfProbe* probe = SceneManager::FindObjectOfType<PerfProbe>(true)) return probe;
    return GameObject::Create("PERF_PROBE")->AddComponent<PerfProbe>();
}

void PerfProbe::Update() {
    // Asking for the phase searches the scene; once measured there is nothing left to ask.
    if (done) return;
    Sample(MatchPlaying && MatchPlaying(), Time::unscaledDeltaTime);
}

void PerfProbe::Sample(bool playing, float dt) {
    if (done || !playing) return;
    frames += 1;
    time += dt;
    // Only playing frames were added, so pauses do not distort the average: 150 frames in 5.0 s
    // give 30 FPS, below the limit of 40.
    if (time < Window) return;
    done = true;
    avgFps = static_cast<float>(frames) / time;
    Log::Infof("PERF probe: {:.1f} FPS over the first {:.1f} s (lite {})", avgFps, time,
               PerfMode::Lite ? "on" : "off");
    const bool lab = GameFlow::LabRunning && GameFlow::LabRunning();
    // The measurement is logged either way, but lite follows only from a slow run with the setting
    // at -1 and no lab running.
    if (avgFps >= SlowFps || PerfMode::Lite || GameSettings::D().lite != -1 || lab) return;
    GameSettings::D().lite = 1;
    GameSettings::Save();
    PerfMode::Set(true, fmt::format("probe {:.0f} FPS", avgFps));
}
