// The lobby's screens drawn by the real GL device as the game draws them: the backdrop canvases, the
// scene through the stage camera, then the menus over it.
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/UiRenderer.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Screens/LobbyBackdrop.h"
#include "Runtime/Screens/LobbyMenu.h"
#include "Runtime/Screens/LobbyStage.h"
#include "Runtime/Screens/SafeAreaFit.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Screens/LobbyFixture.h"

namespace {
constexpr int W = 960, H = 540;

/// The game's start-up with the lobby first, and everything it set back afterwards.
/// The game's start-up with the lobby first, and everything it set back afterwards.
struct LobbyRun {
    LobbyRun() {
        Display::SetSize(W, H);
        SceneManager::LoadScene(GameFlow::LobbyScene);
        StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
        lobby = LobbyMenu::Instance();
    }
    LobbyRun(const LobbyRun&) = delete;
    LobbyRun& operator=(const LobbyRun&) = delete;

    static Image Draw(Window& window, const char* name) {
        for (auto* fit : SceneManager::FindObjectsOfType<SafeAreaFit>())
            fit->Fit();
        SceneRenderer renderer(window.Device());
        UiRenderer ui;
        renderer.SetScreenPasses(
            [&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Backdrop, w, h); },
            [&](RenderDevice& d, int w, int h) { ui.Draw(d, UiRenderer::Pass::Overlay, w, h); });
        Image img;
        EXPECT_TRUE(renderer.RenderToImage(*Camera::main(), W, H, img));
        if (const char* dir = std::getenv("VORBUND_SCREEN_DIR")) img.WritePng(std::string(dir) + "/" + name);
        return img;
    }
    void PastBoot() const {
        for (int i = 0; i < 200 && lobby->Current() == LobbyMenu::Screen::Boot; ++i)
            FrameLoop::Frame(1.0 / 60.0);
        for (int i = 0; i < 40; ++i) // the camera settles on the hero view
            FrameLoop::Frame(1.0 / 60.0);
    }
    TempDataDir data;
    GameStart start;
    LobbyMenu* lobby = nullptr;
};
} // namespace

TEST_F(Screen, TheLobbysBootMainPlayGarageAndLoadingScreens) {
    LobbyRun run;
    LobbyMenu* lobby = run.lobby;
    ASSERT_NE(lobby, nullptr);
    auto Draw = [&](const char* name) { return LobbyRun::Draw(*window, name); };
    auto Differ = [](const Image& a, const Image& b) {
        return static_cast<double>(Compare(a, b).count) / (a.width * a.height);
    };
    Frames(8, 1.0 / 60.0);
    ASSERT_EQ(lobby->Current(), LobbyMenu::Screen::Boot);
    const Image boot = Draw("lobby-boot.png");
    run.PastBoot();
    ASSERT_TRUE(LobbyBackdrop::Ready());
    const Image main = Draw("lobby-main.png");
    lobby->PlayButton()->InvokeClick();
    lobby->ModeCardButton(1)->InvokeClick();
    Frames(1, 1.0 / 60.0);
    const Image play = Draw("lobby-play.png");
    lobby->BackPlay()->InvokeClick();
    lobby->GarageButton()->InvokeClick();
    Frames(60, 1.0 / 60.0);
    const Image garageBlue = Draw("lobby-garage-cars-blue.png");
    lobby->OrangeButton()->InvokeClick();
    Frames(1, 1.0 / 60.0);
    const Image garageOrange = Draw("lobby-garage-cars-orange.png");
    lobby->BallsTabButton()->InvokeClick();
    lobby->ItemCardButton(1)->InvokeClick();
    Frames(1, 1.0 / 60.0);
    const Image garageBalls = Draw("lobby-garage-balls.png");
    lobby->BackGarage()->InvokeClick();
    lobby->PlayButton()->InvokeClick();
    lobby->ModeCardButton(1)->InvokeClick();
    lobby->StartButton()->InvokeClick();
    Frames(1, 1.0 / 60.0);
    const Image loading = Draw("lobby-loading-2v2.png");

    // Each screen looks different from the main screen; the preview colour changes the car, not the menu.
    for (const Image* img : {&boot, &play, &garageBlue, &loading})
        EXPECT_GT(Differ(main, *img), 0.2);
    const Changes colour = Compare(garageBlue, garageOrange);
    EXPECT_GT(colour.count, W * H / 100);
    EXPECT_GT(Differ(garageOrange, garageBalls), 0.01);
}
