#include "Content/GameStartup.h"

#include "Content/ArenaScene.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Input/Input.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Control/BallPath.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/DeviceLog.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/GoalBlast.h"
#include "Runtime/Match/LaunchMode.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/PerfMode.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Net/OnlineLobby.h"
#include "Runtime/Presentation/BallLook.h"
#include "Runtime/Presentation/BallRoll.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Presentation/CarLook.h"
#include "Runtime/Screens/LobbyBackdrop.h"
#include "Server/EmbeddedLobby.h"

namespace {
MatchManager* SceneMatch() {
    return SceneManager::FindObjectOfType<MatchManager>();
}

/// The launch modes' bot match: every active car a bot, the old bot on Orange when asked, a new match.
void StartBotMatch(bool oldBotOnOrange) {
    MatchManager* match = SceneMatch();
    if (!match) return;
    for (CarController* car : SceneManager::FindObjectsOfType<CarController>()) {
        car->useBot = true;
        car->SelectInput();
        if (BotCarInput* bot = car->gameObject().GetComponent<BotCarInput>())
            bot->oldBot = oldBotOnOrange && car->team == "Orange";
    }
    match->NewMatch();
}

/// The match's debug keys: pressed in time for this frame.
bool DebugKeyPressed(char key) {
    const Key k = key == 'r' ? Key::R : key == 'h' ? Key::H : Key::Count;
    return k != Key::Count && Input::KeyPressed(k);
}
} // namespace

void GameStartup::Register() {
    using Stage = StartupHooks::Stage;
    // Pre-scene stage. The device log goes first so it records every later hook; lite mode then arms
    // its quit-time restore, and the static state of each class is reset.
    StartupHooks::Add(Stage::BeforeSceneLoad, "DeviceLog.Boot", &DeviceLog::Boot);
    StartupHooks::Add(Stage::BeforeSceneLoad, "PerfMode.Boot", &PerfMode::Boot);
    StartupHooks::Add(Stage::BeforeSceneLoad, "GameFlow.ResetStatics", &GameFlow::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "GameTime.ResetStatics", &GameTime::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "Sim.ResetStatics", &Sim::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "BallPath.ResetStatics", &BallPath::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "CarCamera.ResetShake", &CarCamera::ResetShake);
    StartupHooks::Add(Stage::BeforeSceneLoad, "UiSkin.ResetStatics", &UiSkin::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "LobbyBackdrop.ResetStatics", &LobbyBackdrop::ResetStatics);
    // The lobby client answers its callers once per frame, at the frame's start.
    StartupHooks::Add(Stage::BeforeSceneLoad, "LobbyClient.Boot", &LobbyClient::Boot);
    // Post-scene stage: load the settings (lite mode is decided there), then apply launch options.
    StartupHooks::Add(Stage::AfterSceneLoad, "GameSettings.Boot", &GameSettings::Boot);
    StartupHooks::Add(Stage::AfterSceneLoad, "LaunchMode.Boot", &LaunchMode::Boot);

    // The settings' master volume is the output's.
    GameSettings::SetMasterVolume = &AudioListener::SetVolume;
    // With no lobby server to reach, the game runs one itself on loopback; it stops at quit.
    LobbyClient::StartEmbedded = &EmbeddedLobby::Start;
    static int embeddedStop = 0;
    Application::Quitting.Unsubscribe(embeddedStop);
    embeddedStop = Application::Quitting.Subscribe(&EmbeddedLobby::Stop);
    // Quitting to the lobby scene leaves the online lobby.
    GameFlow::LeaveLobby = [] { OnlineLobby::Instance().Leave(); };

    // The lite-mode probe measures only while the scene's match is being played.
    PerfProbe::MatchPlaying = [] {
        const MatchManager* match = SceneManager::FindObjectOfType<MatchManager>();
        return match && match->CurrentPhase() == MatchManager::Phase::Playing;
    };
    // A goal shakes the chase camera.
    GoalBlast::ShakeCamera = &CarCamera::ShakeForGoal;
    // 2v2 copies the arena's cars the way the arena builds them.
    MatchManager::CloneCar = [](CarController& src, const std::string& name) {
        return ArenaScene::CloneCar(src, name.c_str());
    };
    MatchManager::KeyPressed = &DebugKeyPressed;
    // Quitting where there is no lobby to go to restarts the match in place.
    GameFlow::RestartMatch = [] {
        if (MatchManager* match = SceneMatch()) match->Restart();
    };
    // The launch modes' bot matches and the performance probe look at the scene's match rules.
    LaunchMode::MatchFound = [] { return SceneMatch() != nullptr; };
    LaunchMode::StartBotMatch = &StartBotMatch;
    PerfProbe::MatchPlaying = [] {
        const MatchManager* match = SceneMatch();
        return match && match->CurrentPhase() == MatchManager::Phase::Playing;
    };
    // The match rules dress the cars and the ball at arena creation.
    MatchManager::ApplyCarLook = [](CarController& car, const std::string& id) {
        CarLook::On(car)->Apply(id);
    };
    MatchManager::ApplyBallLook = [](BallController& ball, const std::string& id) {
        BallLook::On(ball)->Apply(id);
    };
    // Every ball turns its drawn model with its motion.
    BallController::EnsureRoll = [](GameObject& ball) { BallRoll::Ensure(ball); };
    // An arena built as the lobby's backdrop only strips itself; one loaded for play never does.
    MatchManager::BackdropLoading = &LobbyBackdrop::BuildingBackdrop;
    MatchManager::StripBackdrop = &LobbyBackdrop::Strip;
}
