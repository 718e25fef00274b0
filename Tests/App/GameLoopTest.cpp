// The windowed game loop on the real clock.
#include "App/GameLoop.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/Time.h"
#include "Tests/Engine/Render/ScreenFixture.h"

#include <chrono>
#include <thread>

TEST_F(Screen, TheSecondWindowedFrameRunsNoCatchUpStepsForTheFirstFramesStartUp) {
    SceneManager::CreateScene("Test");
    std::vector<int> steps;
    FrameLoop::AddHook(FrameLoop::Stage::Input, [&](float) {
        if (Time::frameCount > 1) steps.push_back(FrameLoop::LastFrameFixedSteps());
    });
    // A first frame as slow as the game's, whose objects all start in it.
    FrameLoop::AddHook(FrameLoop::Stage::Render, [](float) {
        if (Time::frameCount == 1) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    // A screenshot run lasts a fixed number of frames, however slow the machine is.
    TempDataDir data;
    GameLoop::Options options;
    options.screenshotPath = (data.path / "last.png").string();
    GameLoop::RunWindowed(*window, options);
    ASSERT_GE(steps.size(), 2u);
    // A backlog from the first frame would fill the frame's cap of 8 steps.
    EXPECT_LE(steps[1], 5) << "the steps of the second frame";
}
