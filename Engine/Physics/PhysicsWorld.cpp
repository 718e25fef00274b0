/*
 * Drives a Bullet dynamics world from the engine's own records and turns the contact manifolds of
 * each step into contact and trigger callbacks. The slots of bodies and colliders are the
 * authority: a step reads hand-set Transforms into them, integrates forces, writes the result to
 * Bullet, runs one Bullet step and copies the solved poses back. The touching pairs are then
 * collected, sorted and merged with the previous step's sorted list, which tells enter, stay and
 * exit apart. An attached collider is either a child of its body's compound shape or a collision
 * object of its own, and Attach makes that choice. The world is a single heap instance that
 * deletes itself once its last collider and body are gone, except while a step or its callbacks
 * run.
 */
#include "Engine/Physics/PhysicsWorld.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/Physics.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>

namespace PhysicsInternal {

namespace {
/// Points closer than this (m) make a contact; triggers need a real overlap. A fast car meets the ball
/// at a gap of a centimetre or two when the detection runs.
constexpr float ContactDistance = 0.02f;

// Lives outside the World, so a world built later picks the same values up when its constructor
// calls ApplySettings.
Settings settings;

// For a compound child the wrapper carries the child's own shape, whose user pointer was set to
// the slot when the shape was made. A mesh contact is reported on a temporary triangle shape
// without that pointer, so the lookup falls back to the collision object.
ColliderSlot* SlotOfWrapper(const btCollisionObjectWrapper* w) {
    if (auto* s = static_cast<ColliderSlot*>(w->getCollisionShape()->getUserPointer())) return s;
    const btCollisionObject* o = w->getCollisionObject();
    if (o->getUserIndex() == StaticColliderObject) return static_cast<ColliderSlot*>(o->getUserPointer());
    return nullptr;
}

/// Our material combine in place of Bullet's product, and the seam correction on triangle meshes.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                  const btCollisionObjectWrapper* w1, int partId1, int index1) {
    // A side without a slot counts as a default PhysicMaterial. The references keep the
    // temporaries that the conditionals yield alive until the end of the function.
    const ColliderSlot* a = SlotOfWrapper(w0);
    const ColliderSlot* b = SlotOfWrapper(w1);
    const PhysicMaterial& ma = a ? a->collider->Material() : PhysicMaterial{};
    const PhysicMaterial& mb = b ? b->collider->Material() : PhysicMaterial{};
    cp.m_combinedFriction = PhysicMaterial::CombinedFriction(ma, mb);
    cp.m_combinedRestitution = PhysicMaterial::CombinedBounciness(ma, mb);
    // The mesh is always the second object of a convex-against-mesh manifold.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    return true;
}

// A trigger that rides on a body counts as having one although it is an object of its own. The
// cast relies on the object being one of the two known kinds, which Dispatcher checks first
// through Participates.
bool HasBody(const btCollisionObject* o) {
    if (o->getUserIndex() == BodyObject) return true;
    return static_cast<const ColliderSlot*>(o->getUserPointer())->follows != nullptr;
}

// The user index must be tested before the cast, because the user pointer is a BodySlot for one
// kind of object and a ColliderSlot for the other.
bool IsDynamic(const btCollisionObject* o) {
    return o->getUserIndex() == BodyObject && static_cast<const BodySlot*>(o->getUserPointer())->Dynamic();
}

// A body object can answer false without a look at its children, since Attach puts no trigger into
// a compound.
bool IsTrigger(const btCollisionObject* o) {
    return o->getUserIndex() == StaticColliderObject &&
           static_cast<const ColliderSlot*>(o->getUserPointer())->collider->IsTrigger();
}

/// The body or static collider that owns a collider, for sorting.
int OwnerId(const ColliderSlot& s) {
    // Bodies and colliders draw their ids from the same counter, so a body's id cannot equal the
    // id of a free-standing collider and owner ids can be compared directly.
    if (s.body) return s.body->id;
    if (s.follows) return s.follows->id;
    return s.id;
}

// Compares squares so that the root is taken only when the vector is too long. A length of 10 with
// a limit of 5 scales by 0.5, and the direction stays.
Vector3 ClampLength(Vector3 v, float maxLength) {
    const float sq = v.SqrMagnitude();
    if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
    return v;
}

// The locks act on world axes, not on the body's own. It runs both before the solve and on the
// solver's result, so neither can leave speed along a locked axis.
void ApplyLocks(RigidbodyConstraints c, Vector3& v, Vector3& w) {
    auto has = [c](RigidbodyConstraints f) { return (c & f) != RigidbodyConstraints::None; };
    if (has(RigidbodyConstraints::FreezePositionX)) v.x = 0.0f;
    if (has(RigidbodyConstraints::FreezePositionY)) v.y = 0.0f;
    if (has(RigidbodyConstraints::FreezePositionZ)) v.z = 0.0f;
    if (has(RigidbodyConstraints::FreezeRotationX)) w.x = 0.0f;
    if (has(RigidbodyConstraints::FreezeRotationY)) w.y = 0.0f;
    if (has(RigidbodyConstraints::FreezeRotationZ)) w.z = 0.0f;
}

/// Drops the algorithms, and with them the contact manifolds, of every pair with a body in it: one
/// pass over the pairs rather than one per body.
class BodyPairCleaner : public btOverlapCallback {
public:
    BodyPairCleaner(btOverlappingPairCache& cache, btDispatcher& dispatcher)
        : cache(cache), dispatcher(dispatcher) {}
    // Returning false keeps the pair in the broadphase cache; true would make Bullet delete it.
    // Only the algorithm with its contact points goes, and the next narrow phase builds it anew.
    bool processOverlap(btBroadphasePair& pair) override {
        if (IsBody(pair.m_pProxy0) || IsBody(pair.m_pProxy1)) cache.cleanOverlappingPair(pair, &dispatcher);
        return false;
    }

private:
    static bool IsBody(const btBroadphaseProxy* p) {
        return static_cast<const btCollisionObject*>(p->m_clientObject)->getUserIndex() == BodyObject;
    }
    btOverlappingPairCache& cache;
    btDispatcher& dispatcher;
};

// An exception must not escape a handler: it would cut the delivery short and leave the stepping
// flag set in Simulate, which would then refuse every later step.
template <class Fn> void CallSafely(Component& c, const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Exception(fmt::format("PHYSICS {} of {} failed: {}", what, c.gameObject().Name(), e.what()));
    } catch (...) {
        Log::Exception(fmt::format("PHYSICS {} of {} failed", what, c.gameObject().Name()));
    }
}
} // namespace

