/*
 * Checks the results screen from the end of a match to the way out of it. A test ends a match with
 * EndWith(), counts frames until the screen opens or calls Show() to skip the delay, then reads
 * the banner, scores, labels and buttons. With frames of a quarter second the delay becomes a
 * whole number of frames and can be compared exactly. Tests that loop over cases drop the arena
 * after each one, so the next starts in a new one. The online hooks, the Sim flags and the chosen
 * car are static and have to be set before the screen is shown.
 */
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Match/CarController.h"
#include "Tests/Runtime/Screens/MatchScreensFixture.h"

#include <string>
#include <vector>

namespace {
using Phase = MatchManager::Phase;
/// Frames of a quarter second: the 1.5 s delay is exactly six of them.
constexpr double Quarter = 0.25;

// Gives the image of a named child of the centre panel, or null when the path finds nothing, as it
// does while the results are hidden.
const UiImage* Picture(const char* name) {
    GameObject* go =
        GameObject::FindPath(std::string("RESULTS_SCREEN/RESULTS_CANVAS/RESULTS/CENTRE/") + name);
    return go ? go->GetComponent<UiImage>() : nullptr;
}

/// Frames of a quarter second until the results open; how many, or -1 within limit.
int QuartersUntilOpen(const ResultsScreen& r, int limit = 40) {
    return ArenaScreens::FramesUntil([&] { return r.IsOpen(); }, limit, Quarter);
}
} // namespace

TEST_F(MatchScreensTest, TheResultsOpenOneAndAHalfSecondsAfterTheEndWithTheOutcomeAndScores) {
    struct Case {
        const char* what;
        int blue, orange;
        bool overtime;
        std::string banner;
    };
    const std::vector<Case> cases = {
        {"a win", 3, 1, false, "banner_victory"},
        {"a loss", 0, 2, false, "banner_defeat"},
        {"an overtime loss", 2, 3, true, "banner_defeat"},
        {"an overtime win", 4, 3, true, "banner_victory"},
    };
    for (const Case& c : cases) {
        ArenaScreens& a = Arena();
        // The overtime cases tie first at the lower of the two scores. For 2:3 the match plays at
        // 2:2 with 0.02 s left, runs into overtime, and one more goal makes it 2:3.
        if (c.overtime) {
            // A tie at the end of the clock, then the golden goal.
            a.Playing(c.blue < c.orange ? c.blue : c.orange, c.blue < c.orange ? c.blue : c.orange, 0.02f);
            ASSERT_GT(ArenaScreens::FramesUntil([&] { return a.match->Overtime(); }, 20), 0) << c.what;
            // The restart of play after the tie has to finish first: the golden goal is given once
            // the phase is Playing again.
            ArenaScreens::FramesUntil([&] { return a.match->CurrentPhase() == Phase::Playing; }, 400);
            // Goal() takes the side whose goal was hit, not the scorer. For 4:3 the tie is 3:3 and
            // a ball in "Orange" gives Blue the fourth.
            a.match->Goal(c.blue > c.orange ? "Orange" : "Blue");
            ASSERT_GT(ArenaScreens::FramesUntil([&] { return a.match->CurrentPhase() == Phase::Ended; }, 400),
                      0);
        } else {
            ASSERT_TRUE(a.EndWith(c.blue, c.orange)) << c.what;
        }
        EXPECT_TRUE(a.results->Pending()) << c.what;
        EXPECT_EQ(QuartersUntilOpen(*a.results), 6) << c.what;
        EXPECT_EQ(a.results->BannerShown(), c.banner) << c.what;
        EXPECT_EQ(Picture("banner_victory")->sprite->name, c.banner)
            << c.what << ": the picture keeps its first name";
        EXPECT_EQ(a.results->BlueShown(), std::to_string(c.blue)) << c.what;
        EXPECT_EQ(a.results->OrangeShown(), std::to_string(c.orange)) << c.what;
        EXPECT_EQ(a.results->PlayerLabel(), "label_player_madar") << c.what;
        EXPECT_EQ(a.results->BotLabel(), "label_bot_brisko") << c.what;
        EXPECT_NE(GameObject::FindPath("RESULTS_SCREEN/RESULTS_CANVAS/RESULTS/veil"), nullptr) << c.what;
        // Drops this case's arena so that Arena() builds another and no score, phase or open
        // screen carries over.
        arena.reset();
    }
}

