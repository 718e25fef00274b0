#pragma once
// The game as main() starts it: the start-up list and the content registered, the first scene loaded
// by name, the start-up hooks run; every seam the start-up sets is cleared again afterwards.
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Online/LobbyClient.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GoalBlast.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Screens/PauseMenu.h"
#include "Runtime/Screens/ResultsScreen.h"
#include "Tests/Runtime/Match/ServiceTest.h"

#include <string>
#include <vector>

class GameFixture : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Log::SetConsole(false);
        Physics::ResetSettings();
        Sim::ResetStatics();
        StartupHooks::Clear();
        GameStartup::Register();
        ContentRegistry::Register();
    }
    void TearDown() override {
        StartupHooks::Clear();
        GoalBlast::ShakeCamera = nullptr;
        MatchManager::CloneCar = nullptr;
        MatchManager::KeyPressed = nullptr;
        MatchManager::ApplyCarLook = nullptr;
        MatchManager::ApplyBallLook = nullptr;
        MatchManager::BackdropLoading = nullptr;
        MatchManager::StripBackdrop = nullptr;
        MatchManager::EnsureAtStart.clear();
        PauseMenu::Covered = nullptr;
        ResultsScreen::BackToRoom = nullptr;
        LobbyClient::StartEmbedded = nullptr;
        Sim::ResetStatics();
        Physics::ResetSettings();
        Log::SetConsole(true);
        ServiceTest::TearDown();
    }

    /// main()'s start with these command-line arguments: hooks, the first scene (the arena, for teamSize
    /// a side, as the lobby would ask), hooks.
    void Start(const std::vector<std::string>& args = {}, int teamSize = 1) {
        Application::SetCommandLine(args);
        StartupHooks::Run(StartupHooks::Stage::BeforeSceneLoad);
        GameFlow::TeamSize = teamSize;
        GameTime::Apply();
        SceneManager::LoadScene(GameFlow::ArenaScene);
        StartupHooks::Run(StartupHooks::Stage::AfterSceneLoad);
    }
    static MatchManager* Match() { return SceneManager::FindObjectOfType<MatchManager>(); }
    /// Nobody holds a controller: bots drive every car, as in a headless run.
    static void BotsEverywhere() {
        for (CarController* car : SceneManager::FindObjectsOfType<CarController>(true)) {
            car->useBot = true;
            car->SelectInput();
        }
    }
    static bool Logged(const LogCapture& log, const std::string& line) {
        for (const LogCapture::Line& l : log.lines)
            if (l.text == line) return true;
        return false;
    }
};
