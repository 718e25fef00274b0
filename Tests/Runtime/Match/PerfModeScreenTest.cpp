// Lite mode as the GL device draws the arena: a smaller, single-sample, 8-bit scene buffer that still
// shows the match where the camera says it is.
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/SceneRenderer.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/PerfMode.h"
#include "Tests/Engine/Render/ScreenFixture.h"

#include <cmath>

namespace {
/// Pixels that change by more than a faint halo when the ball goes: the stretched buffer of lite mode
/// blurs a ring around it that plain comparison would count as ball.
int Marked(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Color p = a.Pixel(x, y), q = b.Pixel(x, y);
            n += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.25f;
        }
    return n;
}
} // namespace

TEST_F(Screen, LiteModeDrawsTheArenaAtSixtyPercentAndTheMatchStaysWhereTheCameraSays) {
    TempDataDir data;
    GameStartup::Register();
    StartupHooks::Clear();
    ContentRegistry::Register();
    QualitySettings::Reset(); // the desktop level: full size, 4 samples, float colour
    ASSERT_NE(SceneManager::LoadScene(ArenaScene::Name), nullptr);
    Camera* cam = Camera::main();
    GameObject* ball = GameObject::Find("Ball");
    ASSERT_TRUE(cam && ball);
    const Vector3 ballAt{9.0f, 1.0f, 20.0f};
    ball->transform().SetPosition(ballAt);
    constexpr int W = 480, H = 270;
    SceneRenderer renderer(window->Device());

    struct Row {
        bool lite;
        RenderTarget scene;
    };
    const Row rows[] = {{false, {W, H, true, 4, true}}, {true, {288, 162, true, 1, false}}};
    Image pictures[2];
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lite ? "lite" : "full");
        PerfMode::Set(r.lite, "test");
        // Shadows are one of lite mode's savings rather than softness: compare the pictures without.
        RenderSettings::Pipeline()->shadowDistance = 0.0f;
        Image& with = pictures[r.lite];
        Image without;
        ball->SetActive(true);
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, with));
        EXPECT_EQ(renderer.LastStats().scene, r.scene);
        ball->SetActive(false);
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, without));
        Save(with, r.lite ? "arena_lite.png" : "arena_full.png");
        ASSERT_EQ(with.width, W);
        ASSERT_EQ(with.height, H);

        const Changes ballPixels = Compare(with, without);
        const Vector3 centre = cam->WorldToScreenPoint(ballAt);
        const float radiusPx =
            (cam->WorldToScreenPoint(ballAt + cam->transform().Right()) - centre).Flat().Magnitude();
        EXPECT_NEAR(ballPixels.centreX, centre.x, 2.0);
        EXPECT_NEAR(ballPixels.centreY, H - centre.y, 2.0);
        EXPECT_NEAR(Marked(with, without), 3.14159 * radiusPx * radiusPx,
                    0.35 * 3.14159 * radiusPx * radiusPx);
        const Color nearFloor = At(with, cam->WorldToScreenPoint({-12, 0, 30}));
        const Color farFloor = At(with, cam->WorldToScreenPoint({-12, 0, -30}));
        EXPECT_GT(nearFloor.b, nearFloor.r + 0.1f);
        EXPECT_GT(farFloor.r, farFloor.b + 0.1f);
    }
    // The same picture but softer: most 6x6 blocks within a few steps of the full-quality ones. (Blocks,
    // not pixels: the arena's many thin edges, its lines, ribs, tiers and net cords, fall on other
    // pixels once the buffer is stretched.)
    constexpr int B = 6;
    int close = 0;
    for (int by = 0; by < H / B; ++by)
        for (int bx = 0; bx < W / B; ++bx) {
            float d[3] = {0, 0, 0};
            for (int y = by * B; y < (by + 1) * B; ++y)
                for (int x = bx * B; x < (bx + 1) * B; ++x) {
                    const Color a = pictures[0].Pixel(x, y), b = pictures[1].Pixel(x, y);
                    d[0] += a.r - b.r;
                    d[1] += a.g - b.g;
                    d[2] += a.b - b.b;
                }
            close += (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2])) / (B * B) < 0.1f;
        }
    EXPECT_GT(close, (W / B) * (H / B) * 9 / 10) << close;

    PerfMode::Set(false, "test");
    PerfMode::Reset();
    QualitySettings::Reset();
    MatchManager::ApplyCarLook = nullptr;
    MatchManager::ApplyBallLook = nullptr;
}
