#pragma once
#include "Engine/Core/Vector3.h"

#include <cmath>

/// Axis-aligned box in world space, kept as centre and half size (m).
struct Bounds {
    Vector3 center;
    /// half size along each axis, never negative (m)
    Vector3 extents;

    constexpr Bounds() = default;
    /// size is the full size along each axis (m)
    Bounds(Vector3 c, Vector3 size)
        : center(c), extents{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f} {}
    static Bounds FromMinMax(Vector3 mn, Vector3 mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }

    Vector3 Size() const { return extents * 2.0f; }
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    /// Points on the faces count as inside.
    bool Contains(Vector3 p) const {
        const Vector3 d = p - center;
        return std::fabs(d.x) <= extents.x && std::fabs(d.y) <= extents.y && std::fabs(d.z) <= extents.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vector3 d = o.center - center;
        return std::fabs(d.x) <= extents.x + o.extents.x && std::fabs(d.y) <= extents.y + o.extents.y &&
               std::fabs(d.z) <= extents.z + o.extents.z;
    }
    /// Grows the box to take in p.
    void Encapsulate(Vector3 p) { *this = FromMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
};
