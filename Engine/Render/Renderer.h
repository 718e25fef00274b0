#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"

#include <memory>

/// Base of everything that draws. It draws while it is enabled and its object is active in the hierarchy.
class Renderer : public Component {
public:
    /// Shared: changing it changes every renderer that holds it. Per-renderer values go in the property
    /// block.
    std::shared_ptr<Material> material;
    /// Opaque renderers that cast are drawn into the light's shadow map; every lit surface receives.
    bool castShadows = true;
    bool receiveShadows = true;

    void SetPropertyBlock(const MaterialPropertyBlock& b) { block = b; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block; }
    /// The overrides in place, for small edits without a copy.
    MaterialPropertyBlock& PropertyBlock() { return block; }
    const MaterialPropertyBlock& PropertyBlock() const { return block; }
    bool HasPropertyBlock() const { return !block.IsEmpty(); }
    /// Would draw this frame.
    virtual bool IsVisible() const { return IsActiveAndEnabled() && material != nullptr; }

private:
    MaterialPropertyBlock block;
};

/// Draws one mesh with one material at its object's world transform.
class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<const Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
        material = std::move(mat);
    }
    std::shared_ptr<const Mesh> mesh;
    bool IsVisible() const override { return Renderer::IsVisible() && mesh && !mesh->indices.empty(); }
};
