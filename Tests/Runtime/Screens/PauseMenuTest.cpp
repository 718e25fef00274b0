/*
 * Runs the pause menu inside a live arena: taps, keys and pad presses go in through the input
 * devices, frames are stepped, and the tests read back the menu, the match clock, the game time
 * holds and the loaded scenes. Queued or written input takes effect when a frame runs, while
 * direct calls such as Open() and InvokeClick() are checked straight after the call. The tests
 * lean on static state (named GameTime holds, the Sim flags, the online hook, the scene builders),
 * so what a test switches on decides what the menu may do. Several tests put other screens on top
 * of the menu, and there the order in which Escape is handed out matters.
 */
#include "Engine/UI/Canvas.h"
#include "Engine/UI/UiImage.h"
#include "Tests/Runtime/Screens/MatchScreensFixture.h"

#include <string>
#include <vector>

namespace {
using Phase = MatchManager::Phase;

// Screen points (pixels on the 1920x1080 display) of the buttons a player taps.
const Vector2 PauseAt = ArenaScreens::FromTopLeft(PauseMenu::PauseBtnPos);
const Vector2 ViewAt = ArenaScreens::FromTopLeft(PauseMenu::ViewBtnPos);
// The four panel buttons share x 0 and differ by their BtnY entry: 0 resume, 1 restart, 2
// settings, 3 quit. If that order changes, these points must change with it, or a tap lands on
// another button.
const Vector2 ResumeAt = ArenaScreens::ToScreen({0.0f, PauseMenu::BtnY[0]});
const Vector2 RestartAt = ArenaScreens::ToScreen({0.0f, PauseMenu::BtnY[1]});
const Vector2 SettingsAt = ArenaScreens::ToScreen({0.0f, PauseMenu::BtnY[2]});
const Vector2 QuitAt = ArenaScreens::ToScreen({0.0f, PauseMenu::BtnY[3]});
const Vector2 YesAt = ArenaScreens::ToScreen(ConfirmPopup::YesPos);
const Vector2 NoAt = ArenaScreens::ToScreen(ConfirmPopup::NoPos);

// Writes Start on the first gamepad and plugs one in when the list is empty. This sets device
// state and runs no frame, so the caller steps one for the menu to notice. Start stays down until
// PressStart(false) is called.
void PressStart(bool down) {
    std::vector<Gamepad>& pads = Input::Devices().gamepads;
    if (pads.empty()) {
        pads.emplace_back();
        pads[0].deviceId = 7;
    }
    pads[0].Write(GamepadControl::Start, {down ? 1.0f : 0.0f, 0.0f});
}
} // namespace

TEST_F(MatchScreensTest, TheMatchEnsuresOnePauseMenuWithItsNamedTree) {
    ArenaScreens& a = Arena();
    ASSERT_NE(a.pause, nullptr);
    EXPECT_EQ(a.pause->gameObject().Name(), "PAUSE_MENU");
    // Ensure() on top of an existing menu must keep that one, which the count of 1 on the next
    // line checks.
    PauseMenu::Ensure();
    EXPECT_EQ(SceneManager::FindObjectsOfType<PauseMenu>().size(), 1u);
    EXPECT_EQ(GameObject::Find("PAUSE_CANVAS")->GetComponent<Canvas>()->sortingOrder, 30);
    EXPECT_EQ(a.pause->PauseButton()->gameObject().Name(), "BTN PAUSE");
    EXPECT_EQ(a.pause->ViewButton()->gameObject().Name(), "BTN VIEW");
    EXPECT_EQ(a.pause->PauseButton()->transform().SiblingIndex(), 1) << "drawn above the view button";
    EXPECT_NE(GameObject::FindPath("PAUSE_MENU/PAUSE_CANVAS/SAFE_AREA/BTN PAUSE/icon_pause_white"), nullptr);
    EXPECT_EQ(a.pause->ViewIcon()->sprite->name, "icon_camera_white");
    EXPECT_EQ(a.pause->ResumeButton()->gameObject().Name(), "BTN label_resume");
    EXPECT_EQ(a.pause->RestartButton()->gameObject().Name(), "BTN label_restart");
    EXPECT_EQ(a.pause->SettingsButton()->gameObject().Name(), "BTN label_settings");
    EXPECT_EQ(a.pause->QuitButton()->gameObject().Name(), "BTN label_quit_to_lobby");
    EXPECT_FALSE(a.pause->IsOpen());
    EXPECT_TRUE(a.pause->ButtonVisible());
    // The panel's buttons were read above, so they exist already: a null here means the panel is
    // inactive. GameObject::FindPath passes over inactive objects, and later tests use the same
    // lookup to ask whether something is shown.
    EXPECT_EQ(GameObject::FindPath("PAUSE_MENU/PAUSE_CANVAS/MENU"), nullptr) << "the panel starts hidden";
}

