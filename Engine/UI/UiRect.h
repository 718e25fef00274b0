#pragma once
#include "Engine/Core/Vector2.h"

/// An axis-aligned rectangle with y up: (x, y) is its lower-left corner.
struct UiRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Edges count as inside; an empty rect holds nothing.
    bool Contains(Vector2 p) const {
        return width > 0.0f && height > 0.0f && p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const UiRect&) const = default;
};
