#pragma once
#include "Engine/Core/Vector3.h"

#include <array>
#include <span>

/// The constants the car and ball simulation is tuned by (float). Lengths in metres, times in
/// seconds; in car space Y points up, Z ahead, X to the right.
struct GamePhysics {
    /// simulation steps per second of game time
    static constexpr float FixedHz = 120.0f;
    /// downward gravity (m/s²)
    static constexpr float Gravity = 8.5f;

    // Drive
    /// throttle alone adds no more speed beyond this (m/s)
    static constexpr float MaxDriveSpeed = 13.5f;
    /// hard cap of the car's speed (m/s)
    static constexpr float MaxBoostSpeed = 25.0f;
    /// throttle acceleration at standstill (m/s²)
    static constexpr float ThrottleAccel = 16.0f;
    /// braking when throttle and travel point opposite ways (m/s²)
    static constexpr float BrakeAccel = 35.0f;
    /// rolling deceleration without throttle (m/s²)
    static constexpr float CoastDecel = 5.25f;
    /// rate at which sideways sliding is removed (1/s)
    static constexpr float LateralGrip = 14.0f;
    /// the same with the handbrake held (1/s)
    static constexpr float DriftGrip = 2.6f;
    /// pull towards the surface with at least two wheels down, so cars hold walls (m/s²)
    static constexpr float StickyAccel = 3.25f;
    /// spin limit while any wheel touches (rad/s)
    static constexpr float GroundMaxAngularSpeed = 12.0f;
    /// how hard a grounded car is turned to sit flat on its surface (1/s)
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
    /// instant vertical speed of a jump, first or second (m/s)
    static constexpr float JumpImpulse = 3.0f;
    /// upward acceleration while the jump stays held (m/s²)
    static constexpr float JumpHoldAccel = 14.6f;
    /// how long a held jump keeps accelerating (s)
    static constexpr float JumpHoldTime = 0.2f;
    /// after leaving the ground, how long a second jump or dodge stays available (s)
    static constexpr float SecondJumpWindow = 1.25f;
    /// speed kick of a dodge, along its direction (m/s)
    static constexpr float DodgeImpulse = 5.0f;
    /// duration of the dodge flip (s)
    static constexpr float FlipTime = 0.6f;
    /// duration of the self-righting spin (s)
    static constexpr float RecoverTime = 0.5f;
    /// a car faster than this is moving, never stuck (m/s)
    static constexpr float StuckMaxSpeed = 14.0f;
    /// how long a car must be stuck before it flips back onto its wheels (s)
    static constexpr float AutoRecoverDelay = 1.5f;

    // Air control
    /// airborne pitch: angular acceleration at full stick (rad/s²)
    static constexpr float PitchTorque = 12.5f;
    /// airborne yaw, likewise (rad/s²)
    static constexpr float YawTorque = 9.1f;
    /// airborne roll, likewise (rad/s²)
    static constexpr float RollTorque = 38.0f;
    /// spin cap while airborne and once a flip has ended (rad/s)
    static constexpr float MaxAngularSpeed = 5.5f;

    // Boost
    /// boost acceleration on the ground (m/s²)
    static constexpr float BoostAccel = 14.0f;
    /// boost acceleration in the air (m/s²)
    static constexpr float AirBoostAccel = 9.9f;
    /// boost burned per second (0..100 scale)
    static constexpr float BoostPerSecond = 33.3f;
    /// boost a car holds after a kickoff reset or a respawn (0..100 scale)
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
    /// ball mass in car masses (a car weighs 1)
    static constexpr float BallMassRatio = 0.16666667f;

    // Supersonic, bumps, demolition
    /// speed at which a car becomes supersonic (m/s)
    static constexpr float SupersonicSpeed = 24.0f;
    /// once supersonic, a car keeps the state while it stays above this (m/s)
    static constexpr float SupersonicKeepSpeed = 23.0f;
    /// grace time below that speed before the state is lost (s)
    static constexpr float SupersonicKeepTime = 1.0f;
    /// front slice of the car box, measured from its front face, that counts as bumper (m)
    static constexpr float BumperDepth = 0.25f;
    /// two cars that just bumped cannot bump each other again before this (s)
    static constexpr float BumpCooldown = 0.25f;
    /// a bumped car slides without sideways grip for this long (s)
    static constexpr float KnockGripTime = 0.35f;
    /// time from demolition to respawn (s)
    static constexpr float DemoRespawnTime = 3.0f;
    /// distance of a car's respawn point from the centre line (m)
    static constexpr float RespawnZ = 36.0f;
    /// overall factor of the ball hit
    static constexpr float HitStrength = 0.8f;

    // Speed-indexed lookup tables, read through Curve
    /// closing speeds (m/s) indexing the bump tables
    static constexpr std::array<float, 3> bumpSpeed = {0.0f, 13.4f, 21.0f};
    /// knock speed for a grounded victim, along the attacker's motion (m/s)
    static constexpr std::array<float, 3> bumpGround = {0.0f, 10.5f, 14.6f};
    /// knock speed for an airborne victim (m/s)
    static constexpr std::array<float, 3> bumpAir = {0.0f, 13.3f, 18.6f};
    /// upward speed added to the victim (m/s)
    static constexpr std::array<float, 3> bumpUp = {0.0f, 2.7f, 4.0f};
    /// forward speeds (m/s) of the steering curvature table
    static constexpr std::array<float, 6> curveSpeed = {0.0f, 5.0f, 10.0f, 15.0f, 17.5f, 23.0f};
    /// steering curvature (1/m) at those speeds
    static constexpr std::array<float, 6> curveValue = {0.69f, 0.398f, 0.235f, 0.138f, 0.11f, 0.088f};

    // Car geometry, car space
    static constexpr Vector3 CarBoxCenter{0.0f, 0.31053957f, 0.0f};
    static constexpr Vector3 CarBoxSize{0.68571424f, 0.30438226f, 1.5678672f};
    /// wheel positions in the order FR, FL, RR, RL; the first two steer
    static constexpr std::array<Vector3, 4> WheelAnchors = {
        Vector3{0.18045112f, 0.18045112f, 0.35481879f}, Vector3{-0.18045112f, 0.18045112f, 0.35481879f},
        Vector3{0.18045112f, 0.18045112f, -0.5594669f}, Vector3{-0.18045112f, 0.18045112f, -0.5594669f}};

    /// Clamped piecewise-linear table over ascending x; an empty table gives 0.
    static float Curve(std::span<const float> x, std::span<const float> y, float v);
    /// Steering curvature (1/m) at a forward speed (m/s), either sign.
    static float Curvature(float speed);
    /// Knock speed (m/s) for a victim hit at this closing speed (m/s).
    static float BumpKnock(float closing, bool onGround);
    /// Upward speed (m/s) added to a victim hit at this closing speed (m/s).
    static float BumpHop(float closing);
    /// Ball-hit factor at a car-to-ball relative speed (m/s, capped at 46 by the caller).
    static float HitScaleBase(float relSpeed);
    static float HitScale(float relSpeed) { return HitScaleBase(relSpeed) * HitStrength; }
    /// Turns a point in the model file's axes (Z up, facing -Y) into car space.
    static constexpr Vector3 FromModelAxes(float x, float y, float z) { return {-x, z, -y}; }
};
