// The match screens over the arena, drawn by the real GL device through the match's own camera: each
// picture against the same frame without the screen, so that the screen's pixels are the ones that differ.
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/UI/UiRenderer.h"
#include "Runtime/Screens/SafeAreaFit.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Screens/MatchScreensFixture.h"
#include "Tests/Runtime/Screens/MatchScreensShot.h"

#include <functional>
#include <optional>
#include <utility>

namespace {
// Half of the 1920x1080 display in each direction, so Scale is 0.5. The pixel counts below are
// shares of W * H = 518400.
constexpr int W = MatchScreensShot::W, H = MatchScreensShot::H;
/// canvas units to pixels at this size
constexpr double Scale = H / 1080.0;

// Mean of r + g + b over the pixels from x0, y0 up to but not including x1, y1. Being a mean, it
// lets patches of different sizes be compared. Rows count downward from the top.
double Brightness(const Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color p = img.Pixel(x, y);
            sum += p.r + p.g + p.b;
            ++n;
        }
    // An empty rectangle gives 0 and no division by zero.
    return n ? sum / n : 0;
}
} // namespace

/// The arena as the game starts it, and the pictures of it.
struct ArenaShots {
    // The arena must be declared before the shot. Its constructor sets the display to 1920x1080,
    // and only then may the shot set 960x540 and refit the safe areas the arena has made.
    // Destruction runs the other way, so the renderers go before the scene is shut down.
    explicit ArenaShots(Window& window) : shot(window) {}
    ArenaScreens arena;
    MatchScreensShot shot;
};

TEST_F(Screen, TheScoreboardSitsAtTheTopCentreDuringPlay) {
    ArenaShots s(*window);
    ArenaScreens& a = s.arena;
    // 240 frames are 4 s: three for the numbers and 0.9 for "go".
    ArenaScreens::Frames(240); // past the kickoff's banners
    a.Playing(2, 1, 83.4f);
    ArenaScreens::Frames(30);
    // 30 frames take 83.4 to 82.9 s, which rounds up to 83, or 1:23.
    ASSERT_EQ(a.hud->ClockShown(), "1:23");
    ASSERT_EQ(a.hud->Banner(), "");
    // No frame runs between the two pictures, so the arena stands still and the differing pixels
    // are the HUD's.
    const auto [with, bare] = s.shot.WithAndWithout("match-hud-play.png", [&] { a.hud->SetHidden(true); });
    const Changes board = Compare(with, bare);
    EXPECT_GT(board.count, W * H / 100) << "the scoreboard is drawn";
    EXPECT_NEAR(board.centreX, W / 2.0, W * 0.03) << "centred";
    EXPECT_LT(board.centreY, 150 * Scale) << "at the top";
}

TEST_F(Screen, TheKickoffNumberPopsUpInTheMainSlot) {
    ArenaShots s(*window);
    ArenaScreens& a = s.arena;
    // A third of a second in: the 3 has popped up and has over half of its 0.95 s left.
    ArenaScreens::Frames(20);
    ASSERT_EQ(a.hud->Banner(), "banner_count_3");
    const auto [with, bare] = s.shot.WithAndWithout("match-hud-countdown.png", [&] { a.hud->HideBanner(); });
    const Changes count = Compare(with, bare);
    EXPECT_GT(count.count, W * H / 40);
    EXPECT_NEAR(count.centreX, W / 2.0, W * 0.05);
    // Canvas y grows upward and image rows grow downward, hence the minus sign.
    EXPECT_NEAR(count.centreY, H / 2.0 - MatchHud::MainSlotPos.y * Scale, H * 0.08) << "above the centre";
}