TEST_F(MatchScreensTest, APauseHoldPostponesTheResultsAndAPhaseChangeCancelsThem) {
    ArenaScreens& a = Arena();
    ASSERT_TRUE(a.EndWith(1, 0));
    // Two quarter frames take 0.5 s off the 1.5 s delay, which leaves about 1.0 s.
    ArenaScreens::Frames(2, Quarter);
    const float left = a.results->PendingSeconds();
    EXPECT_NEAR(left, 1.0f, 0.02f);
    GameTime::Hold("pause", true);
    // Forty frames are 10 s, ten times what is left, yet under the hold the remaining time must
    // not move at all. Once released, the last 1.0 s takes exactly four more frames.
    ArenaScreens::Frames(40, Quarter);
    EXPECT_FALSE(a.results->IsOpen());
    EXPECT_EQ(a.results->PendingSeconds(), left);
    GameTime::Hold("pause", false);
    EXPECT_EQ(QuartersUntilOpen(*a.results), 4);

    a.results->Hide();
    a.match->NewMatch();
    ASSERT_TRUE(a.EndWith(0, 1));
    ArenaScreens::Frame(Quarter);
    ASSERT_TRUE(a.results->Pending());
    a.match->FreePlay();
    ArenaScreens::Frame(Quarter);
    EXPECT_FALSE(a.results->Pending());
    // Twenty quarter frames are 5 s, well past the 1.5 s delay, so -1 means the screen was
    // cancelled and not merely late.
    EXPECT_EQ(QuartersUntilOpen(*a.results, 20), -1);
}

TEST_F(MatchScreensTest, ABotOnlyMatchNeverShowsTheResults) {
    ArenaScreens& a = Arena();
    // With useBot set on every car there is no player to show a result to, so the end of the match
    // must not even start the delay.
    for (CarController* car : a.match->Cars())
        car->useBot = true;
    ASSERT_TRUE(a.EndWith(2, 1));
    EXPECT_FALSE(a.results->Pending());
    bool seen = false;
    const int frames = ArenaScreens::FramesUntil(
        [&] {
            // Sampled on every frame of the wait, because a screen that came and went before the
            // countdown would be missed by a check at the end.
            seen = seen || a.results->Pending() || a.results->IsOpen();
            return a.match->CurrentPhase() == Phase::Countdown;
        },
        600);
    EXPECT_GT(frames, 0) << "the match restarts itself";
    EXPECT_FALSE(seen);
}

TEST_F(MatchScreensTest, NameLabelsAndButtonsFollowTheKindOfMatch) {
    struct Case {
        const char* what;
        int teamSize;
        std::string car;
        /// "" offline; otherwise online with this local team
        std::string onlineTeam;
        bool authority;
        std::string left, right;
        bool rematch;
    };
    // In 1v1 the labels name the cars: the bot is brisko, unless the player drives brisko, when it
    // is madar. In 2v2 and online the sides are named instead, with "you" on the local team's
    // side. The guest is the one case without a rematch.
    const std::vector<Case> cases = {
        {"1v1 with madar", 1, "madar", "", true, "label_player_madar", "label_bot_brisko", true},
        {"1v1 with brisko", 1, "brisko", "", true, "label_player_brisko", "label_bot_madar", true},
        {"1v1 with nasl", 1, "nasl", "", true, "label_player_nasl", "label_bot_brisko", true},
        {"2v2", 2, "madar", "", true, "label_you", "label_orange", true},
        {"online host on Blue", 1, "madar", "Blue", true, "label_you", "label_orange", true},
        {"online guest on Orange", 1, "madar", "Orange", false, "label_blue", "label_you", false},
    };
    for (const Case& c : cases) {
        ArenaScreens& a = Arena(c.teamSize);
        GameSettings::D().carId = c.car;
        if (!c.onlineTeam.empty()) {
            MatchManager::OnlineActive = [] { return true; };
            // The team is captured by value because the hook is static and can outlive this turn
            // of the loop.
            MatchManager::OnlineLocalTeam = [team = c.onlineTeam] { return team; };
        }
        Sim::Authority = c.authority;
        ASSERT_TRUE(a.EndWith(1, 0)) << c.what;
        a.results->Show();
        EXPECT_EQ(a.results->PlayerLabel(), c.left) << c.what;
        EXPECT_EQ(a.results->BotLabel(), c.right) << c.what;
        // Every case ends 1:0 for Blue, so the guest on Orange is the only one who sees a defeat.
        EXPECT_EQ(a.results->BannerShown(), c.onlineTeam == "Orange" ? "banner_defeat" : "banner_victory")
            << c.what << ": against the local team";
        EXPECT_EQ(a.results->RematchButton()->gameObject().ActiveSelf(), c.rematch) << c.what;
        EXPECT_EQ(a.results->WaitingNoteShown(), !c.rematch) << c.what;
        const Vector2 lobby =
            a.results->LobbyButton()->gameObject().GetComponent<RectTransform>()->anchoredPosition;
        // Without REMATCH beside it, the lobby button moves to the middle, at x 0.
        const Vector2 want = c.rematch ? ResultsScreen::LobbyPos : Vector2{0.0f, -350.0f};
        EXPECT_EQ(lobby.x, want.x) << c.what;
        EXPECT_EQ(lobby.y, want.y) << c.what;
        arena.reset();
    }
}

TEST_F(MatchScreensTest, WithoutTheirArtTheNameLabelsShowTheCarsInWords) {
    ArenaScreens& a = Arena();
    GameSettings::D().carId = "zephyr"; // no label art drawn for it
    a.Playing(0, 1, 60.0f);
    a.results->Show();
    EXPECT_EQ(a.results->PlayerLabel(), "label_player_zephyr");
    // The object keeps the name it was built with, label_player_madar, even though another label
    // is wanted. The missing picture is replaced by a text child, made from label_player_zephyr as
    // "ZEPHYR / YOU".
    const GameObject* words =
        GameObject::FindPath("RESULTS_SCREEN/RESULTS_CANVAS/RESULTS/CENTRE/label_player_madar/placeholder");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->GetComponent<Text>()->text, "ZEPHYR / YOU");
}

