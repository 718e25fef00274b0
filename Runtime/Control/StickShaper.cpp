/*
 * Ground bends the stick by a speed-dependent curve, scales and filters it, then adds
 * counter-steer after the filter so that the help is not delayed. Air uses the curve alone. Smooth
 * carries state from step to step, so it needs one call per step with that step's dt, and Reset
 * when steering is interrupted.
 */
#include "Runtime/Control/StickShaper.h"

#include "Engine/Core/Mathf.h"

#include <cmath>

Vector2 StickShaper::DeadZone(Vector2 raw, float dz) {
    const float len = std::min(raw.Magnitude(), 1.0f);
    if (len <= dz) return {};
    // Rescaled so that output starts from 0 at the edge: dz 0.2 and length 0.6 give 0.4 / 0.8 =
    // 0.5. The test above also keeps the divisor positive.
    return raw.Normalized() * ((len - dz) / (1.0f - dz));
}

float StickShaper::Curve(float x, float c) {
    const float a = std::fabs(x);
    // With c = 0.4, x = 0.5 gives 0.3 + 0.05 = 0.35, while full stick still gives 1.
    return Mathf::Sign(x) * ((1.0f - c) * a + c * a * a * a);
}

float StickShaper::SpeedCurve(float curve, float speed, float speedSteering) {
    return curve + (1.0f - curve) * speedSteering * Mathf::Clamp01((std::fabs(speed) - 8.0f) / 15.0f) * 0.6f;
}

float StickShaper::Alpha(float cutoff, float dt) {
    return 1.0f / (1.0f + 1.0f / (2.0f * Mathf::PI * cutoff * dt));
}

float StickShaper::CounterSteer(float slipDeg, float fwdSpeed, bool handbrake, float strength) {
    if (fwdSpeed < 4.0f || handbrake || strength <= 0.0f) return 0.0f;
    // Nothing up to 6 degrees, full strength from 31; 18.5 degrees gives half.
    return Mathf::Sign(slipDeg) * Mathf::Clamp01((std::fabs(slipDeg) - 6.0f) / 25.0f) * strength;
}

float StickShaper::Smooth(float x, float dt, float smoothing) {
    const bool reversed = std::fabs(x) > 0.15f && Mathf::Sign(x) != Mathf::Sign(est);
    if (smoothing <= 0.001f || x == 0.0f || !hasEst || std::fabs(est) < 0.02f || reversed) {
        est = x;
        dEst = 0.0f;
        hasEst = true;
        return x;
    }
    // No time has passed: nothing to filter, and the rate below would divide by zero.
    if (!(dt > 0.0f)) return est;
    const float rate = (x - est) / dt;
    dEst += Alpha(1.5f, dt) * (rate - dEst);
    // Fast movement raises the cutoff and so cuts the lag: smoothing 0.5 gives 10.75 Hz at rest
    // and 30.75 Hz at 5 units per second.
    const float cutoff = 20.0f - 18.5f * Mathf::Clamp01(smoothing) + 4.0f * std::fabs(dEst);
    est += Alpha(cutoff, dt) * (x - est);
    return est;
}

void StickShaper::Reset() {
    hasEst = false;
    est = 0.0f;
    dEst = 0.0f;
}

float StickShaper::Ground(Vector2 m, float fwdSpeed, float slipDeg, bool handbrake, float dt,
                          const GameSettings::Data& s) {
    const float curve = SpeedCurve(s.responseCurve, fwdSpeed, s.speedSteering);
    const float steer = Mathf::Clamp(s.steerSensitivity * Curve(m.x, curve), -1.0f, 1.0f);
    const float out =
        Smooth(steer, dt, s.steerSmoothing) + CounterSteer(slipDeg, fwdSpeed, handbrake, s.counterSteer);
    return Mathf::Clamp(out, -1.0f, 1.0f);
}

Vector2 StickShaper::Air(Vector2 m, const GameSettings::Data& s) {
    const float c = s.responseCurve / 2.0f;
    const float yaw = Mathf::Clamp(s.steerSensitivity * Curve(m.x, c), -1.0f, 1.0f);
    return {yaw, Curve(m.y, c)};
}
