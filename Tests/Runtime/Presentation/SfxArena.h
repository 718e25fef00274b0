/*
 * Brings up the arena with sound rendered offline and gives tests the director and both cars.
 * SetUp resets shared state and registers the content, a test then calls Load, and TearDown closes
 * the audio device before the scenes go.
 */
#pragma once
// The arena as the game starts it, with its sound director, for the sound tests.
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Presentation/CarCamera.h"
#include "Runtime/Presentation/SfxDirector.h"
#include "Tests/Runtime/Match/ServiceTest.h"

class SfxArena : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Log::SetConsole(false);
        Sim::ResetStatics();
        GameTime::Apply();
        Physics::ResetSettings();
        CarCamera::ResetShake();
        // Hooks are emptied before start-up registers its own, so none from an earlier test remain
        // beside them.
        StartupHooks::Clear();
        GameStartup::Register();
        ContentRegistry::Register();
        AudioDevice::StartOffline(48000);
    }
    void TearDown() override {
        AudioDevice::Close();
        SceneManager::Shutdown();
        StartupHooks::Clear();
        // These looks are static and would otherwise carry over into the next test.
        MatchManager::ApplyCarLook = nullptr;
        MatchManager::ApplyBallLook = nullptr;
        Log::SetConsole(true);
        ServiceTest::TearDown();
    }
    /// Loads the arena and runs its first frame, so the director has started.
    SfxDirector* Load() {
        SceneManager::LoadScene(ArenaScene::Name);
        Frames(1);
        sfx = SfxDirector::Instance();
        if (GameObject* b = GameObject::Find("Car_Blue")) blue = b->GetComponent<CarController>();
        if (GameObject* o = GameObject::Find("Car_Orange")) orange = o->GetComponent<CarController>();
        return sfx;
    }
    /// The voice the last one-shot went to.
    const SfxDirector::Voice& Last() const {
        // Adding n before the modulo keeps the index from going negative: with 10 voices and the
        // next one 0, the last was (0 + 10 - 1) % 10 = 9.
        const int n = static_cast<int>(sfx->Voices().size());
        return sfx->Voices()[static_cast<size_t>((sfx->NextVoice() + n - 1) % n)];
    }

    // All three stay null until Load; the scene's objects own them, not the fixture.
    SfxDirector* sfx = nullptr;
    CarController* blue = nullptr;
    CarController* orange = nullptr;
};
