#pragma once
#include "Engine/Core/Matrix4x4.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/RenderDevice.h"

#include <memory>
#include <span>
#include <vector>

/// Immediate draws for the frame being built, drawn by the next scene render (after the opaque renderers,
/// before the transparent ones) and then forgotten.
class Graphics {
public:
    /// One mesh at each transform, in one call of at most InstancedDraw::MaxInstances (1023); more are
    /// dropped with a warning.
    static void DrawMeshInstanced(std::shared_ptr<const Mesh> mesh, std::shared_ptr<Material> material,
                                  std::span<const Matrix4x4> transforms,
                                  const MaterialPropertyBlock* overrides = nullptr);
    /// Draws queued in this frame (older ones are dropped).
    static const std::vector<InstancedDraw>& Queued();
    static void ClearQueue();
};
