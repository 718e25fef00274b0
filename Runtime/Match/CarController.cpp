/*
 * Simulates one car: reads its controls, turns them into forces and velocity changes on its
 * rigidbody, and settles bumps and demolitions with other cars. Step works in a fixed order, from
 * the suspension rays, which decide whether the car is on a surface, through driving or air
 * control, jumps, spins and boost to the speed cap. Contact callbacks then judge hits by the
 * velocities that Step stored. Save and Load copy the state carried between steps. The wheels are
 * drawn separately, per frame, and feed nothing back into the simulation.
 */
#include "Runtime/Match/CarController.h"

#include "Engine/Core/Format.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Match/Sim.h"

#include <cassert>
#include <cmath>

namespace {
// The forces in this file are applied as accelerations, so the mass does not scale them; it
// matters when bodies collide.
constexpr float CarMass = 1.0f;
/// centre of mass in car space (m)
constexpr Vector3 CarCenterOfMass{0.0f, 0.18f, 0.0f};
/// half the suspension travel (m)
constexpr float HalfTravel = GamePhysics::SuspensionTravel * 0.5f;
/// wheel ray length (m), summed in float as the suspension expects
constexpr float RayLength = HalfTravel + GamePhysics::WheelRadius + HalfTravel;
/// ray hit distance at which the spring holds the car against gravity plus the sticky force (m)
constexpr float RestDistance = GamePhysics::WheelRadius + HalfTravel +
                               (GamePhysics::Gravity + GamePhysics::StickyAccel) / GamePhysics::SpringK;
// Reach of the downward ray from the centre of mass in StuckTest (m).
constexpr float StuckRayLength = 1.3f;
// Drawn angle of the front wheels at full steer; the turning itself comes from Steer.
constexpr float SteerYawDegrees = 25.0f;
/// another car nearer than this to the respawn point (m) keeps a demolished car waiting
constexpr float RespawnClearance = 2.0f;
/// the longest a demolished car waits for its respawn point to clear (s)
constexpr float RespawnWaitLimit = 0.5f;

// Zero counts as positive, so the result is never 0.
float SignOf(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

// Very short vectors give zero instead of a division by almost nothing; callers then get no
// direction rather than a wild one.
Vector3 UnitOrZero(Vector3 v) {
    const float m = v.Magnitude();
    return m > 1e-5f ? v / m : Vector3::Zero();
}
} // namespace

CarController::CarController() : boost(GamePhysics::BoostStart) {
    for (size_t i = 0; i < 4; ++i)
        wheelLocal[i] = GamePhysics::WheelAnchors[i];
}

// ---------------------------------------------------------------------------------------------------
// Creation

void CarController::Awake() {
    rb = gameObject().GetComponent<Rigidbody>();
    if (!rb) rb = gameObject().AddComponent<Rigidbody>();
    box = gameObject().GetComponent<BoxCollider>();
    // The box is optional: later uses test for it, and HitWithBumper falls back to the standard
    // dimensions.
    if (box) {
        box->SetCenter(GamePhysics::CarBoxCenter);
        box->SetSize(GamePhysics::CarBoxSize);
    }
    rb->SetMass(CarMass);
    rb->SetUseGravity(true);
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    rb->SetDrag(0.0f);
    rb->SetAngularDrag(0.0f);
    rb->SetMaxAngularVelocity(GamePhysics::MaxAngularSpeed);
    rb->SetCenterOfMass(CarCenterOfMass);
    rb->ResetInertiaTensor();

    const Vector3 p = transform().Position();
    // The respawn point lies on the centre line, at the starting height, in the half where the car
    // starts. A car starting at z = 0 gets the positive side.
    respawnPos = {0.0f, p.y, p.z >= 0.0f ? GamePhysics::RespawnZ : -GamePhysics::RespawnZ};
    respawnRot = transform().Rotation();
    SelectInput();
}

void CarController::Start() {
    std::array<Transform*, 4> current{};
    for (size_t i = 0; i < 4; ++i)
        current[i] = wheels[i].Get();
    RebindWheels(current);
}

void CarController::FixedUpdate() {
    if (!Sim::External && !steppedByWorld) Step(Time::fixedDeltaTime);
}

// Takes the first bot and the first player input on the object. useBot picks the preferred kind,
// and the other kind stands in if that one is missing. With neither, the input is null and Step
// reads neutral controls.
void CarController::SelectInput() {
    CarInputComponent* bot = nullptr;
    CarInputComponent* player = nullptr;
    for (CarInputComponent* c : gameObject().GetComponents<CarInputComponent>()) {
        if (c->IsBot() && !bot) bot = c;
        if (!c->IsBot() && !player) player = c;
    }
    CarInputComponent* chosen = useBot ? (bot ? bot : player) : (player ? player : bot);
    SetInput(chosen);
}

void CarController::SetInput(ICarInputSource* source) {
    input = source;
    // A source that is also a component is tracked by a handle as well, so that Input can tell
    // when the component is gone. Any other source must outlive its use here, since only the raw
    // pointer is kept.
    Component* c = dynamic_cast<Component*>(source);
    inputComponent = c;
    inputIsComponent = c != nullptr;
}

ICarInputSource* CarController::Input() const {
    // Tests the handle before giving out the raw pointer, which would dangle after the component's
    // destruction.
    return inputIsComponent && !inputComponent ? nullptr : input;
}

// The wheels' current local pose is recorded as their rest pose, so call this before they have
// been turned or moved for drawing. wheelOffset keeps the difference between the model's wheel and
// its physics anchor. A null entry only unbinds that wheel.
void CarController::RebindWheels(const std::array<Transform*, 4>& newWheels) {
    for (size_t i = 0; i < 4; ++i) {
        wheels[i] = newWheels[i];
        if (!newWheels[i]) continue;
        wheelRest[i] = newWheels[i]->LocalRotation();
        wheelOffset[i] = newWheels[i]->LocalPosition() - wheelLocal[i];
    }
}

// ---------------------------------------------------------------------------------------------------
// Queries

Vector3 CarController::BodyPosition() const {
    // The body's pose is preferred because the transform is interpolated for drawing and can
    // differ from the simulated pose.
    return rb ? rb->Position() : transform().Position();
}
Quaternion CarController::BodyRotation() const {
    return rb ? rb->Rotation() : transform().Rotation();
}
Vector3 CarController::Up() const {
    return BodyRotation() * Vector3::Up();
}
Vector3 CarController::Forward() const {
    return BodyRotation() * Vector3::Forward();
}
Vector3 CarController::BodyPoint(Vector3 local) const {
    // Points are scaled with the object; the directions handled by ToBody and FromBody are only
    // rotated.
    return BodyPosition() + BodyRotation() * Vector3::Scale(local, transform().LossyScale());
}
Vector3 CarController::ToBody(Vector3 world) const {
    return Quaternion::Inverse(BodyRotation()) * world;
}
Vector3 CarController::FromBody(Vector3 local) const {
    return BodyRotation() * local;
}

void CarController::SetFrozen(bool on) {
    Frozen = on;
    if (!rb) return;
    if (on) {
        if (IsActiveAndEnabled() && !rb->IsKinematic()) {
            rb->SetVelocity(Vector3::Zero());
            rb->SetAngularVelocity(Vector3::Zero());
        }
        rb->SetConstraints(RigidbodyConstraints::FreezeAll);
    } else {
        rb->SetConstraints(RigidbodyConstraints::None);
    }
}

void CarController::AddBoost(float amount) {
    boost = std::min(100.0f, boost + amount);
}

// ---------------------------------------------------------------------------------------------------
// The step

void CarController::Step(float dt) {
    assert(dt > 0.0f);
    // Fetched anew each step, because the source may have been replaced or destroyed since the
    // last one.
    ICarInputSource* source = Input();
    controls = source ? source->Read() : CarControls{};
    // A negative value means that no arena contact has been recorded yet, so it must not start
    // counting by itself.
    if (sinceContact >= 0.0f) sinceContact += dt;
    bumpCooldown -= dt;
    knockTimer -= dt;

    if (Demolished) {
        controls = {};
        Boosting = false;
        demoTimer -= dt;
        // A car on the respawn spot is given a moment to clear it rather than be flung; one parked there
        // must not keep this car out of the match.
        if (demoTimer <= 0.0f && (demoTimer <= -RespawnWaitLimit || RespawnSpotFree())) Respawn();
        return;
    }

    // Also runs while frozen, so that the wheel contacts stay current for the wheel drawing.
    Suspension(dt);

    if (Frozen) {
        // Remembering the button here keeps a jump held through the freeze from counting as a
        // fresh press when it ends.
        jumpHeldLast = controls.jump;
        controls = {};
        Boosting = false;
        Supersonic = false;
        // CarHit needs a positive preVel towards the other car, so a frozen car cannot bump or
        // demolish.
        preVel = Vector3::Zero();
        return;
    }

    // Suspension has just set onSurface. Air control stays off during a flip or recovery because
    // Spin sets the angular velocity outright.
    if (onSurface) {
        Drive(dt);
        Steer(dt);
    } else if (flipTime < 0.0f) {
        AirControl();
    }
    // Jump comes before Spin so that a flip it starts turns the car in this same step. It also
    // clears onSurface on takeoff, which makes BoostStep use the air thrust at once.
    Jump(dt);
    Spin(dt);
    BoostStep(dt);

    // Covers the velocity changes made directly above; the forces queued in this step act later,
    // in the physics step.
    const Vector3 v = rb->Velocity();
    if (v.SqrMagnitude() > GamePhysics::MaxBoostSpeed * GamePhysics::MaxBoostSpeed)
        rb->SetVelocity(v.Normalized() * GamePhysics::MaxBoostSpeed);

    SupersonicRule(rb->Velocity().Magnitude(), dt, Supersonic, supersonicHold);
    OutOfArena();

    // Stored last, before the physics step, because a collision changes the body's velocity before
    // CarHit gets to see it.
    preVel = rb->Velocity();
    preSpin = rb->AngularVelocity();
    jumpHeldLast = controls.jump;
}

// Holds the car up with one spring and damper per wheel, then derives the surface state that the
// rest of Step relies on. Each ray starts half the travel above its wheel anchor and points along
// the car's down axis, so the springs work on walls too.
void CarController::Suspension(float dt) {
    const Vector3 up = Up();
    wheelsOnGround = 0;
    Vector3 normalSum;
    // Forces wait for the physics step, so the four rays can be cast together from the same pose.
    std::array<Vector3, 4> origins;
    std::array<RaycastHit, 4> found;
    std::array<bool, 4> any;
    for (size_t i = 0; i < 4; ++i)
        origins[i] = BodyPoint(wheelLocal[i]) + up * HalfTravel;
    Physics::RaycastGroup(origins, -up, RayLength, found, any, Physics::AllLayers,
                          QueryTriggerInteraction::Ignore);
    for (size_t i = 0; i < 4; ++i) {
        const Vector3 origin = origins[i];
        const RaycastHit& hit = found[i];
        // Only the static arena carries wheels; a car or the ball under a wheel does not.
        contact[i] = any[i] && hit.rigidbody == nullptr;
        // Without a valid contact the stored hit is cleared, so no old hit point is left behind.
        hits[i] = contact[i] ? hit : RaycastHit{};
        if (!contact[i]) continue;
        wheelsOnGround++;
        // With a still car and a hit at WheelRadius + HalfTravel, the spring term is exactly
        // Gravity + StickyAccel. Each wheel applies a quarter of it, so four wheels together
        // balance both. A shorter distance pushes harder, and movement along up is damped.
        const float s = (RestDistance - hit.distance) * GamePhysics::SpringK -
                        GamePhysics::Damper * Vector3::Dot(rb->GetPointVelocity(hit.point), up);
        // The spring only pushes; a negative result would pull the car down onto the surface.
        if (s > 0.0f) rb->AddForceAtPosition(up * (s * 0.25f), origin, ForceMode::Acceleration);
        normalSum += hit.normal;
    }
    // Three wheels are needed for driving, steering and jumping, while two are enough for the
    // sticky force and alignment below.
    onSurface = wheelsOnGround >= 3;
    // With no wheel down, the last normal is kept.
    if (wheelsOnGround > 0) surfaceNormal = UnitOrZero(normalSum);
    // During a flip or recovery, Spin manages the limit; the ground limit set here could cut its
    // rate.
    if (flipTime < 0.0f)
        rb->SetMaxAngularVelocity(wheelsOnGround == 0 ? GamePhysics::MaxAngularSpeed
                                                      : GamePhysics::GroundMaxAngularSpeed);
    if (wheelsOnGround >= 2) {
        rb->AddForce(-surfaceNormal * GamePhysics::StickyAccel, ForceMode::Acceleration);
        const Vector3 w = rb->AngularVelocity();
        // Only the spin across the surface normal is replaced, by a turn that brings the car's up
        // axis towards the normal. The spin about the normal is left to Steer. With steps of 1/120
        // s, k is 0.25, so a quarter of the difference goes each step.
        const Vector3 wPerp = w - surfaceNormal * Vector3::Dot(w, surfaceNormal);
        const float k = Mathf::Clamp01(30.0f * dt);
        rb->SetAngularVelocity(w +
                               (Vector3::Cross(up, surfaceNormal) * GamePhysics::SurfaceAlign - wPerp) * k);
    }
    // The second jump is also granted without a first one, so a car that drives off an edge can
    // still use it. airTimer measures the time since the last step on a surface.
    if (onSurface) {
        airTimer = 0.0f;
        hasJumped = false;
        hasSecondJump = true;
    } else {
        airTimer += dt;
    }
    // Signed, negative in reverse. Drive and Steer use this value in the same step.
    forwardSpeed = Vector3::Dot(rb->Velocity(), Forward());
}

void CarController::Drive(float dt) {
    const Vector3 f = UnitOrZero(Vector3::ProjectOnPlane(Forward(), surfaceNormal));
    const float v = forwardSpeed;
    const float throttle = controls.throttle;
    float a;
    // Coasting brakes by at most |v| / dt, so the car stops within the step instead of being
    // pushed backwards. Throttle against the motion above 0.5 m/s brakes at full strength.
    // Otherwise the thrust fades linearly with speed: at half of MaxDriveSpeed half of it is left,
    // and at MaxDriveSpeed none.
    if (std::fabs(throttle) < 0.05f)
        a = -SignOf(v) * std::min(std::fabs(v) / dt, GamePhysics::CoastDecel);
    else if (std::fabs(v) > 0.5f && SignOf(throttle) != SignOf(v))
        a = throttle * GamePhysics::BrakeAccel;
    else
        a = throttle * GamePhysics::ThrottleAccel *
            Mathf::Clamp01(1.0f - std::fabs(v) / GamePhysics::MaxDriveSpeed);
    rb->AddForce(f * a, ForceMode::Acceleration);

    // A recent knock removes side grip altogether, so that the tyres do not cancel the shove at
    // once.
    const float grip =
        knockTimer > 0.0f ? 0.0f : (controls.handbrake ? GamePhysics::DriftGrip : GamePhysics::LateralGrip);
    const Vector3 side = Vector3::Cross(surfaceNormal, f);
    const float lateral = Vector3::Dot(side, rb->Velocity());
    // Capping grip at 1 / dt lets one step remove at most the whole sideways speed; more would
    // throw the car to the other side. At 1/120 s the cap is 120.
    rb->AddForce(-side * (lateral * std::min(grip, 1.0f / dt)), ForceMode::Acceleration);

    // Speed over wheel radius is radians per second; the factor turns it into the degrees used for
    // drawing.
    wheelSpin += v / GamePhysics::WheelRadius * 57.29578f * dt;
}

// Moves the turn rate about the surface normal towards the wanted one and leaves the other spin
// alone. The wanted rate carries the sign of forwardSpeed, so steering reverses when backing up.
// At 1/120 s, k is 0.15 per step.
void CarController::Steer(float dt) {
    const float k = Mathf::Clamp01(18.0f * dt);
    const float r = controls.steer * forwardSpeed * GamePhysics::Curvature(forwardSpeed) *
                    (controls.handbrake ? 1.6f : 1.0f);
    const Vector3 w = rb->AngularVelocity();
    rb->SetAngularVelocity(w + surfaceNormal * ((r - Vector3::Dot(w, surfaceNormal)) * k));
}

void CarController::AirControl() {
    const Vector3 w = ToBody(rb->AngularVelocity());
    const float pitch = controls.pitch;
    const float yaw = controls.handbrake ? 0.0f : controls.steer;
    // The handbrake turns the steering input into roll and takes it away from yaw.
    const float roll = controls.handbrake ? controls.steer : -controls.roll;
    // Pitch and yaw damping fade as the stick is pushed: none is left at full input, and pitch 0.5
    // leaves 1.4 * w.x. Roll damping always stays on.
    const Vector3 alpha{pitch * GamePhysics::PitchTorque - 2.8f * w.x * (1.0f - std::fabs(pitch)),
                        yaw * GamePhysics::YawTorque - 1.9f * w.y * (1.0f - std::fabs(yaw)),
                        roll * GamePhysics::RollTorque - 4.5f * w.z};
    rb->AddRelativeTorque(alpha, ForceMode::Acceleration);
}

// Handles, in order, the ground jump, its hold phase, recovery when stuck and the second jump. The
// early returns keep one press from triggering two of them.
void CarController::Jump(float dt) {
    const Vector3 up = Up();
    const bool fresh = controls.jump && !jumpHeldLast;
    if (fresh && onSurface) {
        rb->SetVelocity(rb->Velocity() + up * GamePhysics::JumpImpulse);
        hasJumped = true;
        hasSecondJump = true;
        jumping = true;
        jumpTimer = 0.0f;
        onSurface = false;
        GameEvents::RaiseJumped(this, 1);
        return;
    }
    // Holding the button keeps adding lift until JumpHoldTime. Releasing it ends the phase for
    // good, so pressing again cannot resume it.
    if (jumping) {
        jumpTimer += dt;
        if (!controls.jump)
            jumping = false;
        else if (jumpTimer < GamePhysics::JumpHoldTime)
            rb->AddForce(up * GamePhysics::JumpHoldAccel, ForceMode::Acceleration);
        else
            jumping = false;
    }

    Stuck = StuckTest();
    if (Stuck) {
        stuckTime += dt;
        // A fresh press rights the car at once; without one it happens after AutoRecoverDelay.
        if (fresh || stuckTime >= GamePhysics::AutoRecoverDelay) {
            Recover();
            return;
        }
    } else {
        stuckTime = 0.0f;
    }

    // The second jump needs a new press in the air, within the window, and after the hold phase of
    // the first.
    if (onSurface || !hasSecondJump || airTimer >= GamePhysics::SecondJumpWindow || !fresh || jumping) return;
    hasSecondJump = false;
    // A dodge direction given by the controls wins over the one built from steer and pitch.
    const Vector2 d =
        controls.dodge.SqrMagnitude() > 0.0f ? controls.dodge : Vector2{controls.steer, controls.pitch};
    const float len = d.Magnitude();
    // Decides between a flip and a plain second jump: steer and pitch of 0.3 each give 0.42 and a
    // jump, 0.4 each give 0.57 and a flip.
    if (len > 0.5f) {
        const Vector2 n = d / len;
        // The heading is flattened, so the dodge pushes along the ground plane however the car is
        // tilted. If the nose points straight up or down there is no heading, and the flip turns
        // without a push.
        const Vector3 h = UnitOrZero(Forward().Flat());
        const Vector3 right = Vector3::Cross(Vector3::Up(), h);
        const Vector3 u = UnitOrZero(h * n.y + right * n.x);
        const Vector3 v = rb->Velocity();
        // Falling speed is cancelled, while rising speed is kept.
        rb->SetVelocity({v.x + GamePhysics::DodgeImpulse * u.x,
                         std::max(v.y, 0.0f) + GamePhysics::DodgeImpulse * u.y,
                         v.z + GamePhysics::DodgeImpulse * u.z});
        // One full turn about the axis across the dodge direction: forward input, n = (0, 1),
        // turns about the car's +x axis, and input to the right, n = (1, 0), about -z.
        StartSpin({n.y, 0.0f, -n.x}, 2.0f * Mathf::PI, GamePhysics::FlipTime);
        GameEvents::RaiseJumped(this, 3);
    } else {
        rb->SetVelocity(rb->Velocity() + up * GamePhysics::JumpImpulse);
        GameEvents::RaiseJumped(this, 2);
    }
}

// Decides whether a slow car lies on ground it cannot drive from, and leaves that ground's normal
// in envNormal for Recover.
bool CarController::StuckTest() {
    if (onSurface || Flipping() || rb->Velocity().Magnitude() > GamePhysics::StuckMaxSpeed) return false;
    // An arena contact less than 0.1 s old already supplies the normal. Otherwise a ray straight
    // down looks for static ground, ignoring cars and the ball.
    if (!(sinceContact >= 0.0f && sinceContact < 0.1f)) {
        std::array<RaycastHit, 8> found;
        const int n = Physics::RaycastAll(rb->WorldCenterOfMass(), Vector3::Down(), found, StuckRayLength,
                                          Physics::AllLayers, QueryTriggerInteraction::Ignore);
        const RaycastHit* ground = nullptr;
        for (int i = 0; i < n && !ground; ++i)
            if (found[static_cast<size_t>(i)].rigidbody == nullptr) ground = &found[static_cast<size_t>(i)];
        if (!ground) return false;
        envNormal = ground->normal;
    }
    // The surface must face upwards enough to count as ground, and the car must lean more than 60
    // degrees from its normal, since cos 60 is 0.5.
    return envNormal.y > 0.3f && Vector3::Dot(Up(), envNormal) < 0.5f;
}

// Rights the car by starting a spin that turns its up axis onto envNormal, so StuckTest has to set
// that normal first.
void CarController::Recover() {
    const Vector3 up = Up();
    Vector3 axis = Vector3::Cross(up, envNormal);
    // A car lying on its roof has up and normal almost opposite, so their cross product gives no
    // usable axis; it then rolls about its own length.
    if (axis.SqrMagnitude() < 0.01f) axis = Forward();
    const float angle = (up.SqrMagnitude() == 0.0f || envNormal.SqrMagnitude() == 0.0f)
                            ? 0.0f
                            : Vector3::Angle(up, envNormal) * Mathf::Deg2Rad;
    // Halves the motion and moves the car off the surface at 3 m/s, which gives it room to turn.
    rb->SetVelocity(rb->Velocity() * 0.5f + envNormal * 3.0f);
    StartSpin(ToBody(axis), angle, GamePhysics::RecoverTime);
    Stuck = false;
    stuckTime = 0.0f;
}

// Sets up a turn at constant rate for Spin to carry out. A flipTime of zero or more marks it as
// running, and -1 means none. The duration must not be zero, as the rate is divided by it.
void CarController::StartSpin(Vector3 axisCarSpace, float angle, float duration) {
    flipAxis = UnitOrZero(axisCarSpace);
    flipTime = 0.0f;
    flipRate = angle / duration;
    flipDuration = duration;
}

void CarController::Spin(float dt) {
    if (flipTime < 0.0f) return;
    // Ends when the time is up, or early once three wheels are down.
    if (flipTime >= flipDuration || onSurface) {
        flipTime = -1.0f;
        // Scaled first: the lower limit clamps at once and would cut the flip's rate before the scaling.
        rb->SetAngularVelocity(rb->AngularVelocity() * 0.1f);
        rb->SetMaxAngularVelocity(GamePhysics::MaxAngularSpeed);
        return;
    }
    // The body's limit is raised just above the flip rate; the normal one could clamp the spin and
    // leave the turn incomplete.
    rb->SetMaxAngularVelocity(flipRate + 1.0f);
    // Written anew each step from the axis in car space, so a collision cannot slow the turn for
    // longer than a step.
    rb->SetAngularVelocity(FromBody(flipAxis) * flipRate);
    flipTime += dt;
}

void CarController::BoostStep(float dt) {
    if (!controls.boost) {
        Boosting = false;
        return;
    }
    // Any remainder gives full thrust for one more step, after which the tank is clamped at zero.
    Boosting = boost > 0.0f;
    if (!Boosting) return;
    rb->AddForce(Forward() * (onSurface ? GamePhysics::BoostAccel : GamePhysics::AirBoostAccel),
                 ForceMode::Acceleration);
    boost = std::max(0.0f, boost - GamePhysics::BoostPerSecond * dt);
}

// Supersonic starts only at the upper speed. Between the keep speed and the upper speed it lasts
// for a limited time, and below the keep speed it ends at once. The half step in the comparison
// keeps float rounding of the summed time from adding or losing a step.
void CarController::SupersonicRule(float speed, float dt, bool& supersonic, float& hold) {
    if (speed >= GamePhysics::SupersonicSpeed) {
        hold = 0.0f;
        supersonic = true;
    } else if (speed >= GamePhysics::SupersonicKeepSpeed && supersonic &&
               hold < GamePhysics::SupersonicKeepTime - dt / 2.0f) {
        hold += dt;
    } else {
        supersonic = false;
    }
}

// Tolerates up to 2 m outside, then treats the car like a respawn: ResetTo also clears its motion
// and sets boost back to the starting amount.
void CarController::OutOfArena() {
    const Vector3 p = rb->Position();
    if (ArenaBounds::Outside(p) <= 2.0f) return;
    if (!Sim::Replaying)
        Log::Warningf("ARENA car {} was outside the arena at {}: back on its side", gameObject().Name(), p);
    ResetTo(respawnPos, respawnRot);
}

// ---------------------------------------------------------------------------------------------------
// Contacts

void CarController::OnContact(const Collision& c) {
    TrackArenaContact(c);
    CarHit(c);
}

void CarController::TrackArenaContact(const Collision& c) {
    // Cars and the ball have rigidbodies; only static geometry counts as ground for the stuck
    // test.
    if (c.rigidbody) return;
    const Vector3 com = rb->WorldCenterOfMass();
    // A report from a later step starts afresh; within one step the most upward normal wins.
    const bool laterStep = sinceContact < 0.0f || sinceContact > 0.001f;
    bool first = true;
    for (const ContactPoint& p : c.contacts) {
        Vector3 n = p.normal;
        // Turns each normal towards the car's centre of mass, so that it points away from the
        // surface whichever way it was reported.
        if (Vector3::Dot(com - p.point, n) < 0.0f) n = -n;
        if (first && laterStep)
            envNormal = n;
        else if (n.y > envNormal.y)
            envNormal = n;
        first = false;
    }
    // Step adds dt before the next contacts arrive, which is how laterStep tells a new step from
    // another report in this one.
    if (!c.contacts.empty()) sinceContact = 0.0f;
}

bool CarController::HitWithBumper(const Collision& c) const {
    const Vector3 center = box ? box->Center() : GamePhysics::CarBoxCenter;
    const Vector3 size = box ? box->Size() : GamePhysics::CarBoxSize;
    // Distance from the body's origin along the nose at which the bumper zone begins. A single
    // contact point at or beyond it is enough.
    const float front = (center.z + size.z / 2.0f) * transform().LossyScale().z - GamePhysics::BumperDepth;
    const Vector3 pos = BodyPosition(), fwd = Forward();
    for (const ContactPoint& p : c.contacts)
        if (Vector3::Dot(fwd, p.point - pos) >= front) return true;
    return false;
}

// Applies a hit that this car deals to another. It changes the other car's body and timers
// directly, and judges both cars by the velocities from before the collision.
void CarController::CarHit(const Collision& c) {
    CarController* other = c.rigidbody ? c.rigidbody->gameObject().GetComponent<CarController>() : nullptr;
    if (!other || other == this || Demolished || other->Demolished) return;
    // The cooldown holds only for the car bumped last; another car can be hit in the meantime.
    if (lastBumped.Get() == other && bumpCooldown > 0.0f) return;

    const Vector3 d = other->BodyPosition() - BodyPosition();
    if (Vector3::Dot(preVel, d) <= 0.0f) return;
    const Vector3 u = UnitOrZero(preVel);
    const Vector3 n = d.Normalized();
    const float closing = Vector3::Dot(n, preVel - other->preVel);
    // The closing speed must exceed the other car's own speed along our heading. At 20 m/s behind
    // a car doing 15, closing is 5 and nothing happens; behind one doing 5, closing is 15 and the
    // bump counts.
    if (!(closing > Vector3::Dot(u, other->preVel))) return;
    if (!HitWithBumper(c)) return;

    lastBumped = other;
    bumpCooldown = GamePhysics::BumpCooldown;
    const bool demo = Supersonic && team != other->team;
    if (demo) {
        other->Demolish();
        // Puts back the motion from before the impact, so the demolishing car drives on as if
        // nothing had been in its way.
        rb->SetVelocity(preVel);
        rb->SetAngularVelocity(preSpin);
        if (!Sim::Replaying)
            Log::Infof("CAR DEMOLITION  {} -> {} at {:.1f} m/s", team, other->team, preVel.Magnitude());
    } else {
        const bool inAir = !other->onSurface;
        const float knock = GamePhysics::BumpKnock(closing, !inAir);
        const float hop = GamePhysics::BumpHop(closing);
        // A car in the air is lifted along world up; one on a surface hops along its own up axis,
        // which on a wall means away from the wall.
        const Vector3 h = inAir ? Vector3::Up() : other->BodyUp();
        other->rb->SetVelocity(other->rb->Velocity() + u * knock + h * hop);
        other->knockTimer = GamePhysics::KnockGripTime;
        if (!Sim::Replaying)
            Log::Infof("CAR BUMP  {} -> {}  closing {:.1f} m/s ({})", team, other->team, closing,
                       inAir ? "air" : "ground");
    }
    // A replayed step still changes both cars but raises no events, so listeners do not hear of
    // the same hit twice.
    if (!Sim::Replaying) {
        Bumped.Raise(this, other, demo);
        GameEvents::RaiseBump(this, other, demo);
    }
}

// ---------------------------------------------------------------------------------------------------
// Demolition, respawn, resets, shock wave

void CarController::Demolish() {
    demoTimer = GamePhysics::DemoRespawnTime;
    Demolished = true;
    Supersonic = false;
    Boosting = false;
    jumping = false;
    // Cancels a running flip, which would otherwise carry on after the respawn.
    flipTime = -1.0f;
    // The motion is cleared while the body is still dynamic, before it is made kinematic.
    rb->SetVelocity(Vector3::Zero());
    rb->SetAngularVelocity(Vector3::Zero());
    rb->SetKinematic(true);
    if (box) box->SetEnabled(false);
    std::vector<Renderer*> renderers;
    gameObject().GetComponentsInChildren<Renderer>(renderers);
    for (Renderer* r : renderers)
        if (r->Enabled()) {
            // Only renderers that were visible are remembered, so Restore does not show parts that
            // were already hidden.
            hidden.emplace_back(r);
            r->SetEnabled(false);
        }
}

// Undoes Demolish and does nothing on a car that is not demolished, which lets ResetTo call it for
// any car. Renderers destroyed in the meantime are skipped.
void CarController::Restore() {
    if (!Demolished) return;
    Demolished = false;
    rb->SetKinematic(false);
    if (box) box->SetEnabled(true);
    for (Handle<Renderer>& r : hidden)
        if (r) r->SetEnabled(true);
    hidden.clear();
}

bool CarController::RespawnSpotFree() const {
    for (CarController* other : SceneManager::FindObjectsOfType<CarController>()) {
        if (other == this || other->Demolished) continue;
        const Vector3 d = other->BodyPosition() - respawnPos;
        // Blocked only if the other car is within 2 m both horizontally and in height, so one
        // passing well above does not count.
        if (d.Flat().Magnitude() < RespawnClearance && std::fabs(d.y) < RespawnClearance) return false;
    }
    return true;
}

void CarController::Respawn() {
    // The timer runs on below zero while the car waits for its spot, so this is the time it was out.
    const float out = GamePhysics::DemoRespawnTime - demoTimer;
    ResetTo(respawnPos, respawnRot);
    if (!Sim::Replaying) Log::Infof("CAR RESPAWN  {} after {:.1f} s", team, out);
}

void CarController::ResetTo(Vector3 pos, Quaternion rot) {
    // Must come first: it makes a demolished car's body dynamic again before velocities are
    // written to it.
    Restore();
    rb->SetVelocity(Vector3::Zero());
    rb->SetAngularVelocity(Vector3::Zero());
    rb->SetPositionAndRotation(pos, rot);
    hasJumped = false;
    boost = GamePhysics::BoostStart;
    jumping = false;
    flipTime = -1.0f;
    rb->SetMaxAngularVelocity(GamePhysics::MaxAngularSpeed);
    Supersonic = false;
    bumpCooldown = 0.0f;
    knockTimer = 0.0f;
    lastBumped.Reset();
    preVel = Vector3::Zero();
}

void CarController::Blast(Vector3 push, Vector3 spin, float noGripSeconds) {
    if (Demolished || Frozen || rb->IsKinematic()) return;
    rb->SetVelocity(rb->Velocity() + push);
    rb->SetAngularVelocity(rb->AngularVelocity() + spin);
    // The longer time wins: with 0.5 s left, a blast of 0.2 s does not shorten it.
    knockTimer = std::max(knockTimer, noGripSeconds);
}

// ---------------------------------------------------------------------------------------------------
// State

CarController::State CarController::Save() const {
    // Wheel contacts, onSurface and forwardSpeed are left out, because Suspension works them out
    // again in the next step of a live car.
    State s;
    const bool kin = rb->IsKinematic();
    s.pos = rb->Position();
    s.rot = rb->Rotation();
    s.vel = kin ? Vector3::Zero() : rb->Velocity();
    s.spin = kin ? Vector3::Zero() : rb->AngularVelocity();
    s.asleep = rb->IsSleeping();
    s.boost = boost;
    s.maxSpin = rb->MaxAngularVelocity();
    s.jumpTimer = jumpTimer;
    s.airTimer = airTimer;
    s.flipTime = flipTime;
    s.flipRate = flipRate;
    s.flipDuration = flipDuration;
    s.stuckTime = stuckTime;
    s.sinceContact = sinceContact;
    s.supersonicHold = supersonicHold;
    s.bumpCooldown = bumpCooldown;
    s.knockTimer = knockTimer;
    s.demoTimer = demoTimer;
    s.flipAxis = flipAxis;
    s.surfaceNormal = surfaceNormal;
    s.envNormal = envNormal;
    s.preVel = preVel;
    s.preSpin = preSpin;
    s.jumpHeldLast = jumpHeldLast;
    s.hasJumped = hasJumped;
    s.hasSecondJump = hasSecondJump;
    s.jumping = jumping;
    s.supersonic = Supersonic;
    s.stuck = Stuck;
    s.demolished = Demolished;
    s.frozen = Frozen;
    s.lastBumped = lastBumped;
    return s;
}

void CarController::Load(const State& s) {
    // Has to run before the fields are copied: Demolish and Restore switch the collider, the
    // renderers and the kinematic flag, but Demolish also overwrites timers and flags that the
    // saved values below must replace.
    if (s.demolished && !Demolished)
        Demolish();
    else if (!s.demolished && Demolished)
        Restore();
    Frozen = s.frozen;
    Rigidbody::State body;
    body.position = s.pos;
    body.rotation = s.rot;
    body.velocity = s.vel;
    body.angularVelocity = s.spin;
    body.maxAngularVelocity = s.maxSpin;
    body.constraints = s.frozen ? RigidbodyConstraints::FreezeAll : RigidbodyConstraints::None;
    body.asleep = s.asleep;
    body.kinematic = rb->IsKinematic(); // decided by the demolition above
    rb->Load(body);
    boost = s.boost;
    jumpTimer = s.jumpTimer;
    airTimer = s.airTimer;
    flipTime = s.flipTime;
    flipRate = s.flipRate;
    flipDuration = s.flipDuration;
    stuckTime = s.stuckTime;
    sinceContact = s.sinceContact;
    supersonicHold = s.supersonicHold;
    bumpCooldown = s.bumpCooldown;
    knockTimer = s.knockTimer;
    demoTimer = s.demoTimer;
    flipAxis = s.flipAxis;
    surfaceNormal = s.surfaceNormal;
    envNormal = s.envNormal;
    preVel = s.preVel;
    preSpin = s.preSpin;
    jumpHeldLast = s.jumpHeldLast;
    hasJumped = s.hasJumped;
    hasSecondJump = s.hasSecondJump;
    jumping = s.jumping;
    lastBumped = s.lastBumped;
    Supersonic = s.supersonic;
    Stuck = s.stuck;
    Demolished = s.demolished;
}

// ---------------------------------------------------------------------------------------------------
// Wheel visuals (per frame, after everything else)

void CarController::LateUpdate() {
    UpdateWheelVisuals();
}

void CarController::UpdateWheelVisuals() {
    for (size_t i = 0; i < 4; ++i) {
        Transform* w = wheels[i].Get();
        if (!w) continue;
        Vector3 target = wheelLocal[i];
        // On contact the wheel centre goes one radius above the hit point in car space; in the air
        // it returns to its anchor. Either way it stays within the suspension travel.
        if (contact[i])
            target = transform().InverseTransformPoint(hits[i].point) +
                     Vector3{0.0f, GamePhysics::WheelRadius, 0.0f};
        target.y = Mathf::Clamp(target.y, wheelLocal[i].y - HalfTravel, wheelLocal[i].y + HalfTravel);
        // Covers half of the remaining gap each frame, so 1/2, 1/4 and then 1/8 of it is left;
        // sudden ray changes look softer.
        w->SetLocalPosition(Vector3::LerpUnclamped(w->LocalPosition(), target + wheelOffset[i], 0.5f));
        // The first two wheels are the steered ones.
        const float yaw = (i < 2 && onSurface) ? controls.steer * SteerYawDegrees : 0.0f;
        // Applied from right to left: rest pose, then rolling about the axle, then steering.
        // Swapping the last two would make a steered wheel wobble.
        w->SetLocalRotation(Quaternion::AngleAxis(yaw, Vector3::Up()) *
                            Quaternion::AngleAxis(wheelSpin, Vector3::Right()) * wheelRest[i]);
    }
}
