/*
 * Holds a body's settings and hands its pose, velocities and forces to a slot owned by the physics
 * world. Awake asks the world for the slot, and OnDestroy or the destructor gives the body back.
 * While there is a slot, pose and velocity are read from it; without one, the pose comes from the
 * Transform and velocity reads as zero. Setters store the value, then have the world refresh
 * Bullet where mass, shape or pose depend on it. Forces just add up in the slot until a step uses
 * them. The world lives as long as a slot does, so code that has checked the slot may use
 * World::Get() directly.
 */
#include "Engine/Physics/Rigidbody.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/PhysicsWorld.h"

#include <cmath>

using PhysicsInternal::World;

namespace {
bool Finite(float f) {
    return std::isfinite(f);
}

// True if any bit of axis is set in c, so a combined mask matches when just one of its axes is
// frozen.
bool Locked(RigidbodyConstraints c, RigidbodyConstraints axis) {
    return (c & axis) != RigidbodyConstraints::None;
}

// Zeroes the frozen components along world axes; linear picks the position flags, otherwise the
// rotation flags are used. With FreezePositionY, (3, -2, 1) becomes (3, 0, 1).
Vector3 DropLocked(RigidbodyConstraints c, Vector3 v, bool linear) {
    using RC = RigidbodyConstraints;
    if (Locked(c, linear ? RC::FreezePositionX : RC::FreezeRotationX)) v.x = 0.0f;
    if (Locked(c, linear ? RC::FreezePositionY : RC::FreezeRotationY)) v.y = 0.0f;
    if (Locked(c, linear ? RC::FreezePositionZ : RC::FreezeRotationZ)) v.z = 0.0f;
    return v;
}
} // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (slot)
        if (World* w = World::Get()) w->RemoveBody(*this);
}

void Rigidbody::Awake() {
    World::Ensure().AddBody(*this);
}

void Rigidbody::OnEnable() {
    World::Ensure().BodyLiveChanged(*this, true);
}

// Uses Get rather than Ensure, so disabling a body doesn't create a world just to tell it so.
void Rigidbody::OnDisable() {
    if (World* w = World::Get()) w->BodyLiveChanged(*this, false);
}

void Rigidbody::OnDestroy() {
    if (World* w = World::Get()) w->RemoveBody(*this);
}

// ---------------------------------------------------------------------------------------------------
// Mass properties and behaviour

void Rigidbody::SetMass(float kg) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with zero and negative mass.
    if (!(kg > 0.0f) || !Finite(kg)) {
        Log::Warningf("PHYSICS {}: mass {} refused, it must be positive", gameObject().Name(), kg);
        return;
    }
    mass = kg;
    if (slot) World::Get()->BodySettingsChanged(*slot);
}

// A centre set by hand wins over the one worked out from the colliders. Without a slot there is no
// collider result, so the stored field is returned.
Vector3 Rigidbody::CenterOfMass() const {
    if (centerOfMassSet || !slot) return centerOfMass;
    return slot->autoCenter;
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
    if (!local.IsFinite()) {
        Log::Warningf("PHYSICS {}: non-finite centre of mass refused", gameObject().Name());
        return;
    }
    centerOfMass = local;
    centerOfMassSet = true;
    // The compound's children are placed relative to the centre of mass, so a new centre needs a
    // rebuild, not just a settings push.
    if (World* w = World::Get(); w && slot) w->RebuildCompound(*slot);
}

void Rigidbody::ResetCenterOfMass() {
    centerOfMassSet = false;
    if (World* w = World::Get(); w && slot) w->RebuildCompound(*slot);
}

Vector3 Rigidbody::WorldCenterOfMass() const {
    return Position() + Rotation() * CenterOfMass();
}

// A tensor set by hand is returned as it is and doesn't follow later mass changes. The collider
// result is kept per kilogram, so it scales with mass without a rebuild. Without a slot, the value
// is that of a unit cube: a mass of 12 gives 2 on each axis.
Vector3 Rigidbody::InertiaTensor() const {
    if (inertiaSet || !slot) return inertiaSet ? inertia : Vector3::One() * (mass / 6.0f);
    return slot->autoInertiaPerKg * mass;
}

void Rigidbody::SetInertiaTensor(Vector3 kgm2) {
    if (!(kgm2.x > 0.0f && kgm2.y > 0.0f && kgm2.z > 0.0f) || !kgm2.IsFinite()) {
        Log::Warningf("PHYSICS {}: inertia tensor refused, each moment must be positive",
                      gameObject().Name());
        return;
    }
    inertia = kgm2;
    inertiaSet = true;
    if (slot) World::Get()->BodySettingsChanged(*slot);
}

