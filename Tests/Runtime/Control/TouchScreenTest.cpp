// The touch overlay over the arena as the game starts it, drawn by the real GL device with the drawn
// skin, at a wide phone's aspect and at 1280x720, for both hands.
#include "Content/ArenaScene.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiRenderer.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Control/DynamicStick.h"
#include "Runtime/Control/TouchControls.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/MatchManager.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"

namespace {
/// The frame through the match camera with the UI canvases over it.
void Shoot(Window& window, int w, int h, Image& out) {
    SceneRenderer renderer(window.Device());
    UiRenderer ui;
    renderer.SetScreenPasses({}, [&](RenderDevice& d, int tw, int th) { ui.Draw(d, UiRenderer::Pass::Overlay, tw, th); });
    ASSERT_TRUE(renderer.RenderToImage(*Camera::main(), w, h, out));
}

/// How far a pixel is from another (sum of the colour channels).
float Differs(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}
} // namespace

TEST_F(Screen, TheTouchOverlayOverTheArenaForBothHands) {
    TempDataDir data;
    ArenaStart start;
    Application::SetCommandLine({"-extra", "touch=1"}); // a desktop: the launch extra asks for it
    SceneManager::LoadScene(ArenaScene::Name);
    Frames(1);
    TouchControls* tc = TouchControls::Instance();
    ASSERT_TRUE(tc) << "the match ensures the overlay at start";
    ASSERT_TRUE(tc->Shown());
    const CarController* blue = SceneManager::FindObjectOfType<MatchManager>()->Cars().at(0);

    struct Shot {
        int w, h;
        const char* size;
        bool left;
    };
    const Shot shots[] = {{1200, 540, "2400x1080-half", false},
                          {1200, 540, "2400x1080-half", true},
                          {1280, 720, "1280x720", false},
                          {1280, 720, "1280x720", true}};
    for (const Shot& s : shots) {
        SCOPED_TRACE(std::string(s.size) + (s.left ? " left-handed" : " right-handed"));
        Display::SetSize(s.w, s.h);
        GameSettings::D().leftHanded = s.left;
        GameSettings::ApplyLive();
        // Held: the stick pushed up and right, BOOST pressed; the roll buttons shown as in the air.
        tc->PushStick({0.6f, 0.8f});
        tc->Press("BOOST", true);
        Frames(8);
        tc->ShowRoll(true);
        Image shot, bare;
        Shoot(*window, s.w, s.h, shot);
        tc->SetVisible(false);
        Shoot(*window, s.w, s.h, bare);
        tc->SetVisible(true);
        tc->PushStick({});
        tc->Press("BOOST", false);
        Save(shot, (std::string("touch-arena-") + s.size + (s.left ? "-left" : "-right") + ".png").c_str());

        // Every control is drawn where it takes its touches, on its own side of the screen.
        for (const char* name : {"JUMP", "BOOST", "DRIFT", "CAM", "ROLL_L", "ROLL_R"}) {
            const Vector2 at = tc->ScreenPos(name).value();
            const bool rightHalf = at.x > s.w * 0.5f;
            EXPECT_EQ(rightHalf, !s.left) << name;
            EXPECT_GT(Differs(At(shot, {at.x, at.y, 0}), At(bare, {at.x, at.y, 0})), 0.05f) << name << " not drawn";
            EXPECT_EQ(TouchControls::TopHit(at), name);
        }
        const Vector2 knob = tc->ToScreen(tc->Stick()->Origin() + tc->Stick()->Value() * tc->Stick()->range);
        EXPECT_GT(Differs(At(shot, {knob.x, knob.y, 0}), At(bare, {knob.x, knob.y, 0})), 0.05f) << "the knob";
        EXPECT_EQ(knob.x < s.w * 0.5f, !s.left) << "the stick on the other side";
        const Changes overlay = Compare(shot, bare);
        EXPECT_GT(overlay.count, s.w * s.h / 40) << "the controls cover a fair part of the screen";
        EXPECT_LT(overlay.count, s.w * s.h / 3) << "and leave the match in view";
    }
    // The ring around BOOST shows the followed car's boost.
    const Transform* fill = tc->transform().FindPath("BOOST/boost_ring_fill");
    ASSERT_TRUE(fill);
    EXPECT_NEAR(fill->gameObject().GetComponent<UiImage>()->fillAmount, blue->boost / 100, 1e-5f);

    // Without the skin: the generated discs with their labels, the plain stick.
    Resources::Unregister(UiSkin::ResourceName);
    UiSkin::ResetStatics();
    GameSettings::D().leftHanded = false;
    GameSettings::ApplyLive();
    tc->PushStick({-1, 0});
    Frames(8);
    Image plain, bare;
    Shoot(*window, 1280, 720, plain);
    tc->SetVisible(false);
    Shoot(*window, 1280, 720, bare);
    tc->SetVisible(true);
    tc->PushStick({});
    Save(plain, "touch-arena-1280x720-plain.png");
    for (const char* name : {"JUMP", "BOOST", "DRIFT", "CAM"}) {
        const Vector2 at = tc->ScreenPos(name).value();
        const Vector2 rim = at + Vector2{0.4f * tc->Control(name)->GetComponent<RectTransform>()->sizeDelta.x *
                                             tc->Scale(),
                                         0};
        EXPECT_GT(Differs(At(plain, {rim.x, rim.y, 0}), At(bare, {rim.x, rim.y, 0})), 0.1f) << name << " disc";
    }
    Display::Reset();
}
