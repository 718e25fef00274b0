#pragma once
// The arena scene as the game loads it, through the game's start-up, with the game's static services
// fresh around every test.
#include "Content/ArenaScene.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Tests/Content/GameFixture.h"

class ArenaTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        GameTime::Apply();
    }
    /// Loads the arena for 1v1 or 2v2 and runs its first frame; the match rules.
    MatchManager* Load(int teamSize = 1) {
        GameFlow::TeamSize = teamSize;
        SceneManager::LoadScene(ArenaScene::Name);
        Frames(1);
        return SceneManager::FindObjectOfType<MatchManager>();
    }
};