void Rigidbody::ResetInertiaTensor() {
    inertiaSet = false;
    if (World* w = World::Get(); w && slot) w->RebuildCompound(*slot);
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity = on;
    // Wakes the body whether gravity went on or off, so a resting one can respond to the change.
    WakeUp();
}

void Rigidbody::SetDrag(float perSecond) {
    drag = Finite(perSecond) ? std::max(0.0f, perSecond) : 0.0f;
}

void Rigidbody::SetAngularDrag(float perSecond) {
    angularDrag = Finite(perSecond) ? std::max(0.0f, perSecond) : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float radPerSecond) {
    if (!Finite(radPerSecond)) return;
    maxAngularVelocity = std::max(0.0f, radPerSecond);
    if (slot) {
        const Vector3 w = slot->angularVelocity;
        const float sq = w.SqrMagnitude();
        // Scales the whole vector, which keeps the spin axis: at 10 rad/s with a cap of 7, each
        // component is multiplied by 0.7. The test above also ensures the root is not zero.
        if (sq > maxAngularVelocity * maxAngularVelocity)
            slot->angularVelocity = w * (maxAngularVelocity / std::sqrt(sq));
    }
}

void Rigidbody::SetKinematic(bool on) {
    if (kinematic == on) return;
    kinematic = on;
    if (slot) World::Get()->BodySettingsChanged(*slot);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints = c;
    if (slot) {
        // Motion along newly frozen axes is dropped at once, so it can't linger in the slot until
        // the next step.
        slot->velocity = DropLocked(c, slot->velocity, true);
        slot->angularVelocity = DropLocked(c, slot->angularVelocity, false);
        World::Get()->BodySettingsChanged(*slot);
    }
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
    collisionDetection = m;
    if (slot) World::Get()->BodySettingsChanged(*slot);
}

// ---------------------------------------------------------------------------------------------------
// Pose and velocity

Vector3 Rigidbody::Position() const {
    return slot ? slot->position : transform().Position();
}

Quaternion Rigidbody::Rotation() const {
    return slot ? slot->rotation : transform().Rotation();
}

void Rigidbody::SetPosition(Vector3 world) {
    SetPositionAndRotation(world, Rotation());
}

void Rigidbody::SetRotation(Quaternion world) {
    SetPositionAndRotation(Position(), world);
}

void Rigidbody::SetPositionAndRotation(Vector3 world, Quaternion rot) {
    if (!world.IsFinite()) {
        Log::Warningf("PHYSICS {}: non-finite position refused", gameObject().Name());
        return;
    }
    const float len = std::sqrt(rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w);
    // A quaternion of near-zero length has no direction to normalize. A NaN length also fails the
    // comparison and is refused.
    if (!rot.IsFinite() || !(len > 1e-6f)) {
        Log::Warningf("PHYSICS {}: degenerate rotation refused", gameObject().Name());
        return;
    }
    // A unit rotation goes in unchanged, so that saved states load bit for bit.
    const Quaternion r = std::fabs(len - 1.0f) < 1e-6f ? rot : rot.Normalized();
    if (!slot) {
        transform().SetPositionAndRotation(world, r);
        return;
    }
    slot->position = world;
    slot->rotation = r;
    asleep = false;
    World* w = World::Get();
    w->BodyTeleported(*slot);
    transform().SetPositionAndRotation(world, r);
    // Must follow the Transform write: these record the pose as the Transform reports it, which
    // may differ from world and r by rounding, along with the stamp that belongs to this write.
    slot->writtenPosition = transform().Position();
    slot->writtenRotation = transform().Rotation();
    slot->writtenStamp = transform().WorldStamp();
}

Vector3 Rigidbody::Velocity() const {
    return slot ? slot->velocity : Vector3::Zero();
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!slot || kinematic) return;
    if (!v.IsFinite()) {
        Log::Warningf("PHYSICS {}: non-finite velocity refused", gameObject().Name());
        return;
    }
    slot->velocity = DropLocked(constraints, v, true);
    asleep = false;
}

Vector3 Rigidbody::AngularVelocity() const {
    return slot ? slot->angularVelocity : Vector3::Zero();
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!slot || kinematic) return;
    if (!w.IsFinite()) {
        Log::Warningf("PHYSICS {}: non-finite angular velocity refused", gameObject().Name());
        return;
    }
    const float sq = w.SqrMagnitude();
    // Capping comes before the locks. Dropping components can only shorten the vector, so the cap
    // still holds: with a cap of 7, (6, 0, 8) becomes (4.2, 0, 5.6), then (4.2, 0, 0) if Z
    // rotation is frozen.
    if (sq > maxAngularVelocity * maxAngularVelocity) w = w * (maxAngularVelocity / std::sqrt(sq));
    slot->angularVelocity = DropLocked(constraints, w, false);
    asleep = false;
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    // Adds the spin's share, angular velocity cross lever arm. Spinning at (0, 2, 0), a point 3 m
    // along x from the centre of mass gains (0, 0, -6) m/s.
    return Velocity() + Vector3::Cross(AngularVelocity(), worldPoint - WorldCenterOfMass());
}

