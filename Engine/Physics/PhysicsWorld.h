#pragma once
// Internal to Engine/Physics: the Bullet world behind Physics, Rigidbody and the colliders.
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace PhysicsInternal {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

struct BodySlot;

/// Settings of Physics; they outlive the world.
struct Settings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    int iterations = 12;
    int velocityIterations = 4;
    float bounceThreshold = 2.0f;
    bool queriesHitTriggers = true;
    bool autoSimulation = true;
};
Settings& CurrentSettings();

/// What a Bullet collision object stands for (its user index).
enum ObjectKind : int { StaticColliderObject = 1, BodyObject = 2 };

struct MeshRayChunks;

/// A collider's place in the world: either its own static collision object, or a child of its body's
/// compound shape.
struct ColliderSlot {
    Collider* collider = nullptr;
    /// order of joining the world; sorts contact delivery
    int id = 0;
    /// component enabled and object active (OnEnable seen, OnDisable not since)
    bool live = false;
    std::unique_ptr<btCollisionShape> shape;
    /// the static object, when the collider has no body (or is a trigger)
    std::unique_ptr<btCollisionObject> object;
    /// the body whose compound holds the shape, and its index there (-1 when not in it)
    BodySlot* body = nullptr;
    int childIndex = -1;
    /// box or sphere (rays starting inside skip it), not a mesh
    bool convex = true;
    /// a trigger on a body: a static object placed where the body is after every step
    BodySlot* follows = nullptr;
    /// shape centre and rotation in the body's frame (origin, not centre of mass), while in a compound
    Vector3 bodyOffset;
    Quaternion bodyRotation;
    /// world scale the shape was built for
    Vector3 builtScale{1.0f, 1.0f, 1.0f};
    /// the Transform pose the static object was placed from
    Vector3 placedPosition;
    Quaternion placedRotation;
    uint64_t placedStamp = 0;
    /// the transform watched while the static object exists, and whether it waits in the moved list
    Transform* watched = nullptr;
    bool moved = false;
    /// A mesh's triangles cut into spatial pieces for ray queries, so that a ray far from a piece never
    /// walks its tree; built on the first ray against the shape (chunksOf) and again after a rebuild.
    std::shared_ptr<MeshRayChunks> rayChunks;
    const btCollisionShape* chunksOf = nullptr;

    bool Active() const { return live && !collider->IsDestroying(); }
    /// The collision object the collider's contacts and hits are reported on.
    const btCollisionObject* CollisionObject() const;
};

/// A body in the world. The pose and velocities here are the truth: they are written into Bullet before
/// each step and read back after it, so that a step depends on nothing else.
struct BodySlot {
    Rigidbody* rb = nullptr;
    int id = 0;
    bool live = false;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    /// colliders moving with the body, in the compound's child order
    std::vector<ColliderSlot*> children;
    /// the children in the compound, by child index
    std::vector<ColliderSlot*> inCompound;
    /// centre of the colliders' volume in the body frame (m), and their inertia about the centre of
    /// mass per kg of mass (m²), for bodies that leave them to the colliders
    Vector3 autoCenter;
    Vector3 autoInertiaPerKg{1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};

    /// origin pose (world)
    Vector3 position;
    Quaternion rotation;
    /// centre-of-mass velocity (m/s) and angular velocity (rad/s), world
    Vector3 velocity;
    Vector3 angularVelocity;
    /// pose at the start of the last step, for drawing
    Vector3 previousPosition;
    Quaternion previousRotation;
    /// what the last step or teleport wrote into the Transform, as the Transform reads it back
    Vector3 writtenPosition;
    Quaternion writtenRotation;
    uint64_t writtenStamp = 0;
    /// velocity at the start of the last step, after the pre-step (for Collision::relativeVelocity)
    Vector3 stepVelocity;

    // Added since the last step, world space.
    Vector3 force;            // N
    Vector3 acceleration;     // m/s²
    Vector3 impulse;          // N s
    Vector3 velocityChange;   // m/s
    Vector3 torque;           // N m
    Vector3 angularAccel;     // rad/s²
    Vector3 angularImpulse;   // N m s
    Vector3 angularVelChange; // rad/s

    bool Active() const { return live && !rb->IsDestroying(); }
    bool Dynamic() const { return Active() && !rb->IsKinematic(); }
    void ClearPending();
    /// World inverse inertia applied to a world vector.
    Vector3 InverseInertiaWorld(Vector3 v) const;
};

/// The one Bullet world. Exists while any collider or body has a slot.
class World {
public:
    static World* Get() { return instance; }
    static World& Ensure();
    static BodySlot* SlotOf(const Rigidbody& rb) { return rb.slot; }
    static const BodySlot* SlotOfBody(const btCollisionObject* o) {
        return static_cast<const BodySlot*>(o->getUserPointer());
    }
    /// Whether a collision object takes part in contacts and queries now (enabled, with a shape).
    static bool Participates(const btCollisionObject* o);
    ~World();

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderLiveChanged(Collider& c, bool live);
    void ColliderShapeChanged(Collider& c);
    void ColliderFlagsChanged(Collider& c);

    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void BodyLiveChanged(Rigidbody& rb, bool live);
    /// Mass, centre of mass, inertia, kinematic, locks, CCD: push the body's settings into Bullet.
    void BodySettingsChanged(BodySlot& b);
    /// The pose in the slot changed by hand: move the Bullet body, refresh its box, snap drawing.
    void BodyTeleported(BodySlot& b);
    /// The colliders, centre of mass or inertia of a body changed: rebuild its compound shape.
    void RebuildCompound(BodySlot& b);

    void ApplySettings();
    void Simulate(float dt);
    void SyncTransforms();

    btDiscreteDynamicsWorld& Dynamics() { return *dynamics; }
    /// The collider a Bullet hit or contact refers to; childIndex picks the child of a compound body.
    ColliderSlot* ColliderOf(const btCollisionObject* o, int childIndex) const;
    bool Stepping() const { return stepping; }

private:
    World();
    struct PairKey;
    struct Pair;
    class Dispatcher;
    class Solver;

    void Attach(ColliderSlot& s);
    void Detach(ColliderSlot& s);
    void PlaceStatic(ColliderSlot& s);
    /// Static objects hear of their transform's moves, so that a sync visits only those that moved.
    void WatchStatic(ColliderSlot& s);
    void UnwatchStatic(ColliderSlot& s);
    static void TransformMoved(Transform& t);
    void SyncStatics();
    void ComputeMassProperties(BodySlot& b);
    void RemoveIfEmpty();
    void PreStep(BodySlot& b, float dt);
    void PostStep(BodySlot& b);
    void WriteTransform(BodySlot& b);
    void CollectPairs();
    void Deliver();

    static World* instance;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox, boxSphere;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    /// static colliders by watched transform, and those whose transform moved since the last sync
    std::unordered_multimap<const Transform*, ColliderSlot*> watchers;
    std::vector<ColliderSlot*> movedStatics;
    int nextId = 1;
    int hook = 0;
    bool stepping = false;

    struct PairSet;
    std::unique_ptr<PairSet> pairs;
};

} // namespace PhysicsInternal
