#pragma once
#include "Engine/Core/Vector3.h"

#include <array>
#include <span>

/// Every tuning number of the match physics, in single precision. Units: m, s, m/s, m/s², rad/s;
/// car space has +Y up, +Z forward, +X right.
struct GamePhysics {
    /// simulation steps per second of game time
    static constexpr float FixedHz = 120.0f;
    /// downward gravity (m/s²)
    static constexpr float Gravity = 8.5f;

    // Drive
    /// forward speed at which throttle acceleration has faded to 0 (m/s)
    static constexpr float MaxDriveSpeed = 13.5f;
    /// hard cap of the car's speed (m/s)
    static constexpr float MaxBoostSpeed = 25.0f;
    /// throttle acceleration at standstill (m/s²)
    static constexpr float ThrottleAccel = 16.0f;
    /// acceleration when the throttle opposes the motion (m/s²)
    static constexpr float BrakeAccel = 35.0f;
    /// rolling deceleration without throttle (m/s²)
    static constexpr float CoastDecel = 5.25f;
    /// rate at which sideways sliding is removed (1/s)
    static constexpr float LateralGrip = 14.0f;
    /// the same with the handbrake held (1/s)
    static constexpr float DriftGrip = 2.6f;
    /// extra acceleration into the surface while two or more wheels touch (m/s²)
    static constexpr float StickyAccel = 3.25f;
    /// spin limit while any wheel touches (rad/s)
    static constexpr float GroundMaxAngularSpeed = 12.0f;
    /// gain of the torque aligning the car's up with the surface normal (1/s)
    static constexpr float SurfaceAlign = 22.0f;

    // Suspension
    /// wheel radius (m)
    static constexpr float WheelRadius = 0.18f;
    /// suspension travel (m)
    static constexpr float SuspensionTravel = 0.16f;
    /// spring stiffness per metre of compression (m/s² per m)
    static constexpr float SpringK = 420.0f;
    /// suspension damping (1/s)
    static constexpr float Damper = 42.0f;

    // Jump, dodge and recovery
    /// upward speed added by a jump or second jump (m/s)
    static constexpr float JumpImpulse = 3.0f;
    /// upward acceleration while the jump stays held (m/s²)
    static constexpr float JumpHoldAccel = 14.6f;
    /// how long a held jump keeps accelerating (s)
    static constexpr float JumpHoldTime = 0.2f;
    /// time in the air during which the second jump or dodge is allowed (s)
    static constexpr float SecondJumpWindow = 1.25f;
    /// speed added in the dodge direction (m/s)
    static constexpr float DodgeImpulse = 5.0f;
    /// duration of the dodge flip (s)
    static constexpr float FlipTime = 0.6f;
    /// duration of the self-righting spin (s)
    static constexpr float RecoverTime = 0.5f;
    /// speed above which a car never counts as stuck (m/s)
    static constexpr float StuckMaxSpeed = 14.0f;
    /// time stuck after which the car rights itself (s)
    static constexpr float AutoRecoverDelay = 1.5f;

    // Air control
    /// air pitch acceleration per unit input (rad/s²)
    static constexpr float PitchTorque = 12.5f;
    /// air yaw acceleration per unit input (rad/s²)
    static constexpr float YawTorque = 9.1f;
    /// air roll acceleration per unit input (rad/s²)
    static constexpr float RollTorque = 38.0f;
    /// spin limit in the air and after a flip (rad/s)
    static constexpr float MaxAngularSpeed = 5.5f;

    // Boost
    /// boost acceleration on the ground (m/s²)
    static constexpr float BoostAccel = 14.0f;
    /// boost acceleration in the air (m/s²)
    static constexpr float AirBoostAccel = 9.9f;
    /// boost burned per second (0..100 scale)
    static constexpr float BoostPerSecond = 33.3f;
    /// boost after a reset or respawn (0..100 scale)
    static constexpr float BoostStart = 33.0f;

