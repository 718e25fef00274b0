#pragma once
// The lobby as the game starts it: the game's start-up list, the content's scenes and resources, the
// "Lobby" scene loaded first, on a 1920x1080 display with the input layer installed.
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Screens/LobbyBackdrop.h"
#include "Runtime/Screens/LobbyMenu.h"
#include "Runtime/Screens/LobbyStage.h"
#include "Tests/Runtime/Match/ServiceTest.h"

#include <functional>
#include <optional>

/// The game's start-up list and content registered and the first start-up stage run, as main() does
/// before the first scene; every hook it set is cleared again at the end.
struct GameStart {
    GameStart() {
        Log::SetConsole(false);
        Display::Reset();
        Display::SetSize(1920, 1080);
        Input::Install();
        StartupHooks::Clear();
        GameStartup::Register();
        ContentRegistry::Register();
        StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
        GameTime::Apply();
    }
    ~GameStart() {
        SceneManager::Shutdown();
        StartupHooks::Clear();
        MatchManager::ApplyCarLook = nullptr;
        MatchManager::ApplyBallLook = nullptr;
        MatchManager::BackdropLoading = nullptr;
        MatchManager::StripBackdrop = nullptr;
        LobbyClient::StartEmbedded = nullptr;
        GameFlow::LeaveLobby = nullptr;
        LobbyMenu::BuildOnline = nullptr;
        LobbyMenu::OnlineLastMessage = nullptr;
        LobbyMenu::ShowOnlinePending = nullptr;
        LobbyMenu::HostOnlineInArena = nullptr;
        GameFlow::ResetStatics();
        LobbyBackdrop::ResetStatics();
        GameSettings::Unload();
        UiSkin::ResetStatics();
        Cosmetics::ForgetLoaded();
        Display::Reset();
        Log::SetConsole(true);
    }
    GameStart(const GameStart&) = delete;
    GameStart& operator=(const GameStart&) = delete;
};

class LobbyTest : public ServiceTest {
protected:
    static constexpr double Dt = 1.0 / 60.0;

    void SetUp() override {
        ServiceTest::SetUp();
        start.emplace();
    }
    void TearDown() override {
        start.reset();
        ServiceTest::TearDown();
    }
    static LobbyMenu* StartFromCard(int card);
    /// The first scene and the start-up stage after it, as main() runs them.
    static LobbyMenu* Open() {
        SceneManager::LoadScene(GameFlow::LobbyScene);
        StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
        return LobbyMenu::Instance();
    }
    /// Frames until the lobby shows something other than the splash (at most 5 s).
    static LobbyMenu* PastBoot() {
        for (int i = 0; i < 300; ++i) {
            LobbyMenu* m = LobbyMenu::Instance();
            if (m && m->Current() != LobbyMenu::Screen::Boot && Time::frameCount > 1) return m;
            Frames(1, Dt);
        }
        return LobbyMenu::Instance();
    }
    /// Frames until done() holds (at most 5 s); whether it did.
    static bool FramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            if (done()) return true;
            Frames(1, Dt);
        }
        return done();
    }
    /// The arena for play stands alone: the lobby and its backdrop are gone.
    static bool InMatch() {
        return !SceneManager::GetSceneByName(GameFlow::LobbyScene) && ScenesNamed(GameFlow::ArenaScene) == 1 &&
               SceneManager::FindObjectOfType<MatchManager>() != nullptr;
    }
    static void Press(::Button* b) {
        ASSERT_NE(b, nullptr);
        b->InvokeClick();
    }
    /// Escape goes down before the next frame and up after it.
    static void Escape() {
        Input::Devices().keyboard.Set(Key::Escape, true);
        Frames(1, Dt);
        Input::Devices().keyboard.Set(Key::Escape, false);
        Frames(1, Dt);
    }
    std::optional<GameStart> start;

    static int ScenesNamed(const char* name) {
        int n = 0;
        for (Scene* s : SceneManager::LoadedScenes())
            n += s->Name() == name;
        return n;
    }
};
