#pragma once
// The arena as the game starts it (its start-up wiring, content and drawn skin), on a 1920x1080 display
// with the input layer installed, so that the HUD, pause menu and results screen are the ones the match
// itself ensures at its start. Frames run on the test clock.
#include "Content/ArenaScene.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/RectTransform.h"
#include "Runtime/Control/TouchControls.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Screens/ConfirmPopup.h"
#include "Runtime/Screens/MatchHud.h"
#include "Runtime/Screens/PauseMenu.h"
#include "Runtime/Screens/ResultsScreen.h"
#include "Runtime/Screens/SettingsMenu.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"
#include "Tests/TestSupport.h"

#include <functional>
#include <optional>

class ArenaScreens {
public:
    /// Loads the arena with the given team size and runs its first frame (the match's Start).
    explicit ArenaScreens(int teamSize = 1) {
        Display::Reset();
        Display::SetSize(1920, 1080);
        Input::Install();
        GameSettings::D() = GameSettings::Data{};
        GameFlow::Next = GameFlow::Mode::OneVsBot;
        GameFlow::TeamSize = teamSize;
        SceneManager::LoadScene(ArenaScene::Name);
        Frame();
        match = SceneManager::FindObjectOfType<MatchManager>();
        hud = MatchHud::Instance();
        pause = PauseMenu::Instance();
        results = ResultsScreen::Instance();
    }
    ~ArenaScreens() {
        SceneManager::Shutdown();
        MatchManager::OnlineActive = nullptr;
        MatchManager::OnlineLocalTeam = nullptr;
        ResultsScreen::BackToRoom = nullptr;
        SettingsMenu::ResetStatics();
        TouchControls::FingerSeen = false;
        Sim::ResetStatics();
        GameFlow::TeamSize = 1;
        GameSettings::D() = GameSettings::Data{};
        Display::Reset();
    }
    ArenaScreens(const ArenaScreens&) = delete;
    ArenaScreens& operator=(const ArenaScreens&) = delete;

    static void Frame(double dt = 1.0 / 60.0) { FrameLoop::Frame(dt); }
    static void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            FrameLoop::Frame(dt);
    }
    /// Frames until done holds; the frames run, or -1 when it never did within limit.
    static int FramesUntil(const std::function<bool()>& done, int limit, double dt = 1.0 / 60.0) {
        for (int i = 1; i <= limit; ++i) {
            FrameLoop::Frame(dt);
            if (done()) return i;
        }
        return -1;
    }
    /// A key held for one frame, then let go over the next.
    static void Press(Key k) {
        Input::Devices().keyboard.Set(k, true);
        Frame();
        Input::Devices().keyboard.Set(k, false);
        Frame();
    }
    /// The match jumped to its playing phase with the given scores and seconds left on the clock.
    void Playing(int blue, int orange, float timeLeft, bool overtime = false) const {
        MatchManager::State s = match->Save();
        s.phase = MatchManager::Phase::Playing;
        s.blue = blue;
        s.orange = orange;
        s.timeLeft = timeLeft;
        s.overtime = overtime;
        s.freePlay = false;
        s.phaseTimer = 0.0f;
        s.waitingForFloor = false;
        match->Load(s);
        // The ball at rest on its spot, so that the clock's end is not put off by a ball in the air.
        if (match->ball) match->ball->ResetBall();
    }
    /// Plays on from a near-empty clock until the match has ended.
    bool EndWith(int blue, int orange) const {
        Playing(blue, orange, 0.02f);
        return FramesUntil([this] { return match->CurrentPhase() == MatchManager::Phase::Ended; }, 20) > 0;
    }
    /// Canvas units from the screen's centre to pixels on the 1920x1080 display.
    static Vector2 ToScreen(Vector2 canvas) { return {960.0f + canvas.x, 540.0f + canvas.y}; }
    /// Canvas units from the screen's top-left corner to pixels.
    static Vector2 FromTopLeft(Vector2 canvas) { return {canvas.x, 1080.0f + canvas.y}; }
    /// A real tap through the event system: down in one frame, up in the next.
    static void TapAt(Vector2 screen) {
        Input::QueuePointerEvent({0, PointerPhase::Down, screen});
        Frame();
        Input::QueuePointerEvent({0, PointerPhase::Up, screen});
        Frame();
    }

    TempDataDir data;
    ArenaStart start;
    MatchManager* match = nullptr;
    MatchHud* hud = nullptr;
    PauseMenu* pause = nullptr;
    ResultsScreen* results = nullptr;
};

/// Engine state reset around each test, the arena made on demand.
class MatchScreensTest : public EngineTest {
protected:
    void TearDown() override {
        arena.reset();
        EngineTest::TearDown();
    }
    ArenaScreens& Arena(int teamSize = 1) {
        arena.emplace(teamSize);
        return *arena;
    }
    std::optional<ArenaScreens> arena;
};