// A change made through this reference reaches Bullet only with the next ApplySettings. Gravity is
// the exception, as PreStep reads it on each step.
Settings& CurrentSettings() {
    return settings;
}

// For a compound child this is the body's object, shared with all its siblings. A collider that is
// not attached yields nullptr.
const btCollisionObject* ColliderSlot::CollisionObject() const {
    if (object) return object.get();
    if (body && body->body) return body->body.get();
    return nullptr;
}

// Pending forces last for one step: PreStep consumes them and calls this, and a body that turns
// kinematic drops what it had gathered.
void BodySlot::ClearPending() {
    force = acceleration = impulse = velocityChange = Vector3::Zero();
    torque = angularAccel = angularImpulse = angularVelChange = Vector3::Zero();
}

// The inertia is a diagonal along the body's axes, so the vector is turned into them, divided per
// axis and turned back. Without rotation, (2, 0, 0) over an inertia of (4, 1, 1) gives (0.5, 0,
// 0). An axis with zero inertia gives 0 instead of a division by zero, so torque does not turn the
// body about it.
Vector3 BodySlot::InverseInertiaWorld(Vector3 v) const {
    const Vector3 i = rb->InertiaTensor();
    const Vector3 local = Quaternion::Inverse(rotation) * v;
    auto inv = [](float a, float m) { return m > 0.0f ? a / m : 0.0f; };
    return rotation * Vector3{inv(local.x, i.x), inv(local.y, i.y), inv(local.z, i.z)};
}

// ---------------------------------------------------------------------------------------------------
// Contact pairs

struct World::PairKey {
    // The defaulted comparison goes through the fields in the order they are declared, so this
    // order is the delivery order: owners first, then colliders. Moving a field changes which
    // callbacks come first.
    int ownerA = 0, ownerB = 0, colliderA = 0, colliderB = 0;
    auto operator<=>(const PairKey&) const = default;
};

// The slot pointers hold only from collection to the end of delivery. The handles are what is kept
// for the next step, because they can tell that a collider has been destroyed.
struct World::Pair {
    PairKey key;
    bool trigger = false;
    Handle<Collider> a, b;
    ColliderSlot* slotA = nullptr;
    ColliderSlot* slotB = nullptr;
    /// as side a sees them: normals point into a
    std::vector<ContactPoint> points;
};

struct World::PairSet {
    std::vector<Pair> previous;
    std::vector<Pair> current;
    // Entries of current from this index on are leftovers from busier steps. They stay allocated
    // so that their point vectors can be used again.
    size_t used = 0;
    // One record serves every collision callback and is overwritten for the next side or pair, so
    // a handler that wants its contents later has to copy them.
    Collision scratch;

    // Finds the pair by a linear search over this step's entries or takes the next free one. The
    // reference lasts only until the next call, which may grow the vector. A reused entry is
    // recognisable as new by its null slotA, which Deliver leaves behind.
    Pair& Find(const PairKey& key) {
        for (size_t i = 0; i < used; ++i)
            if (current[i].key == key) return current[i];
        if (used == current.size()) current.emplace_back();
        Pair& p = current[used++];
        p.key = key;
        p.points.clear();
        return p;
    }
};

/// Keeps disabled colliders, static pairs and kinematic-against-static pairs out of the narrow phase.
class World::Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Rejects pairs from the cheapest test on. A kinematic body against a static wall fails the
    // third test, since neither side is dynamic or a trigger, while the same body against a static
    // trigger passes and can be reported.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!World::Participates(a) || !World::Participates(b)) return false;
        if (!HasBody(a) && !HasBody(b)) return false;
        if (!IsDynamic(a) && !IsDynamic(b) && !IsTrigger(a) && !IsTrigger(b)) return false;
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

/// Solves only contacts that push: with one solve over all bodies, Bullet would hand it trigger
/// manifolds too.
class World::Solver : public btSequentialImpulseConstraintSolver {
public:
    explicit Solver(btDispatcher& d) : dispatcher(d) {}
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                        btDispatcher* d) override {
        // The list is a member so that its memory is reused from step to step. Trigger manifolds
        // are left out of the solve here but stay in the dispatcher, where CollectPairs finds
        // them.
        responding.clear();
        for (int i = 0; i < numManifolds; ++i)
            if (dispatcher.needsResponse(manifolds[i]->getBody0(), manifolds[i]->getBody1()))
                responding.push_back(manifolds[i]);
        return btSequentialImpulseConstraintSolver::solveGroup(
            bodies, numBodies, responding.data(), static_cast<int>(responding.size()), constraints,
            numConstraints, info, debugDrawer, d);
    }

private:
    btDispatcher& dispatcher;
    std::vector<btPersistentManifold*> responding;
};

// ---------------------------------------------------------------------------------------------------
// World

World* World::instance = nullptr;

// A disabled collider or body stays in Bullet's world and is kept out of collisions by this test.
// A trigger that follows a body needs both itself and that body to be active.
bool World::Participates(const btCollisionObject* o) {
    if (o->getUserIndex() == StaticColliderObject) {
        const auto* s = static_cast<const ColliderSlot*>(o->getUserPointer());
        return s->Active() && (!s->follows || s->follows->Active());
    }
    if (o->getUserIndex() == BodyObject) {
        const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
        // A body whose colliders are all off has an empty compound, and ColliderOf would have no
        // collider to name for a contact with it.
        return b->Active() && !b->inCompound.empty();
    }
    return false;
}

// Made with plain new because RemoveIfEmpty ends its life with delete this. A reference kept by a
// caller is dangling once the world has emptied.
World& World::Ensure() {
    if (!instance) instance = new World();
    return *instance;
}

World::World() : pairs(std::make_unique<PairSet>()) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    // Several points per convex contact in one pass, so that resting contacts are stable without
    // points remembered from earlier steps.
    config->setConvexConvexMultipointIterations(3, 3);
    config->setPlaneConvexMultipointIterations(3, 3);
    dispatcher = std::make_unique<Dispatcher>(config.get());
    // Spheres against boxes in closed form: the general convex path with its extra perturbed points
    // would kick a ball dropped straight onto a slab sideways.
    sphereBox = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    // Tells the algorithm that the box comes first in this pair. The two registrations cover both
    // orders in which the broadphase can hand the shapes over.
    boxSphere->m_swapped = true;
    dispatcher->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox.get());
    dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<Solver>(*dispatcher);
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                         config.get());
    dynamics->setGravity(btVector3(0, 0, 0)); // gravity is integrated in the pre-step
    // Has Bullet sort the overlapping pairs before it processes them. The solver works through
    // contacts one after another, so their order affects the result and must not depend on the
    // layout of a hash table.
    dynamics->getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Static pieces refresh their boxes when they are placed, not on every step.
    dynamics->setForceUpdateAllAabbs(false);
    // One solve over all bodies in their fixed order, whatever the islands are.
    dynamics->getSimulationIslandManager()->setSplitIslands(false);
    // This callback and the Transform hook below are global, so they serve whichever world exists.
    // The destructor leaves them set; TransformMoved returns at once when there is no instance.
    gContactAddedCallback = &ContactAdded;
    Transform::MovedHook = &World::TransformMoved;
    ApplySettings();
    // The setting is read on each call, so switching automatic stepping on or off takes effect at
    // the next fixed step without touching the hook.
    hook = FrameLoop::AddHook(FrameLoop::Stage::Physics, [](float dt) {
        if (Physics::AutoSimulation()) Physics::Simulate(dt);
    });
}

