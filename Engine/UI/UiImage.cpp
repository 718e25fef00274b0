/*
 * Turns a sprite or a plain colour into screen triangles. Populate picks one of three shapes: a
 * single quad (whole or cropped from the left), a three by three grid for sliced sprites, or a fan
 * of triangles round the centre for radial fills. Without a sprite texture the same fills are made
 * with empty texture coordinates, and MainTexture then gives null, which is how the renderer knows
 * to supply a white texel.
 */
#include "Engine/UI/UiImage.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/RectTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
/// Texture coordinates of a sprite: bottom-left and top-right (v grows downwards on the page).
void SpriteUv(const Sprite& s, Vector2& uvMin, Vector2& uvMax) {
    // With a page 64 high, a sprite at y 16 and 32 high gets v 0.75 at its bottom and 0.25 at its
    // top. The floor of 1 keeps an empty page from dividing by zero.
    const Image& page = s.texture->pixels;
    const float w = static_cast<float>(std::max(1, page.width)), h = static_cast<float>(std::max(1, page.height));
    uvMin = {static_cast<float>(s.x) / w, static_cast<float>(s.y + s.height) / h};
    uvMax = {static_cast<float>(s.x + s.width) / w, static_cast<float>(s.y) / h};
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
} // namespace

const Texture* UiImage::MainTexture() const {
    const Sprite* s = ActiveSprite();
    return s && s->texture ? s->texture.get() : nullptr;
}

// Shrinks one side of the rectangle and shares out the leftover by the pivot. A square sprite in
// 200 x 100 becomes 100 x 100, and pivot x 0.5 moves it right by 50, half of the spare 100.
UiRect UiImage::Fitted(const UiRect& rect, const Sprite& s) const {
    // Sizes of zero or less have no aspect to keep, and would divide by zero below.
    if (!preserveAspect || s.width <= 0 || s.height <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
    const float spriteAspect = static_cast<float>(s.width) / static_cast<float>(s.height);
    const float rectAspect = rect.width / rect.height;
    const RectTransform* rt = Rect();
    const Vector2 pivot = rt ? rt->pivot : Vector2{0.5f, 0.5f};
    UiRect r = rect;
    if (spriteAspect > rectAspect) {
        r.height = rect.width / spriteAspect;
        r.y += (rect.height - r.height) * pivot.y;
    } else {
        r.width = rect.height * spriteAspect;
        r.x += (rect.width - r.width) * pivot.x;
    }
    return r;
}

void UiImage::Populate(const UiRect& rect, float, std::vector<ScreenVertex>& out) {
    const Sprite* s = ActiveSprite();
    if (!s || !s->texture) {
        // Plain colour: the renderer gives these quads a white texel.
        if (type == Type::Filled && fillMethod == FillMethod::Radial360)
            PopulateRadial(rect, {}, {}, out);
        else if (type == Type::Filled)
            AddQuad(out, {rect.x, rect.y, rect.width * std::clamp(fillAmount, 0.0f, 1.0f), rect.height}, {}, {});
        else
            AddQuad(out, rect, {}, {});
        return;
    }
    Vector2 uvMin, uvMax;
    SpriteUv(*s, uvMin, uvMax);
    // A sliced image whose sprite has no border falls through and is drawn as one quad, with
    // preserveAspect applied to it.
    if (type == Type::Sliced && s->HasBorder()) {
        PopulateSliced(rect, *s, out);
        return;
    }
    const UiRect r = Fitted(rect, *s);
    if (type != Type::Filled) {
        AddQuad(out, r, uvMin, uvMax);
        return;
    }
    const float f = std::clamp(fillAmount, 0.0f, 1.0f);
    // The right-hand u moves with the width, so a half fill shows the left half of the sprite
    // instead of squeezing the whole of it.
    if (fillMethod == FillMethod::Horizontal)
        AddQuad(out, {r.x, r.y, r.width * f, r.height}, uvMin, {Lerp(uvMin.x, uvMax.x, f), uvMax.y});
    else
        PopulateRadial(r, uvMin, uvMax, out);
}

void UiImage::PopulateSliced(const UiRect& rect, const Sprite& s, std::vector<ScreenVertex>& out) const {
    const float ppu = s.pixelsPerUnit > 0.0f ? s.pixelsPerUnit : 1.0f;
    // Border in units: left, bottom, right, top; shrunk together when the rectangle is smaller.
    std::array<float, 4> b{s.border[0] / ppu, s.border[1] / ppu, s.border[2] / ppu, s.border[3] / ppu};
    const float sx = b[0] + b[2], sy = b[1] + b[3];
    // Opposite borders shrink by one factor, so they meet without crossing. Borders of 10 and 30
    // in a width of 20 are scaled by 0.5 to 5 and 15, and the middle column is left with no width.
    if (sx > rect.width && sx > 0.0f) {
        const float k = std::max(0.0f, rect.width) / sx;
        b[0] *= k;
        b[2] *= k;
    }
    if (sy > rect.height && sy > 0.0f) {
        const float k = std::max(0.0f, rect.height) / sy;
        b[1] *= k;
        b[3] *= k;
    }
    Vector2 uvMin, uvMax;
    SpriteUv(s, uvMin, uvMax);
    const float pw = static_cast<float>(std::max(1, s.texture->pixels.width));
    const float ph = static_cast<float>(std::max(1, s.texture->pixels.height));
    const std::array<float, 4> xs{rect.x, rect.x + b[0], rect.x + rect.width - b[2], rect.x + rect.width};
    const std::array<float, 4> ys{rect.y, rect.y + b[1], rect.y + rect.height - b[3], rect.y + rect.height};
    // Texture cuts use the unshrunk border in pixels, so a shrunk corner still shows its whole
    // art, only smaller.
    const std::array<float, 4> us{uvMin.x, uvMin.x + s.border[0] / pw, uvMax.x - s.border[2] / pw, uvMax.x};
    // v falls as y rises, so the bottom border is subtracted from the lower edge and the top
    // border added to the upper one.
    const std::array<float, 4> vs{uvMin.y, uvMin.y - s.border[1] / ph, uvMax.y + s.border[3] / ph, uvMax.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            AddQuad(out, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]});
}

