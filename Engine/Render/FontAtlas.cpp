/*
 * Packs glyphs of two font faces into one coverage buffer, copies that buffer into a texture, and
 * hands out positioned quads from it. Prepare must come before Quad and Ascent for a given face
 * and size, since those two only look up what it stored. The packer stays open between calls, so
 * each new size is added beside the earlier ones, and the texture is then refilled as a whole.
 */
#include "Engine/Render/FontAtlas.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/Texture.h"

#include <stb_truetype.h>

#include <cmath>

namespace {
// Codes 32 to 126 and 160 to 255, 191 glyphs in all. They are stored one range after the other, so
// the control codes between them take no slots.
constexpr int FirstAscii = 32, AsciiCount = 95;
constexpr int FirstLatin1 = 160, Latin1Count = 96;
constexpr int GlyphCount = AsciiCount + Latin1Count;
constexpr int FallbackGlyph = '?' - FirstAscii;
/// Rows of white below the packed glyphs.
constexpr int WhiteRows = 4;

// Maps a code to its slot: 'A' (65) gives 33, and code 233 gives 95 + 233 - 160 = 168.
int GlyphIndex(char32_t c) {
    if (c >= FirstAscii && c < FirstAscii + AsciiCount) return static_cast<int>(c) - FirstAscii;
    if (c >= FirstLatin1 && c < FirstLatin1 + Latin1Count)
        return AsciiCount + static_cast<int>(c) - FirstLatin1;
    if (c == U'\t' || c == U'\n' || c == U'\r') return 0; // one line: white space shows as a blank
    return FallbackGlyph;
}
} // namespace

struct FontAtlas::Baked {
    bool bold = false;
    int size = 0;
    bool usable = false;
    float ascent = 0.0f;
    std::array<stbtt_packedchar, GlyphCount> glyphs{};
};

// The stb context keeps a pointer into the coverage buffer, so that buffer must not be resized
// while the packer is open.
struct FontAtlas::Packer {
    stbtt_pack_context context{};
    bool open = false;
    bool failed = false;
};

FontAtlas::FontAtlas(std::string regularFile, std::string boldFile, int atlasSize, std::string textureName)
    : files{std::move(regularFile), std::move(boldFile)}, packer(std::make_unique<Packer>()), size(atlasSize),
      texture(std::make_shared<Texture>(std::move(textureName))) {}

FontAtlas::~FontAtlas() {
    if (packer->open) stbtt_PackEnd(&packer->context);
}

const FontFace& FontAtlas::Face(bool bold) {
    auto& f = faces[bold ? 1 : 0];
    if (!f) f = std::make_unique<FontFace>(files[bold ? 1 : 0]);
    return *f;
}

FontAtlas::Baked* FontAtlas::Find(bool bold, int px) {
    for (const auto& s : sizes)
        if (s->bold == bold && s->size == px) return s.get();
    return nullptr;
}

// The entry is stored before anything can fail. A face that cannot be used therefore leaves an
// unusable entry behind, and later calls answer false from it without trying again.
bool FontAtlas::Prepare(bool bold, int px) {
    if (Baked* b = Find(bold, px)) return b->usable;
    auto baked = std::make_unique<Baked>();
    baked->bold = bold;
    baked->size = px;
    Baked& b = *baked;
    sizes.push_back(std::move(baked));
    const FontFace& face = Face(bold);
    if (!face.Usable() || packer->failed) return false;
    if (!packer->open) {
        coverage.assign(static_cast<size_t>(size) * (size + WhiteRows), 0);
        // For a 512 atlas the buffer has 516 rows, and the last four are filled with full
        // coverage.
        std::fill(coverage.begin() + static_cast<std::ptrdiff_t>(size) * size, coverage.end(), 255);
        // The packer is told of size rows only, so it cannot write into the white strip. One pixel
        // of padding keeps linear filtering from picking up a neighbouring glyph.
        if (!stbtt_PackBegin(&packer->context, coverage.data(), size, size, 0, 1, nullptr)) {
            Log::Warning("RENDER the glyph atlas cannot be made");
            packer->failed = true;
            return false;
        }
        packer->open = true;
    }
    std::array<stbtt_pack_range, 2> ranges{};
    // STBTT_POINT_SIZE makes stb read the number as pixels per em; a bare value would mean the
    // height from ascent to descent.
    ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(px));
    ranges[0].first_unicode_codepoint_in_range = FirstAscii;
    ranges[0].num_chars = AsciiCount;
    ranges[0].chardata_for_range = b.glyphs.data();
    ranges[1] = ranges[0];
    ranges[1].first_unicode_codepoint_in_range = FirstLatin1;
    ranges[1].num_chars = Latin1Count;
    ranges[1].chardata_for_range = b.glyphs.data() + AsciiCount;
    if (!stbtt_PackFontRanges(&packer->context, face.Data().data(), 0, ranges.data(),
                              static_cast<int>(ranges.size()))) {
        // The glyphs that did fit are in; the rest stay empty.
        Log::Warningf("RENDER the glyph atlas is full, {} px {} text misses glyphs", px,
                      bold ? "bold" : "regular");
    }
    // Rounding puts the baseline on a whole pixel: 0.93 em at 16 px is 14.88, so 15.
    b.ascent = std::round(face.AscentPerEm() * static_cast<float>(px));
    b.usable = true;
    Upload();
    return true;
}

void FontAtlas::Upload() {
    Image& img = texture->pixels;
    img.Resize(size, size + WhiteRows);
    for (size_t i = 0; i < coverage.size(); ++i) {
        // Colour stays white and coverage goes to alpha, so multiplying by a vertex colour tints
        // the glyph.
        img.rgba[i * 4 + 0] = img.rgba[i * 4 + 1] = img.rgba[i * 4 + 2] = 255;
        img.rgba[i * 4 + 3] = coverage[i];
    }
    texture->MarkChanged();
}

bool FontAtlas::Quad(bool bold, int px, char32_t c, float& penX, GlyphQuad& out) {
    const Baked* b = Find(bold, px);
    if (!b || !b->usable) return false;
    float y = 0.0f;
    stbtt_aligned_quad q{};
    // The texture height must include the white rows, or v would be stretched. The last argument
    // snaps the quad to whole pixels; penX advances through its pointer.
    stbtt_GetPackedQuad(b->glyphs.data(), size, size + WhiteRows, GlyphIndex(c), &penX, &y, &q, 1);
    out = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1};
    return true;
}

float FontAtlas::Ascent(bool bold, int px) {
    const Baked* b = Find(bold, px);
    return b ? b->ascent : 0.0f;
}

// For a 512 atlas v is 514 / 516, the middle of the strip, with white rows on both sides, so
// filtering still returns pure white.
Vector2 FontAtlas::WhiteUv() const {
    return {1.5f / static_cast<float>(size),
            (static_cast<float>(size) + WhiteRows * 0.5f) / static_cast<float>(size + WhiteRows)};
}
