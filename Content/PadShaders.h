#pragma once

/// The pad art's own shaders. "Vorbund/RadialFill" draws a ring that fills around its turn: texture
/// coordinate u (0..1 around the ring) up to "_Fill" in "_BaseColor", the rest in "_EmptyColor".
/// "Vorbund/Glow" is an additive glow in "_BaseColor" that fades out from the centre of its texture
/// coordinates, or with the keyword "_RIM" towards the middle of a shape seen face on.
class PadShaders {
public:
    static constexpr const char* RadialFill = "Vorbund/RadialFill";
    static constexpr const char* Glow = "Vorbund/Glow";
    /// Registers both; later calls keep the ones there.
    static void Register();
};
