/*
 * Holds the Vector3 functions that rely on Mathf: angles in degrees and a damped approach worked
 * out axis by axis.
 */
#include "Engine/Core/Vector3.h"

#include "Engine/Core/Mathf.h"

float Vector3::Angle(Vector3 from, Vector3 to) {
    const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    // Vectors of zero or tiny length have no usable direction, so they give 0 rather than a
    // division by zero.
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const float c = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float angle = Angle(from, to);
    return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float deltaTime, float maxSpeed) {
    return {Mathf::SmoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
            Mathf::SmoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
            Mathf::SmoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}
