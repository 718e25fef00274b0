/*
 * Ties the component's life cycle to the physics world, where the collider is represented by its
 * slot. Awake adds it, enabling and disabling switch it live or not, and destruction removes it.
 * Trigger and shape changes are stored first and then reported to the world, while layer and
 * material are only stored. Awake and OnEnable go through World::Ensure; the other paths use
 * World::Get and do nothing when it returns null.
 */
#include "Engine/Physics/Collider.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"

#include <algorithm>

using PhysicsInternal::World;

Collider::~Collider() {
    if (slot)
        if (World* w = World::Get()) w->RemoveCollider(*this);
}

void Collider::Awake() {
    World::Ensure().AddCollider(*this);
}

void Collider::OnEnable() {
    World::Ensure().ColliderLiveChanged(*this, true);
}

void Collider::OnDisable() {
    if (World* w = World::Get()) w->ColliderLiveChanged(*this, false);
}

void Collider::OnDestroy() {
    if (World* w = World::Get()) w->RemoveCollider(*this);
}

void Collider::SetTrigger(bool on) {
    if (trigger == on) return;
    trigger = on;
    if (World* w = World::Get()) w->ColliderFlagsChanged(*this);
}

void Collider::SetLayer(int l) {
    if (l < 0 || l > 31) {
        Log::Warningf("PHYSICS {}: layer {} is outside 0..31", gameObject().Name(), l);
        l = std::clamp(l, 0, 31);
    }
    layer = l;
}

void Collider::SetMaterial(const PhysicMaterial& m) {
    material = m;
}

void Collider::ShapeChanged() {
    if (World* w = World::Get()) w->ColliderShapeChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject().GetComponentInParent<Rigidbody>();
}

Bounds Collider::GetBounds() const {
    const btCollisionObject* o = slot ? slot->CollisionObject() : nullptr;
    // Without a collision object or shape there is nothing to measure, so the answer is a
    // zero-sized box at the object's position.
    if (!o || !slot->shape) {
        const Vector3 p = transform().Position();
        return Bounds(p, Vector3::Zero());
    }
    btTransform t = o->getWorldTransform();
    // A body's transform places the whole compound, so the child's own transform is applied after
    // it to reach this collider; otherwise the object's transform is used alone.
    if (slot->body && slot->childIndex >= 0)
        t = t * slot->body->compound->getChildTransform(slot->childIndex);
    btVector3 mn, mx;
    slot->shape->getAabb(t, mn, mx);
    return Bounds::FromMinMax(PhysicsInternal::FromBt(mn), PhysicsInternal::FromBt(mx));
}
