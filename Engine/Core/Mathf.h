/*
 * Scalar float maths for the engine: clamping, blending, stepping towards a target and angle
 * differences. The functions keep no state; SmoothDamp takes its velocity by reference, so the
 * caller must hold on to it between steps. Lerp, InverseLerp and SmoothStep clamp their fraction
 * through Clamp01, while LerpUnclamped extrapolates.
 */
#pragma once
#include <algorithm>
#include <cmath>

// Scalar helpers in single precision; every simulation number is a float.
struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Epsilon = 1.17549435e-38f;

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Equal ends give 0 instead of a division by zero. The ends may run downwards: from 10 to 0, a
    // v of 7.5 gives 0.25.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    static float MoveTowards(float current, float target, float maxDelta) {
        // Landing exactly on the target stops the value from stepping past it and back.
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + (target > current ? maxDelta : -maxDelta);
    }
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    static float Approximately(float a, float b) {
        // The tolerance grows with the larger magnitude, about 0.001 at 1000. The Epsilon floor
        // keeps it above zero, so that 0 matches 0 under the strict comparison.
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    /// Shortest signed difference between two angles in degrees, in -180..180.
    static float DeltaAngle(float current, float target) {
        // From 350 to 10 the difference is -340, which the last correction turns into 20.
        float d = std::fmod(target - current, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        if (d < -180.0f) d += 360.0f;
        return d;
    }
    /// Critically damped spring towards target; velocity is carried by the caller.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                            float maxSpeed = 1e30f);
    static float SmoothStep(float a, float b, float t) {
        t = Clamp01(t);
        t = t * t * (3.0f - 2.0f * t);
        return a + (b - a) * t;
    }
    static float PerlinNoise(float x, float y);
};