TEST_F(MatchScreensTest, OpeningHoldsGameTimeAndEveryWayOutLetsGo) {
    ArenaScreens& a = Arena();
    // Without a lobby to go to the quit restarts the match in place, so the menu stays to open again.
    SceneManager::UnregisterBuilder(GameFlow::LobbyScene);
    // One way out of the open menu: how labels a failure, close performs it. The cases share one
    // arena, so each must leave the menu shut and the pause button tappable for the next.
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"RESUME", [] { ArenaScreens::TapAt(ResumeAt); }},
        {"RESTART", [] { ArenaScreens::TapAt(RestartAt); }},
        {"Escape", [] { ArenaScreens::Press(Key::Escape); }},
        {"YES to the quit question",
         [] {
             // Leaving takes two taps, the first to raise the question and the second to answer
             // it.
             ArenaScreens::TapAt(QuitAt);
             ArenaScreens::TapAt(YesAt);
         }},
    };
    for (const Case& c : cases) {
        ArenaScreens::TapAt(PauseAt);
        ASSERT_TRUE(a.pause->IsOpen()) << c.how;
        EXPECT_TRUE(GameTime::HeldBy("pause")) << c.how;
        EXPECT_EQ(Time::timeScale, 0.0f) << c.how;
        // Compared exactly, without a tolerance: at timeScale 0 thirty frames must take nothing at
        // all off the match clock.
        const float clock = a.match->TimeLeft();
        ArenaScreens::Frames(30);
        EXPECT_EQ(a.match->TimeLeft(), clock) << c.how << ": the match stands still";
        c.close();
        EXPECT_FALSE(a.pause->IsOpen()) << c.how;
        // Paused() asks about holds in general, so a hold left under a name other than "pause"
        // would fail here too.
        EXPECT_FALSE(GameTime::Paused()) << c.how;
        EXPECT_EQ(GameObject::FindPath("PAUSE_MENU/PAUSE_CANVAS/MENU"), nullptr) << c.how;
    }
}

TEST_F(MatchScreensTest, RestartStartsANewMatchAndInSoloFreePlayKicksOffAgain) {
    ArenaScreens& a = Arena();
    // The match starts from 2:3, so a sum of 0 after the restart shows that both scores were
    // cleared.
    a.Playing(2, 3, 40.0f);
    a.pause->Open();
    a.pause->RestartButton()->InvokeClick();
    EXPECT_EQ(a.match->CurrentPhase(), Phase::Countdown);
    EXPECT_EQ(a.match->BlueScore() + a.match->OrangeScore(), 0);

    // RESTART depends on the mode. A normal match goes back to Countdown at 0:0; solo free play
    // returns to FreePlay, stays solo and has no countdown to wait for.
    a.match->StartFreePlayMode();
    a.match->Goal("Orange");
    a.pause->Open();
    a.pause->RestartButton()->InvokeClick();
    EXPECT_EQ(a.match->CurrentPhase(), Phase::FreePlay);
    EXPECT_TRUE(a.match->Solo());
    EXPECT_FALSE(GameTime::Paused());
}

TEST_F(MatchScreensTest, OnlineTheMenuHidesRestartAndAnOutsideSteppedWorldIsNeverHeld) {
    ArenaScreens& a = Arena();
    MatchManager::OnlineActive = [] { return true; };
    // External marks a world stepped from outside. The menu then opens without taking a hold, so
    // timeScale stays above 0 behind it.
    Sim::External = true;
    a.pause->Open();
    EXPECT_TRUE(a.pause->IsOpen());
    EXPECT_FALSE(a.pause->RestartButton()->gameObject().ActiveSelf());
    EXPECT_TRUE(a.pause->ResumeButton()->gameObject().ActiveSelf());
    EXPECT_TRUE(a.pause->SettingsButton()->gameObject().ActiveSelf());
    EXPECT_TRUE(a.pause->QuitButton()->gameObject().ActiveSelf());
    EXPECT_FALSE(GameTime::Paused());
    EXPECT_GT(Time::timeScale, 0.0f);
    a.pause->Close();

    // Both statics go back before the second Open(). RESTART's visibility and the hold are decided
    // anew on opening, so the same menu object now shows the button and stops time.
    MatchManager::OnlineActive = nullptr;
    Sim::External = false;
    a.pause->Open();
    EXPECT_TRUE(a.pause->RestartButton()->gameObject().ActiveSelf()) << "offline it is back";
    EXPECT_TRUE(GameTime::HeldBy("pause"));
}

