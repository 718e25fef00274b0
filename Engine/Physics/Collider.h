#pragma once
#include "Engine/Core/Bounds.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Physics/PhysicMaterial.h"

class Rigidbody;
class btCollisionShape;
namespace PhysicsInternal {
struct ColliderSlot;
class World;
} // namespace PhysicsInternal

/// Base of every collider. A collider on an object with a Rigidbody (on itself or a parent) moves with
/// that body; one without is static and follows its Transform (moved by hand, picked up by the next step
/// or by Physics::SyncTransforms).
///
/// Enabling and disabling the component (Component::SetEnabled, or deactivating the object) switches the
/// collider in and out of contacts, triggers and queries; it keeps its place in the world, so the order
/// of the simulation never changes. The shape is read from the component's settings and the object's
/// world scale when the collider is first enabled and whenever a setter changes it.
class Collider : public Component {
public:
    ~Collider() override;

    /// A trigger reports overlaps (OnTriggerEnter/Stay/Exit) and never pushes anything.
    bool IsTrigger() const { return trigger; }
    void SetTrigger(bool on);
    /// Layer 0..31, tested against the layer masks of queries.
    int Layer() const { return layer; }
    /// Out-of-range layers are clamped with a warning.
    void SetLayer(int l);
    const PhysicMaterial& Material() const { return material; }
    void SetMaterial(const PhysicMaterial& m);

    /// The body this collider moves with: a Rigidbody on this object or the nearest parent; nullptr
    /// for static colliders.
    Rigidbody* attachedRigidbody() const;
    /// World-space axis-aligned box around the collider as the physics world has it now.
    Bounds GetBounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider() = default;
    /// A setter changed the shape: rebuild it (cheap; never during contact delivery).
    void ShapeChanged();
    /// Shape centre in the object's local space (m, unscaled).
    virtual Vector3 LocalCenter() const = 0;

private:
    friend class PhysicsInternal::World;
    friend class Rigidbody;
    /// New Bullet shape for the given world scale, centred on its own origin.
    virtual btCollisionShape* CreateShape(Vector3 worldScale) const = 0;
    /// Principal moments of inertia (kg m²) of the shape about its own centre, in the object's axes.
    virtual Vector3 ShapeInertia(float massKg, Vector3 worldScale) const = 0;
    /// Volume (m³) of the scaled shape, to share a body's mass among its colliders.
    virtual float ShapeVolume(Vector3 worldScale) const = 0;
    /// Radius (m) of the swept sphere used against tunnelling.
    virtual float CcdRadius(Vector3 worldScale) const = 0;
    /// Convex shapes hide themselves from rays that start inside them; meshes do not.
    virtual bool IsConvex() const { return true; }

    bool trigger = false;
    int layer = 0;
    PhysicMaterial material;
    PhysicsInternal::ColliderSlot* slot = nullptr;
};