// Objects leave the Bullet world before they are freed, because it holds raw pointers to them. The
// components may outlive this world, so their slot pointers are cleared last; a component whose
// slot is null can join a new world.
World::~World() {
    FrameLoop::RemoveHook(hook);
    for (auto& b : bodies)
        if (b->body) dynamics->removeRigidBody(b->body.get());
    for (auto& c : colliders)
        if (c->object) {
            UnwatchStatic(*c);
            dynamics->removeCollisionObject(c->object.get());
        }
    for (auto& b : bodies)
        b->rb->slot = nullptr;
    for (auto& c : colliders)
        c->collider->slot = nullptr;
    if (instance == this) instance = nullptr;
}

// Bullet keeps copies of these values, so this has to run after any change to them. Out-of-range
// settings are clamped on the way: 0 iterations become 1 and a negative bounce threshold becomes
// 0.
void World::ApplySettings() {
    btContactSolverInfo& info = dynamics->getSolverInfo();
    // The solver has a single iteration count. Split impulses keep penetration recovery out of the
    // velocity solve, which is what separate velocity iterations would buy; the count follows the
    // position iterations.
    info.m_numIterations = std::max(1, settings.iterations);
    info.m_splitImpulse = 1;
    // Every overlap is pushed out by position correction alone: a velocity push out of shallow overlaps
    // would add energy and make bounces higher than the restitution gives.
    info.m_splitImpulsePenetrationThreshold = 0.0f;
    // No warm starting: nothing from an earlier step may steer this one.
    info.m_solverMode &= ~SOLVER_USE_WARMSTARTING;
    info.m_restitutionVelocityThreshold = std::max(0.0f, settings.bounceThreshold);
}

// After this call the world may be gone, so a caller must return without touching a member. During
// a step the deletion is put off, and Simulate asks again when it has finished.
void World::RemoveIfEmpty() {
    if (colliders.empty() && bodies.empty() && !stepping) delete this;
}