TEST_F(MatchScreensTest, TheSettingsOpenOverTheMenuAndGoWithIt) {
    ArenaScreens& a = Arena();
    ArenaScreens::TapAt(PauseAt);
    ArenaScreens::TapAt(SettingsAt);
    EXPECT_TRUE(SettingsMenu::IsOpen());
    EXPECT_TRUE(a.pause->IsOpen()) << "the menu stays beneath";
    EXPECT_TRUE(GameTime::HeldBy("settings"));
    // Unlike SettingsMenu::Toggle(), which closes an open overlay, OpenSettings() leaves it open.
    a.pause->OpenSettings();
    EXPECT_TRUE(SettingsMenu::IsOpen()) << "a second press does not close them";

    // The Escape that closes the overlay is not the menu's.
    ArenaScreens::Press(Key::Escape);
    EXPECT_FALSE(SettingsMenu::IsOpen());
    EXPECT_TRUE(a.pause->IsOpen());
    // Nor is an Escape in the frame in which the overlay's back button closed it.
    a.pause->OpenSettings();
    ArenaScreens::Frame();
    Input::QueuePointerEvent({0, PointerPhase::Down, PauseAt}); // the overlay's back button lies on top
    ArenaScreens::Frame();
    Input::QueuePointerEvent({0, PointerPhase::Up, PauseAt});
    // The release that closes the overlay and the Escape arrive in one frame. Asking whether the
    // overlay is open would not be enough, as it may be shut already when the menu looks.
    // ClosedFrame() records the frame of the close, and an Escape belongs to the menu from the
    // next frame on.
    Input::Devices().keyboard.Set(Key::Escape, true);
    ArenaScreens::Frame();
    Input::Devices().keyboard.Set(Key::Escape, false);
    EXPECT_FALSE(SettingsMenu::IsOpen());
    EXPECT_EQ(SettingsMenu::ClosedFrame(), Time::frameCount);
    EXPECT_TRUE(a.pause->IsOpen()) << "in the frame the overlay closed in";
    ArenaScreens::Frame();
    ArenaScreens::Press(Key::Escape);
    EXPECT_FALSE(a.pause->IsOpen()) << "a later Escape is the menu's";

    a.pause->Open();
    a.pause->OpenSettings();
    // Two holds are in force here, "pause" and "settings". This one call must release both, or
    // game time would stay frozen with no screen left to free it.
    a.pause->Close();
    EXPECT_FALSE(SettingsMenu::IsOpen()) << "closing the menu closes the overlay first";
    EXPECT_FALSE(GameTime::Paused());
}

TEST_F(MatchScreensTest, EscapeAndStartToggleButTheQuestionOnTopTakesEscapeFirst) {
    ArenaScreens& a = Arena();
    ArenaScreens::Press(Key::Escape);
    EXPECT_TRUE(a.pause->IsOpen());
    PressStart(true);
    ArenaScreens::Frames(3);
    EXPECT_FALSE(a.pause->IsOpen()) << "Start toggles once per press";
    // The release gets a frame before Start goes down again, so the second press is a separate one
    // and opens the menu.
    PressStart(false);
    ArenaScreens::Frame();
    PressStart(true);
    ArenaScreens::Frame();
    EXPECT_TRUE(a.pause->IsOpen());
    PressStart(false);
    ArenaScreens::Frame();

    ArenaScreens::TapAt(QuitAt);
    ASSERT_TRUE(ConfirmPopup::IsOpen());
    EXPECT_EQ(ConfirmPopup::Instance()->QuestionShown(), "label_q_quit_match");
    // Escape goes to the topmost screen and is used up there: the question closes, while the menu
    // and its hold remain.
    ArenaScreens::Press(Key::Escape);
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    EXPECT_TRUE(a.pause->IsOpen()) << "the menu stays under the question";
    EXPECT_TRUE(GameTime::HeldBy("pause"));

    ArenaScreens::TapAt(QuitAt);
    PressStart(true);
    ArenaScreens::Frame();
    PressStart(false);
    ArenaScreens::Frame();
    EXPECT_TRUE(a.pause->IsOpen()) << "Start cannot slip the menu from under the question";
    ArenaScreens::TapAt(NoAt);
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    EXPECT_TRUE(a.pause->IsOpen()) << "NO only closes the question";
    ArenaScreens::Press(Key::Escape);
    EXPECT_FALSE(a.pause->IsOpen());
}

