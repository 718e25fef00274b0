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

    /// Whether a shadow of this frame's casters can fall anywhere in the world box lo..hi: false when
    /// the box lies beside every caster as the light sees it, or wholly between a caster and the
    /// light. Receivers it rules out are drawn without the map lookup and look the same.
    bool Reaches(Vector3 lo, Vector3 hi) const;
    /// The same for one mesh under a model matrix.
    bool Reaches(const Mesh& mesh, const Matrix4x4& model) const;
    /// The same for a mesh at many transforms.
    bool Reaches(const Mesh& mesh, std::span<const Matrix4x4> transforms) const;

private:
    /// A box as the light sees it: its extent across the light and along it (m).
    struct Reach {
        float x0, x1, y0, y1;
        float near, far;
    };
    Reach InLightSpace(Vector3 lo, Vector3 hi) const;

    ShadowMapDraw map;
    Vector3 lightRight, lightUp, lightAlong;
    std::vector<Reach> reach;
    bool active = false;
};
