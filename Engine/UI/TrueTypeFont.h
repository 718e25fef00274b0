#pragma once
#include "Engine/UI/Font.h"

#include <memory>
#include <string>

class FontAtlas;

/// A UI font from a regular and a bold TrueType file. Glyphs are baked at a few fixed sizes into one atlas
/// and drawn from the nearest size at or above the one asked for, so that any size looks sharp without an
/// atlas per size. Missing files give a font that measures nothing and draws nothing (one warning each).
class TrueTypeFont : public Font {
public:
    TrueTypeFont(std::string regularFile, std::string boldFile);
    ~TrueTypeFont() override;

    /// DejaVu Sans, regular and bold, shared while anyone holds it.
    static std::shared_ptr<TrueTypeFont> BuiltIn();

    float AdvancePerEm(char32_t c, bool bold) const override;
    float AscentPerEm() const override;
    float DescentPerEm() const override;
    float LineHeightPerEm() const override;
    bool Glyph(char32_t c, bool bold, float pixelsPerEm, GlyphBox& out) override;
    const Texture* GlyphTexture() const override;

    /// The baked size used for glyphs drawn at pixelsPerEm.
    static int BakedSizeFor(float pixelsPerEm);

private:
    std::unique_ptr<FontAtlas> atlas;
};
