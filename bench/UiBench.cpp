// Building, laying out and drawing a full screen of about 100 UI nodes.
#include "Content/ContentRegistry.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Window.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiRenderer.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/UiKit.h"

#include <benchmark/benchmark.h>

namespace {
/// A settings-like screen: header, tabs, a panel of rows with labels, sliders and values, two buttons.
int BuildScreen() {
    Canvas* canvas = UiKit::MakeCanvas("SETTINGS_CANVAS", 35);
    UiKit::Veil(canvas->transform(), 0.78f);
    RectTransform* safe = UiKit::SafeArea(canvas->transform());
    UiKit::Header(safe->transform(), "label_set_settings", {233, 51}, {});
    for (int i = 0; i < 4; ++i)
        UiKit::Button("secondary", "label_set_camera", safe->transform(), UiKit::TopLeft, {200.0f + 280 * i, -200},
                      {270, 64}, {});
    UiImage* panel = UiKit::Picture("panel_big", safe->transform(), UiKit::Center, {0, -80}, {1136, 754}, true, " ");
    for (int r = 0; r < 13; ++r) {
        // Rows step down by their own height of 54, so they touch without overlapping: the first
        // sits at -40, the thirteenth at -40 - 54 * 12 = -688, inside the panel's 754.
        RectTransform* row = UiKit::Rect("ROW", panel->transform(), {0, 1}, {568, -40.0f - 54 * r}, {1136, 54});
        UiKit::Picture("label_set_dead_zone", row->transform(), {0, 0.5f}, {148, 0}, {200, 22}, false, std::nullopt);
        UiKit::Picture("slider_track", row->transform(), {0, 0.5f}, {868, 0}, {360, 12}, true, "");
        DigitText::Make("value", row->transform(), {0, 0.5f}, {1100, 0}, "small", 24)->Set("45%");
    }
    UiKit::Button("secondary", "label_set_reset_to_defaults", safe->transform(), UiKit::Center, {0, -480}, {396, 96},
                  {});
    int nodes = 0;
    // Counts the objects of whatever is loaded, not just this canvas, so the number is right
    // because callers start from an empty scene. The count also falls inside the time
    // BM_UiBuildScreen measures.
    SceneManager::ForEachObject([&](GameObject&) { ++nodes; });
    return nodes;
}

void Setup(bool skin) {
    SceneManager::Shutdown();
    // Order matters here: old resources are cleared, content is registered and the skin is reset
    // before Instance() makes it anew, so that this work is done with the fresh registrations and
    // outside the timed loops.
    Resources::Clear();
    if (skin) ContentRegistry::Register();
    UiSkin::ResetStatics();
    UiSkin::Instance();
    Display::SetSize(1920, 1080);
    SceneManager::CreateScene("Bench");
}

void BM_UiBuildScreen(benchmark::State& state) {
    Setup(true);
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh scene for each iteration, made with the clock paused; otherwise screens would
        // pile up, and both the time and the node count would grow.
        SceneManager::Shutdown();
        SceneManager::CreateScene("Bench");
        state.ResumeTiming();
        nodes = BuildScreen();
    }
    state.counters["nodes"] = nodes;
    SceneManager::Shutdown();
}
BENCHMARK(BM_UiBuildScreen)->Unit(benchmark::kMicrosecond);

void BM_UiLayoutAndBatch(benchmark::State& state) {
    Setup(true);
    BuildScreen();
    UiRenderer ui;
    for (auto _ : state) {
        ui.Build(UiRenderer::Pass::Overlay, 1920, 1080);
        benchmark::DoNotOptimize(ui.Vertices().data());
    }
    state.counters["batches"] = static_cast<double>(ui.Batches().size());
    state.counters["vertices"] = static_cast<double>(ui.Vertices().size());
    SceneManager::Shutdown();
}
BENCHMARK(BM_UiLayoutAndBatch)->Unit(benchmark::kMicrosecond);

void BM_UiRaycastAll(benchmark::State& state) {
    Setup(true);
    BuildScreen();
    std::vector<EventSystem::RaycastResult> hits;
    for (auto _ : state) {
        // The centre of the 1920 x 1080 display, a point the panel covers: it is 754 high and sits
        // 80 below centre, so it reaches 377 - 80 = 297 above it.
        EventSystem::RaycastAll({960, 540}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    SceneManager::Shutdown();
}
BENCHMARK(BM_UiRaycastAll)->Unit(benchmark::kMicrosecond);

/// The whole UI pass on the GL device (software rendering here) into an offscreen target; with ui false
/// only the frame's clear, the baseline to take off.
void DrawGl(benchmark::State& state, bool withUi) {
    std::string error;
    // Opened before Setup, so a failure can return with no scene to tear down. The 64 x 64 size
    // does not limit the drawing, which goes to a target sized by Begin.
    auto window = Window::Open({.title = "bench", .width = 64, .height = 64, .hidden = true}, error);
    if (!window) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    Setup(true);
    BuildScreen();
    // Declared after window and so destroyed before it, while the device still exists.
    UiRenderer ui;
    RenderDevice& device = window->Device();
    Image pixels;
    // The first frame uploads the skin's pages and builds their mip chains: not part of a frame's cost.
    device.Begin({64, 36, true}, Color::Black(), FrameConstants{});
    ui.Draw(device, UiRenderer::Pass::Overlay, 64, 36);
    // Reading back waits for the uploads to finish, so they cannot spill into the first timed
    // frames.
    device.ReadPixels(pixels);
    device.End();
    for (auto _ : state) {
        // A 16:9 height from the width: 1920 gives 1080, 1280 gives 720 and 640 gives 360.
        const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
        device.Begin({w, h, true}, Color::Black(), FrameConstants{});
        if (withUi) ui.Draw(device, UiRenderer::Pass::Overlay, w, h);
        device.End();
    }
    // One read-back so that the driver's queued work is done before the window goes.
    device.Begin({1920, 1080, true}, Color::Black(), FrameConstants{});
    ui.Draw(device, UiRenderer::Pass::Overlay, 1920, 1080);
    device.ReadPixels(pixels);
    device.End();
    SceneManager::Shutdown();
}
void BM_UiDrawGl(benchmark::State& state) {
    DrawGl(state, true);
}
void BM_GlFrameWithoutUi(benchmark::State& state) {
    DrawGl(state, false);
}
// Real time, since a driver may render on its own threads, which the calling thread's CPU time
// would miss.
BENCHMARK(BM_UiDrawGl)->Unit(benchmark::kMicrosecond)->UseRealTime()->Arg(1920)->Arg(1280)->Arg(640);
// Measured at 1920 alone, so it can be taken off the 1920 result but not off the two smaller ones.
BENCHMARK(BM_GlFrameWithoutUi)->Unit(benchmark::kMicrosecond)->UseRealTime()->Arg(1920);
} // namespace
