#pragma once
#include "Engine/Core/Matrix4x4.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/RenderDevice.h"

#include <span>

class Camera;

/// The directional light's shadows: before each frame, the depth of the shadow casters seen from the
/// light, over a square map around the part of the camera's view that the pipeline's shadow distance
/// covers; the lit shaders then darken what lies behind a caster. A shadow distance of 0 (lite mode,
/// the low quality level) or a frame without a light draws no map.
class ShadowPass {
public:
    /// Texels along a side of the map.
    static constexpr int MapSize = 2048;

    /// Where the map lies: the sphere around the camera's view up to the shadow distance.
    struct Fit {
        Vector3 centre;
        /// m
        float radius = 0.0f;
        Matrix4x4 lightViewProjection;
    };
    /// The map's fit for a camera, a light travelling along lightDirection (unit) and shadows out to
    /// distance (m), with its centre moved in whole texels so that the shadows hold still as the
    /// camera moves.
    static Fit FitView(const Camera& camera, Vector3 lightDirection, float distance);

    /// Draws the map of the casters among opaque on the device and sets frame's shadow fields; leaves
    /// them off when the pipeline asks for no shadows, the light is dark or the device keeps no map.
    /// Returns the casters drawn.
    int Render(const Camera& camera, std::span<const DrawItem> opaque, RenderDevice& device,
               FrameConstants& frame);

private:
    ShadowMapDraw map;
};
