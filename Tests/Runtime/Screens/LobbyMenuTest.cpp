// The lobby's screens driven through its public buttons, as the game starts them.
#include "Engine/Core/AsyncOperation.h"
#include "Engine/Core/GameObject.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/SettingsMenu.h"
#include "Tests/Runtime/Screens/LobbyFixture.h"

using Screen = LobbyMenu::Screen;

namespace {
// An empty handle counts as not shown. Only the image's own object is asked, not its parents.
bool Shown(const Handle<UiImage>& img) {
    return img && img->gameObject().ActiveSelf();
}
// The handle must be live, since it is followed without a check.
Vector2 PosOf(const Handle<UiImage>& img) {
    return img->Rect()->anchoredPosition;
}
// A missing image or sprite gives an empty name, so a comparison fails with a readable message
// instead of following a null pointer.
std::string SpriteOf(const Handle<UiImage>& img) {
    return img && img->sprite ? img->sprite->name : "";
}
} // namespace

/// A fresh lobby after its splash, START pressed on the given card.
LobbyMenu* LobbyTest::StartFromCard(int card) {
    // Each call starts from nothing, so a test can call it in a loop without one card's load
    // reaching the next. BootShown must be set after ResetStatics, which would otherwise undo it.
    // No frame runs after START, so the caller sees the lobby as the click left it. The returned
    // pointer is good only until the arena replaces the lobby.
    SceneManager::Shutdown();
    ContentRegistry::Register();
    GameFlow::ResetStatics();
    GameFlow::BootShown = true;
    LobbyMenu* lobby = Open();
    Frames(1, Dt);
    Press(lobby->PlayButton());
    Press(lobby->ModeCardButton(card));
    Press(lobby->StartButton());
    return lobby;
}

TEST_F(LobbyTest, MainPlayCardStartLoadingArenaQuitAndBackToTheLobbyTwice) {
    ASSERT_NE(Open(), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The lobby is fetched anew in each round, because the previous one was destroyed when the
        // match arena took over. In the second round there is no splash to wait for.
        LobbyMenu* lobby = PastBoot();
        ASSERT_NE(lobby, nullptr);
        EXPECT_EQ(lobby->Current(), Screen::Main);
        // Waiting for the backdrop means a second arena scene is really present, so the later
        // checks prove that the match load removed it.
        ASSERT_TRUE(FramesUntil([] { return LobbyBackdrop::Ready(); }));
        ASSERT_NE(lobby->Stage(), nullptr);
        EXPECT_EQ(lobby->Stage()->ShownCar(), GameSettings::D().carId);

        Press(lobby->PlayButton());
        EXPECT_EQ(lobby->Current(), Screen::Play);
        // Card 1 is the two-a-side match, which is why four cars are expected below.
        Press(lobby->ModeCardButton(1));
        EXPECT_EQ(lobby->SelectedCard(), 1);
        Press(lobby->StartButton());
        EXPECT_EQ(lobby->Current(), Screen::Loading);
        ASSERT_TRUE(FramesUntil(InMatch));
        EXPECT_EQ(LobbyMenu::Instance(), nullptr);
        EXPECT_FALSE(LobbyBackdrop::Ready());
        EXPECT_FALSE(LobbyBackdrop::Loading());
        // The backdrop loads the same arena scene but is not counted here, so the count is 1 after
        // the first round and 2 after the second.
        EXPECT_EQ(GameFlow::ArenaLoads, round + 1);
        Frames(1, Dt);
        // The arena for play runs its match with four cars, none of it stripped.
        MatchManager* match = SceneManager::FindObjectOfType<MatchManager>();
        EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Countdown);
        EXPECT_EQ(SceneManager::FindObjectsOfType<CarController>().size(), 4u);
        EXPECT_EQ(SceneManager::ActiveScene()->Name(), GameFlow::ArenaScene);

        GameFlow::QuitToLobby();
        ASSERT_TRUE(FramesUntil([] { return LobbyMenu::Instance() != nullptr; }));
        // The instance exists before its first frame has run, and this frame lets it choose its
        // opening screen.
        Frames(1, Dt);
        // No second splash in one run.
        EXPECT_EQ(LobbyMenu::Instance()->Current(), Screen::Main);
    }
}