// The child index recorded in a contact point matches inCompound, because RebuildCompound adds the
// shapes in that same order. An index out of range, such as -1, falls back to the first child.
// Static objects ignore it, as there it can be a triangle number.
ColliderSlot* World::ColliderOf(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == StaticColliderObject) return static_cast<ColliderSlot*>(o->getUserPointer());
    if (o->getUserIndex() == BodyObject) {
        const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
        if (b->inCompound.empty()) return nullptr;
        if (childIndex >= 0 && childIndex < static_cast<int>(b->inCompound.size()))
            return b->inCompound[childIndex];
        return b->inCompound.front();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Colliders

void World::AddCollider(Collider& c) {
    // Only the slot is made here; the shape and the Bullet object wait until the collider first
    // goes live. The id never changes afterwards, even when the collider is attached again, so the
    // sort order holds.
    if (c.slot) return;
    auto s = std::make_unique<ColliderSlot>();
    s->collider = &c;
    s->id = nextId++;
    c.slot = s.get();
    colliders.push_back(std::move(s));
}

// The slot must be detached while it still exists, since the Bullet object, the compound and the
// watch list refer to it. If this was the last member, the world itself is gone on return.
void World::RemoveCollider(Collider& c) {
    ColliderSlot* s = c.slot;
    if (!s) return;
    Detach(*s);
    c.slot = nullptr;
    std::erase_if(colliders, [s](const auto& p) { return p.get() == s; });
    RemoveIfEmpty();
}

// The first time a collider goes live it is attached. After that, switching it only rebuilds the
// compound it belongs to, while an object of its own stays in Bullet's world and is filtered out
// by Participates.
void World::ColliderLiveChanged(Collider& c, bool live) {
    if (!c.slot) AddCollider(c);
    ColliderSlot& s = *c.slot;
    s.live = live;
    if (live && !s.body && !s.object) {
        Attach(s);
        return;
    }
    if (s.body) RebuildCompound(*s.body);
    // Moves made while the collider was off were dropped by SyncStatics, so its pose is read again
    // now.
    if (s.object && live) PlaceStatic(s);
}

// A collider that is not attached yet needs nothing, as its shape is made from the current values
// when it first goes live.
void World::ColliderShapeChanged(Collider& c) {
    if (c.slot && (c.slot->body || c.slot->object)) Attach(*c.slot);
}

// A trigger flag can move a collider between a compound and an object of its own, so it is
// attached from scratch rather than patched.
void World::ColliderFlagsChanged(Collider& c) {
    if (c.slot && (c.slot->body || c.slot->object)) Attach(*c.slot);
}

// Undoes either kind of attachment and can be called on a slot that has none. The compound or the
// collision object lets go of the shape before the last line frees it, because both hold it by raw
// pointer.
void World::Detach(ColliderSlot& s) {
    if (BodySlot* b = s.body) {
        std::erase(b->children, &s);
        s.body = nullptr;
        s.childIndex = -1;
        RebuildCompound(*b);
    }
    if (s.object) {
        UnwatchStatic(s);
        dynamics->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    s.follows = nullptr;
    s.shape.reset();
}

// Solid convex colliders of a body become children of its compound. A trigger on a body gets its
// own object and follows the body, and a mesh gets one that does not follow. It detaches first, so
// it also serves to apply a change to an attached collider.
void World::Attach(ColliderSlot& s) {
    Detach(s);
    Collider& c = *s.collider;
    s.convex = c.IsConvex();
    Rigidbody* rb = c.attachedRigidbody();
    BodySlot* b = rb ? rb->slot : nullptr;
    s.builtScale = c.transform().LossyScale();
    if (b && !c.IsTrigger() && c.IsConvex()) {
        s.shape.reset(c.CreateShape(s.builtScale));
        s.shape->setUserPointer(&s);
        s.body = b;
        // Children are kept sorted by id, so the compound comes out the same whatever order its
        // colliders were attached in. Child order affects the rounding of the mass sums and the
        // order of contacts.
        auto at =
            std::upper_bound(b->children.begin(), b->children.end(), &s,
                             [](const ColliderSlot* x, const ColliderSlot* y) { return x->id < y->id; });
        b->children.insert(at, &s);
        RebuildCompound(*b);
        return;
    }
    if (b && !c.IsConvex())
        Log::Warningf("PHYSICS {}: a triangle mesh cannot move with a body; it stays static",
                      c.gameObject().Name());
    s.shape.reset(c.CreateShape(s.builtScale));
    s.shape->setUserPointer(&s);
    // Only a trigger follows. Simulate places followers again after each step, whereas a mesh
    // under a body moves only when its Transform is synchronised.
    s.follows = b && c.IsTrigger() ? b : nullptr;
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserIndex(StaticColliderObject);
    s.object->setUserPointer(&s);
    int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    // A trigger riding on a body must also meet static colliders; static pieces never meet each other,
    // and as "sleeping" objects they are left out of the per-step box refresh.
    if (s.follows) {
        dynamics->addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter);
    } else {
        dynamics->addCollisionObject(s.object.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        s.object->setActivationState(ISLAND_SLEEPING);
    }
    // The object entered the world at Bullet's default pose. This gives it its real pose and box,
    // and the stamps that SyncStatics compares against.
    PlaceStatic(s);
    WatchStatic(s);
}

// Each watch is paired with one Unwatch. Colliders that share a Transform each have their own
// entry under the same key.
void World::WatchStatic(ColliderSlot& s) {
    if (s.watched) return;
    s.watched = &s.collider->transform();
    s.watched->Watch();
    watchers.emplace(s.watched, &s);
}

// Erases this collider's entry alone, as others may watch the same Transform. It also leaves the
// moved list, since the slot may be freed before SyncStatics walks that list.
void World::UnwatchStatic(ColliderSlot& s) {
    if (!s.watched) return;
    for (auto [at, end] = watchers.equal_range(s.watched); at != end; ++at)
        if (at->second == &s) {
            watchers.erase(at);
            break;
        }
    s.watched->Unwatch();
    s.watched = nullptr;
    if (s.moved) std::erase(movedStatics, &s);
    s.moved = false;
}

// Runs whenever a watched Transform reports a move, so it only queues the colliders. The moved
// flag keeps duplicates out: ten moves between two steps cost one placement.
void World::TransformMoved(Transform& t) {
    World* w = instance;
    if (!w) return;
    for (auto [at, end] = w->watchers.equal_range(&t); at != end; ++at) {
        ColliderSlot* s = at->second;
        if (s->moved) continue;
        s->moved = true;
        w->movedStatics.push_back(s);
    }
}

void World::PlaceStatic(ColliderSlot& s) {
    if (!s.object) return;
    const Transform& t = s.collider->transform();
    const Vector3 p = t.Position();
    const Quaternion r = t.Rotation().Normalized();
    const Vector3 scale = t.LossyScale();
    if (!(scale == s.builtScale)) {
        // New scale: a new shape, and no algorithm may keep pointing at the old one.
        std::unique_ptr<btCollisionShape> old = std::move(s.shape);
        // Recorded before the shape is made, so that builtScale describes the shape in use. Mass
        // computation and the next change test both rely on that.
        s.builtScale = scale;
        s.shape.reset(s.collider->CreateShape(scale));
        s.shape->setUserPointer(&s);
        s.object->setCollisionShape(s.shape.get());
        // Runs while the old shape is still alive, because cached algorithms may refer to it until
        // they are dropped. The old shape is freed at the end of this block.
        broadphase->getOverlappingPairCache()->cleanProxyFromPairs(s.object->getBroadphaseHandle(),
                                                                   dispatcher.get());
    }
    // The local centre is scaled first and then rotated. At position (5, 0, 0), without rotation,
    // a scale of 2 and a centre of (0, 1, 0) give (5, 2, 0).
    const Vector3 centre = p + r * Vector3::Scale(scale, s.collider->LocalCenter());
    s.object->setWorldTransform(btTransform(ToBt(r), ToBt(centre)));
    // With both poses equal Bullet sees no motion in the object.
    s.object->setInterpolationWorldTransform(s.object->getWorldTransform());
    dynamics->updateSingleAabb(s.object.get());
    s.placedPosition = p;
    // Stores the rotation as the Transform gives it, not the normalised one, because SyncStatics
    // compares it exactly with a fresh reading.
    s.placedRotation = t.Rotation();
    s.placedStamp = t.WorldStamp();
}

// ---------------------------------------------------------------------------------------------------
// Bodies

void World::AddBody(Rigidbody& rb) {
    // A second call does nothing. The order below matters: the slot is published in rb before the
    // colliders are attached, since Attach looks the body up through it.
    if (rb.slot) return;
    auto b = std::make_unique<BodySlot>();
    BodySlot& s = *b;
    s.rb = &rb;
    s.id = nextId++;
    rb.slot = &s;
    const Transform& t = rb.transform();
    s.position = s.previousPosition = t.Position();
    s.rotation = s.previousRotation = t.Rotation().Normalized();
    s.writtenPosition = t.Position();
    s.writtenRotation = t.Rotation();
    s.writtenStamp = t.WorldStamp();
    s.compound = std::make_unique<btCompoundShape>(true, 0);
    // These numbers last only until RebuildCompound, at the end, sets the real ones. The mass must
    // not be 0 here, as Bullet would then register the body as static.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, s.compound.get(), btVector3(1, 1, 1));
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_friction = 0.6f;
    s.body = std::make_unique<btRigidBody>(info);
    s.body->setUserIndex(BodyObject);
    s.body->setUserPointer(&s);
    // No gyroscopic term, no world gravity (ours), no timers that put bodies to sleep.
    s.body->setFlags(BT_DISABLE_WORLD_GRAVITY);
    s.body->setGravity(btVector3(0, 0, 0));
    s.body->setSleepingThresholds(0.0f, 0.0f);
    s.body->forceActivationState(DISABLE_DEACTIVATION);
    s.body->setCollisionFlags(s.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Added as a dynamic body once; kinematic and enabled states switch by flags from now on.
    dynamics->addRigidBody(s.body.get());
    bodies.push_back(std::move(b));
    // Colliders that were static until now move with the body.
    std::vector<Collider*> found;
    rb.gameObject().GetComponentsInChildren<Collider>(found, true);
    // Colliders of a nested body name that body as theirs and are passed over. Those never
    // attached are skipped too, as they join when they go live.
    for (Collider* c : found)
        if (c->slot && c->attachedRigidbody() == &rb && (c->slot->object || c->slot->body)) Attach(*c->slot);
    // Also needed when no collider was found, since it sets the mass, the locks and the starting
    // pose.
    RebuildCompound(s);
}

void World::RemoveBody(Rigidbody& rb) {
    BodySlot* b = rb.slot;
    if (!b) return;
    // A copy, because the loop empties the original. Clearing each child's body pointer keeps the
    // later Attach from rebuilding the compound of a body that no longer exists.
    std::vector<ColliderSlot*> kids = b->children;
    for (ColliderSlot* k : kids) {
        std::erase(b->children, k);
        k->body = nullptr;
        k->childIndex = -1;
    }
    b->inCompound.clear();
    dynamics->removeRigidBody(b->body.get());
    // Cleared before the colliders are attached again, so that Attach finds no body slot and makes
    // them static.
    rb.slot = nullptr;
    std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
    // What stays alive becomes static.
    for (ColliderSlot* k : kids)
        if (!k->collider->IsDestroying())
            Attach(*k);
        else
            k->shape.reset();
    // Triggers that rode on the body are not among its children, so they are found by whom they
    // follow.
    for (auto& c : colliders)
        if (c->follows == b && !c->collider->IsDestroying()) Attach(*c);
    RemoveIfEmpty();
}

void World::BodyLiveChanged(Rigidbody& rb, bool live) {
    if (!rb.slot) AddBody(rb);
    BodySlot& b = *rb.slot;
    b.live = live;
    // The state is forced because Bullet's ordinary setter does not leave either of these two
    // states. A body that is off stays in the world, just not simulated.
    b.body->forceActivationState(live ? DISABLE_DEACTIVATION : DISABLE_SIMULATION);
    if (live) BodyTeleported(b);
}

// Works in two passes: child poses relative to the body's origin first, then, with the centre of
// mass known, the shapes placed around that centre. Everything that depends on the set of
// colliders is refreshed from here, so a change to that set must end in this call.
void World::RebuildCompound(BodySlot& b) {
    btCompoundShape& cs = *b.compound;
    while (cs.getNumChildShapes() > 0)
        cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    b.inCompound.clear();
    const Transform& bt = b.rb->transform();
    const Quaternion inv = Quaternion::Inverse(bt.Rotation().Normalized());
    const Vector3 bodyPos = bt.Position();
    for (ColliderSlot* s : b.children) {
        // Stays -1 for a child that is switched off. It remains in children but takes no part in
        // the shape or the mass.
        s->childIndex = -1;
        if (!s->Active()) continue;
        const Transform& ct = s->collider->transform();
        const Vector3 scale = ct.LossyScale();
        if (!(scale == s->builtScale) || !s->shape) {
            s->builtScale = scale;
            s->shape.reset(s->collider->CreateShape(scale));
            s->shape->setUserPointer(s);
        }
        Quaternion rel = Quaternion::Identity();
        Vector3 offset = Vector3::Zero();
        // A collider on the body's own object keeps the exact identity, free of the rounding that
        // an inverse times itself would bring.
        if (&ct != &bt) {
            rel = (inv * ct.Rotation()).Normalized();
            offset = inv * (ct.Position() - bodyPos);
        }
        s->bodyRotation = rel;
        s->bodyOffset = offset + rel * Vector3::Scale(scale, s->collider->LocalCenter());
        s->childIndex = static_cast<int>(b.inCompound.size());
        b.inCompound.push_back(s);
    }
    // Must come before the centre of mass is read, as it refreshes the automatic centre that the
    // value may come from.
    ComputeMassProperties(b);
    const Vector3 com = b.rb->CenterOfMass();
    // Bullet puts a body's origin at its centre of mass, so each child is shifted back by it. A
    // child at height 1 with the centre of mass at 0.25 sits at 0.75 in the compound.
    for (ColliderSlot* s : b.inCompound)
        cs.addChildShape(btTransform(ToBt(s->bodyRotation), ToBt(s->bodyOffset - com)), s->shape.get());
    cs.recalculateLocalAabb();
    // Cached algorithms for this body were built for the old set of children, so they are dropped.
    // A body without a broadphase handle has no pairs to clean.
    if (b.body && b.body->getBroadphaseHandle())
        broadphase->getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(),
                                                                   dispatcher.get());
    BodySettingsChanged(b);
}

// Treats the body as having one density, so a collider's share of the mass is its share of the
// volume. Colliders that overlap count in full each.
void World::ComputeMassProperties(BodySlot& b) {
    float volume = 0.0f;
    Vector3 centre;
    for (const ColliderSlot* s : b.inCompound) {
        const float v = s->collider->ShapeVolume(s->builtScale);
        volume += v;
        centre += s->bodyOffset * v;
    }
    // Without volume there is nothing to weigh, so the centre is the origin and the inertia that
    // of a solid cube of 1 m per kilogram: (1 + 1) / 12 = 1/6.
    if (volume <= 0.0f) {
        b.autoCenter = Vector3::Zero();
        b.autoInertiaPerKg = Vector3::One() * (1.0f / 6.0f);
        return;
    }
    // The mean of the child centres weighted by volume. Volume 1 at x = 0 and volume 3 at x = 4
    // give 12 / 4 = 3.
    b.autoCenter = centre / volume;
    // Each collider's share of a unit mass about its own centre, turned into the body's axes (keeping
    // the diagonal), then moved to the centre of mass (parallel axes).
    const Vector3 com = b.rb->CenterOfMass();
    Vector3 inertia;
    for (const ColliderSlot* s : b.inCompound) {
        const float share = s->collider->ShapeVolume(s->builtScale) / volume;
        const Vector3 own = s->collider->ShapeInertia(share, s->builtScale);
        const Quaternion r = s->bodyRotation;
        const Vector3 ax = r * Vector3::Right(), ay = r * Vector3::Up(), az = r * Vector3::Forward();
        // Weights each of the shape's own moments with the squared component of its axis along
        // body axis k. A quarter turn about z thus swaps the x and y moments. Terms off the
        // diagonal are dropped.
        auto diag = [&](int k) {
            return own.x * ax[k] * ax[k] + own.y * ay[k] * ay[k] + own.z * az[k] * az[k];
        };
        // Only distance across an axis adds inertia about it. With a share of 0.5 and d = (0, 2,
        // 0), x and z gain 0.5 * 4 = 2 and y gains nothing.
        const Vector3 d = s->bodyOffset - com;
        inertia +=
            Vector3{diag(0) + share * (d.y * d.y + d.z * d.z), diag(1) + share * (d.x * d.x + d.z * d.z),
                    diag(2) + share * (d.x * d.x + d.y * d.y)};
    }
    b.autoInertiaPerKg = inertia;
}

void World::BodySettingsChanged(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // Read before setMassProps, which itself sets or clears Bullet's static flag. Were the flags
    // written after the mass, a body leaving the kinematic state would get its old static flag
    // back.
    int flags = body.getCollisionFlags();
    if (rb.IsKinematic()) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        // A kinematic body holds no velocity of its own, so none is left over when it becomes
        // dynamic again.
        b.velocity = b.angularVelocity = Vector3::Zero();
        b.ClearPending();
    } else {
        body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(rb.Mass(), ToBt(rb.InertiaTensor()));
    }
    // A factor of 0 keeps Bullet's solver from changing the velocity along that world axis, so
    // contacts cannot push the body through a lock.
    auto factor = [&](RigidbodyConstraints f) {
        return (rb.Constraints() & f) != RigidbodyConstraints::None ? 0.0f : 1.0f;
    };
    body.setLinearFactor(btVector3(factor(RigidbodyConstraints::FreezePositionX),
                                   factor(RigidbodyConstraints::FreezePositionY),
                                   factor(RigidbodyConstraints::FreezePositionZ)));
    body.setAngularFactor(btVector3(factor(RigidbodyConstraints::FreezeRotationX),
                                    factor(RigidbodyConstraints::FreezeRotationY),
                                    factor(RigidbodyConstraints::FreezeRotationZ)));
    // 0 turns Bullet's swept test off. Otherwise the smallest radius among the children counts:
    // with 0.3 and 0.1, the body is swept once it moves more than 0.1 m in a step.
    float ccd = 0.0f;
    if (rb.CollisionDetection() != CollisionDetectionMode::Discrete && !b.inCompound.empty()) {
        ccd = 1e30f;
        for (const ColliderSlot* s : b.inCompound)
            ccd = std::min(ccd, s->collider->CcdRadius(s->builtScale));
    }
    body.setCcdMotionThreshold(ccd);
    body.setCcdSweptSphereRadius(ccd);
    // The centre of mass may have changed with the settings, so the Bullet pose is derived again
    // from the slot.
    BodyTeleported(b);
}

// Copies the slot's pose and velocity to Bullet without touching the Transform. The previous pose
// is set to the current one, so the jump does not read as motion. Velocity survives a teleport.
void World::BodyTeleported(BodySlot& b) {
    b.previousPosition = b.position;
    b.previousRotation = b.rotation;
    btRigidBody& body = *b.body;
    // Turns the slot's origin into Bullet's centre of mass. With position (0, 1, 0), a local
    // centre of (0, 0.5, 0) and a quarter turn about z, the centre is at (-0.5, 1, 0).
    const btTransform t(ToBt(b.rotation), ToBt(b.position + b.rotation * b.rb->CenterOfMass()));
    body.setCenterOfMassTransform(t);
    body.setInterpolationWorldTransform(t);
    body.setLinearVelocity(ToBt(b.velocity));
    body.setAngularVelocity(ToBt(b.angularVelocity));
    body.setInterpolationLinearVelocity(ToBt(b.velocity));
    body.setInterpolationAngularVelocity(ToBt(b.angularVelocity));
    body.clearForces();
    if (body.getBroadphaseHandle()) dynamics->updateSingleAabb(&body);
}

void World::WriteTransform(BodySlot& b) {
    Transform& t = b.rb->transform();
    t.SetPositionAndRotation(b.position, b.rotation);
    // Read back rather than copied from the slot, as the Transform may return slightly rounded
    // values. SyncTransforms compares exactly and would otherwise take the engine's own write for
    // one made by hand.
    b.writtenPosition = t.Position();
    b.writtenRotation = t.Rotation();
    b.writtenStamp = t.WorldStamp();
}

// ---------------------------------------------------------------------------------------------------
// Stepping

void World::SyncTransforms() {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        if (!b.Active()) continue;
        const Transform& t = b.rb->transform();
        const uint64_t stamp = t.WorldStamp();
        // The stamp is the cheap test, the pose comparison below the exact one. A Transform that
        // was moved and put back has a new stamp but the same pose, and the body is left alone.
        if (stamp == b.writtenStamp) continue;
        b.writtenStamp = stamp;
        const Vector3 p = t.Position();
        const Quaternion r = t.Rotation();
        if (p == b.writtenPosition && r == b.writtenRotation) continue;
        b.position = p;
        b.rotation = r.Normalized();
        b.writtenPosition = p;
        // Keeps the raw rotation for the next comparison, while the slot holds the normalised one.
        b.writtenRotation = r;
        BodyTeleported(b);
    }
    SyncStatics();
}

