#pragma once
#include "Engine/Physics/Collider.h"

/// A sphere, in the object's local space. Its world radius is the radius times the largest absolute
/// component of the object's world scale.
class SphereCollider : public Collider {
public:
    Vector3 Center() const { return center; }
    void SetCenter(Vector3 c);
    /// Local radius (m, before the object's scale).
    float Radius() const { return radius; }
    /// Negative radii are taken as their absolute value.
    void SetRadius(float r);

protected:
    Vector3 LocalCenter() const override { return center; }

private:
    btCollisionShape* CreateShape(Vector3 worldScale) const override;
    Vector3 ShapeInertia(float massKg, Vector3 worldScale) const override;
    float ShapeVolume(Vector3 worldScale) const override;
    float CcdRadius(Vector3 worldScale) const override;

    Vector3 center;
    float radius = 0.5f;
};
