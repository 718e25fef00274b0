#include "Runtime/GameStartup.h"

#include "Engine/Core/StartupHooks.h"
#include "Runtime/GameSettings.h"
#include "Runtime/GameTime.h"
#include "Runtime/Net/Sim.h"

void GameStartup::Register() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    using Stage = StartupHooks::Stage;
    // Before the first scene loads: static state back to its start.
    StartupHooks::Add(Stage::BeforeSceneLoad, "Sim.ResetStatics", &Sim::ResetStatics);
    StartupHooks::Add(Stage::BeforeSceneLoad, "GameTime.ResetStatics", &GameTime::ResetStatics);
    // After the first scene has loaded: the settings record (which also decides lite mode).
    StartupHooks::Add(Stage::AfterSceneLoad, "GameSettings.Boot", &GameSettings::Boot);
}
