#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector3.h"
#include "Runtime/CarInput.h"
#include "Runtime/GameSettings.h"
#include "Runtime/StickShaper.h"

#include <functional>
#include <memory>
#include <optional>

class InputAction;

/// The human driver of a car: nine input actions made in code (keyboard, mouse and gamepad; the touch
/// overlay drives the virtual gamepad, so touch comes through the gamepad bindings), shaped by the
/// StickShaper, with air pitch armed only once the stick has moved since take-off, and the ball-cam
/// toggle that the chase camera reads.
class PlayerCarInput : public Component, public ICarInputSource {
public:
    /// What the input reads of its car on every step (world space).
    struct CarFacts {
        /// 3 or more wheels touch
        bool onSurface = true;
        /// mean normal under the touching wheels
        Vector3 surfaceNormal = Vector3::Up();
        /// velocity of the car's body (m/s)
        Vector3 velocity;
        /// the body's forward axis (unit)
        Vector3 forward = Vector3::Forward();
    };
    /// The car's side of Read: gives the facts, or nothing while there is no car (the input then
    /// drives as if on flat ground at rest).
    using CarFactsSource = std::function<std::optional<CarFacts>()>;

    PlayerCarInput();
    ~PlayerCarInput() override;

    /// One step of shaped input; called by the car once per physics step.
    CarControls Read() override;
    /// True after an odd number of ball-cam presses.
    bool BallCamToggled() const { return ballCamToggled; }
    void SetCarFacts(CarFactsSource source) { carFacts = std::move(source); }

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Actions;

    std::optional<CarFacts> ReadCar() const;
    float Steer(Vector2 stick, const GameSettings::Data& s, const CarFacts& car, bool handbrake);

    /// the nine actions of the current enable; replaced (and the old set freed) on every enable
    std::unique_ptr<Actions> actions;
    bool ballCamToggled = false;
    CarFactsSource carFacts;
    /// air pitch follows the stick (false on the ground)
    bool pitchArmed = false;
    /// dead-zoned stick y of the last grounded step
    float takeoffY = 0.0f;
    StickShaper shaper;
};
