#pragma once
#include "Engine/Physics/Collider.h"

/// A box, in the object's local space: centre and full size (m, before the object's scale).
class BoxCollider : public Collider {
public:
    Vector3 Center() const { return center; }
    void SetCenter(Vector3 c);
    Vector3 Size() const { return size; }
    /// Negative sizes are taken as their absolute value.
    void SetSize(Vector3 s);

protected:
    Vector3 LocalCenter() const override { return center; }

private:
    btCollisionShape* CreateShape(Vector3 worldScale) const override;
    Vector3 ShapeInertia(float massKg, Vector3 worldScale) const override;
    float ShapeVolume(Vector3 worldScale) const override;
    float CcdRadius(Vector3 worldScale) const override;

    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};
};
