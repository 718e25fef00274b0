#include "Runtime/GameStartup.h"

#include "Engine/Core/StartupHooks.h"
#include "Runtime/BallLook.h"
#include "Runtime/BallPath.h"
#include "Runtime/CarLook.h"
#include "Runtime/DeviceLog.h"
#include "Runtime/GameFlow.h"
#include "Runtime/GameSettings.h"
#include "Runtime/GameTime.h"
#include "Runtime/LaunchMode.h"
#include "Runtime/MatchManager.h"
#include "Runtime/Net/Sim.h"
#include "Runtime/PerfMode.h"

void GameStartup::Register() {
    using Stage = StartupHooks::Stage;
    // Before the first scene loads: the device log opens first, so that it hears everything after it;
    // then lite mode's restore-at-quit, then static state back to its start.
    StartupHooks::Add(Stage::BeforeSceneLoad, "DeviceLog.Boot", &DeviceLog::Boot);
    StartupHooks::Add(Stage::BeforeSceneLoad, "PerfMode.Boot", &PerfMode::Boot);
    StartupHooks::Add(Stage::BeforeSceneLoad, "GameFlow.ResetStatics", &GameFlow::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "GameTime.ResetStatics", &GameTime::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "Sim.ResetStatics", &Sim::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "BallPath.ResetStatics", &BallPath::ResetStatics);
    // After the first scene has loaded: the settings record (which also decides lite mode), then the
    // launch options.
    StartupHooks::Add(Stage::AfterSceneLoad, "GameSettings.Boot", &GameSettings::Boot);
    StartupHooks::Add(Stage::AfterSceneLoad, "LaunchMode.Boot", &LaunchMode::Boot);

    // The match rules dress the cars and the ball at arena creation.
    MatchManager::ApplyCarLook = [](CarController& car, const std::string& id) {
        CarLook::On(car)->Apply(id);
    };
    MatchManager::ApplyBallLook = [](BallController& ball, const std::string& id) {
        BallLook::On(ball)->Apply(id);
    };
}
