/*
 * A plain colour value with constexpr arithmetic; nothing here clamps, so results can leave 0..1.
 */
#pragma once

/// Linear RGBA, 0..1 per channel.
struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Color Gray(float v) { return {v, v, v, 1.0f}; }

    // Tints channel by channel, alpha included: alphas of 0.5 and 0.5 give 0.25.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    /// Scales the colour, not the alpha.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a}; }
    // Compares the floats exactly, without tolerance.
    constexpr bool operator==(const Color&) const = default;
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Blends all four channels. t is used as given: from 0 to 1, t = 0.25 gives 0.25 and t = 1.5
    // overshoots to 1.5.
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
};
