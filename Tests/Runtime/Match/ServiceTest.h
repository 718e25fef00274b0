#pragma once
#include "Engine/Core/Application.h"
#include "Engine/Render/QualitySettings.h"
#include "Runtime/Match/DeviceLog.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/LaunchMode.h"
#include "Runtime/Match/PerfMode.h"
#include "Tests/TestSupport.h"

/// The game's static services back to a fresh start around every test, with a data folder of the
/// test's own. Hooks into higher layers are cleared.
class ServiceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Fresh();
    }
    void TearDown() override {
        Fresh();
        EngineTest::TearDown();
    }
    static void Fresh() {
        DeviceLog::Close();
        Application::Reset();
        QualitySettings::Reset();
        RenderSettings::Reset();
        GameSettings::Unload();
        GameSettings::SetMasterVolume = nullptr;
        PerfMode::Reset();
        PerfProbe::MatchPlaying = nullptr;
        GameTime::ResetStatics();
        GameFlow::ResetStatics();
        GameFlow::LabRunning = nullptr;
        GameFlow::StopNet = nullptr;
        GameFlow::LeaveLobby = nullptr;
        GameFlow::RestartMatch = nullptr;
        LaunchMode::Mode.clear();
        LaunchMode::MatchFound = nullptr;
        LaunchMode::HideTouch = nullptr;
        LaunchMode::StartBotMatch = nullptr;
    }
    TempDataDir data;
};