    // Ball
    /// ball radius (m)
    static constexpr float BallRadius = 1.0f;
    /// ball speed cap (m/s)
    static constexpr float BallMaxSpeed = 60.0f;
    /// ball linear damping (1/s)
    static constexpr float BallDrag = 0.03f;
    /// ball bounciness
    static constexpr float BallBounce = 0.55f;
    /// ball mass relative to a car of mass 1
    static constexpr float BallMassRatio = 0.16666667f;

    // Supersonic, bumps, demolition
    /// speed at which a car becomes supersonic (m/s)
    static constexpr float SupersonicSpeed = 24.0f;
    /// speed above which a supersonic car stays supersonic for a while (m/s)
    static constexpr float SupersonicKeepSpeed = 23.0f;
    /// how long it stays so (s)
    static constexpr float SupersonicKeepTime = 1.0f;
    /// depth behind the box's front face that counts as the bumper (m)
    static constexpr float BumperDepth = 0.25f;
    /// time before the same pair can bump again (s)
    static constexpr float BumpCooldown = 0.25f;
    /// time a bumped car has no sideways grip (s)
    static constexpr float KnockGripTime = 0.35f;
    /// time from demolition to respawn (s)
    static constexpr float DemoRespawnTime = 3.0f;
    /// distance of a car's respawn point from the centre line (m)
    static constexpr float RespawnZ = 36.0f;
    /// overall factor of the ball hit
    static constexpr float HitStrength = 0.8f;

    // Tables
    /// closing speeds (m/s) indexing the bump tables
    static constexpr std::array<float, 3> bumpSpeed = {0.0f, 13.4f, 21.0f};
    /// speed (m/s) given to a bumped car on the ground, along the attacker's motion
    static constexpr std::array<float, 3> bumpGround = {0.0f, 10.5f, 14.6f};
    /// the same for a bumped car in the air (m/s)
    static constexpr std::array<float, 3> bumpAir = {0.0f, 13.3f, 18.6f};
    /// extra upward speed of a bumped car (m/s)
    static constexpr std::array<float, 3> bumpUp = {0.0f, 2.7f, 4.0f};
    /// forward speeds (m/s) of the steering curvature table
    static constexpr std::array<float, 6> curveSpeed = {0.0f, 5.0f, 10.0f, 15.0f, 17.5f, 23.0f};
    /// steering curvature (1/m) at those speeds
    static constexpr std::array<float, 6> curveValue = {0.69f, 0.398f, 0.235f, 0.138f, 0.11f, 0.088f};

    // Car geometry, car space
    static constexpr Vector3 CarBoxCenter{0.0f, 0.31053957f, 0.0f};
    static constexpr Vector3 CarBoxSize{0.68571424f, 0.30438226f, 1.5678672f};
    /// front right, front left, rear right, rear left; 0 and 1 are steered
    static constexpr std::array<Vector3, 4> WheelAnchors = {
        Vector3{0.18045112f, 0.18045112f, 0.35481879f}, Vector3{-0.18045112f, 0.18045112f, 0.35481879f},
        Vector3{0.18045112f, 0.18045112f, -0.5594669f}, Vector3{-0.18045112f, 0.18045112f, -0.5594669f}};

    /// Clamped piecewise-linear table over ascending x; an empty table gives 0.
    static float Curve(std::span<const float> x, std::span<const float> y, float v);
    /// Steering curvature (1/m) at a forward speed (m/s), either sign.
    static float Curvature(float speed);
    /// Speed (m/s) given to a bumped car at a closing speed (m/s).
    static float BumpKnock(float closing, bool onGround);
    /// Extra upward speed (m/s) of a bumped car at a closing speed (m/s).
    static float BumpHop(float closing);
    /// Ball-hit factor at a car-to-ball relative speed (m/s, capped at 46 by the caller).
    static float HitScaleBase(float relSpeed);
    static float HitScale(float relSpeed) { return HitScaleBase(relSpeed) * HitStrength; }
    /// Authoring conversion from the car model's source axes (Z up) into car space.
    static constexpr Vector3 FromModelAxes(float x, float y, float z) { return {-x, z, -y}; }
};
