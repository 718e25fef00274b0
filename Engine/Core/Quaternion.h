#pragma once
#include "Engine/Core/Vector3.h"

/// Unit rotation stored (x, y, z, w); v is rotated as q v q*. In our axes (Y up, Z ahead) positive yaw
/// swings +Z toward +X and positive roll about +Z lifts +X.
struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    constexpr bool operator==(const Quaternion&) const = default;

    /// Apply o first, then this.
    constexpr Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    /// Inline: the physics and the cars turn vectors thousands of times a step.
    constexpr Vector3 operator*(Vector3 v) const {
        // v' = v + 2w (q x v) + 2 q x (q x v)
        const Vector3 q{x, y, z};
        const Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }

    static Quaternion AngleAxis(float degrees, Vector3 axis);
    /// Euler angles in degrees: roll about z first, then pitch about x, then yaw about y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
    /// Pose from yaw and roll in degrees: roll about the car's forward axis first, then yaw about world up.
    static Quaternion YawRoll(float yawDeg, float rollDeg) { return Euler(0.0f, yawDeg, rollDeg); }
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    /// Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b);
    Quaternion Normalized() const;
    /// Euler angles in degrees, each in 0..360, inverse of Euler().
    Vector3 EulerAngles() const;
    bool IsFinite() const;
};
