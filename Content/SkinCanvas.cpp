/*
 * Paints antialiased shapes and words into one rectangle of an RGBA page. Each shape hands Shade a
 * bounding box and a function that gives a pixel's colour and its coverage, worked out from a
 * signed distance in pixels, negative inside. Shade walks the pixels and Blend composites them;
 * Words passes glyph coverage to Blend itself. Later calls lie over earlier ones, while Clear
 * overwrites, so it belongs before the drawing.
 */
#include "Content/SkinCanvas.h"

#include "Engine/Render/FontFace.h"
#include "Engine/Render/Image.h"

#include <algorithm>
#include <cmath>

namespace {
// Spreads the edge over one pixel: a pixel centre half a pixel inside gets 1, on the edge 0.5,
// half a pixel outside 0.
float Coverage(float signedDistance) {
    return std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
}

float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    // A radius larger than half the shorter side is cut to it, so an oversized radius gives a pill
    // or a circle.
    r = std::min({r, hx, hy});
    // Measures from the rectangle shrunk by the radius, folded into one quadrant. For a 10 by 10
    // square with radius 2, the centre gives q = -3 on both axes and a distance of -3 - 2 = -5.
    const float qx = std::fabs(px - cx) - (hx - r), qy = std::fabs(py - cy) - (hy - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}
} // namespace

// Keeps a reference to the page, which must outlive the canvas. The area has to lie inside the
// page, as drawing is clipped only to the sprite's own width and height.
SkinCanvas::SkinCanvas(Image& img, int x, int y, int width, int height) : page(img), ox(x), oy(y), w(width), h(height) {}

void SkinCanvas::Blend(int px, int py, Color c, float coverage) {
    // Clips to the sprite, so a shape that runs over its edge cannot mark the neighbouring sprites
    // on the page.
    if (px < 0 || py < 0 || px >= w || py >= h) return;
    const float a = c.a * coverage;
    if (a <= 0.0f) return;
    uint8_t* p = &page.rgba[(static_cast<size_t>(oy + py) * page.width + static_cast<size_t>(ox + px)) * 4];
    const float da = p[3] / 255.0f;
    // Source-over with colour not premultiplied by alpha, hence the division in mix. Half-covered
    // white over opaque black gives alpha 1 and a grey of 0.5; over a pixel of alpha 0.5 the
    // result has alpha 0.75.
    const float outA = a + da * (1.0f - a);
    const auto mix = [&](uint8_t d, float s) {
        const float v = outA > 0.0f ? (s * a + d / 255.0f * da * (1.0f - a)) / outA : s;
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    // A fully transparent pixel takes the new colour whole, so its colour matches its neighbours'.
    if (da <= 0.0f) {
        p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
        p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
        p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
    } else {
        p[0] = mix(p[0], c.r);
        p[1] = mix(p[1], c.g);
        p[2] = mix(p[2], c.b);
    }
    p[3] = static_cast<uint8_t>(std::lround(std::clamp(outA, 0.0f, 1.0f) * 255.0f));
}

template <class F> void SkinCanvas::Shade(float x0, float y0, float x1, float y1, F&& fn) {
    // The box grows by a pixel each way to hold the soft edge, and is cut to the sprite.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(w, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(h, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            Color c;
            // Sampled at the pixel's centre; the function must set the colour whenever it returns
            // coverage above 0.
            const float cov = fn(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, c);
            if (cov > 0.0f) Blend(x, y, c, cov);
        }
}

void SkinCanvas::Clear(Color edge) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &page.rgba[(static_cast<size_t>(oy + y) * page.width + static_cast<size_t>(ox + x)) * 4];
            p[0] = static_cast<uint8_t>(std::lround(std::clamp(edge.r, 0.0f, 1.0f) * 255.0f));
            p[1] = static_cast<uint8_t>(std::lround(std::clamp(edge.g, 0.0f, 1.0f) * 255.0f));
            p[2] = static_cast<uint8_t>(std::lround(std::clamp(edge.b, 0.0f, 1.0f) * 255.0f));
            // Written directly because Blend ignores anything with alpha 0 and could not lay down
            // a colour without opacity.
            p[3] = 0;
        }
}

void SkinCanvas::RoundRect(float x0, float y0, float x1, float y1, float r, Color c) {
    RoundRectGradient(x0, y0, x1, y1, r, c, c);
}

