#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <cstdint>

namespace PhysicsInternal {
struct BodySlot;
class World;
} // namespace PhysicsInternal

/// How AddForce and its relatives read their argument.
enum class ForceMode {
    /// N (N m for torques): divided by the mass (inertia), integrated over the next step.
    Force,
    /// m/s² (rad/s² for torques): mass and inertia are ignored, integrated over the next step. At a
    /// point, the angular part is r × a in rad/s², again without inertia.
    Acceleration,
    /// N s: divided by the mass (inertia), added at the next step.
    Impulse,
    /// m/s (rad/s): mass and inertia ignored, added at the next step.
    VelocityChange,
};

/// Axes a body may not move along (world X, Y, Z) or turn about (world X, Y, Z). Locked components of
/// the velocity and the angular velocity are held at zero, also when code writes them.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

enum class RigidbodyInterpolation {
    None,
    /// Drawing blends the poses of the last two steps (InterpolatedPosition/Rotation).
    Interpolate,
};

enum class CollisionDetectionMode {
    Discrete,
    /// Swept-sphere motion clamping against everything, so that fast bodies cannot pass through walls.
    Continuous,
    ContinuousDynamic,
};

/// A simulated body. Its colliders are the non-trigger colliders on its object (and on children without
/// a body of their own). The body's origin is its object's origin; the centre of mass may lie apart from
/// it. Position and rotation are the origin's pose; velocity is that of the centre of mass.
///
/// Each physics step (Physics::Simulate) first applies what was added since the last step, in this
/// order: pending impulses and velocity changes; gravity and the accumulated accelerations over dt;
/// damping v·max(0, 1 − d·dt); the angular-speed cap; the locks. Then the solver runs once, and the cap
/// and the locks are applied again, so that reads never exceed them.
///
/// Any force, velocity or pose write wakes a sleeping body. Bodies never fall asleep by themselves:
/// only Sleep() does that (and a contact or a write wakes them again).
class Rigidbody : public Component {
public:
    /// Everything the next step depends on. Load(Save()) reproduces the body exactly.
    struct State {
        /// world position of the body origin (m)
        Vector3 position;
        /// world rotation
        Quaternion rotation;
        /// world velocity of the centre of mass (m/s); zero while kinematic
        Vector3 velocity;
        /// world angular velocity (rad/s); zero while kinematic
        Vector3 angularVelocity;
        /// spin limit (rad/s)
        float maxAngularVelocity = 7.0f;
        RigidbodyConstraints constraints = RigidbodyConstraints::None;
        bool asleep = false;
        bool kinematic = false;
    };

    Rigidbody();
    ~Rigidbody() override;

    // Mass properties
    /// kg, > 0; non-positive or non-finite values are refused with a warning.
    float Mass() const { return mass; }
    void SetMass(float kg);
    /// Centre of mass in the object's local space (m, unscaled). Unless set by hand, the inertia tensor
    /// follows it: the colliders' inertia about the new centre.
    Vector3 CenterOfMass() const;
    void SetCenterOfMass(Vector3 local);
    /// Back to the centre of the colliders' volume.
    void ResetCenterOfMass();
    /// World position of the centre of mass (m).
    Vector3 WorldCenterOfMass() const;
    /// Principal moments of inertia (kg m²) about the centre of mass, in the body's axes. Computed from
    /// the colliders about the centre of mass (parallel axis included) until set by hand.
    Vector3 InertiaTensor() const;
    void SetInertiaTensor(Vector3 kgm2);
    /// Recomputes the inertia from the colliders and the current centre of mass.
    void ResetInertiaTensor();

    // Behaviour
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool on);
    /// Linear damping (1/s): v ← v·max(0, 1 − d·dt) each step.
    float Drag() const { return drag; }
    void SetDrag(float perSecond);
    /// Angular damping (1/s), applied like Drag.
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float perSecond);
    /// Spin limit (rad/s), enforced before and after every step. Negative values clamp to 0.
    float MaxAngularVelocity() const { return maxAngularVelocity; }
    void SetMaxAngularVelocity(float radPerSecond);
    /// A kinematic body is moved only by code, pushes dynamic bodies and ignores velocity writes.
    /// Switching takes effect at once (after the contact delivery in progress, if any).
    bool IsKinematic() const { return kinematic; }
    void SetKinematic(bool on);
    RigidbodyConstraints Constraints() const { return constraints; }
    /// Locking an axis zeroes that component of the velocity at once.
    void SetConstraints(RigidbodyConstraints c);
    RigidbodyInterpolation Interpolation() const { return interpolation; }
    void SetInterpolation(RigidbodyInterpolation i) { interpolation = i; }
    CollisionDetectionMode CollisionDetection() const { return collisionDetection; }
    void SetCollisionDetectionMode(CollisionDetectionMode m);

    // Pose (teleports: the drawn pose snaps, the object's Transform follows at once)
    Vector3 Position() const;
    Quaternion Rotation() const;
    void SetPosition(Vector3 world);
    /// The rotation is normalised; a zero or non-finite one is refused with a warning.
    void SetRotation(Quaternion world);
    void SetPositionAndRotation(Vector3 world, Quaternion rot);

    // Velocity (world space)
    /// Velocity of the centre of mass (m/s). Pending velocity changes are not included until the step.
    Vector3 Velocity() const;
    /// Ignored while kinematic; locked components are dropped; non-finite values are refused.
    void SetVelocity(Vector3 metresPerSecond);
    /// rad/s, world axes.
    Vector3 AngularVelocity() const;
    /// Ignored while kinematic; clamped to the spin limit; locked components dropped.
    void SetAngularVelocity(Vector3 radPerSecond);
    /// Velocity (m/s) of the body at a world point: v + ω × (p − centre of mass).
    Vector3 GetPointVelocity(Vector3 worldPoint) const;

    // Forces (all take effect at the next step; ignored while kinematic; non-finite ones refused)
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// Force in the body's axes.
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// Force at a world point: the linear part as AddForce, plus the torque (p − centre of mass) × force.
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    /// Torque about world axes.
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    /// Torque about the body's axes.
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // Sleep
    /// Zeroes the velocities and stops integrating the body until something wakes it.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const { return asleep; }

    // Drawing
    /// Pose blended between the last two steps by how far the frame clock has run into the next step;
    /// the current pose when interpolation is off or right after a teleport.
    Vector3 InterpolatedPosition() const;
    Quaternion InterpolatedRotation() const;

    // State for rollback and replays
    State Save() const;
    /// Applies a saved state as a teleport: pending forces are dropped, the drawn pose snaps, and queries
    /// see the new pose at once.
    void Load(const State& s);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsInternal::World;
    friend class Collider;
    Vector3 ComputeInertia() const;
    Vector3 ColliderCenter() const;

    float mass = 1.0f;
    Vector3 centerOfMass;
    bool centerOfMassSet = false;
    Vector3 inertia{1.0f, 1.0f, 1.0f};
    bool inertiaSet = false;
    bool useGravity = true;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    float maxAngularVelocity = 7.0f;
    bool kinematic = false;
    bool asleep = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    CollisionDetectionMode collisionDetection = CollisionDetectionMode::Discrete;
    PhysicsInternal::BodySlot* slot = nullptr;
};
