#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Match/CarInput.h"

#include <array>
#include <string>
#include <vector>

class BoxCollider;
class Renderer;
class Rigidbody;
class Transform;

/// Drives one car's rigid body. Each simulation step it turns a CarControls record into forces: the
/// springs, engine, steering and air control, jumps and flips, self-righting, boost, speed limits. It
/// also resolves bumps between cars, demolitions and respawns, and saves and restores the car's State.
class CarController : public Component {
public:
    /// Everything a replay needs to continue this car exactly.
    struct State {
        /// body origin, world (m)
        Vector3 pos;
        /// world velocity (m/s); zero while kinematic
        Vector3 vel;
        /// world angular velocity (rad/s); zero while kinematic
        Vector3 spin;
        Quaternion rot;
        bool asleep = false;
        /// 0..100
        float boost = 0.0f;
        /// spin limit (rad/s)
        float maxSpin = 0.0f;
        float jumpTimer = 0.0f;
        float airTimer = 0.0f;
        float flipTime = -1.0f;
        float flipRate = 0.0f;
        float flipDuration = 0.0f;
        float stuckTime = 0.0f;
        float sinceContact = -1.0f;
        float supersonicHold = 0.0f;
        float bumpCooldown = 0.0f;
        float knockTimer = 0.0f;
        float demoTimer = 0.0f;
        /// car space, unit
        Vector3 flipAxis;
        Vector3 surfaceNormal;
        Vector3 envNormal;
        Vector3 preVel;
        Vector3 preSpin;
        bool jumpHeldLast = false;
        bool hasJumped = false;
        bool hasSecondJump = false;
        bool jumping = false;
        bool supersonic = false;
        bool stuck = false;
        bool demolished = false;
        bool frozen = false;
        Handle<CarController> lastBumped;
    };

    /// attacker, victim, demolition; silent while replaying
    static inline Event<CarController*, CarController*, bool> Bumped;

    CarController();

    /// One simulation step of dt seconds.
    void Step(float dt);
    /// Picks the bot or the player input component on this object as useBot says.
    void SelectInput();
    void SetFrozen(bool on);
    void AddBoost(float amount);
    /// Swaps in the drawn wheels, one per corner in the FR, FL, RR, RL order; null leaves a corner bare.
    void RebindWheels(const std::array<Transform*, 4>& newWheels);

    bool HitWithBumper(const Collision& c) const;
    void Demolish();
    void Restore();
    void Respawn();
    /// No other live car stands on the respawn point.
    bool RespawnSpotFree() const;
    /// Revives and places the car with zero velocity and starting boost.
    void ResetTo(Vector3 pos, Quaternion rot);
    /// The goal shock wave's push: velocity (m/s), spin (rad/s), time without sideways grip (s).
    void Blast(Vector3 push, Vector3 spin, float noGripSeconds);

    State Save() const;
    void Load(const State& s);
    /// The match's world steps this object in its fixed order; its own fixed step then does nothing.
    void SetSteppedByWorld(bool on) { steppedByWorld = on; }

    // Queries (world space)
    Vector3 Up() const;
    Vector3 BodyUp() const { return Up(); }
    Vector3 Forward() const;
    Vector3 BodyPosition() const;
    Quaternion BodyRotation() const;
    /// World position of a car-space point; the point is scaled with the car's object first.
    Vector3 BodyPoint(Vector3 local) const;
    Vector3 ToBody(Vector3 world) const;
    Vector3 FromBody(Vector3 local) const;
    bool Flipping() const { return flipTime >= 0.0f; }
    Rigidbody* Body() const { return rb; }
    BoxCollider* Box() const { return box; }
    /// The input source; nullptr when there is none or when it was a component that has been destroyed.
    ICarInputSource* Input() const;
    void SetInput(ICarInputSource* source);
    const CarControls& Controls() const { return controls; }

    /// Supersonic hysteresis: on at 24 m/s, kept for about a second above 23, lost at once below 23.
    static void SupersonicRule(float speed, float dt, bool& supersonic, float& hold);

    // Component hooks
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    int LateUpdateOrder() const override { return 1000; }
    void OnCollisionEnter(const Collision& c) override { OnContact(c); }
    void OnCollisionStay(const Collision& c) override { OnContact(c); }

    // Car setup from the scene, and the driving state others read (bots, camera, HUD, sounds)
    /// drawn wheels, FR, FL, RR, RL
    std::array<Handle<Transform>, 4> wheels;
    /// wheel anchors in car space (m)
    std::array<Vector3, 4> wheelLocal;
    std::string team = "Blue";
    /// 0..100
    float boost;
    int wheelsOnGround = 0;
    /// three or more wheels touch
    bool onSurface = false;
    /// mean world normal under the touching wheels
    Vector3 surfaceNormal = Vector3::Up();
    /// velocity along the body forward axis (m/s)
    float forwardSpeed = 0.0f;
    bool useBot = false;
    bool Frozen = false;
    bool Supersonic = false;
    bool Stuck = false;
    bool Boosting = false;
    bool Demolished = false;
    /// accumulated wheel roll (degrees), visual only
    float wheelSpin = 0.0f;
    std::array<bool, 4> contact{};
    std::array<RaycastHit, 4> hits{};
    Vector3 respawnPos;
    Quaternion respawnRot;
    /// where boost flames attach, set by the car look
    Handle<Transform> BoostAnchor;

private:
    void Suspension(float dt);
    void Drive(float dt);
    void Steer(float dt);
    void AirControl();
    void Jump(float dt);
    bool StuckTest();
    void Recover();
    void StartSpin(Vector3 axisCarSpace, float angle, float duration);
    void Spin(float dt);
    void BoostStep(float dt);
    void OutOfArena();
    void OnContact(const Collision& c);
    void TrackArenaContact(const Collision& c);
    void CarHit(const Collision& c);
    void UpdateWheelVisuals();

    ICarInputSource* input = nullptr;
    /// set when input is a component, which can die before the car: input then reads as none
    Handle<Component> inputComponent;
    bool inputIsComponent = false;
    CarControls controls;
    Rigidbody* rb = nullptr;
    BoxCollider* box = nullptr;
    bool jumpHeldLast = false;
    bool hasJumped = false;
    bool hasSecondJump = false;
    bool jumping = false;
    /// since the first jump started (s)
    float jumpTimer = 0.0f;
    /// since the car last stood on three wheels (s)
    float airTimer = 0.0f;
    /// into the current flip or righting spin (s); -1 when none
    float flipTime = -1.0f;
    /// rad/s
    float flipRate = 0.0f;
    /// s
    float flipDuration = 0.0f;
    /// unit, car space
    Vector3 flipAxis;
    float supersonicHold = 0.0f;
    float stuckTime = 0.0f;
    /// since the last arena contact (s), counted in steps so that it means the same whatever the
    /// uptime; -1 before the first
    float sinceContact = -1.0f;
    /// arena surface normal the body rests against
    Vector3 envNormal = Vector3::Up();
    Vector3 preVel;
    Vector3 preSpin;
    float bumpCooldown = 0.0f;
    float knockTimer = 0.0f;
    Handle<CarController> lastBumped;
    float demoTimer = 0.0f;
    std::vector<Handle<Renderer>> hidden;
    std::array<Vector3, 4> wheelOffset{};
    std::array<Quaternion, 4> wheelRest{};
    bool steppedByWorld = false;

    friend class CarControllerTestAccess;
};