void SkinCanvas::RoundRectGradient(float x0, float y0, float x1, float y1, float r, Color top, Color bottom) {
    Shade(x0, y0, x1, y1, [&](float x, float y, Color& out) {
        // The divisor is at least 1, so a rectangle of no height does not divide by zero.
        out = Color::Lerp(top, bottom, std::clamp((y - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f));
        return Coverage(RoundRectDistance(x, y, x0, y0, x1, y1, r));
    });
}

void SkinCanvas::RoundRectOutline(float x0, float y0, float x1, float y1, float r, float width, Color c) {
    Shade(x0, y0, x1, y1, [&](float x, float y, Color& out) {
        out = c;
        const float d = RoundRectDistance(x, y, x0, y0, x1, y1, r);
        // Inside the outer edge and outside an inner one set in by the width: with width 3, a
        // pixel 1 inside is full, one 3 inside is half and one 5 inside is empty.
        return std::min(Coverage(d), Coverage(-d - width));
    });
}

void SkinCanvas::Circle(float cx, float cy, float r, Color c) {
    Shade(cx - r, cy - r, cx + r, cy + r, [&](float x, float y, Color& out) {
        out = c;
        return Coverage(std::hypot(x - cx, y - cy) - r);
    });
}

void SkinCanvas::ShadedCircle(float cx, float cy, float r, Color c) {
    Shade(cx - r, cy - r, cx + r, cy + r, [&](float x, float y, Color& out) {
        // Moves the brightest point up and left by 0.35 of the radius. There the light is 1.15, at
        // the disc's centre about 0.88, and at the far lower right it stops at 0.45. Values above
        // 1 are clamped in Blend.
        const float lx = (x - cx) / r + 0.35f, ly = (y - cy) / r + 0.35f;
        const float light = std::clamp(1.15f - 0.55f * std::hypot(lx, ly), 0.45f, 1.15f);
        out = Color{c.r * light, c.g * light, c.b * light, c.a};
        return Coverage(std::hypot(x - cx, y - cy) - r);
    });
}

void SkinCanvas::Ring(float cx, float cy, float r, float width, Color c) {
    Shade(cx - r, cy - r, cx + r, cy + r, [&](float x, float y, Color& out) {
        out = c;
        const float d = std::hypot(x - cx, y - cy);
        // The radius is the outer edge and the width goes inwards: radius 10 and width 3 cover 7
        // to 10.
        return std::min(Coverage(d - r), Coverage(r - width - d));
    });
}

void SkinCanvas::Line(Vector2 a, Vector2 b, float width, Color c) {
    const float r = width * 0.5f;
    Shade(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
          [&](float x, float y, Color& out) {
              out = c;
              const Vector2 ab = b - a, ap = Vector2{x, y} - a;
              // The nearest point on the segment; holding t within 0 to 1 is what rounds the ends.
              // The small floor lets a line with equal ends come out as a dot.
              const float t = std::clamp(Vector2::Dot(ap, ab) / std::max(1e-6f, ab.SqrMagnitude()), 0.0f, 1.0f);
              return Coverage((ap - ab * t).Magnitude() - r);
          });
}

void SkinCanvas::Polygon(const std::vector<Vector2>& pts, Color c) {
    if (pts.size() < 3) return;
    float x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    float area = 0.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vector2 p = pts[i], q = pts[(i + 1) % pts.size()];
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
        area += p.x * q.y - q.x * p.y;
    }
    // The sum is twice the signed area, so its sign tells the winding. It flips the edge distances
    // below so that they are positive outside either way round.
    const float sign = area > 0.0f ? 1.0f : -1.0f;
    Shade(x0, y0, x1, y1, [&](float x, float y, Color& out) {
        out = c;
        float d = -1e9f;
        for (size_t i = 0; i < pts.size(); ++i) {
            const Vector2 p = pts[i], q = pts[(i + 1) % pts.size()];
            const Vector2 e = q - p;
            const float len = std::max(1e-6f, e.Magnitude());
            // Outward distance from the edge's line.
            d = std::max(d, -sign * (e.x * (y - p.y) - e.y * (x - p.x)) / len);
        }
        return Coverage(d);
    });
}

void SkinCanvas::Words(const FontFace& face, const std::string& text, float cx, float cy, float maxWidth,
                       float maxHeight, Color c, float italic) {
    if (!face.Usable() || text.empty()) return;
    float perEmWidth = 0.0f;
    // NextCodePoint moves i on to the next character, so the loop has no step of its own. This
    // pass measures the width at a size of 1.
    for (size_t i = 0; i < text.size();)
        perEmWidth += face.AdvancePerEm(FontFace::NextCodePoint(text, i));
    // Capitals and digits fill about 0.73 em above the baseline.
    const float capPerEm = 0.73f;
    // The height sets the size and the width may reduce it: 73 px of height allows 100, but text 4
    // em wide in 200 px brings it down to 50. Below 2 px nothing is drawn.
    float size = maxHeight / capPerEm;
    if (perEmWidth > 0.0f) size = std::min(size, maxWidth / perEmWidth);
    if (size < 2.0f) return;
    float pen = cx - perEmWidth * size * 0.5f;
    // Half the capital height below cy, so that capitals, not the whole line box, are centred.
    const float baseline = cy + capPerEm * size * 0.5f;
    FontFace::Bitmap glyph;
    for (size_t i = 0; i < text.size();) {
        const char32_t ch = FontFace::NextCodePoint(text, i);
        if (face.Rasterise(ch, size, glyph)) {
            const int gx = static_cast<int>(std::lround(pen)) + glyph.left;
            const int gy = static_cast<int>(std::lround(baseline)) + glyph.top;
            for (int y = 0; y < glyph.height; ++y) {
                // Grows with height above the baseline, so a positive slant leans right: 0.2 moves
                // a row 20 px up by 4 px. Rows shift by whole pixels.
                const float shear = italic * (baseline - static_cast<float>(gy + y));
                for (int x = 0; x < glyph.width; ++x) {
                    const unsigned char cov = glyph.coverage[static_cast<size_t>(y) * glyph.width + x];
                    if (cov) Blend(gx + x + static_cast<int>(std::lround(shear)), gy + y, c, cov / 255.0f);
                }
            }
        }
        // Moves on even when no bitmap was drawn, and stays fractional so that rounding does not
        // add up along the word.
        pen += face.AdvancePerEm(ch) * size;
    }
}