void UiImage::PopulateRadial(const UiRect& r, Vector2 uvMin, Vector2 uvMax, std::vector<ScreenVertex>& out) const {
    const float f = std::clamp(fillAmount, 0.0f, 1.0f);
    // Leaving here also guards the divisions by width and height in the helpers below.
    if (f <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return;
    const Vector2 c = r.Center();
    const auto vertex = [&](Vector2 p) {
        // The place within the rectangle, 0 to 1 on each axis, picks the texture coordinate, so
        // the sprite stays still while the fill grows over it.
        const float tx = (p.x - r.x) / r.width, ty = (p.y - r.y) / r.height;
        return ScreenVertex{p, {Lerp(uvMin.x, uvMax.x, tx), Lerp(uvMin.y, uvMax.y, ty)}, Color::White()};
    };
    // The point on the rectangle's edge in a direction measured clockwise from straight up.
    const auto edge = [&](float angle) {
        const Vector2 d{std::sin(angle) * r.width * 0.5f, std::cos(angle) * r.height * 0.5f};
        const float k = 1.0f / std::max(std::fabs(d.x) / (r.width * 0.5f), std::fabs(d.y) / (r.height * 0.5f));
        return Vector2{c.x + d.x * k, c.y + d.y * k};
    };
    // Fan from the centre through the edge point at the start, every corner passed, and the end.
    constexpr float Tau = 2.0f * std::numbers::pi_v<float>;
    const float end = f * Tau;
    // Angles are added in rising order, and each neighbouring pair makes one triangle. A quarter
    // fill of a square passes one corner and gives two triangles; a full fill passes four and
    // gives five.
    std::vector<float> cuts{0.0f};
    // Corners of the rectangle, clockwise from the top-right, as angles from straight up.
    const std::array<float, 4> corners{std::atan2(r.width, r.height), std::atan2(r.width, -r.height),
                                       Tau + std::atan2(-r.width, -r.height), Tau + std::atan2(-r.width, r.height)};
    for (float a : corners)
        if (a < end) cuts.push_back(a);
    cuts.push_back(end);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const Vector2 p0 = edge(cuts[i]), p1 = edge(cuts[i + 1]);
        out.push_back(vertex(c));
        out.push_back(vertex(p0));
        out.push_back(vertex(p1));
    }
}
