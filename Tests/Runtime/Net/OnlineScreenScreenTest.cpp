// The lobby's online layer drawn by the real GL device over the lobby's backdrop, as the game shows it.
#include "Engine/Core/StartupHooks.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/UI/UiRenderer.h"
#include "Runtime/Net/OnlineScreen.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/SafeAreaFit.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Screens/LobbyFixture.h"

namespace {
constexpr int W = 960, H = 540;

// Draws one frame of the loaded lobby into an image of W by H pixels. The safe-area fits run
// first, so that the layout is fitted before anything is drawn. The renderer calls the two lambdas
// for the Backdrop and Overlay passes; they capture ui by reference, so ui has to outlive the
// render call. A PNG is written only when VORBUND_SCREEN_DIR is set, and the returned image is the
// same either way.
Image DrawLobby(Window& window, const char* name) {
    for (auto* fit : SceneManager::FindObjectsOfType<SafeAreaFit>())
        fit->Fit();
    SceneRenderer renderer(window.Device());
    UiRenderer ui;
    renderer.SetScreenPasses([&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Backdrop, w, h); },
                             [&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Overlay, w, h); });
    Image img;
    EXPECT_TRUE(renderer.RenderToImage(*Camera::main(), W, H, img));
    if (const char* dir = std::getenv("VORBUND_SCREEN_DIR")) img.WritePng(std::string(dir) + "/" + name);
    return img;
}
} // namespace

TEST_F(Screen, TheOnlineLayerWithItsTeamCardsStatusAndKeypad) {
    TempDataDir data;
    GameStart start;
    Display::SetSize(W, H);
    GameFlow::BootShown = true;
    SceneManager::LoadScene(GameFlow::LobbyScene);
    StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
    LobbyMenu* lobby = LobbyMenu::Instance();
    ASSERT_NE(lobby, nullptr);
    Frames(40, 1.0 / 60.0);
    lobby->PlayButton()->InvokeClick();
    lobby->ModeCardButton(2)->InvokeClick();
    lobby->StartButton()->InvokeClick();
    OnlineScreen* s = OnlineScreen::Instance();
    ASSERT_NE(s, nullptr);
    s->TabButton(2)->InvokeClick();
    Frames(1, 1.0 / 60.0);
    const Image idle = DrawLobby(*window, "online-idle-2v2.png");

    s->JoinRoomButton()->InvokeClick();
    for (int d : {4, 0, 7, 1})
        s->Key(d)->InvokeClick();
    Frames(1, 1.0 / 60.0);
    const Image keypad = DrawLobby(*window, "online-keypad.png");
    ASSERT_EQ(s->CodeDigits()->Value(), "4071");

    // The keypad, the caption and the digits fill the lower right panel; on the left only the live
    // backdrop moves.
    int right = 0, left = 0;
    for (int y = H / 2; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color p = idle.Pixel(x, y), q = keypad.Pixel(x, y);
            // A pixel counts as changed when its three channel differences add up to more than
            // 0.01. Column 480 itself falls on the left side, because the test is x > W / 2.
            if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.01f) ++(x > W / 2 ? right : left);
        }
    // Of the 960 by 540 pixels, more than 12960 must change on the right and fewer than 2592 on
    // the left.
    EXPECT_GT(right, W * H / 40);
    EXPECT_LT(left, W * H / 200);
}
