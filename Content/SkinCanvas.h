#pragma once
#include "Engine/Core/Vector2.h"
#include "Engine/Render/Color.h"

#include <string>
#include <vector>

class FontFace;
struct Image;

/// Draws one sprite's area of an atlas page: flat shapes with smooth edges and words, each composited over
/// what is there. Coordinates are pixels of the sprite, x right and y down from its top-left corner.
class SkinCanvas {
public:
    SkinCanvas(Image& page, int x, int y, int width, int height);

    float Width() const { return static_cast<float>(w); }
    float Height() const { return static_cast<float>(h); }

    /// Transparent pixels of that colour, so that filtering at the edges never blends in black.
    void Clear(Color edge);
    void RoundRect(float x0, float y0, float x1, float y1, float radius, Color c);
    /// The same with a colour running from top to bottom.
    void RoundRectGradient(float x0, float y0, float x1, float y1, float radius, Color top, Color bottom);
    /// A rounded outline of the given width inside the rectangle.
    void RoundRectOutline(float x0, float y0, float x1, float y1, float radius, float width, Color c);
    void Circle(float cx, float cy, float r, Color c);
    /// A disc lit from the top-left (balls, knobs).
    void ShadedCircle(float cx, float cy, float r, Color c);
    void Ring(float cx, float cy, float r, float width, Color c);
    /// A stroke with round ends.
    void Line(Vector2 a, Vector2 b, float width, Color c);
    /// A convex polygon, corners in either winding.
    void Polygon(const std::vector<Vector2>& corners, Color c);
    /// Words centred on (cx, cy), as large as fits maxWidth x maxHeight; italic shears them.
    void Words(const FontFace& face, const std::string& text, float cx, float cy, float maxWidth, float maxHeight,
               Color c, float italic = 0.0f);

private:
    template <class F> void Shade(float x0, float y0, float x1, float y1, F&& coverageAndColor);
    void Blend(int px, int py, Color c, float coverage);

    Image& page;
    int ox, oy, w, h;
};
