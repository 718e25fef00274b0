#pragma once
#include "Engine/Core/Vector3.h"

#include <array>
#include <cstdint>

class Rigidbody;

/// 3 s ball forecast shared by all bots. It flies the ball through a box arena with rounded corners
/// and open goal mouths, applying gravity, drag, the speed cap and bounces; cars and spin are ignored.
/// Computed at most once per physics step, so every bot plans from the same path.
class BallPath {
public:
    /// seconds between path points
    static constexpr float Step = 1.0f / 60.0f;
    /// path points 0..180, 0 to 3 s
    static constexpr int Points = 181;
    /// half width of the arena, x (m)
    static constexpr float HX = 34.0f;
    /// half length to the goal lines, z (m)
    static constexpr float HZ = 45.0f;
    /// ceiling height (m)
    static constexpr float Ceiling = 18.4f;
    /// radius of the rounded vertical corners (m)
    static constexpr float CornerR = 13.0f;
    /// half width of a goal mouth (m)
    static constexpr float GoalHalf = 8.4f;
    /// height of a goal mouth (m)
    static constexpr float GoalHeight = 6.3f;
    /// how far behind the goal line the forecast calls it a goal (m)
    static constexpr float GoalIn = 1.1f;
    /// slower impacts than this (along the normal) just stop instead of bouncing (m/s)
    static constexpr float BounceMin = 2.0f;

    /// predicted ball centre at point i, world (m)
    static inline std::array<Vector3, Points> pos{};
    /// predicted ball velocity at point i, world (m/s)
    static inline std::array<Vector3, Points> vel{};
    /// index of the first forecast point inside a goal, or -1
    static inline int goalAt = -1;
    /// sign of z of that goal, +1 or -1 (valid while goalAt >= 0)
    static inline float goalSide = 1.0f;
    /// Physics::StepCount of the last prediction; -1 before the first
    static inline int64_t madeAt = -1;

    /// Time of point i (s).
    static float TimeOf(int i) { return static_cast<float>(i) * Step; }
    /// Predicts from the ball body's position and velocity, unless already done in this physics step.
    /// A missing body leaves the prediction as it is.
    static void Update(const Rigidbody* ball);
    /// The same from a position (m) and velocity (m/s).
    static void Update(Vector3 p, Vector3 v);
    /// Predicts now, whatever the step.
    static void Predict(Vector3 p, Vector3 v);
    /// Ball velocity after a bounce off a wall whose unit normal n faces into the arena.
    static Vector3 Bounce(Vector3 v, Vector3 n);
    /// No prediction yet (start-up, tests).
    static void ResetStatics();
};
