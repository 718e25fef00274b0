#pragma once
// The arena scene as the game loads it, with the game's static services fresh around every test.
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Tests/TestSupport.h"

class ArenaTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Log::SetConsole(false);
        Sim::ResetStatics();
        GameTime::ResetStatics();
        GameTime::Apply();
        Physics::ResetSettings();
        ContentRegistry::Register();
    }
    void TearDown() override {
        GameFlow::ResetStatics();
        Log::SetConsole(true);
        EngineTest::TearDown();
    }
    /// Loads the arena for 1v1 or 2v2 and runs its first frame; the match rules.
    MatchManager* Load(int teamSize = 1) {
        GameFlow::TeamSize = teamSize;
        SceneManager::LoadScene(ArenaScene::Name);
        Frames(1);
        return SceneManager::FindObjectOfType<MatchManager>();
    }
};
