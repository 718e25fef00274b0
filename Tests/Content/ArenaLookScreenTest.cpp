// The arena's look drawn by the real GL device through the game's start-up and scene: the pads, the
// crowd, the arena from the chase camera and from a corner, and lite mode on and off.
#include "Content/ArenaScene.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/SceneRenderer.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/PerfMode.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Presentation/CrowdRenderer.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"

#include <cmath>

namespace {
constexpr int W = 640, H = 360;

/// The arena as the game starts it, a few frames in.
class ArenaView {
public:
    explicit ArenaView(RenderDevice& device) : renderer(device) {
        SceneManager::LoadScene(ArenaScene::Name);
        FrameLoop::Frame(1.0 / 60.0);
        FrameLoop::Frame(1.0 / 60.0);
        cam = Camera::main();
    }
    ~ArenaView() {
        PerfMode::Reset();
        RenderSettings::Reset();
    }
    /// The main camera moved to eye looking at target, its chase rig switched off.
    void Look(Vector3 eye, Vector3 target) {
        if (auto* rig = cam->gameObject().GetComponent<CarCamera>()) rig->SetEnabled(false);
        cam->transform().SetPositionAndRotation(eye, Quaternion::LookRotation(target - eye));
    }
    bool Shoot(Image& img) { return renderer.RenderToImage(*cam, W, H, img); }
    static bool Amber(Color c) { return c.r > 0.75f && c.g > 0.45f && c.b < 0.55f; }

    ArenaStart start;
    SceneRenderer renderer;
    Camera* cam = nullptr;
};

/// Brightness of a pixel, 0..3.
float Sum(Color c) {
    return c.r + c.g + c.b;
}
} // namespace

TEST_F(Screen, ABigPadShowsItsOrbWhileReadyAndAFillingRingWhileRecharging) {
    ArenaView v(window->Device());
    ASSERT_NE(v.cam, nullptr);
    BoostPad* ready = nullptr;
    BoostPad* taken = nullptr;
    for (BoostPad* p : SceneManager::FindObjectsOfType<BoostPad>()) {
        const Vector3 at = p->transform().Position();
        if (p->big && at.z == 0.0f) (at.x > 0 ? taken : ready) = p;
    }
    ASSERT_TRUE(ready && taken);
    // Taken 5 s ago: half recharged.
    taken->Load({5.0f, 5.0f, true});
    FrameLoop::Frame(1.0 / 60.0);
    ASSERT_NEAR(taken->ReadyFraction(), 0.5f, 0.01f);

    for (BoostPad* pad : {ready, taken}) {
        SCOPED_TRACE(pad == ready ? "ready" : "recharging");
        const Vector3 at = pad->transform().Position();
        const float inward = at.x > 0 ? -1.0f : 1.0f;
        v.Look(at + Vector3{inward * 1.0f, 5.0f, 3.5f}, at);
        Image img;
        ASSERT_TRUE(v.Shoot(img));
        Save(img, pad == ready ? "pad_ready.png" : "pad_recharging.png");
        const Color orb = At(img, v.cam->WorldToScreenPoint(at + Vector3{0, 0.95f, 0}));
        // The ring fills clockwise from +z seen from above: half done, the +x side is lit.
        const Color filled = At(img, v.cam->WorldToScreenPoint(at + Vector3{1.17f, 0.12f, 0}));
        const Color empty = At(img, v.cam->WorldToScreenPoint(at + Vector3{-1.17f, 0.12f, 0}));
        if (pad == ready) {
            EXPECT_TRUE(ArenaView::Amber(orb)) << orb.r << " " << orb.g << " " << orb.b;
        } else {
            EXPECT_FALSE(ArenaView::Amber(orb)) << "the orb is gone";
            EXPECT_TRUE(ArenaView::Amber(filled)) << filled.r << " " << filled.g << " " << filled.b;
            EXPECT_FALSE(ArenaView::Amber(empty)) << empty.r << " " << empty.g << " " << empty.b;
        }
    }
}

TEST_F(Screen, TheCrowdStandsBehindTheGlassInOneInstancedDrawPerGroup) {
    ArenaView v(window->Device());
    ASSERT_NE(v.cam, nullptr);
    CrowdRenderer* crowd = GameObject::Find("CROWD")->GetComponentInChildren<CrowdRenderer>();
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->BatchCount(), static_cast<int>(crowd->groups.size())) << "every group fits one draw";
    size_t figures = 0;
    for (const CrowdRenderer::Group& g : crowd->groups)
        figures += g.positions.size();
    v.Look({-20, 4, -6}, {40, 9, -14});

    Image with, lite, without;
    ASSERT_TRUE(v.Shoot(with));
    const RenderStats full = v.renderer.LastStats();
    Save(with, "crowd.png");
    EXPECT_EQ(full.instancedCalls, crowd->BatchCount());
    EXPECT_EQ(full.instances, static_cast<int>(figures));

    PerfMode::Lite = true;
    FrameLoop::Frame(1.0 / 60.0);
    v.Look({-20, 4, -6}, {40, 9, -14});
    ASSERT_TRUE(v.Shoot(lite));
    Save(lite, "crowd_lite.png");
    EXPECT_EQ(v.renderer.LastStats().instancedCalls, crowd->BatchCount());
    EXPECT_NEAR(v.renderer.LastStats().instances, static_cast<double>(figures) / 3.0, 3.0);
    PerfMode::Lite = false;

    crowd->gameObject().SetActive(false);
    FrameLoop::Frame(1.0 / 60.0);
    v.Look({-20, 4, -6}, {40, 9, -14});
    ASSERT_TRUE(v.Shoot(without));
    EXPECT_EQ(v.renderer.LastStats().instancedCalls, 0);
    EXPECT_EQ(v.renderer.LastStats().drawCalls, full.drawCalls) << "the crowd costs no draw of its own";

    // The figures show through the glass, above the wall's foot, and a third of them in lite mode.
    const Changes all = Compare(with, without), third = Compare(lite, without);
    EXPECT_GT(all.count, W * H / 50);
    EXPECT_LT(all.centreY, H * 0.6);
    EXPECT_GT(third.count, all.count / 6);
    EXPECT_LT(third.count, all.count * 2 / 3);
}

