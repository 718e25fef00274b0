#include "Content/GameStartup.h"

#include "Engine/Audio/AudioListener.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Control/BallPath.h"
#include "Runtime/Match/BallController.h"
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
#include "Server/EmbeddedLobby.h"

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

    // A goal shakes the chase camera.
    GoalBlast::ShakeCamera = &CarCamera::ShakeForGoal;
    // The match rules dress the cars and the ball at arena creation.
    MatchManager::ApplyCarLook = [](CarController& car, const std::string& id) {
        CarLook::On(car)->Apply(id);
    };
    MatchManager::ApplyBallLook = [](BallController& ball, const std::string& id) {
        BallLook::On(ball)->Apply(id);
    };
    // Every ball turns its drawn model with its motion.
    BallController::EnsureRoll = [](GameObject& ball) { BallRoll::Ensure(ball); };
}
