#pragma once
#include "Engine/Core/Vector2.h"
#include "Runtime/Match/GameSettings.h"

/// Turns the player's stick into steering: radial dead zone, response curve (more so at speed), an
/// adaptive low-pass filter against thumb tremor, and optional counter-steer help in slides. One per
/// player input; the filter state is its only state.
class StickShaper {
public:
    /// Radial dead zone dz (share of full travel); a stick longer than 1 counts as length 1.
    static Vector2 DeadZone(Vector2 raw, float dz);
    /// Response curve: a linear share (1 - c) and a cubic share c, odd in x.
    static float Curve(float x, float c);
    /// The curve share raised with speed (m/s): nothing below 8 m/s, the full amount from 23 m/s.
    static float SpeedCurve(float curve, float speed, float speedSteering);
    /// Smoothing weight per step of a first-order filter: cutoff in Hz, step length in s.
    static float Alpha(float cutoff, float dt);
    /// Steer added against a slide of slipDeg degrees; only driving forward above 4 m/s (fwdSpeed,
    /// signed) and without the handbrake.
    static float CounterSteer(float slipDeg, float fwdSpeed, bool handbrake, float strength);

    /// The adaptive steer filter for one step of dt seconds. Passes x unfiltered (and restarts) when
    /// the filter is off, on release, on a reversal past 0.15 and when it holds nothing yet.
    float Smooth(float x, float dt, float smoothing);
    /// Forgets the filter state.
    void Reset();
    /// Ground steer, -1..1, from the dead-zoned stick m (only m.x is used), shaped by the player's
    /// settings s (sensitivity, curve, smoothing, speed steering, counter-steer).
    float Ground(Vector2 m, float fwdSpeed, float slipDeg, bool handbrake, float dt,
                 const GameSettings::Data& s);
    /// Air yaw (x, scaled by the sensitivity and clamped) and air pitch (y) with half the curve.
    static Vector2 Air(Vector2 m, const GameSettings::Data& s);

private:
    /// last filtered steer
    float est = 0.0f;
    /// smoothed steer speed, input units per second
    float dEst = 0.0f;
    /// est is valid
    bool hasEst = false;
};
