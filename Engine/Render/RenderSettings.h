#pragma once

/// The render pipeline's cost settings. The renderer reads the pipeline's record every frame; quality
/// levels and the game's lite mode write it. Plain data: nothing here touches the graphics device.
struct RenderSettings {
    /// size of the 3D scene's target as a fraction of the window size
    float renderScale = 1.0f;
    /// multisample count of the scene target; 1 = no anti-aliasing
    int msaaSamples = 4;
    /// float colour target (RGBA16F) rather than RGBA8; tone mapping gives the same look either way
    bool hdr = true;
    /// distance from the camera up to which shadows are drawn (m); 0 = no shadow pass
    float shadowDistance = 80.0f;

    bool operator==(const RenderSettings&) const = default;

    /// The pipeline's record, or nullptr while the renderer runs without one.
    static RenderSettings* Pipeline();
    /// Points the pipeline at another record (nullptr for none); the default record otherwise.
    static void UsePipeline(RenderSettings* settings);
    /// Back to the default record with its start-up values (tests).
    static void Reset();
};
