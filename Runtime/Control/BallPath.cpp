/*
 * Steps the ball forward point by point and stores positions, velocities and the first goal in
 * static arrays. Update is the usual way in and runs Predict at most once per physics step;
 * Predict applies forces, moves the ball, then pushes it back inside floor, ceiling, walls and
 * corners, with Bounce giving the new velocity each time.
 */
#include "Runtime/Control/BallPath.h"

#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/GamePhysics.h"

#include <cmath>

namespace {
constexpr float R = GamePhysics::BallRadius;
/// ball-centre limits (m)
constexpr float Floor = R;
constexpr float Top = BallPath::Ceiling - R;
constexpr float Side = BallPath::HX - R;
constexpr float Back = BallPath::HZ - R;
/// the back wall only acts this close behind its face, so a ball past the goal line runs on
constexpr float BackEnd = BallPath::HZ + R;
constexpr float CornerX = BallPath::HX - BallPath::CornerR;
constexpr float CornerZ = BallPath::HZ - BallPath::CornerR;
constexpr float CornerIn = BallPath::CornerR - R;
// Half a metre is taken off each limit, so the centre must be within 7.9 m of the middle and below
// 5.8 m; nearer the frame the ball is taken to hit the wall.
constexpr float MouthHalf = BallPath::GoalHalf - 0.5f;
constexpr float MouthTop = BallPath::GoalHeight - 0.5f;
constexpr float GoalLine = BallPath::HZ + BallPath::GoalIn;
/// contact friction times the normal impulse per unit of normal speed
constexpr float Friction = (1.0f + GamePhysics::BallBounce) * 0.35f;
/// a solid sphere rolling keeps this much of its sliding speed
constexpr float RollLimit = 5.0f / 7.0f;

float SignOf(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}
} // namespace

void BallPath::Update(const Rigidbody* ball) {
    if (!ball) return;
    Update(ball->Position(), ball->Velocity());
}

void BallPath::Update(Vector3 p, Vector3 v) {
    const auto now = static_cast<int64_t>(Physics::StepCount());
    // A second call in the same step is ignored even if it brings another position or velocity.
    if (madeAt == now) return;
    madeAt = now;
    Predict(p, v);
}

void BallPath::Predict(Vector3 p, Vector3 v) {
    constexpr float dt = Step;
    constexpr float drag = 1.0f - GamePhysics::BallDrag * dt;
    constexpr float maxSq = GamePhysics::BallMaxSpeed * GamePhysics::BallMaxSpeed;
    pos[0] = p;
    vel[0] = v;
    goalAt = -1;
    for (int i = 1; i < Points; ++i) {
        // Velocity is changed before the position, so each point already includes this step's
        // gravity, drag and speed cap.
        v.y -= GamePhysics::Gravity * dt;
        v *= drag;
        if (v.SqrMagnitude() > maxSq) v = v.Normalized() * GamePhysics::BallMaxSpeed;
        p += v * dt;
        // The mouth is judged on the moved point, before any wall puts it back.
        const bool mouth = p.y < MouthTop && std::fabs(p.x) < MouthHalf;

        if (p.y < Floor) {
            v = Bounce(v, Vector3::Up());
            p.y = Floor;
        } else if (p.y > Top) {
            v = Bounce(v, Vector3::Down());
            p.y = Top;
        }
        if (std::fabs(p.x) > Side) {
            const float s = SignOf(p.x);
            v = Bounce(v, {-s, 0.0f, 0.0f});
            p.x = s * Side;
        }
        const float az = std::fabs(p.z);
        if (az > Back && az < BackEnd && !mouth) {
            const float s = SignOf(p.z);
            v = Bounce(v, {0.0f, 0.0f, -s});
            p.z = s * Back;
        }
        // Past both corner limits the wall is an arc round c. A ball farther from c than CornerIn
        // is pulled back along the same radius and bounced towards c.
        if (std::fabs(p.x) > CornerX && std::fabs(p.z) > CornerZ) {
            const Vector3 c{SignOf(p.x) * CornerX, p.y, SignOf(p.z) * CornerZ};
            const Vector3 d = p - c;
            const float len = d.Magnitude();
            if (len > CornerIn) {
                const Vector3 u = d / len;
                p = c + u * CornerIn;
                v = Bounce(v, -u);
            }
        }
        // Just the first crossing is kept; the path itself runs on behind the line.
        if (mouth && goalAt < 0 && std::fabs(p.z) > GoalLine) {
            goalAt = i;
            goalSide = p.z < 0.0f ? -1.0f : 1.0f;
        }
        pos[static_cast<size_t>(i)] = p;
        vel[static_cast<size_t>(i)] = v;
    }
}

Vector3 BallPath::Bounce(Vector3 v, Vector3 n) {
    const float vn = Vector3::Dot(v, n);
    // Already moving away from the wall or along it, so a ball put back on the surface is not
    // bounced twice.
    if (vn >= 0.0f) return v;
    Vector3 vt = v - n * vn;
    if (vn > -BounceMin) return vt;
    const float t = vt.Magnitude();
    // Friction grows with the impact but leaves at least 5/7 of the slide: 7 m/s along the wall
    // never drops below 5.
    if (t > 0.001f) vt *= std::max(1.0f - Friction * -vn / t, RollLimit);
    // vn is negative here, so subtracting it sends the ball off along n.
    return vt - n * (GamePhysics::BallBounce * vn);
}

void BallPath::ResetStatics() {
    pos.fill(Vector3::Zero());
    vel.fill(Vector3::Zero());
    goalAt = -1;
    goalSide = 1.0f;
    // Clears the step mark too, so the next Update predicts even within the same step.
    madeAt = -1;
}
