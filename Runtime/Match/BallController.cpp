/*
 * Runs the ball's physics and turns car contacts into kicks. Contact callbacks note which team
 * touches the ball and store a velocity change; the next Step adds it, caps the speed and checks
 * the arena limits. Step also moves the touch masks on, so it must run once per physics step for a
 * lasting contact to count as one hit. Save and Load carry the masks and the waiting kick along
 * with the body's motion.
 */
#include "Runtime/Match/BallController.h"

#include "Engine/Core/Format.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/SphereCollider.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Match/Sim.h"

#include <algorithm>

namespace {
constexpr float BallAngularDrag = 0.2f;
/// ball spin limit (rad/s)
constexpr float BallMaxSpin = 12.0f;
constexpr float BallFriction = 0.35f;
/// relative speeds above this count as this (m/s)
constexpr float MaxHitSpeed = 46.0f;
constexpr float FloorHeight = 1.1f;
} // namespace

void BallController::Awake() {
    rb = gameObject().GetComponent<Rigidbody>();
    if (!rb) rb = gameObject().AddComponent<Rigidbody>();
    rb->SetMass(GamePhysics::BallMassRatio);
    rb->SetDrag(GamePhysics::BallDrag);
    rb->SetAngularDrag(BallAngularDrag);
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    rb->SetMaxAngularVelocity(BallMaxSpin);
    if (EnsureRoll) EnsureRoll(gameObject());

    SphereCollider* sphere = gameObject().GetComponent<SphereCollider>();
    if (!sphere) sphere = gameObject().AddComponent<SphereCollider>();
    // A world radius of 1 m whatever the object's scale.
    sphere->SetRadius(GamePhysics::BallRadius / std::max(transform().LossyScale().x, 0.0001f));
    PhysicMaterial m;
    m.name = "Ball";
    m.bounciness = GamePhysics::BallBounce;
    m.dynamicFriction = BallFriction;
    m.staticFriction = BallFriction;
    // With Maximum the ball keeps at least its own bounce on a duller surface, while friction is
    // averaged with the other material's.
    m.bounceCombine = PhysicMaterialCombine::Maximum;
    m.frictionCombine = PhysicMaterialCombine::Average;
    sphere->SetMaterial(m);
}

void BallController::FixedUpdate() {
    if (!Sim::External && !steppedByWorld) Step();
}

void BallController::Step() {
    // The mask is handed on before it is cleared. A team that goes one whole step without contact
    // drops out of both masks and can kick again.
    touchedBefore = touchingNow;
    touchingNow = 0;
    if (pendingKick != Vector3::Zero()) {
        rb->SetVelocity(rb->Velocity() + pendingKick);
        pendingKick = Vector3::Zero();
    }
    // Read after the kick is added, so that the cap covers the hit as well.
    const Vector3 v = rb->Velocity();
    if (v.SqrMagnitude() > GamePhysics::BallMaxSpeed * GamePhysics::BallMaxSpeed)
        rb->SetVelocity(v.Normalized() * GamePhysics::BallMaxSpeed);
    if (rb->IsKinematic()) return;
    const Vector3 p = rb->Position();
    // A ball pressed slightly into a wall or the floor is left alone; it takes more than 2 m to
    // trigger the reset.
    if (ArenaBounds::Outside(p) > 2.0f) {
        if (!Sim::Replaying) Log::Warningf("ARENA ball was outside the arena at {}: back to the centre", p);
        ResetBall();
    }
}

void BallController::ResetBall() {
    rb->SetVelocity(Vector3::Zero());
    rb->SetAngularVelocity(Vector3::Zero());
    rb->SetPosition(kickoffPosition);
    pendingKick = Vector3::Zero();
    lastTouch.Reset();
}

void BallController::Freeze(bool on) {
    if (on) {
        if (!rb->IsKinematic()) {
            rb->SetVelocity(Vector3::Zero());
            rb->SetAngularVelocity(Vector3::Zero());
        }
        rb->SetConstraints(RigidbodyConstraints::FreezeAll);
    } else {
        rb->SetConstraints(RigidbodyConstraints::None);
    }
}

bool BallController::OnFloor() const {
    return rb->Position().y <= FloorHeight;
}

void BallController::HitRule(const Collision& c) {
    CarController* car = c.rigidbody ? c.rigidbody->gameObject().GetComponent<CarController>() : nullptr;
    if (!car) return;
    // Any team name other than Orange counts as blue.
    const int bit = car->team == "Orange" ? OrangeBit : BlueBit;
    const bool already = (touchedBefore & bit) || (touchingNow & bit);
    touchingNow |= bit;
    // Only the first step of a team's contact kicks; holding the ball adds nothing more.
    if (already) return;

    // The cap applies to the kick and to the reported speed alike: a hit at 60 m/s counts as 46.
    const float r = std::min((car->Body()->Velocity() - rb->Velocity()).Magnitude(), MaxHitSpeed);
    const Vector3 d = rb->Position() - car->BodyPosition();
    const Vector3 up = car->BodyUp();
    const Vector3 vertical = up * Vector3::Dot(d, up);
    // Keeps a quarter of the offset along the car's up axis, which flattens the kick. A ball 1 m
    // ahead and 1 m up gives (1, 0.25), or about (0.97, 0.24) once normalised.
    Vector3 dir = (d - vertical) + vertical * 0.25f;
    const float len = dir.Magnitude();
    // If the two centres coincide there is no direction: the hit adds no velocity but is still
    // recorded and announced.
    dir = len > 1e-5f ? dir / len : Vector3::Zero();
    // Added rather than assigned, so that cars of both teams hitting in the same step each
    // contribute.
    pendingKick += dir * (r * GamePhysics::HitScale(r));
    lastTouch = car;
    lastHitSpeed = r;
    const Vector3 at = c.contacts.empty() ? rb->Position() : c.contacts.front().point;
    GameEvents::RaiseBallHit(car, at, r);
}

BallController::State BallController::Save() const {
    State s;
    s.kinematic = rb->IsKinematic();
    s.pos = rb->Position();
    s.rot = rb->Rotation();
    s.vel = s.kinematic ? Vector3::Zero() : rb->Velocity();
    s.spin = s.kinematic ? Vector3::Zero() : rb->AngularVelocity();
    s.asleep = rb->IsSleeping();
    s.frozen = rb->Constraints() == RigidbodyConstraints::FreezeAll;
    s.touchedBefore = touchedBefore;
    s.touchingNow = touchingNow;
    s.lastTouch = lastTouch;
    s.lastHitSpeed = lastHitSpeed;
    s.kick = pendingKick;
    return s;
}

void BallController::Load(const State& s) {
    Rigidbody::State body;
    body.position = s.pos;
    body.rotation = s.rot;
    body.velocity = s.vel;
    body.angularVelocity = s.spin;
    // The saved state holds no spin limit, so the body's current one is passed back in.
    body.maxAngularVelocity = rb->MaxAngularVelocity();
    body.constraints = s.frozen ? RigidbodyConstraints::FreezeAll : RigidbodyConstraints::None;
    body.asleep = s.asleep;
    body.kinematic = s.kinematic;
    rb->Load(body);
    touchedBefore = s.touchedBefore;
    touchingNow = s.touchingNow;
    lastTouch = s.lastTouch;
    lastHitSpeed = s.lastHitSpeed;
    pendingKick = s.kick;
}