TEST_F(Screen, AGoalBannerStretchesAcrossTheScreen) {
    ArenaShots s(*window);
    ArenaScreens& a = s.arena;
    a.Playing(0, 0, 100.0f);
    ArenaScreens::Frame();
    a.match->Goal("Blue"); // into Blue's goal: Orange scores
    // 0.4 s into the banner's 2.6 s, so it is neither popping in nor fading out.
    ArenaScreens::Frames(24);
    ASSERT_EQ(a.hud->Banner(), "banner_goal_orange");
    const auto [with, bare] = s.shot.WithAndWithout("match-hud-goal.png", [&] { a.hud->HideBanner(); });
    const Changes goal = Compare(with, bare);
    EXPECT_GT(goal.count, W * H / 15) << "a wide banner";
    EXPECT_NEAR(goal.centreX, W / 2.0, W * 0.05);
    // Hiding the banner for the second picture leaves the scoreboard in place, so the new score
    // can still be read.
    ArenaScreens::Frame();
    EXPECT_EQ(a.hud->OrangeShown(), "1");
}

TEST_F(Screen, ThePauseMenuVeilsTheMatchUnderItsPanel) {
    ArenaShots s(*window);
    ArenaScreens& a = s.arena;
    ArenaScreens::Frames(200);
    a.pause->Open();
    ArenaScreens::Frame();
    const auto [open, closed] = s.shot.WithAndWithout("match-pause.png", [&] { a.pause->Close(); });
    const Changes menu = Compare(open, closed);
    // At least 466560 of the 518400 pixels must change, which a panel without a full veil could
    // not reach.
    EXPECT_GT(menu.count, W * H * 9 / 10) << "the veil covers everything";
    EXPECT_NEAR(menu.centreX, W / 2.0, W * 0.05);
    // The panel is lighter than the veiled arena beside it.
    EXPECT_GT(Brightness(open, W / 2 - 20, H / 2 - 20, W / 2 + 20, H / 2 + 20),
              Brightness(open, W / 2 + 250, H / 2 - 20, W / 2 + 290, H / 2 + 20));
}

TEST_F(Screen, TheQuitQuestionStandsOverThePauseMenu) {
    ArenaShots s(*window);
    ArenaScreens& a = s.arena;
    ArenaScreens::Frames(200);
    a.pause->Open();
    a.pause->QuitButton()->InvokeClick();
    ArenaScreens::Frame();
    ASSERT_TRUE(ConfirmPopup::IsOpen());
    // Closing only the popup leaves the pause menu in the second picture, so the menu and its veil
    // cancel out and the difference is the popup's alone.
    const auto [asked, menu] =
        s.shot.WithAndWithout("match-pause-quit.png", [&] { ConfirmPopup::Instance()->Close(); });
    const Changes popup = Compare(asked, menu);
    EXPECT_GT(popup.count, W * H * 9 / 10) << "its own veil over the menu's";
    EXPECT_TRUE(a.pause->IsOpen());
}

TEST_F(Screen, TheResultsShowTheBannerTheScoreAndTheButtons) {
    ArenaShots s(*window);
    ArenaScreens& a = s.arena;
    ASSERT_TRUE(a.EndWith(3, 1));
    // The results open some time after the match ends, so the test waits for them, for up to 200
    // frames.
    ASSERT_GT(ArenaScreens::FramesUntil([&] { return a.results->IsOpen(); }, 200), 0);
    const auto [open, closed] = s.shot.WithAndWithout("match-results.png", [&] { a.results->Hide(); });
    const Changes results = Compare(open, closed);
    EXPECT_GT(results.count, W * H * 9 / 10);
    // The banner's band above the score is brighter than the veil at the screen's left edge.
    const int bannerY = static_cast<int>(H / 2.0 - ResultsScreen::BannerPos.y * Scale);
    // Both patches lie on the same rows, one across the middle and one near the left edge, so only
    // the banner should set them apart.
    EXPECT_GT(Brightness(open, W / 2 - 100, bannerY - 10, W / 2 + 100, bannerY + 10),
              Brightness(open, 5, bannerY - 10, 40, bannerY + 10));
    EXPECT_EQ(a.results->BannerShown(), "banner_victory");
}