// ---------------------------------------------------------------------------------------------------
// Forces

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    if (!slot || kinematic) return;
    if (!f.IsFinite()) {
        Log::Warningf("PHYSICS {}: non-finite force refused", gameObject().Name());
        return;
    }
    // Each mode has its own sum because the units differ. Velocity() doesn't show the effect until
    // a step has applied them.
    switch (mode) {
    case ForceMode::Force:
        slot->force += f;
        break;
    case ForceMode::Acceleration:
        slot->acceleration += f;
        break;
    case ForceMode::Impulse:
        slot->impulse += f;
        break;
    case ForceMode::VelocityChange:
        slot->velocityChange += f;
        break;
    }
    asleep = false;
}

void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) {
    AddForce(Rotation() * f, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 worldPoint, ForceMode mode) {
    // Checked before anything is added; otherwise the force would be kept while its torque was
    // refused.
    if (!worldPoint.IsFinite()) {
        Log::Warningf("PHYSICS {}: non-finite force point refused", gameObject().Name());
        return;
    }
    AddForce(f, mode);
    // The lever arm starts at the centre of mass, not the body's origin. A force of (0, 0, 10)
    // applied 2 m along x from it gives a torque of (0, -20, 0).
    AddTorque(Vector3::Cross(worldPoint - WorldCenterOfMass(), f), mode);
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (!slot || kinematic) return;
    if (!t.IsFinite()) {
        Log::Warningf("PHYSICS {}: non-finite torque refused", gameObject().Name());
        return;
    }
    switch (mode) {
    case ForceMode::Force:
        slot->torque += t;
        break;
    case ForceMode::Acceleration:
        slot->angularAccel += t;
        break;
    case ForceMode::Impulse:
        slot->angularImpulse += t;
        break;
    case ForceMode::VelocityChange:
        slot->angularVelChange += t;
        break;
    }
    asleep = false;
}

void Rigidbody::AddRelativeTorque(Vector3 t, ForceMode mode) {
    AddTorque(Rotation() * t, mode);
}

// ---------------------------------------------------------------------------------------------------
// Sleep, drawing, state

void Rigidbody::Sleep() {
    asleep = true;
    if (slot) {
        // Velocities and pending forces are cleared, so a body woken later starts from rest.
        slot->velocity = slot->angularVelocity = Vector3::Zero();
        slot->ClearPending();
    }
}

void Rigidbody::WakeUp() {
    asleep = false;
}

Vector3 Rigidbody::InterpolatedPosition() const {
    if (!slot || interpolation == RigidbodyInterpolation::None) return Position();
    // Blends from the pose at the start of the last step to the current one: from x = 1 to x = 2,
    // a factor of 0.25 draws at 1.25.
    return Vector3::LerpUnclamped(slot->previousPosition, slot->position, Physics::InterpolationFactor());
}

Quaternion Rigidbody::InterpolatedRotation() const {
    if (!slot || interpolation == RigidbodyInterpolation::None) return Rotation();
    return Quaternion::Slerp(slot->previousRotation, slot->rotation, Physics::InterpolationFactor());
}

Rigidbody::State Rigidbody::Save() const {
    State s;
    s.position = Position();
    s.rotation = Rotation();
    // A kinematic body's velocities are left at the State defaults.
    if (!kinematic) {
        s.velocity = Velocity();
        s.angularVelocity = AngularVelocity();
    }
    s.maxAngularVelocity = maxAngularVelocity;
    s.constraints = constraints;
    s.asleep = asleep;
    s.kinematic = kinematic;
    return s;
}

void Rigidbody::Load(const State& s) {
    // The kinematic flag and constraints go in first, because the velocity code below reads them
    // to decide what to restore.
    SetKinematic(s.kinematic);
    SetConstraints(s.constraints);
    SetMaxAngularVelocity(s.maxAngularVelocity);
    SetPositionAndRotation(s.position, s.rotation);
    if (slot) {
        // Forces queued before the load belong to the replaced state and must not leak into the
        // next step.
        slot->ClearPending();
        if (!kinematic) {
            slot->velocity =
                s.velocity.IsFinite() ? DropLocked(constraints, s.velocity, true) : Vector3::Zero();
            slot->angularVelocity = s.angularVelocity.IsFinite()
                                        ? DropLocked(constraints, s.angularVelocity, false)
                                        : Vector3::Zero();
        }
        World::Get()->BodyTeleported(*slot);
    }
    // Comes last because Sleep zeroes the velocities restored above, and setting the pose has
    // already cleared the asleep flag.
    if (s.asleep)
        Sleep();
    else
        WakeUp();
}
