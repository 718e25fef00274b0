#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector2.h"

/// What a driver asks of the car for one simulation step; the default record is hands off.
struct CarControls {
    /// drive, -1..1; negative brakes, then reverses
    float throttle = 0.0f;
    /// -1..1, + is right: wheels on the ground; in the air yaw, or roll while the handbrake is held;
    /// the side part of a dodge
    float steer = 0.0f;
    /// -1..1, + dips the nose in the air; the front/back part of a dodge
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