TEST_F(LobbyTest, AnInstantLoadStillWaitsThe08SecondsAndTheBarFollowsTheClock) {
    Open();
    LobbyMenu* lobby = PastBoot();
    // With the backdrop finished, no earlier load stands in the queue, so the arena's wait comes
    // from the minimum time alone.
    FramesUntil([] { return LobbyBackdrop::Ready(); });
    Press(lobby->PlayButton());
    Press(lobby->StartButton());
    Frames(1, Dt); // the routine's second frame starts the held load and its clock
    const double t0 = Time::unscaledTimeAsDouble;
    float last = 0.0f;
    // The lobby's disappearance ends the loop. The 2 s limit keeps a load that never activates
    // from hanging the test. The instance is checked before each pass because the lobby pointer is
    // read inside.
    while (LobbyMenu::Instance() && Time::unscaledTimeAsDouble - t0 < 2.0) {
        const float shown = lobby->LoadProgress();
        const double elapsed = Time::unscaledTimeAsDouble - t0;
        // The bar is the elapsed share of 0.8 s: 0.4 s shows 0.5. With steps of 0.05 s, the last
        // reading before the lobby goes is at 0.75 s, which gives 0.9375.
        EXPECT_NEAR(shown, std::min(1.0, elapsed / 0.8), 1e-3) << elapsed;
        EXPECT_GE(shown, last);
        last = shown;
        // The arena waits for the full 0.8 s, however ready it is.
        if (elapsed < 0.8 - 1e-6) {
            EXPECT_NE(SceneManager::GetSceneByName(GameFlow::LobbyScene), nullptr);
        }
        Frames(1, 0.05);
    }
    // The frame that reaches 0.8 s lets the arena in and the lobby goes with it.
    EXPECT_GT(last, 0.9f);
    EXPECT_TRUE(InMatch());
}

TEST_F(LobbyTest, ASlowLoadHoldsTheBarAtItsProgressAndActivatesOnlyOnceReady) {
    SceneManager::RegisterBuilder("Blocker", [](Scene&) {});
    Open();
    LobbyMenu* lobby = PastBoot();
    // The backdrop has to be in before the blocker is queued, or it could be the load that is held
    // up.
    FramesUntil([] { return LobbyBackdrop::Ready(); });
    // A held load ahead in the queue keeps the arena's load waiting at progress 0.
    std::shared_ptr<AsyncOperation> blocker = SceneManager::LoadSceneAsync("Blocker", LoadSceneMode::Additive);
    blocker->allowSceneActivation = false;
    Press(lobby->PlayButton());
    Press(lobby->StartButton());
    // Sixty frames of 0.05 s make 3 s, well past the 0.8 s minimum. Whatever still holds the bar
    // at 0 is therefore the load and not the clock.
    Frames(60, 0.05);
    EXPECT_EQ(lobby->LoadProgress(), 0.0f);
    EXPECT_EQ(LobbyMenu::Instance(), lobby);
    blocker->allowSceneActivation = true;
    ASSERT_TRUE(FramesUntil(InMatch));
}

TEST_F(LobbyTest, TwoStartTapsInOneFrameLoadTheArenaOnce) {
    Open();
    LobbyMenu* lobby = PastBoot();
    Press(lobby->PlayButton());
    Press(lobby->StartButton());
    // The second tap comes before any frame has run, and the third after one frame. Both moments
    // must be covered by the guard against a repeated start.
    Press(lobby->StartButton());
    Frames(1, Dt);
    Press(lobby->StartButton());
    Frames(1, Dt);
    EXPECT_EQ(GameFlow::ArenaLoads, 1);
    ASSERT_TRUE(FramesUntil(InMatch));
    // The count is read again once the match stands, in case a repeated load was queued and only
    // ran later.
    EXPECT_EQ(GameFlow::ArenaLoads, 1);
}

TEST_F(LobbyTest, EachCardLoadsItsModeOrShowsTheOnlineLayer) {
    struct Row {
        int card;
        int loads;
        GameFlow::Mode mode;
        int teamSize;
        Screen screen;
    };
    // Cards 0 and 1 share a mode and differ only in team size. Card 2 opens the online layer
    // without loading anything, so its mode and team size are never compared.
    const Row rows[] = {{0, 1, GameFlow::Mode::OneVsBot, 1, Screen::Loading},
                        {1, 1, GameFlow::Mode::OneVsBot, 2, Screen::Loading},
                        {2, 0, GameFlow::Mode::OneVsBot, 1, Screen::Online},
                        {3, 1, GameFlow::Mode::FreePlay, 1, Screen::Loading}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.card);
        LobbyMenu* lobby = StartFromCard(row.card);
        // Three frames are enough for the load to be requested, but at 0.05 s they stay far below
        // the 0.8 s minimum, so the loading screen is still up.
        Frames(3, Dt);
        EXPECT_EQ(lobby->Current(), row.screen);
        // The count is 1 for each loading card, not a running total, because StartFromCard resets
        // the statics.
        EXPECT_EQ(GameFlow::ArenaLoads, row.loads);
        if (row.loads == 0) continue;
        EXPECT_EQ(GameFlow::Next, row.mode);
        EXPECT_EQ(GameFlow::TeamSize, row.teamSize);
    }
}

