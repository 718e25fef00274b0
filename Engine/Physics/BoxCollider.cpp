/*
 * Gives the Collider base its box-specific shape, inertia, volume and sweep radius. Each is worked
 * out afresh from the size times the absolute world scale, so a mirrored object has the same box
 * as an unmirrored one. The setters store the new value before calling ShapeChanged, so a rebuild
 * finds it in place.
 */
#include "Engine/Physics/BoxCollider.h"

#include "Engine/Physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace {
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
} // namespace

void BoxCollider::SetCenter(Vector3 c) {
    center = c;
    ShapeChanged();
}

void BoxCollider::SetSize(Vector3 s) {
    size = Abs(s);
    ShapeChanged();
}

btCollisionShape* BoxCollider::CreateShape(Vector3 worldScale) const {
    // Bullet's box takes half extents, hence the 0.5.
    const Vector3 half = Vector3::Scale(size, Abs(worldScale)) * 0.5f;
    auto* box = new btBoxShape(PhysicsInternal::ToBt(half));
    // The default margin rounds the box by 4 cm against meshes; keep it within thin boxes.
    const float thinnest = std::min({half.x, half.y, half.z});
    // With half extents 1, 1 and 0.01 the margin is at most 0.005.
    box->setMargin(std::min(box->getMargin(), std::max(thinnest * 0.5f, 0.001f)));
    return box;
}

Vector3 BoxCollider::ShapeInertia(float massKg, Vector3 worldScale) const {
    const Vector3 s = Vector3::Scale(size, Abs(worldScale));
    // Solid cuboid formula: 12 kg at 1 by 2 by 3 m gives 13, 10 and 5.
    const float k = massKg / 12.0f;
    return {k * (s.y * s.y + s.z * s.z), k * (s.x * s.x + s.z * s.z), k * (s.x * s.x + s.y * s.y)};
}

float BoxCollider::ShapeVolume(Vector3 worldScale) const {
    const Vector3 s = Vector3::Scale(size, Abs(worldScale));
    return s.x * s.y * s.z;
}

float BoxCollider::CcdRadius(Vector3 worldScale) const {
    const Vector3 s = Vector3::Scale(size, Abs(worldScale));
    return std::min({s.x, s.y, s.z}) * 0.5f;
}
