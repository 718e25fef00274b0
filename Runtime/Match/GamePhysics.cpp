/*
 * Turns speeds into steering, bump and ball-hit values, by interpolating in the header's tables or
 * by a fixed piecewise formula.
 */
#include "Runtime/Match/GamePhysics.h"

#include "Engine/Core/Mathf.h"

#include <cassert>

float GamePhysics::Curve(std::span<const float> x, std::span<const float> y, float v) {
    assert(x.size() == y.size() && "curve tables must have equal lengths");
    const size_t n = std::min(x.size(), y.size());
    if (n == 0) return 0.0f;
    for (size_t k = 1; k < n; ++k) {
        // The first x at or above v closes the segment. Curvature(7.5) lies halfway between 5 and
        // 10, giving 0.3165. The clamp holds a v below x[0] at y[0].
        if (v <= x[k]) {
            const float span = x[k] - x[k - 1];
            const float t = span == 0.0f ? 0.0f : Mathf::Clamp01((v - x[k - 1]) / span);
            return y[k - 1] + (y[k] - y[k - 1]) * t;
        }
    }
    return y[n - 1];
}

float GamePhysics::Curvature(float speed) {
    return Curve(curveSpeed, curveValue, std::fabs(speed));
}

float GamePhysics::BumpKnock(float closing, bool onGround) {
    return Curve(bumpSpeed, onGround ? bumpGround : bumpAir, closing);
}

float GamePhysics::BumpHop(float closing) {
    return Curve(bumpSpeed, bumpUp, closing);
}

// Falls along two joined slopes: 14 gives 0.60, 34.5 gives 0.425.
float GamePhysics::HitScaleBase(float r) {
    if (r <= 5.0f) return 0.65f;
    if (r <= 23.0f) return 0.65f + (0.55f - 0.65f) * (r - 5.0f) / 18.0f;
    return 0.55f + (0.30f - 0.55f) * Mathf::Clamp01((r - 23.0f) / 23.0f);
}
