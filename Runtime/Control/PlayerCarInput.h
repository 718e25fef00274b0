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

/// The human driver of a car: nine input actions made in code (keyboard, mouse and gamepad; the touch
/// overlay drives the virtual gamepad, so touch comes through the gamepad bindings), shaped by the
/// StickShaper, with air pitch armed only once the stick has moved since take-off, and the ball-cam
/// toggle that the chase camera reads. It reads its car (the CarController and body on its own
/// object) on every step; without a car it drives as if on flat ground at rest.
class PlayerCarInput : public CarInputComponent {
public:
    PlayerCarInput();
    ~PlayerCarInput() override;

    /// One step of shaped input; called by the car once per physics step.
    CarControls Read() override;
    bool IsBot() const override { return false; }
    /// True after an odd number of ball-cam presses.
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
    /// air pitch follows the stick (false on the ground)
    bool pitchArmed = false;
    /// dead-zoned stick y of the last grounded step
    float takeoffY = 0.0f;
    StickShaper shaper;
};