TEST_F(LobbyTest, TheLoadingScreenShowsEachModesLineUp) {
    struct Row {
        int card;
        const char* label;
        bool vs, bot, mates;
        Vector2 player, botAt;
        Vector2 playerLabel;
        const char* playerSprite;
    };
    // The player drives "madar"; the bots get "brisko".
    const Row rows[] = {
        {0, "label_1v1_vs_bot", true, true, false, {-337, 27}, {337, 27}, {-396, -185}, "label_player_madar"},
        {1, "label_2v2_vs_bots", true, true, true, {-445, 40}, {240, 40}, {-396, -185}, "label_you"},
        {3, "label_free_play", false, false, false, {0, 27}, {337, 27}, {0, -185}, "label_player_madar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.card);
        LobbyMenu* lobby = StartFromCard(row.card);
        // The line-up is read without running a frame, so the START click itself has to lay out
        // the whole loading screen.
        const LobbyMenu::LoadingLook& look = lobby->Loading();
        EXPECT_EQ(SpriteOf(look.modeLabel), row.label);
        EXPECT_EQ(Shown(look.vsStrip), row.vs);
        EXPECT_EQ(Shown(look.botThumb), row.bot);
        EXPECT_EQ(Shown(look.botLabel), row.bot);
        EXPECT_EQ(Shown(look.mateThumb), row.mates);
        EXPECT_EQ(Shown(look.bot2Thumb), row.mates);
        EXPECT_EQ(PosOf(look.playerThumb), row.player);
        // The bot's position is compared even in free play, where the bot is hidden and keeps the
        // one-a-side place at x = 337.
        EXPECT_EQ(PosOf(look.botThumb), row.botAt);
        EXPECT_EQ(PosOf(look.playerLabel), row.playerLabel);
        // In the two-a-side match the player's label reads "you" in place of the car's name.
        EXPECT_EQ(SpriteOf(look.playerLabel), row.playerSprite);
        // Blue art for the player's side, orange for the other.
        EXPECT_EQ(SpriteOf(look.playerThumb), "car_madar_blue");
        // The sprite of a hidden bot is left out of the comparison, since it is never seen.
        if (row.bot) {
            EXPECT_EQ(SpriteOf(look.botThumb), "car_brisko_orange");
        }
    }
}

TEST_F(LobbyTest, BackStepsOneScreenAndTheQuitQuestionEndsTheRunOnlyOnYes) {
    Open();
    LobbyMenu* lobby = PastBoot();
    struct Row {
        Screen from, to;
    };
    for (const Row& row : {Row{Screen::Play, Screen::Main}, Row{Screen::Garage, Screen::Main},
                           Row{Screen::Online, Screen::Play}}) {
        // GoTo jumps straight to the screen, so each row tests one Back step on its own. Online
        // goes back to Play, not to Main.
        lobby->GoTo(row.from);
        lobby->Back();
        EXPECT_EQ(lobby->Current(), row.to) << static_cast<int>(row.from);
    }
    lobby->GoTo(Screen::Main);
    // Main has no screen behind it, so Back asks whether to quit and leaves the lobby where it is.
    lobby->Back();
    ASSERT_TRUE(ConfirmPopup::IsOpen());
    EXPECT_EQ(ConfirmPopup::Instance()->QuestionShown(), "label_q_quit_game");
    // With the question open, Back only closes it.
    lobby->Back();
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    EXPECT_EQ(lobby->Current(), Screen::Main);
    EXPECT_FALSE(Application::QuitRequested());
    // The question closed before must be able to open again, and only its Yes button requests the
    // quit.
    lobby->Back();
    Press(ConfirmPopup::Instance()->YesButton());
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(LobbyTest, EscapeStepsBackExceptOnTheSplashAndTheLoadingScreen) {
    Open();
    // Unlike most tests here, this one leaves BootShown alone and runs only three frames, so the
    // splash is still up when Escape is pressed.
    Frames(3, Dt);
    LobbyMenu* lobby = LobbyMenu::Instance();
    ASSERT_EQ(lobby->Current(), Screen::Boot);
    Escape();
    EXPECT_EQ(lobby->Current(), Screen::Boot);
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    PastBoot();
    Press(lobby->GarageButton());
    Escape();
    EXPECT_EQ(lobby->Current(), Screen::Main);
    // The first Escape has already returned to Main, so this one is a new key press and opens the
    // quit question.
    Escape();
    EXPECT_TRUE(ConfirmPopup::IsOpen());
    Escape(); // the popup takes this one
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    EXPECT_EQ(lobby->Current(), Screen::Main);
    Press(lobby->PlayButton());
    Press(lobby->StartButton());
    // Escape runs two frames, about 0.03 s, so the lobby is still waiting for its minimum loading
    // time when the screen is checked.
    Escape();
    EXPECT_EQ(lobby->Current(), Screen::Loading);
}

TEST_F(LobbyTest, TheSplashNeverRunsAheadOfTheClockAndShowsOncePerRun) {
    LobbyMenu* lobby = Open();
    Frames(1, Dt);
    EXPECT_EQ(lobby->Current(), Screen::Boot);
    Frames(1, Dt);
    const double t0 = Time::unscaledTimeAsDouble + 0.01; // its clock starts with the next frame
    // The splash ends the loop by setting BootShown. If it never does, the 3 s limit stops the
    // loop and the check after it fails.
    while (!GameFlow::BootShown && Time::unscaledTimeAsDouble - t0 < 3.0) {
        Frames(1, 0.01);
        const double elapsed = Time::unscaledTimeAsDouble - t0;
        if (GameFlow::BootShown) {
            // The splash may not end before 1.35 s, which is 0.15 s after its bar can first be
            // full.
            EXPECT_GE(elapsed, 1.35 - 1e-4);
        } else {
            // This is only an upper bound: at 0.6 s the bar may show at most 0.5, and it may lag
            // behind but not run ahead.
            EXPECT_LE(lobby->BootProgress(), elapsed / 1.2 + 1e-4) << elapsed;
        }
    }
    EXPECT_TRUE(GameFlow::BootShown);
    EXPECT_EQ(lobby->Current(), Screen::Main);
    // A second lobby in the run opens on the main screen.
    SceneManager::LoadScene(GameFlow::LobbyScene);
    Frames(1, Dt);
    EXPECT_EQ(LobbyMenu::Instance()->Current(), Screen::Main);
}

TEST_F(LobbyTest, TheLoadingBarShowsItsPercentRoundedHalvesToEven) {
    Open();
    GameObject* parent = GameObject::Create("bar parent");
    // The bar is placed in the rectangle of its parent, so the parent gets one before the bar is
    // built.
    parent->AddComponent<RectTransform>();
    DigitText* percent = nullptr;
    // Bar returns the fill image and hands back its percent text through the last argument, which
    // starts as null so that the next check means something.
    UiImage* fill = LobbyMenu::Bar(parent->transform(), {}, percent);
    ASSERT_NE(percent, nullptr);
    struct Row {
        float p;
        const char* text;
        float amount;
    };
    // Both fractions are exact in binary, so 62.5 and 37.5 are true halves: the first goes down to
    // the even 62, the second up to the even 38. Values outside 0 to 1 are clamped for both the
    // text and the fill.
    for (const Row& row : {Row{0.625f, "62%", 0.625f}, Row{0.375f, "38%", 0.375f}, Row{-1.0f, "0%", 0.0f},
                           Row{1.5f, "100%", 1.0f}}) {
        LobbyMenu::SetBar(*fill, percent, row.p);
        EXPECT_EQ(percent->Value(), row.text) << row.p;
        EXPECT_FLOAT_EQ(fill->fillAmount, row.amount);
    }
}

TEST_F(LobbyTest, TheSettingsButtonOpensTheOverlayAndItsClosingEscapeIsNotTheLobbys) {
    Open();
    LobbyMenu* lobby = PastBoot();
    ASSERT_EQ(lobby->Current(), Screen::Main);
    Press(lobby->SettingsButton());
    ASSERT_TRUE(SettingsMenu::IsOpen());
    // The open overlay holds the game time under its own name.
    EXPECT_TRUE(GameTime::HeldBy("settings"));
    // A single key press could be read by both the overlay and the lobby. If the lobby also acted
    // on it, the quit question would open as the settings close.
    Escape();
    EXPECT_FALSE(SettingsMenu::IsOpen());
    EXPECT_FALSE(ConfirmPopup::IsOpen()) << "the lobby did not take that Escape as its own";
    EXPECT_EQ(lobby->Current(), Screen::Main);
    // Back with the overlay open closes only the overlay.
    Press(lobby->SettingsButton());
    // Back is called directly here, without a key, so the lobby itself must notice the overlay
    // before it thinks of quitting.
    lobby->Back();
    EXPECT_FALSE(SettingsMenu::IsOpen());
    EXPECT_FALSE(ConfirmPopup::IsOpen());
}
