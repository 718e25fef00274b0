#pragma once
#include "Runtime/Match/CarInput.h"

class BotCarInput;
class CarController;
class Rigidbody;

/// The first, simple bot, kept for the old-versus-new match: it drives at a point behind the ball,
/// jumps at a raised ball, dodges into it and levels itself in the air. One lives in every
/// BotCarInput and drives the car when that bot's oldBot is set.
class BotOld {
public:
    /// One step of dt seconds.
    CarControls Read(const BotCarInput& bot, const CarController& car, const Rigidbody& rb, float dt);

    /// Longer ago than any timing of the old bot looks at (s).
    static constexpr float LongAgo = 10.0f;
    /// since the last ground jump (s), counted in steps and held at LongAgo; LongAgo before the first
    float sinceJump = LongAgo;
};
