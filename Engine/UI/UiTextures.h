#pragma once
#include "Engine/Core/Vector2.h"

#include <memory>

class Texture;

/// Which UI textures hold a white texel, so that plain colour quads can join the batch of the texture
/// drawn just before them instead of switching textures; and a small white texture for the rest.
class UiTextures {
public:
    static void SetWhiteUv(const Texture& texture, Vector2 uv);
    /// False when the texture has no known white texel.
    static bool WhiteUv(const Texture& texture, Vector2& uv);
    static const std::shared_ptr<Texture>& White();
};
