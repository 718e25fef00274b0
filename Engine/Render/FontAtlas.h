#pragma once
#include "Engine/Core/Vector2.h"
#include "Engine/Render/FontFace.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class Texture;

/// A screen position and texture area for one glyph: pixels relative to the pen on the baseline, x right
/// and y down; texture coordinates from the atlas's top-left corner.
struct GlyphQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

/// Glyphs of a regular and a bold face, baked size by size into one texture the first time a face and
/// size are asked for: printable ASCII and the printable half of Latin-1, white with the coverage as
/// alpha. A white strip below the glyphs lets plain colour quads share the texture (WhiteUv).
class FontAtlas {
public:
    FontAtlas(std::string regularFile, std::string boldFile, int size, std::string textureName);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// The face of the regular (false) or bold (true) file, loaded on first use.
    const FontFace& Face(bool bold);
    /// Bakes the glyphs of a face at whole pixels per em when not done yet; false when they cannot be had
    /// (unreadable font, full atlas).
    bool Prepare(bool bold, int pixelsPerEm);
    /// The quad of one code point at a prepared size, pen on the baseline; advances penX. Characters
    /// outside the baked ranges show as '?', white space as a blank.
    bool Quad(bool bold, int pixelsPerEm, char32_t c, float& penX, GlyphQuad& out);
    /// Pixels from the top of a line to its baseline at a prepared size.
    float Ascent(bool bold, int pixelsPerEm);

    Texture& GetTexture() { return *texture; }
    std::shared_ptr<Texture> SharedTexture() const { return texture; }
    /// Texture coordinates of a fully white texel.
    Vector2 WhiteUv() const;

private:
    struct Baked;
    Baked* Find(bool bold, int pixelsPerEm);
    void Upload();

    std::array<std::string, 2> files;
    std::array<std::unique_ptr<FontFace>, 2> faces;
    std::vector<std::unique_ptr<Baked>> sizes;
    std::vector<unsigned char> coverage;
    struct Packer;
    std::unique_ptr<Packer> packer;
    int size;
    std::shared_ptr<Texture> texture;
};