TEST_F(Screen, TheArenaFromTheChaseCameraShowsTheCarsShadowWhereTheQualityHasShadows) {
    ArenaView v(window->Device());
    ASSERT_NE(v.cam, nullptr);
    for (int i = 0; i < 40; ++i)
        FrameLoop::Frame(1.0 / 60.0);
    Image shaded, flat, lite;
    ASSERT_TRUE(v.Shoot(shaded));
    Save(shaded, "chase.png");
    EXPECT_GT(v.renderer.LastStats().shadowCasters, 0);

    RenderSettings::Pipeline()->shadowDistance = 0.0f;
    ASSERT_TRUE(v.Shoot(flat));
    EXPECT_EQ(v.renderer.LastStats().shadowCasters, 0);
    // The shadow: pixels on the floor by the car, only ever darker than without it.
    const Changes shadow = Compare(shaded, flat);
    EXPECT_GT(shadow.count, 300);
    EXPECT_GT(shadow.centreY, H * 0.5) << "on the floor, below the horizon";
    int lighter = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            lighter += Sum(shaded.Pixel(x, y)) > Sum(flat.Pixel(x, y)) + 0.02f;
    EXPECT_EQ(lighter, 0);

    // Lite mode takes the shadows away with the rest of its savings; off again gives them back.
    RenderSettings::Reset();
    PerfMode::Set(true, "test");
    ASSERT_TRUE(v.Shoot(lite));
    Save(lite, "chase_lite.png");
    EXPECT_EQ(v.renderer.LastStats().shadowCasters, 0);
    PerfMode::Set(false, "test");
    ASSERT_TRUE(v.Shoot(lite));
    EXPECT_GT(v.renderer.LastStats().shadowCasters, 0);
}

TEST_F(Screen, TheArenaFromACornerShowsTheMarkingsTheHalvesAndTheCurvesUnderTheLight) {
    ArenaView v(window->Device());
    ASSERT_NE(v.cam, nullptr);
    v.Look({28, 6, 38}, {-5, 2, -10});
    Image img;
    ASSERT_TRUE(v.Shoot(img));
    Save(img, "corner.png");
    const auto at = [&](Vector3 p) { return At(img, v.cam->WorldToScreenPoint(p)); };
    // The Blue half near, the Orange half far.
    const Color blue = at({-14, 0, 6}), orange = at({-14, 0, -8});
    EXPECT_GT(blue.b, blue.r + 0.15f);
    EXPECT_GT(orange.r, orange.b + 0.15f);
    // Round the far side wall's lower curve the surface turns away from the light: the share of the
    // light in its colour falls from the foot up (points at 20, 50 and 80 degrees round the curve).
    Light* sun = SceneManager::FindObjectOfType<Light>();
    ASSERT_NE(sun, nullptr);
    const float intensity = sun->intensity;
    sun->intensity = 0.0f;
    Image dark;
    ASSERT_TRUE(v.Shoot(dark));
    sun->intensity = intensity;
    const auto lightShare = [&](float deg) {
        const float a = deg * 3.14159265f / 180.0f;
        const Vector3 p{-31.0f - 3.0f * std::sin(a), 3.0f - 3.0f * std::cos(a), -25.0f};
        const Vector3 px = v.cam->WorldToScreenPoint(p);
        return Sum(At(img, px)) / std::max(Sum(At(dark, px)), 0.01f);
    };
    const float low = lightShare(20), middle = lightShare(50), high = lightShare(80);
    EXPECT_GT(low, middle + 0.1f) << low << " " << middle << " " << high;
    EXPECT_GT(middle, high + 0.1f) << low << " " << middle << " " << high;
    EXPECT_GT(high, 0.99f) << "ambient light only, never darker";

    // From higher up the markings read: the halfway line, and the centre circle.
    v.Look({0, 16, 22}, {0, 0, -2});
    ASSERT_TRUE(v.Shoot(img));
    Save(img, "markings.png");
    for (const Vector3 p : {Vector3{-14, 0, 0}, Vector3{0, 0, 9.2f}, Vector3{6.5f, 0, -6.5f}})
        EXPECT_GT(Sum(at(p)), 2.2f) << p.x << ", " << p.z;
    EXPECT_LT(Sum(at({-14, 0, 2})), 1.5f) << "the floor beside the line";
}