TEST_F(MatchScreensTest, TheResultsPutTheMatchOverlaysAwayAndGiveThemBack) {
    TouchControls::FingerSeen = true; // a touch screen: the overlay shows on the desktop too
    ArenaScreens& a = Arena();
    TouchControls* touch = TouchControls::Instance();
    ASSERT_NE(touch, nullptr) << "the match makes the touch overlay too";
    ASSERT_TRUE(touch->Shown());
    // Puts a banner on the HUD first, so that the empty TopBanner() below shows it was cleared by
    // the results.
    GameEvents::RaiseOvertime();
    a.results->Show();
    EXPECT_FALSE(touch->Shown());
    EXPECT_TRUE(a.hud->Hidden());
    EXPECT_EQ(a.hud->TopBanner(), "") << "banners cleared";
    EXPECT_FALSE(a.pause->ButtonVisible());
    // The canvas is disabled while its object stays active, which is why Find still returns it.
    EXPECT_FALSE(GameObject::Find("HUD_STATIC")->GetComponent<Canvas>()->Enabled());
    a.results->Hide();
    EXPECT_FALSE(a.hud->Hidden());
    EXPECT_TRUE(a.pause->ButtonVisible());
    EXPECT_TRUE(touch->Shown());
    touch->SetVisible(false); // another screen's wish
    // Hide() on a closed screen must change nothing. If it handed the overlays back again, it
    // would undo the hiding that another screen asked for in between.
    a.results->Hide();
    EXPECT_FALSE(touch->Shown()) << "a closed screen gives nothing back twice";
}

TEST_F(MatchScreensTest, RematchOfflineStartsANewMatchAndOnlineGoesBackToTheRoom) {
    ArenaScreens& a = Arena();
    ASSERT_TRUE(a.EndWith(2, 1));
    ASSERT_EQ(QuartersUntilOpen(*a.results), 6);
    ArenaScreens::TapAt(ArenaScreens::ToScreen(ResultsScreen::RematchPos));
    EXPECT_FALSE(a.results->IsOpen());
    EXPECT_EQ(a.match->CurrentPhase(), Phase::Countdown);
    EXPECT_EQ(a.match->BlueScore(), 0);
    EXPECT_FALSE(a.hud->Hidden());

    int rooms = 0;
    ResultsScreen::BackToRoom = [&] { ++rooms; };
    MatchManager::OnlineActive = [] { return true; };
    // The match is left in Playing so that a local restart would show up as Countdown after the
    // click.
    a.Playing(1, 0, 60.0f);
    a.results->Show();
    a.results->RematchButton()->InvokeClick();
    EXPECT_EQ(rooms, 1);
    EXPECT_FALSE(a.results->IsOpen());
    EXPECT_EQ(a.match->CurrentPhase(), Phase::Playing) << "the room, not a local restart";
    // The hook refers to the local counter, so it is cleared before the test ends; this also sets
    // up the case without a room to return to.
    ResultsScreen::BackToRoom = nullptr;
    a.results->Show();
    a.results->RematchButton()->InvokeClick(); // without a net simulation it only hides
    EXPECT_FALSE(a.results->IsOpen());
}

TEST_F(MatchScreensTest, OnlineTheResultsCloseAPauseMenuThatIsOpenInsteadOfOpeningUnderIt) {
    ArenaScreens& a = Arena();
    MatchManager::OnlineActive = [] { return true; };
    ASSERT_TRUE(a.EndWith(1, 0));
    Sim::External = true; // as online: no hold, so the delay runs on behind the menu
    // An ended match does not stop a direct Open(). When the delay runs out the results must then
    // close the menu, or they would open beneath it.
    a.pause->Open();
    ASSERT_TRUE(a.pause->IsOpen());
    EXPECT_EQ(QuartersUntilOpen(*a.results), 6);
    EXPECT_FALSE(a.pause->IsOpen());
    EXPECT_FALSE(GameTime::Paused());
}

TEST_F(MatchScreensTest, LobbyLeavesForTheLobbySceneAtTheEndOfTheFrame) {
    ArenaScreens& a = Arena();
    ASSERT_TRUE(a.EndWith(0, 1));
    ASSERT_EQ(QuartersUntilOpen(*a.results), 6);
    // TapAt() runs the frames of the press and release, and the scene change happens at the end of
    // the click's frame, so the lobby is active by the time it returns.
    ArenaScreens::TapAt(ArenaScreens::ToScreen(ResultsScreen::LobbyPos));
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), GameFlow::LobbyScene);
    EXPECT_EQ(ResultsScreen::Instance(), nullptr);
    // Runs the lobby on for two frames with the results screen already gone.
    ArenaScreens::Frames(2);
}
