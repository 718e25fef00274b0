#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Matrix4x4.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"

/// A perspective view from its object's world pose, looking along the object's forward axis (+z) with its
/// up (+y) on screen. The game's left-handed axes meet GL's right-handed ones only in ViewMatrix, which
/// flips z: positions, meshes and winding stay as the game has them.
class Camera : public Component {
public:
    /// Vertical field of view, degrees.
    float fieldOfView = 60.0f;
    /// Width over height; 0 or less takes the render target's.
    float aspect = 0.0f;
    /// Clip planes, metres from the camera.
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.12f, 0.14f, 0.18f, 1.0f};
    /// Lower draws first and wins Camera::main.
    int depth = 0;
    /// Request for a copy of the opaque pass, raised by the goal blast while it shows; the renderer
    /// makes no such copy and keeps the flag as it is given.
    bool requestOpaqueTexture = false;

    /// The active, enabled camera with the lowest depth (the first found on a tie); nullptr when none.
    static Camera* main();

    /// Size of the target last rendered (or given to SetTargetSize); 0 before any.
    int pixelWidth = 0;
    int pixelHeight = 0;
    void SetTargetSize(int w, int h) {
        pixelWidth = w;
        pixelHeight = h;
    }
    float Aspect() const;

    /// World to GL eye space.
    Matrix4x4 ViewMatrix() const;
    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }
    /// x and y 0..1 from the bottom-left corner of the view, z the distance along the view axis (m);
    /// z <= 0 means behind the camera.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    /// Pixels from the bottom-left corner of the target, z as above.
    Vector3 WorldToScreenPoint(Vector3 world) const;
};
