/*
 * Turns the positions of ball, goal and car into one step of controls. On a surface it drives,
 * boosts and decides on the jump; in the air the time since that jump picks between holding it,
 * dodging and levelling. That timer is the only state kept between steps, and a call adds dt to
 * it, so there must be one call per step.
 */
#include "Runtime/Control/BotOld.h"

#include "Engine/Core/Mathf.h"
#include "Engine/Core/Transform.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Match/CarController.h"

#include <algorithm>

CarControls BotOld::Read(const BotCarInput& bot, const CarController& car, const Rigidbody& rb, float dt) {
    CarControls c;
    // Counted, not read off the clock: the same match plays the same whatever the uptime.
    sinceJump = std::min(sinceJump + dt, LongAgo);
    const Transform* ball = bot.ball.Get();
    // The timer has already advanced, so a missing ball does not stretch the jump.
    if (!ball) return c;

    const Vector3 p = rb.Position();
    const Vector3 b = ball->Position();
    const Vector3 u = BotCarInput::Flat(bot.opponentGoal - b).Normalized();
    const float dist = BotCarInput::Flat(p - b).Magnitude();
    // From afar it comes at the ball from behind, so that the hit goes toward the goal it attacks.
    const Vector3 aim = dist > 7.0f ? b - u * 3.0f : b;

    if (car.onSurface) {
        const Vector3 n = car.surfaceNormal;
        const Vector3 f = Vector3::ProjectOnPlane(car.Forward(), n).Normalized();
        const Vector3 d = Vector3::ProjectOnPlane(aim - p, n).Normalized();
        const float angle = Vector3::SignedAngle(f, d, n);
        c.throttle = 1.0f;
        c.steer = Mathf::Clamp(angle / 28.0f, -1.0f, 1.0f);
        c.handbrake = std::fabs(angle) > 75.0f && car.forwardSpeed > 7.0f;
        c.boost = bot.aggressive && std::fabs(angle) < 12.0f && dist > 12.0f && car.boost > 0.0f;
        const float h = b.y - p.y;
        // The reach grows with height: a ball 3 above the car is jumped at from a flat distance
        // under 0.6 * 3 + 4.5 = 6.3.
        if (h > 1.6f && h < 6.0f && dist < 0.6f * h + 4.5f && std::fabs(angle) < 25.0f) {
            c.jump = true;
            sinceJump = 0.0f;
        }
        return c;
    }

    const float s = sinceJump;
    if (s < 0.2f) {
        c.jump = true;
    } else if (s > 0.28f && s < 0.33f && (p - b).Magnitude() < 4.2f) {
        c.jump = true;
        c.pitch = 1.0f;
    } else {
        // World up seen from the car has no x or z part when the car is level, so both corrections
        // fade out by themselves.
        const Vector3 up = car.ToBody(Vector3::Up());
        c.pitch = Mathf::Clamp(2.0f * up.z, -1.0f, 1.0f);
        c.roll = Mathf::Clamp(2.0f * up.x, -1.0f, 1.0f);
        const float yaw =
            Vector3::SignedAngle(BotCarInput::Flat(car.Forward()), BotCarInput::Flat(b - p), Vector3::Up());
        c.steer = Mathf::Clamp(yaw / 45.0f, -1.0f, 1.0f);
    }
    return c;
}
