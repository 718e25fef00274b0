#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector2.h"

/// One simulation step of driver input; all zero means no input.
struct CarControls {
    /// drive, -1..1; negative brakes, then reverses
    float throttle = 0.0f;
    /// ground steering (positive right), air yaw, air roll with the handbrake, sideways dodge, -1..1
    float steer = 0.0f;
    /// air pitch (positive lowers the nose), forward dodge direction, -1..1
    float pitch = 0.0f;
    /// air roll, -1..1
    float roll = 0.0f;
    bool jump = false;
    bool boost = false;
    bool handbrake = false;
    /// explicit dodge direction, x right, y forward; zero means: use steer and pitch
    Vector2 dodge;

    bool operator==(const CarControls&) const = default;
};

/// Where a car gets its controls: the player, a bot, an online seat or a scripted lab input.
/// A car calls Read exactly once per simulation step.
class ICarInputSource {
public:
    virtual ~ICarInputSource() = default;
    virtual CarControls Read() = 0;
};

/// An input source that sits on the car's object. The car picks between the bot and the player
/// component by IsBot, so it needs neither type.
class CarInputComponent : public Component, public ICarInputSource {
public:
    virtual bool IsBot() const = 0;
};
