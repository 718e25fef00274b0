/*
 * Scopes process-wide state to one object's lifetime: the constructor resets the log, resource,
 * cosmetics, simulation, time and physics statics before it registers, and the destructor empties
 * the callbacks and caches again. All of it is static, so two live instances would share it, and
 * the first to end would strip the other.
 */
#pragma once
// The game's start-up wiring and content, registered as the application does it and undone at the end.
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Resources.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/Cosmetics.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Screens/PauseMenu.h"

class ArenaStart {
public:
    ArenaStart() {
        Log::SetConsole(false);
        Resources::Clear();
        Cosmetics::ForgetLoaded();
        Sim::ResetStatics();
        GameTime::ResetStatics();
        GameTime::Apply();
        Physics::ResetSettings();
        // Hooks go before the two registrations, so none left by an earlier test stays beside the
        // new ones.
        StartupHooks::Clear();
        GameStartup::Register();
        ContentRegistry::Register();
    }
    ~ArenaStart() {
        MatchManager::ApplyCarLook = nullptr;
        MatchManager::ApplyBallLook = nullptr;
        MatchManager::CloneCar = nullptr;
        MatchManager::EnsureAtStart.clear();
        PauseMenu::Covered = nullptr;
        GameFlow::RestartMatch = nullptr;
        StartupHooks::Clear();
        GameTime::ResetStatics();
        Resources::Clear();
        Cosmetics::ForgetLoaded();
        Log::SetConsole(true);
    }
    // A copy's destructor would clear the shared callbacks while the first object still needs
    // them.
    ArenaStart(const ArenaStart&) = delete;
    ArenaStart& operator=(const ArenaStart&) = delete;

    /// A car at rest at a place and heading with the given boost.
    static void Place(CarController& car, Vector3 at, float yaw, float boost) {
        car.ResetTo(at, Quaternion::Euler(0, yaw, 0));
        car.boost = boost;
        Physics::SyncTransforms();
    }
};