void World::SyncStatics() {
    // Only colliders queued by TransformMoved are looked at, so statics that stay put cost
    // nothing.
    if (movedStatics.empty()) return;
    // In joining order, the order a walk over every collider would place them in.
    std::sort(movedStatics.begin(), movedStatics.end(),
              [](const ColliderSlot* a, const ColliderSlot* b) { return a->id < b->id; });
    for (ColliderSlot* sp : movedStatics) {
        ColliderSlot& s = *sp;
        // Cleared before any of the skips below. The list is emptied at the end, and a slot that
        // kept its flag would never be queued again.
        s.moved = false;
        // One that is off now is placed again when it comes back on.
        if (!s.object || !s.Active()) continue;
        const Transform& t = s.collider->transform();
        const uint64_t stamp = t.WorldStamp();
        if (stamp == s.placedStamp) continue;
        s.placedStamp = stamp;
        if (t.Position() == s.placedPosition && t.Rotation() == s.placedRotation &&
            t.LossyScale() == s.builtScale)
            continue;
        PlaceStatic(s);
    }
    movedStatics.clear();
}

// Integrates in a fixed order: impulses, accelerations over dt, drag, the spin limit, then the
// locks. Bullet then moves the body with the velocity found here. Under the default gravity, a
// step of 0.02 s from rest gives -0.1962 m/s.
void World::PreStep(BodySlot& b, float dt) {
    b.previousPosition = b.position;
    b.previousRotation = b.rotation;
    Rigidbody& rb = *b.rb;
    // Kinematic and sleeping bodies enter the step at rest, and forces gathered for them are
    // discarded rather than saved up.
    if (!b.Dynamic() || rb.IsSleeping()) {
        b.velocity = b.angularVelocity = Vector3::Zero();
        b.ClearPending();
    } else {
        const float invMass = 1.0f / rb.Mass();
        // Impulses are divided by the mass and velocity changes are not: an impulse of 4 on a mass
        // of 2 adds 2 m/s. Neither depends on dt.
        Vector3 v = b.velocity + b.impulse * invMass + b.velocityChange;
        Vector3 w = b.angularVelocity + b.InverseInertiaWorld(b.angularImpulse) + b.angularVelChange;
        Vector3 a = b.acceleration + b.force * invMass;
        if (rb.UseGravity()) a += settings.gravity;
        v += a * dt;
        w += (b.InverseInertiaWorld(b.torque) + b.angularAccel) * dt;
        // A drag of 0.5 over 0.02 s multiplies by 0.99. When drag times dt exceeds 1 the factor
        // stops at 0, so strong drag halts the body instead of reversing it.
        v *= std::max(0.0f, 1.0f - rb.Drag() * dt);
        w *= std::max(0.0f, 1.0f - rb.AngularDrag() * dt);
        w = ClampLength(w, rb.MaxAngularVelocity());
        ApplyLocks(rb.Constraints(), v, w);
        b.velocity = v;
        b.angularVelocity = w;
        b.ClearPending();
    }
    // Kept from before the solve, because handlers are told the speed of approach. After the solve
    // the velocity already contains the bounce.
    b.stepVelocity = b.velocity;
    // Everything Bullet keeps about the body is written from the slot, so the step depends on it alone.
    btRigidBody& body = *b.body;
    const btTransform t(ToBt(b.rotation), ToBt(b.position + b.rotation * rb.CenterOfMass()));
    body.setCenterOfMassTransform(t);
    body.setInterpolationWorldTransform(t);
    body.setLinearVelocity(ToBt(b.velocity));
    body.setAngularVelocity(ToBt(b.angularVelocity));
    body.setInterpolationLinearVelocity(ToBt(b.velocity));
    body.setInterpolationAngularVelocity(ToBt(b.angularVelocity));
    body.clearForces();
    // An earlier step with a swept hit may have left a smaller fraction behind.
    body.setHitFraction(1.0f);
}

