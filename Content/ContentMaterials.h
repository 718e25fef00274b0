#pragma once
#include "Engine/Render/Material.h"

#include <memory>

/// Materials shared by all code-built models. Colours live in the vertex colours, so one lit material
/// serves every opaque model.
struct ContentMaterials {
    /// Lit, white base: the mesh's vertex colours show as they are.
    static std::shared_ptr<Material> VertexLit();
    /// Unlit, white base: vertex colours at full strength whatever the light, for lamps and trims.
    static std::shared_ptr<Material> VertexUnlit();
    /// Lit and alpha-blended, for the goal nets.
    static std::shared_ptr<Material> Net(Color tint);
    /// Lit, faintly tinted and mostly clear: the arena's glass walls.
    static std::shared_ptr<Material> Glass();
    /// Lit in the team colour and glowing with it: goal frames.
    static std::shared_ptr<Material> Frame(Color team);
};
