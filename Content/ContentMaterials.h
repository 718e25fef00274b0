#pragma once
#include "Engine/Render/Material.h"

#include <memory>

/// Materials shared by all code-built models. Colours live in the vertex colours, so one lit material
/// serves every opaque model.
struct ContentMaterials {
    /// Lit, white base: the mesh's vertex colours show as they are.
    static std::shared_ptr<Material> VertexLit();
    /// Lit and alpha-blended, for the goal nets.
    static std::shared_ptr<Material> Net(Color tint);
};
