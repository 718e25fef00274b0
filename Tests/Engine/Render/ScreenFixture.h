#pragma once
// Pictures drawn by the real GL device. They need a display (CI runs them under xvfb-run) and skip with
// a message where no GL 3.3 context can be made. Every screen test uses this fixture (suite "Screen"),
// which is how the build tells them apart (no leak checks of the GL driver).
#include "Engine/Render/Color.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Window.h"
#include "Tests/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

class Screen : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        window = Window::Open({.title = "screen test", .width = 64, .height = 64, .hidden = true}, error);
        if (!window) GTEST_SKIP() << "no display or GL 3.3 context for screen tests (" << error << ")";
    }
    void TearDown() override {
        SceneManager::Shutdown();
        window.reset();
        EngineTest::TearDown();
    }
    /// Pixel at a screen point given from the bottom-left, as the camera gives them.
    static Color At(const Image& img, Vector3 screen) {
        const int x = static_cast<int>(std::floor(screen.x));
        const int y = img.height - 1 - static_cast<int>(std::floor(screen.y));
        return img.Pixel(std::clamp(x, 0, img.width - 1), std::clamp(y, 0, img.height - 1));
    }
    static void Save(const Image& img, const char* name) {
        if (const char* dir = std::getenv("VORBUND_SCREEN_DIR")) img.WritePng(std::string(dir) + "/" + name);
    }
    /// The pixels that differ between two pictures of one size: how many, and their centre (pixels
    /// from the top-left).
    struct Changes {
        int count = 0;
        double centreX = 0, centreY = 0;
    };
    static Changes Compare(const Image& a, const Image& b) {
        Changes out;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const Color p = a.Pixel(x, y), q = b.Pixel(x, y);
                if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.01f) {
                    out.centreX += x + 0.5;
                    out.centreY += y + 0.5;
                    ++out.count;
                }
            }
        if (out.count > 0) {
            out.centreX /= out.count;
            out.centreY /= out.count;
        }
        return out;
    }
    std::unique_ptr<Window> window;
};
