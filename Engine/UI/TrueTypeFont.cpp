/*
 * Serves font metrics in fractions of an em and glyph quads from one atlas holding several baked
 * sizes. Glyph picks a ladder size, has the atlas prepare it, then scales the pixel quad back to
 * one em, so a caller multiplies by the size it draws at. The atlas's white texel is registered at
 * construction, which lets plain quads share a run with words.
 */
#include "Engine/UI/TrueTypeFont.h"

#include "Engine/Render/DebugText.h"
#include "Engine/Render/FontAtlas.h"
#include "Engine/UI/UiTextures.h"

#include <array>

namespace {
constexpr int AtlasSize = 2048;
// Each size is at most 1.4 times the one below, so a glyph is never shrunk by more than that.
constexpr std::array<int, 9> Ladder{10, 14, 20, 28, 40, 56, 80, 112, 160};
} // namespace

TrueTypeFont::TrueTypeFont(std::string regularFile, std::string boldFile)
    : atlas(std::make_unique<FontAtlas>(std::move(regularFile), std::move(boldFile), AtlasSize, "UiFontAtlas")) {
    UiTextures::SetWhiteUv(atlas->GetTexture(), atlas->WhiteUv());
}

TrueTypeFont::~TrueTypeFont() = default;

std::shared_ptr<TrueTypeFont> TrueTypeFont::BuiltIn() {
    // A weak pointer does not keep the font alive: once the last holder lets go, the next call
    // builds a new one.
    static std::weak_ptr<TrueTypeFont> shared;
    auto font = shared.lock();
    if (!font) {
        font = std::make_shared<TrueTypeFont>(DebugText::DefaultRegularFont, DebugText::DefaultBoldFont);
        shared = font;
    }
    return font;
}

// The first step at or above the request wins: 15 gives 20, 14 gives 14, and 200 gives 160, which
// is then magnified.
int TrueTypeFont::BakedSizeFor(float pixelsPerEm) {
    for (int s : Ladder)
        if (static_cast<float>(s) >= pixelsPerEm) return s;
    return Ladder.back();
}

float TrueTypeFont::AdvancePerEm(char32_t c, bool bold) const {
    return atlas->Face(bold).AdvancePerEm(c);
}

float TrueTypeFont::AscentPerEm() const {
    // Line metrics come from the bold face for both weights, so changing weight does not shift the
    // lines.
    return atlas->Face(true).AscentPerEm();
}

float TrueTypeFont::DescentPerEm() const {
    return atlas->Face(true).DescentPerEm();
}

float TrueTypeFont::LineHeightPerEm() const {
    const FontFace& f = atlas->Face(true);
    return f.AscentPerEm() - f.DescentPerEm() + f.LineGapPerEm();
}

bool TrueTypeFont::Glyph(char32_t c, bool bold, float pixelsPerEm, GlyphBox& out) {
    const int baked = BakedSizeFor(pixelsPerEm);
    if (!atlas->Prepare(bold, baked)) return false;
    float pen = 0.0f;
    GlyphQuad q;
    if (!atlas->Quad(bold, baked, c, pen, q) || q.x1 <= q.x0 || q.y1 <= q.y0) return false;
    const float k = 1.0f / static_cast<float>(baked);
    // The quad's y grows downwards and the box's upwards, so y is negated and its ends swap; v
    // swaps with them.
    out.min = {q.x0 * k, -q.y1 * k};
    out.max = {q.x1 * k, -q.y0 * k};
    out.uvMin = {q.u0, q.v1};
    out.uvMax = {q.u1, q.v0};
    return true;
}

const Texture* TrueTypeFont::GlyphTexture() const {
    return &atlas->GetTexture();
}
