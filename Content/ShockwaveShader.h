#pragma once

/// Shader "Vorbund/Shockwave" for the goal blast bubble: transparent, coloured by "_Tint", strongest
/// at the silhouette edge. "_Scroll" moves bands upward; "_Fade" runs from 1 as the wave starts down to
/// 0 when it ends. The "_SHOCK_REFRACT" variant brightens the edge rather than distorting the scene.
class ShockwaveShader {
public:
    static constexpr const char* Name = "Vorbund/Shockwave";
    static void Register();
};
