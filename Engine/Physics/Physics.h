#pragma once
#include "Engine/Core/Vector3.h"

#include <cstdint>
#include <limits>
#include <span>

class Collider;
class Rigidbody;

/// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction {
    /// as Physics::QueriesHitTriggers says
    UseGlobal,
    Ignore,
    Collide,
};

/// One hit of a ray or sphere cast.
struct RaycastHit {
    /// world point of the hit (m); for sphere casts the touching point on the surface
    Vector3 point;
    /// world unit surface normal at the hit, facing the caster
    Vector3 normal;
    /// from the origin along the direction to the hit (m); for sphere casts, how far the centre moved
    float distance = 0.0f;
    Collider* collider = nullptr;
    /// the hit collider's body; nullptr for static colliders
    Rigidbody* rigidbody = nullptr;
};

/// The physics world: settings, queries and stepping. One world serves every loaded scene; it exists
/// while any collider or body is enabled.
///
/// Stepping is deterministic: a step is a pure function of the bodies' saved states (Rigidbody::State)
/// and the static colliders. No contact memory carries over between steps, bodies never sleep on a
/// timer, the world keeps one body order for the life of the scene, and every call runs exactly one
/// solver step. Contacts and triggers are delivered after the step, sorted by the pair's body ids (the
/// order in which the colliders joined the world), enter or stay (or exit) to the lower id first.
/// Triggers report enter, then stay on every step while they overlap, then exit.
class Physics {
public:
    static constexpr uint32_t AllLayers = 0xFFFFFFFFu;
    static constexpr uint32_t DefaultRaycastLayers = AllLayers;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // Settings (they persist when the world is rebuilt)
    /// m/s², world; default (0, -9.81, 0)
    static Vector3 Gravity();
    static void SetGravity(Vector3 metresPerSecond2);
    /// Solver iterations per step (default 12). Values below 1 clamp to 1.
    static int SolverIterations();
    static void SetSolverIterations(int n);
    /// Kept for the game's settings (default 4). The solver has a single iteration count (the one above)
    /// and keeps penetration recovery out of the velocity solve itself (split impulses), which is what
    /// separate velocity iterations are for; this number does not change the solve.
    static int SolverVelocityIterations();
    static void SetSolverVelocityIterations(int n);
    /// Normal speed (m/s) below which contacts do not bounce (default 2).
    static float BounceThreshold();
    static void SetBounceThreshold(float metresPerSecond);
    /// Whether queries see triggers when they ask for UseGlobal (default true).
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);
    /// On (the default): the engine's fixed step runs Simulate(fixed step) after the FixedUpdates.
    /// Off: nothing steps the world but explicit Simulate calls.
    static bool AutoSimulation();
    static void SetAutoSimulation(bool on);
    /// Settings back to their defaults (tests, start-up).
    static void ResetSettings();

    // Stepping
    /// Runs exactly one step of dt seconds (dt > 0 and finite, else nothing happens), then delivers
    /// contacts and triggers. The same function the engine's fixed step calls. Not re-entrant: a call
    /// from inside a contact handler is refused with a warning.
    static void Simulate(float dt);
    /// Physics steps run since the process started. Never reset and never goes backwards (not by
    /// loads, rollbacks or scene changes), so it can key work done at most once per step.
    static uint64_t StepCount();
    /// Makes poses set by hand (Rigidbody setters, Transforms of static colliders and bodies) visible to
    /// queries and to the next step at once.
    static void SyncTransforms();
    /// How far the frame clock has run into the next fixed step, 0..1 (for drawing interpolated poses).
    static float InterpolationFactor();

    // Queries. Disabled colliders are never hit, nor convex colliders that contain the origin; triangle
    // meshes are hit from their front side only. direction need not be unit length (zero: no hit).
    /// Nearest hit within maxDistance (m).
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Infinity,
                        uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                        uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// The nearest hit of each of several rays of one direction and length, as Raycast gives it for
    /// each, in one broadphase query: hits[i] and found[i] answer origins[i] (both at least as long).
    static void RaycastGroup(std::span<const Vector3> origins, Vector3 direction, float maxDistance,
                             std::span<RaycastHit> hits, std::span<bool> found,
                             uint32_t layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every hit (one per collider), nearest first, written into results; returns how many were written.
    /// When results is too small, the nearest ones are kept.
    static int RaycastAll(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                          float maxDistance = Infinity, uint32_t layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// A sphere of radius (m) swept from origin along direction: nearest hit. Colliders the sphere
    /// already overlaps at the origin are skipped.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Infinity, uint32_t layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every hit of the swept sphere, nearest first, as RaycastAll.
    static int SphereCastAll(Vector3 origin, float radius, Vector3 direction, std::span<RaycastHit> results,
                             float maxDistance = Infinity, uint32_t layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};
