#pragma once
#include "Engine/Core/Vector3.h"

#include <span>
#include <vector>

class Collider;
class GameObject;
class Rigidbody;
class Transform;

/// One point of a contact, copied out of the solver after the step.
struct ContactPoint {
    /// world position (m), midway between the two surfaces
    Vector3 point;
    /// world unit normal, pointing from the other collider into the receiving one
    Vector3 normal;
    /// distance between the surfaces along the normal (m), negative while they overlap
    float separation = 0.0f;
    /// normal impulse the solver applied at this point during the step (N s)
    float impulse = 0.0f;
    /// the receiving collider and the one it touches
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// A contact between two colliders, as one side receives it (OnCollisionEnter/Stay/Exit). Valid only
/// during the call: copy what must be kept. The pointers are those of the other side.
struct Collision {
    /// the other collider
    Collider* collider = nullptr;
    /// the other collider's body; nullptr for static colliders
    Rigidbody* rigidbody = nullptr;
    /// velocity of the other body minus that of the receiving one, at the start of the step, before
    /// the solver's response (m/s, world)
    Vector3 relativeVelocity;
    /// total impulse the solver applied to the receiving body (N s, world, along the normals)
    Vector3 impulse;
    /// the contact points (none for an exit)
    std::vector<ContactPoint> contacts;

    GameObject* gameObject() const;
    Transform* transform() const;
    int ContactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
    std::span<const ContactPoint> Contacts() const { return contacts; }
};
