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
    CarControls Read(const BotCarInput& bot, const CarController& car, const Rigidbody& rb);

    /// simulation time of the last ground jump (s); -1 before the first
    float jumpAt = -1.0f;
};
