/*
 * Makes, combines and blends rotations, and converts them to and from angles and directions. Most
 * results pass through Normalized, so that rounding does not build up and unusable input falls
 * back to the identity. Since q and -q are the same rotation, the blends and Angle look at the
 * sign of the dot product or drop it. RotateTowards is built from Angle and Slerp.
 */
#include "Engine/Core/Quaternion.h"

#include "Engine/Core/Mathf.h"

#include <cmath>

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0.0f) return Identity();
    // Half the angle, because q v q* applies the quaternion twice. A turn of 90 degrees about Y
    // gives (0, 0.7071, 0, 0.7071).
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) *
           AngleAxis(zDeg, Vector3::Forward());
}

Quaternion Quaternion::Normalized() const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

bool Quaternion::IsFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    // The cross product vanishes when up and forward are parallel and could not be normalized into
    // a right axis.
    if (r.SqrMagnitude() < 1e-10f) {
        // Looking straight along up: any right axis will do, keep it stable.
        return FromToRotation(Vector3::Forward(), f);
    }
    r = r.Normalized();
    // Recomputed from f and r, so that the three axes are perpendicular even when the given up is
    // tilted.
    const Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f to quaternion.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch solves first for a component that is known to be large, which keeps the divisor
    // s well away from zero. For a half turn about Y the diagonal is -1, 1, -1 and the trace -1,
    // so the m11 branch runs with s = 4 and y = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.Normalized(), b = to.Normalized();
    const float d = Vector3::Dot(a, b);
    if (d > 0.999999f) return Identity();
    // Opposite directions leave no cross product to turn about, so any perpendicular axis serves.
    // Right is tried first, and Up takes over when a itself lies along X.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // Cross product and 1 + dot are the wanted quaternion up to its length, so no trigonometry is
    // needed. At 90 degrees both parts are 1 long and normalize to 0.7071.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    float d = Dot(a, b);
    // Negating b keeps its rotation but makes the blend take the shorter way round.
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close rotations, under about 3.6 degrees apart, are blended linearly: sin(theta) would be a
    // tiny divisor below.
    if (d > 0.9995f)
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t}
            .Normalized();
    const float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

// Blends the components in a straight line and normalizes. It follows the same path as Slerp, but
// the turning speed varies along the way.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // Rounding can push the dot product of unit quaternions above 1, where acos gives NaN.
    const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // Differences below about 0.16 degrees read as exactly 0, and RotateTowards then snaps to its
    // target.
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is a third; the cap at 1 prevents overshoot.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of yaw(y) * pitch(x) * roll(z).
    const Quaternion q = Normalized();
    const float sinPitch = 2.0f * (q.w * q.x - q.y * q.z);
    float pitch, yaw, roll;
    // Looking almost straight up or down, yaw and roll turn about the same line and cannot be told
    // apart. Roll is set to 0 and yaw carries the whole turn.
    if (std::fabs(sinPitch) >= 0.99999f) {
        pitch = std::copysign(Mathf::PI / 2.0f, sinPitch);
        yaw = 2.0f * std::atan2(q.y, q.w);
        roll = 0.0f;
    } else {
        pitch = std::asin(sinPitch);
        yaw = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        roll = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    auto wrap = [](float rad) {
        float d = rad * Mathf::Rad2Deg;
        d = std::fmod(d, 360.0f);
        // A pitch of -10 degrees therefore reads as 350.
        return d < 0.0f ? d + 360.0f : d;
    };
    return {wrap(pitch), wrap(yaw), wrap(roll)};
}
