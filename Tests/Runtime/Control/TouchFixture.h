#pragma once
// The touch overlay on a 1920x1080 display with a fresh settings record, optionally a small skin, and
// a player car that nothing steps (time stands still; the overlay runs on real time), so that what a
// test writes into the car is what the overlay and the input read.
#include "Content/CarBuilder.h"
#include "Engine/Core/Application.h"
#include "Engine/Input/InputAction.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Control/DynamicStick.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Control/TouchControls.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameSettings.h"
#include "Tests/Runtime/Screens/ScreensFixture.h"

class TouchTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Log::SetConsole(false);
        Fresh();
        Physics::ResetSettings();
        Physics::SetAutoSimulation(false);
        Time::timeScale = 0.0f;
    }
    void TearDown() override {
        SceneManager::Shutdown();
        Fresh();
        Physics::ResetSettings();
        Log::SetConsole(true);
        ScreensTest::TearDown();
    }
    static void Fresh() {
        GameSettings::Unload();
        Application::Reset();
        GameFlow::LabRunning = nullptr;
        TouchControls::FingerSeen = false;
        TouchControls::FindChaseCamera = nullptr;
        TouchControls::CameraCar = nullptr;
    }

    /// The overlay as Ensure makes it, shown as on a phone unless desktop is asked for.
    TouchControls* Overlay(bool phone = true) {
        Application::isMobilePlatform = phone;
        TouchControls::Ensure();
        if (!TouchControls::Instance())
            GameObject::Create(TouchControls::ObjectName)->AddComponent<TouchControls>();
        return TouchControls::Instance();
    }
    /// The blue car standing still with its player input selected.
    CarController* Car() {
        car = CarBuilder::Build(*SceneManager::ActiveScene(), "Car_Blue", "Blue", {0, 0.05f, 0}, Quaternion::Identity());
        input = car->gameObject().AddComponent<PlayerCarInput>();
        car->SelectInput();
        car->onSurface = true;
        return car;
    }
    static Vector2 At(const std::string& control) { return TouchControls::Instance()->ScreenPos(control).value(); }
    static void Finger(int id, PointerPhase phase, Vector2 screen) { Input::QueuePointerEvent({id, phase, screen}); }

    TempDataDir data;
    CarController* car = nullptr;
    PlayerCarInput* input = nullptr;
};
