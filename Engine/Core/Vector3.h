/*
 * A value type of three floats with the arithmetic, products, projections and interpolation that
 * 3D code needs. Operands are taken by value and results come back as new vectors; only the
 * compound assignments and Normalize change the object they are called on. The length-based
 * functions build on Magnitude and SqrMagnitude, and several of them handle a zero length before
 * dividing.
 */
#pragma once
#include <cmath>

/// Left-handed, Y up, Z forward, X right.
struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Compares the components exactly, with no tolerance: 0 equals -0, and a vector holding a NaN
    // is unequal even to itself.
    constexpr bool operator==(const Vector3&) const = default;
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Enough for comparing lengths, since squares keep their order, and it spares the square root.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        const float m = Magnitude();
        // A vector of length 1e-5 or less becomes zero, so callers can't count on a result of
        // length 1. (3, 0, 4) gives (0.6, 0, 0.8).
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    void Normalize() { *this = Normalized(); }
    /// x and z only, y set to 0.
    constexpr Vector3 Flat() const { return {x, 0.0f, z}; }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands matters: Right x Up gives Forward, Up x Right gives Back.
    // SignedAngle takes its sign from this.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return LerpUnclamped(a, b, t);
    }
    // A t outside 0..1 goes past the ends: from 0 to 10, a t of 1.5 gives 15.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        const Vector3 d = target - current;
        const float m = d.Magnitude();
        // Returning target itself prevents overshoot and makes arrival exact. The test for 0
        // matters when maxDelta is negative, as the division below would then be 0 / 0.
        if (m <= maxDelta || m == 0.0f) return target;
        return current + d / m * maxDelta;
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        const float sq = v.SqrMagnitude();
        // (3, 0, 4) with a maxLength of 2 is scaled by 2 / 5 to (1.2, 0, 1.6).
        if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
        return v;
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        const float sq = onNormal.SqrMagnitude();
        // With no usable normal the projection is zero, so ProjectOnPlane returns v unchanged.
        if (sq < 1e-12f) return {};
        // Dividing by the squared length lets onNormal have any other length: (3, 4, 0) onto (2,
        // 0, 0) is 6 / 4 times it, (3, 0, 0).
        return onNormal * (Dot(v, onNormal) / sq);
    }
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
    // The normal must have length 1, as nothing here divides by it. (1, -1, 0) reflected off Up
    // gives (1, 1, 0).
    static Vector3 Reflect(Vector3 v, Vector3 normal) { return v - normal * (2.0f * Dot(v, normal)); }
    /// Unsigned angle in degrees.
    static float Angle(Vector3 from, Vector3 to);
    /// Angle in degrees, negative when axis . (from x to) < 0.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float deltaTime, float maxSpeed = 1e30f);
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
};

inline constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}
