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
#include "Runtime/Control/TouchControls.h"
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
#include "Runtime/Net/LobbyRendezvous.h"
#include "Runtime/Net/NetLaunch.h"
#include "Runtime/Net/NetLink.h"
#include "Runtime/Net/NetSim.h"
#include "Runtime/Net/OnlineLobby.h"
#include "Runtime/Net/OnlineScreen.h"
#include "Runtime/Net/RoomScreen.h"
#include "Runtime/Presentation/BallLook.h"
#include "Runtime/Presentation/BallRoll.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Presentation/CarLook.h"
#include "Runtime/Screens/SettingsMenu.h"
#include "Runtime/Screens/LobbyBackdrop.h"
#include "Runtime/Screens/LobbyMenu.h"
#include "Runtime/Screens/MatchHud.h"
#include "Runtime/Screens/PauseMenu.h"
#include "Runtime/Screens/ResultsScreen.h"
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
    StartupHooks::Add(Stage::BeforeSceneLoad, "SettingsMenu.ResetStatics", &SettingsMenu::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "LobbyBackdrop.ResetStatics", &LobbyBackdrop::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "NetLaunch.ResetStatics", &NetLaunch::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "OnlineScreen.ResetStatics", &OnlineScreen::ResetStatics);
    // The lobby client answers its callers once per frame, at the frame's start.
    StartupHooks::Add(Stage::BeforeSceneLoad, "LobbyClient.Boot", &LobbyClient::Boot);
    // Post-scene stage: load the settings (lite mode is decided there), then apply launch options.
    StartupHooks::Add(Stage::AfterSceneLoad, "GameSettings.Boot", &GameSettings::Boot);
    StartupHooks::Add(Stage::AfterSceneLoad, "LaunchMode.Boot", &LaunchMode::Boot);
    StartupHooks::Add(Stage::AfterSceneLoad, "NetLaunch.Boot", &NetLaunch::Boot);
    // The one settings overlay, kept across scene loads; it reads the record loaded just above.
    StartupHooks::Add(Stage::AfterSceneLoad, "SettingsMenu.Boot", &SettingsMenu::Boot);

    // The settings' master volume is the output's.
    GameSettings::SetMasterVolume = &AudioListener::SetVolume;
    // With no lobby server to reach, the game runs one itself on loopback; it stops at quit.
    LobbyClient::StartEmbedded = &EmbeddedLobby::Start;
    static int embeddedStop = 0;
    Application::Quitting.Unsubscribe(embeddedStop);
    embeddedStop = Application::Quitting.Subscribe(&EmbeddedLobby::Stop);
    // Quitting to the lobby scene leaves the online lobby.
    GameFlow::LeaveLobby = [] { OnlineLobby::Instance().Leave(); };
    // Online play: the session ends when the player quits to the lobby; the match rules ask it whether
    // it runs, which team this device drives and for the room once an online match is over.
    GameFlow::StopNet = [](const std::string& why) {
        if (NetSim* sim = NetSim::Instance()) sim->StopNet(why);
    };
    MatchManager::OnlineActive = [] {
        const NetSim* sim = NetSim::Instance();
        return sim && sim->On();
    };
    MatchManager::OnlineLocalTeam = []() -> std::string {
        const NetSim* sim = NetSim::Instance();
        const CarController* car = sim ? sim->MyCar() : nullptr;
        return car ? car->team : "";
    };
    MatchManager::RequestRoom = [] {
        if (NetSim* sim = NetSim::Instance()) sim->RequestRoom();
    };
    // REMATCH in an online match takes everyone back to the room.
    ResultsScreen::BackToRoom = [] {
        if (NetSim* sim = NetSim::Instance()) sim->BackToRoom();
    };
    // The lobby's ONLINE layer is the online screen; a room it opens is hosted once the arena stands.
    LobbyMenu::BuildOnline = [](Transform& layer, std::function<void()> back) {
        OnlineScreen::Build(layer, std::move(back));
    };
    LobbyMenu::OnlineLastMessage = []() -> std::string& { return OnlineScreen::LastMessage; };
    LobbyMenu::ShowOnlinePending = [] {
        if (OnlineScreen* screen = OnlineScreen::Instance()) screen->ShowPending();
    };
    LobbyMenu::HostOnlineInArena = &NetLaunch::HostOnlineInArena;
    // Online rooms are found through the lobby service the game signs in to.
    NetLink::Rendezvous = []() -> RelayRendezvous* { return &LobbyRendezvous::Shared(); };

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
    // Every overlay a match needs is made as it starts. The touch controls follow the chase camera's
    // car and stay hidden in the bot-only launch modes.
    MatchManager::EnsureAtStart = {&TouchControls::Ensure, &MatchHud::Ensure, &PauseMenu::Ensure,
                                   &ResultsScreen::Ensure, &RoomScreen::Ensure};
    // The online room covers the match: the pause menu stays shut under it, Escape included.
    PauseMenu::Covered = &RoomScreen::OpenNow;
    TouchControls::FindChaseCamera = []() -> Component* {
        return SceneManager::FindObjectOfType<CarCamera>();
    };
    TouchControls::CameraCar = [](Component& c) -> CarController* {
        auto* cam = dynamic_cast<CarCamera*>(&c);
        return cam ? cam->car.Get() : nullptr;
    };
    LaunchMode::HideTouch = [] {
        if (TouchControls* touch = TouchControls::Instance()) touch->SetVisible(false);
    };
}
