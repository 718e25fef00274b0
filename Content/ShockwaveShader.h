#pragma once

/// The goal shock wave's bubble shader "Vorbund/Shockwave": a see-through sphere tinted by "_Tint",
/// brightest at its rim, with bands running up it by "_Scroll" and fading out by "_Fade" (1 at the start
/// of the wave, 0 at its end). Under "_SHOCK_REFRACT" the rim is drawn stronger, in place of bending the
/// scene behind it.
class ShockwaveShader {
public:
    static constexpr const char* Name = "Vorbund/Shockwave";
    static void Register();
};
