/*
 * Builds the Bullet sphere and its inertia, volume and sweep radius, all starting from the same
 * scaled world radius.
 */
#include "Engine/Physics/SphereCollider.h"

#include "Engine/Physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace {
// Radius 0.5 under scale (1, -3, 2) gives 1.5; mirroring cannot make it negative.
float ScaledRadius(float r, Vector3 s) {
    return r * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}
} // namespace

void SphereCollider::SetCenter(Vector3 c) {
    center = c;
    ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
    // NaN or infinity falls back to the field's default.
    radius = std::isfinite(r) ? std::fabs(r) : 0.5f;
    ShapeChanged();
}

btCollisionShape* SphereCollider::CreateShape(Vector3 worldScale) const {
    // The floor keeps the shape's radius positive when radius or scale is zero.
    return new btSphereShape(std::max(ScaledRadius(radius, worldScale), 1e-4f));
}

Vector3 SphereCollider::ShapeInertia(float massKg, Vector3 worldScale) const {
    const float r = ScaledRadius(radius, worldScale);
    // Solid sphere, 2/5·m·r² on each axis: 10 kg at 0.5 m gives 1 kg m².
    return Vector3::One() * (0.4f * massKg * r * r);
}

float SphereCollider::ShapeVolume(Vector3 worldScale) const {
    const float r = ScaledRadius(radius, worldScale);
    // The factor is 4π/3.
    return 4.18879020f * r * r * r;
}

float SphereCollider::CcdRadius(Vector3 worldScale) const {
    return 0.8f * ScaledRadius(radius, worldScale);
}