// Only dynamic bodies are read back. For the others the slot and the Transform remain the source
// of the pose.
void World::PostStep(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    if (b.Dynamic()) {
        const btTransform& t = b.body->getCenterOfMassTransform();
        btQuaternion q;
        t.getBasis().getRotation(q);
        b.rotation = FromBt(q).Normalized();
        // The reverse of the conversion in PreStep. It must use the new rotation, since the centre
        // of mass has turned with the body.
        b.position = FromBt(t.getOrigin()) - b.rotation * rb.CenterOfMass();
        Vector3 v = FromBt(b.body->getLinearVelocity());
        Vector3 w = ClampLength(FromBt(b.body->getAngularVelocity()), rb.MaxAngularVelocity());
        ApplyLocks(rb.Constraints(), v, w);
        assert(v.IsFinite() && w.IsFinite() && b.position.IsFinite());
        b.velocity = v;
        b.angularVelocity = w;
        // A sleeping body that something pushed is awake again.
        if (rb.IsSleeping() && !(v == Vector3::Zero() && w == Vector3::Zero())) rb.asleep = false;
        WriteTransform(b);
    }
    // Bullet computed its boxes before it moved the bodies, so the box is brought up to the final
    // pose.
    dynamics->updateSingleAabb(b.body.get());
}

