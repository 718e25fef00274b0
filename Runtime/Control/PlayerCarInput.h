#pragma once
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector3.h"
#include "Runtime/Control/StickShaper.h"
#include "Runtime/Match/CarInput.h"
#include "Runtime/Match/GameSettings.h"

#include <memory>

class CarController;
class InputAction;
class Rigidbody;

/// Turns a person's input into car controls. Nine actions are bound in code to keyboard, mouse and
/// gamepad (touch arrives as a virtual gamepad); StickShaper smooths the stick. Air pitch stays off
/// after take-off until the stick moves, so a held stick does not tip the car. Also keeps the ball-cam
/// toggle for the chase camera. With no car on its object it assumes flat ground and standstill.
class PlayerCarInput : public CarInputComponent {
public:
    PlayerCarInput();
    ~PlayerCarInput() override;

    /// The controls for this physics step; the CarController asks once per step.
    CarControls Read() override;
    bool IsBot() const override { return false; }
    /// Ball cam on or off: each press flips it.
    bool BallCamToggled() const { return ballCamToggled; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Actions;
    /// What Read needs of the car, world space.
    struct CarFacts {
        bool onSurface = true;
        Vector3 surfaceNormal = Vector3::Up();
        /// the body's velocity (m/s)
        Vector3 velocity;
        /// the body's forward axis (unit)
        Vector3 forward = Vector3::Forward();
    };

    CarFacts ReadCar() const;
    float Steer(Vector2 stick, const GameSettings::Data& s, const CarFacts& car, bool handbrake);

    /// the nine actions of the current enable; replaced (and the old set freed) on every enable
    std::unique_ptr<Actions> actions;
    bool ballCamToggled = false;
    /// the car and its body on this object, looked up when the component is created
    Handle<CarController> car;
    Handle<Rigidbody> body;
    /// set in the air once the stick has moved off its take-off value; reset on landing
    bool pitchArmed = false;
    /// stick y (after the dead zone) when the car last touched ground
    float takeoffY = 0.0f;
    StickShaper shaper;
};