TEST_F(MatchScreensTest, TheApplicationPauseOpensTheMenuOnlyInAMatchThatIsNotOver) {
    ArenaScreens& a = Arena();
    // False reports the return to the app and true the leaving of it; only true may open the menu.
    Application::Paused.Raise(false);
    EXPECT_FALSE(a.pause->IsOpen());
    Application::Paused.Raise(true);
    EXPECT_TRUE(a.pause->IsOpen());
    EXPECT_TRUE(GameTime::HeldBy("pause"));
    Application::Paused.Raise(false);
    EXPECT_TRUE(a.pause->IsOpen()) << "coming back leaves the menu up";
    a.pause->Close();

    // No frame has run since the end, so the results are still waiting out their delay. It is the
    // ended match, not an open results screen, that keeps the menu shut.
    ASSERT_TRUE(a.EndWith(1, 0));
    Application::Paused.Raise(true);
    EXPECT_FALSE(a.pause->IsOpen()) << "ended";
}

TEST_F(MatchScreensTest, TheMenuNeverOpensOverTheResultsAndItsRoundButtonsAreAway) {
    ArenaScreens& a = Arena();
    ASSERT_TRUE(a.EndWith(1, 0));
    ArenaScreens::FramesUntil([&] { return a.results->IsOpen(); }, 200);
    ASSERT_TRUE(a.results->IsOpen());
    EXPECT_FALSE(a.pause->ButtonVisible());
    EXPECT_EQ(GameObject::FindPath("PAUSE_MENU/PAUSE_CANVAS/SAFE_AREA/BTN VIEW"), nullptr);
    // Toggle() and Escape are separate routes into the menu, and both must be refused while the
    // results are up.
    a.pause->Toggle();
    EXPECT_FALSE(a.pause->IsOpen());
    ArenaScreens::Press(Key::Escape);
    EXPECT_FALSE(a.pause->IsOpen());
    a.match->FreePlay(); // the phase leaves Ended: the results close
    ArenaScreens::Frame();
    EXPECT_FALSE(a.results->IsOpen());
    EXPECT_TRUE(a.pause->ButtonVisible());
    a.pause->Toggle();
    EXPECT_TRUE(a.pause->IsOpen());
}

TEST_F(MatchScreensTest, AMenuGoneWhileOpenLetsGoOfItsHold) {
    ArenaScreens& a = Arena();
    a.pause->Open();
    ASSERT_TRUE(GameTime::HeldBy("pause"));
    GameTime::Hold("other", true);
    // The frame lets the destruction run. The menu has to drop its hold on the way out, since
    // nothing else would release "pause" and timeScale would stay 0.
    GameObject::Destroy(&a.pause->gameObject());
    ArenaScreens::Frame();
    EXPECT_FALSE(GameTime::HeldBy("pause"));
    EXPECT_TRUE(GameTime::HeldBy("other")) << "only its own";
    EXPECT_EQ(PauseMenu::Instance(), nullptr);
    // A handler still subscribed would now run on a destroyed menu; getting through the call is
    // the check.
    Application::Paused.Raise(true); // into nobody
}

TEST_F(MatchScreensTest, TheViewButtonAndVFlipTheCameraDistanceAndItsIcon) {
    ArenaScreens& a = Arena();
    ASSERT_FALSE(GameSettings::D().closeCam);
    ArenaScreens::TapAt(ViewAt);
    EXPECT_TRUE(GameSettings::D().closeCam);
    EXPECT_EQ(a.pause->ViewIcon()->sprite->name, "icon_camera_neon");
    EXPECT_FALSE(a.pause->IsOpen()) << "the tap was the view button's";
    ArenaScreens::Press(Key::V);
    EXPECT_FALSE(GameSettings::D().closeCam);
    EXPECT_EQ(a.pause->ViewIcon()->sprite->name, "icon_camera_white");
    EXPECT_FALSE(GameSettings::Load().closeCam) << "saved";
}