void World::Simulate(float dt) {
    if (stepping) {
        Log::Warning("PHYSICS Simulate called during a step or its contact delivery: ignored");
        return;
    }
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    // Stays set through the delivery, so a handler that removes the last collider cannot delete
    // the world beneath this function.
    stepping = true;
    SyncTransforms();
    for (auto& b : bodies)
        if (b->Active()) PreStep(*b, dt);
    // No contact memory across steps: every pair of a moving body is rebuilt from the current poses.
    BodyPairCleaner cleaner(*broadphase->getOverlappingPairCache(), *dispatcher);
    broadphase->getOverlappingPairCache()->processAllOverlappingPairs(&cleaner, dispatcher.get());
    // With 0 substeps Bullet does not accumulate time and advances by exactly dt, once.
    dynamics->stepSimulation(dt, 0, dt);
    for (auto& b : bodies)
        if (b->Active()) PostStep(*b);
    // Followers are placed from their Transforms, so this has to come after PostStep has written
    // those of the bodies.
    for (auto& c : colliders)
        if (c->follows && c->Active()) PlaceStatic(*c);
    CollectPairs();
    Deliver();
    stepping = false;
    // Must stay the last statement, as it may delete this object.
    RemoveIfEmpty();
}

// ---------------------------------------------------------------------------------------------------
// Contacts and triggers

