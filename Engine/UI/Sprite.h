#pragma once
#include "Engine/Core/Vector2.h"

#include <array>
#include <memory>
#include <string>

class Texture;

/// A named picture cut from a texture page, with its nine-slice border.
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    /// Pixel rectangle on the page: x from the left, y from the top.
    int x = 0, y = 0, width = 0, height = 0;
    /// Nine-slice border in pixels: left, bottom, right, top. All zero: not sliceable.
    std::array<float, 4> border{};
    /// Texels per canvas unit at natural size (the skin's art is drawn at 1.5).
    float pixelsPerUnit = 1.5f;

    bool HasBorder() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
    /// Pixel size.
    Vector2 Size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
};