TEST_F(MatchScreensTest, WithoutAMatchTheMenuStillOpensAndClosesButTheAppPauseLeavesItShut) {
    // Arena() is not used here, so the display, the input and a scene without a match are set up
    // by hand, and the last two lines take the scene and the display down again.
    Display::SetSize(1920, 1080);
    Input::Install();
    SceneManager::CreateScene("Bare");
    auto* menu = GameObject::Create("PAUSE_MENU")->AddComponent<PauseMenu>();
    ArenaScreens::Frame();
    Application::Paused.Raise(true);
    EXPECT_FALSE(menu->IsOpen());
    menu->Toggle();
    EXPECT_TRUE(menu->IsOpen());
    menu->RestartButton()->InvokeClick();
    EXPECT_FALSE(menu->IsOpen()) << "RESTART only closes";
    EXPECT_FALSE(GameTime::Paused());
    SceneManager::Shutdown();
    Display::Reset();
}

TEST_F(MatchScreensTest, YesToTheQuitQuestionLeavesForTheLobbyAtTheEndOfTheFrame) {
    Arena();
    // Quits is a running static count, so the test compares against its value from before instead
    // of expecting 1.
    const int quits = GameFlow::Quits;
    ArenaScreens::TapAt(PauseAt);
    ArenaScreens::TapAt(QuitAt);
    ASSERT_TRUE(ConfirmPopup::IsOpen());
    // The YES press, then its release: the click runs inside the event system's dispatch.
    Input::QueuePointerEvent({0, PointerPhase::Down, YesAt});
    ArenaScreens::Frame();
    Input::QueuePointerEvent({0, PointerPhase::Up, YesAt});
    bool arenaDuringClick = false;
    // The render stage comes after the click in the same frame but before the frame's end. Seeing
    // the count raised and the arena still loaded proves that the quit is deferred; unloading at
    // once would destroy the button while its click is still running.
    const int hook = FrameLoop::AddHook(FrameLoop::Stage::Render, [&](float) {
        arenaDuringClick =
            SceneManager::GetSceneByName(ArenaScene::Name) != nullptr && GameFlow::Quits == quits + 1;
    });
    ArenaScreens::Frame();
    // The hook refers to locals of this test and must be gone before they are.
    FrameLoop::RemoveHook(hook);
    EXPECT_TRUE(arenaDuringClick) << "the arena stood until the frame's end";
    EXPECT_EQ(GameFlow::Quits, quits + 1);
    ASSERT_NE(SceneManager::ActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), GameFlow::LobbyScene);
    EXPECT_EQ(SceneManager::GetSceneByName(ArenaScene::Name), nullptr);
    EXPECT_EQ(PauseMenu::Instance(), nullptr);
    EXPECT_EQ(MatchHud::Instance(), nullptr);
    EXPECT_EQ(ResultsScreen::Instance(), nullptr);
    EXPECT_FALSE(ConfirmPopup::IsOpen());
    EXPECT_FALSE(GameTime::Paused());
    ArenaScreens::Frames(3);
    Application::Paused.Raise(true); // nobody left to answer
    EXPECT_FALSE(GameTime::Paused());
}

TEST_F(MatchScreensTest, WithoutALobbySceneTheQuitRestartsTheMatchInPlace) {
    ArenaScreens& a = Arena();
    SceneManager::UnregisterBuilder(GameFlow::LobbyScene); // a build without the lobby
    LogCapture log;
    a.Playing(1, 2, 50.0f);
    a.pause->Open();
    a.pause->QuitButton()->InvokeClick();
    ConfirmPopup::Instance()->YesButton()->InvokeClick();
    ArenaScreens::Frame();
    EXPECT_EQ(a.match->CurrentPhase(), Phase::Countdown);
    EXPECT_EQ(a.match->BlueScore() + a.match->OrangeScore(), 0);
    EXPECT_FALSE(a.pause->IsOpen());
    EXPECT_FALSE(GameTime::Paused());
    bool logged = false;
    // The whole line is compared, so a change to the wording of that log message has to be made
    // here as well.
    for (const auto& l : log.lines)
        logged = logged || l.text == "FLOW quit to lobby: no Lobby scene in the build, new match instead";
    EXPECT_TRUE(logged);
}
