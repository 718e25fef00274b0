#pragma once
#include "Engine/Core/Vector2.h"

class Texture;

/// A glyph's box relative to the pen on the baseline, in ems with y up, and its texture area.
struct GlyphBox {
    Vector2 min, max;
    /// texture coordinates at the box's bottom-left and top-right corners
    Vector2 uvMin, uvMax;
};

/// What text layout needs of a font: metrics in ems (so that layout is the same at every size and needs
/// no drawing) and glyph boxes for drawing at a given pixel size.
class Font {
public:
    virtual ~Font() = default;
    virtual float AdvancePerEm(char32_t c, bool bold) const = 0;
    /// Above the baseline (positive).
    virtual float AscentPerEm() const = 0;
    /// Below the baseline (negative).
    virtual float DescentPerEm() const = 0;
    virtual float LineHeightPerEm() const { return AscentPerEm() - DescentPerEm(); }
    /// The box of one glyph drawn at pixelsPerEm; false for a blank or when the font cannot draw.
    virtual bool Glyph(char32_t c, bool bold, float pixelsPerEm, GlyphBox& out) = 0;
    /// The texture every glyph box refers to; nullptr when nothing can be drawn.
    virtual const Texture* GlyphTexture() const = 0;
};