void World::CollectPairs() {
    // Reduces the manifolds to one entry per pair of colliders, however many manifolds and points
    // they share. Pairs in the broadphase that do not touch leave no entry.
    PairSet& ps = *pairs;
    ps.used = 0;
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderSlot* s0 = ColliderOf(m->getBody0(), pt.m_index0);
            ColliderSlot* s1 = ColliderOf(m->getBody1(), pt.m_index1);
            if (!s0 || !s1 || s0 == s1) continue;
            const bool trigger = s0->collider->IsTrigger() || s1->collider->IsTrigger();
            const float d = pt.getDistance();
            // A point the solver pushed on is a contact even when the detection saw a small gap.
            const bool touching = d <= ContactDistance || pt.getAppliedImpulse() > 0.0f;
            // A gap of 0.015 m is a contact but not a trigger overlap. A gap of 0.03 m counts only
            // if the solver applied an impulse there.
            if (trigger ? !(d < 0.0f) : !touching) continue;
            // Side a is the lower owner id; the manifold's normal points from body 1 into body 0.
            const bool swap = std::make_pair(OwnerId(*s1), s1->id) < std::make_pair(OwnerId(*s0), s0->id);
            ColliderSlot* a = swap ? s1 : s0;
            ColliderSlot* b = swap ? s0 : s1;
            Pair& p = ps.Find(PairKey{OwnerId(*a), OwnerId(*b), a->id, b->id});
            // Fills a new entry once. The slot is tested as well because trigger pairs never gain
            // points and would look new at each point.
            if (p.points.empty() && !p.slotA) {
                p.trigger = trigger;
                p.slotA = a;
                p.slotB = b;
                p.a = Handle<Collider>(a->collider);
                p.b = Handle<Collider>(b->collider);
            }
            if (trigger) continue;
            ContactPoint c;
            // The two surface points differ by the gap or the overlap; the point reported lies
            // halfway between them.
            c.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            c.normal = FromBt(pt.m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
            c.separation = d;
            c.impulse = pt.getAppliedImpulse();
            c.thisCollider = a->collider;
            c.otherCollider = b->collider;
            p.points.push_back(c);
        }
    }
    // Sorts the used entries alone. Deliver's merge depends on this order.
    std::sort(ps.current.begin(), ps.current.begin() + static_cast<std::ptrdiff_t>(ps.used),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

namespace {
// The numeric values are handed to HearsCollision, so the order of the names matters.
enum class Phase { Enter, Stay, Exit };

/// Every component that hears about a collider's contacts: those on its object, then those on its
/// body's object when that is another one.
template <class Fn> void ForReceivers(Collider& c, Fn&& fn) {
    // Goes by index and reads the size again each time, because a handler may add or remove
    // components and an iterator would not survive that.
    auto visit = [&](GameObject& go) {
        for (size_t i = 0; i < go.Components().size(); ++i) {
            Component* comp = go.Components()[i].get();
            if (comp->IsActiveAndEnabled()) fn(*comp);
        }
    };
    visit(c.gameObject());
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &c.gameObject())
        visit(rb->gameObject());
}

// No body, or one without a slot, counts as standing still.
Vector3 StepVelocity(const Rigidbody* rb) {
    const BodySlot* b = rb ? World::SlotOf(*rb) : nullptr;
    return b ? b->stepVelocity : Vector3::Zero();
}

// The points are stored as side a sees them; flip turns them round for side b. The relative
// velocity is the other's minus the receiver's, so a body moving at (10, 0, 0) into a static wall
// is told (-10, 0, 0).
void FillCollision(Collision& out, Collider& self, Collider& other, const std::vector<ContactPoint>& points,
                   bool flip) {
    Rigidbody* otherBody = other.attachedRigidbody();
    out.collider = &other;
    out.rigidbody = otherBody && !otherBody->IsDestroying() ? otherBody : nullptr;
    out.relativeVelocity = StepVelocity(otherBody) - StepVelocity(self.attachedRigidbody());
    out.impulse = Vector3::Zero();
    out.contacts.clear();
    for (const ContactPoint& p : points) {
        ContactPoint c = p;
        if (flip) {
            c.normal = -c.normal;
            std::swap(c.thisCollider, c.otherCollider);
        }
        // Normals point into the receiver, so the sum is the push it received: impulses of 3 and 2
        // on upward normals give (0, 5, 0).
        out.impulse += c.normal * c.impulse;
        out.contacts.push_back(c);
    }
}

/// Whether any receiver of a collider's contacts has a hook for the phase.
bool AnyHears(Collider& c, Phase phase) {
    bool any = false;
    ForReceivers(c, [&](Component& comp) { any = any || comp.HearsCollision(static_cast<int>(phase)); });
    return any;
}

void SendCollision(Collider& self, Collision& rec, Phase phase) {
    ForReceivers(self, [&](Component& comp) {
        // Asked again per component, since AnyHears only tells that at least one of them has a
        // hook.
        if (!comp.HearsCollision(static_cast<int>(phase))) return;
        CallSafely(comp, "contact handler", [&] {
            if (phase == Phase::Enter)
                comp.OnCollisionEnter(rec);
            else if (phase == Phase::Stay)
                comp.OnCollisionStay(rec);
            else
                comp.OnCollisionExit(rec);
        });
    });
}

void SendTrigger(Collider& self, Collider& other, Phase phase) {
    ForReceivers(self, [&](Component& comp) {
        CallSafely(comp, "trigger handler", [&] {
            if (phase == Phase::Enter)
                comp.OnTriggerEnter(other);
            else if (phase == Phase::Stay)
                comp.OnTriggerStay(other);
            else
                comp.OnTriggerExit(other);
        });
    });
}
} // namespace

// Resolves handles anew for each pair, because an earlier handler may have destroyed a collider.
// The lists themselves hold still meanwhile, as Simulate refuses to run from a handler.
void World::Deliver() {
    PairSet& ps = *pairs;
    const std::vector<Pair>& prev = ps.previous;
    const size_t used = ps.used;
    auto deliver = [&](const Pair& p, Phase phase) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!a || !b) return; // an object that is gone hears nothing and is not reported
        const bool trigger = p.trigger;
        if (trigger) {
            SendTrigger(*a, *b, phase);
            // Side a's handlers have just run and may have destroyed either collider.
            if (p.a.Get() && p.b.Get()) SendTrigger(*b, *a, phase);
            return;
        }
        // Points are not carried over to the previous list, so an exit reports no contacts and a
        // zero impulse.
        static const std::vector<ContactPoint> none;
        const std::vector<ContactPoint>& pts = phase == Phase::Exit ? none : p.points;
        // A side whose receivers have no hook for the phase is not written a record at all.
        if (AnyHears(*a, phase)) {
            FillCollision(ps.scratch, *a, *b, pts, false);
            SendCollision(*a, ps.scratch, phase);
        }
        if (!p.a.Get() || !p.b.Get()) return;
        if (AnyHears(*b, phase)) {
            FillCollision(ps.scratch, *b, *a, pts, true);
            SendCollision(*b, ps.scratch, phase);
        }
    };
    // Both lists are sorted: walk them together.
    size_t i = 0, j = 0;
    // The smaller key is handled first. With previous pairs A and B and current pairs B and C, the
    // calls are exit A, stay B, enter C.
    while (i < prev.size() || j < used) {
        const Pair* cur = j < used ? &ps.current[j] : nullptr;
        const Pair* old = i < prev.size() ? &prev[i] : nullptr;
        // If a collider's trigger flag changed while the pair kept touching, the keys match but
        // the kinds differ. That is reported as an enter and an exit, with the trigger event
        // coming first in either direction.
        if (cur && old && cur->key == old->key && cur->trigger == old->trigger) {
            deliver(*cur, Phase::Stay);
            ++i, ++j;
        } else if (cur && (!old || cur->key < old->key || (cur->key == old->key && cur->trigger))) {
            deliver(*cur, Phase::Enter);
            ++j;
        } else {
            deliver(*old, Phase::Exit);
            ++i;
        }
    }
    // The current set becomes the previous one; slot pointers are not kept past the step.
    ps.previous.resize(used);
    for (size_t k = 0; k < used; ++k) {
        Pair& dst = ps.previous[k];
        const Pair& src = ps.current[k];
        dst.key = src.key;
        dst.trigger = src.trigger;
        dst.a = src.a;
        dst.b = src.b;
        dst.slotA = dst.slotB = nullptr;
    }
    // The null slotA is what marks an entry as unfilled for CollectPairs. If it stayed set, a
    // reused entry would carry the colliders of this step under a new key. Clearing the points
    // keeps their memory.
    for (size_t k = 0; k < used; ++k) {
        ps.current[k].slotA = ps.current[k].slotB = nullptr;
        ps.current[k].points.clear();
    }
}

} // namespace PhysicsInternal
