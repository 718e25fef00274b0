#pragma once
// Pictures of the match screens through the match's own camera at 960x540, with the UI's backdrop and
// overlay passes, by the real GL device.
#include "Engine/Core/SceneManager.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Window.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/UiRenderer.h"
#include "Runtime/Screens/SafeAreaFit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

class MatchScreensShot {
public:
    static constexpr int W = 960, H = 540;

    explicit MatchScreensShot(Window& window) : renderer(window.Device()) {
        // The arena's own first frame runs on the 1920x1080 display; then everything lays out anew here.
        Display::SetSize(W, H);
        for (auto* fit : SceneManager::FindObjectsOfType<SafeAreaFit>())
            fit->Fit();
        renderer.SetScreenPasses(
            [&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Backdrop, w, h); },
            [&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Overlay, w, h); });
    }
    Image Shoot() {
        Image out;
        Camera* cam = Camera::main();
        EXPECT_NE(cam, nullptr);
        if (cam) {
            EXPECT_TRUE(renderer.RenderToImage(*cam, W, H, out));
        }
        return out;
    }
    /// The frame with the screen, saved under name, then the same frame after hide has taken it away.
    std::pair<Image, Image> WithAndWithout(const char* name, const std::function<void()>& hide) {
        Image shot = Shoot();
        if (const char* dir = std::getenv("VORBUND_SCREEN_DIR")) shot.WritePng(std::string(dir) + "/" + name);
        hide();
        return {std::move(shot), Shoot()};
    }

private:
    SceneRenderer renderer;
    UiRenderer ui;
};

