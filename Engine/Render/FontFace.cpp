/*
 * Loads a font file whole, checks it, and answers metric and bitmap questions through
 * stb_truetype. The info pointer doubles as the usable flag: it is set only after the checks pass,
 * and the queries that need stb test it first. NextCodePoint stands apart from the font and only
 * decodes text.
 */
#include "Engine/Render/FontFace.h"

#include "Engine/Core/Log.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

// The stb record points into the file bytes in data, so they must stay in place as long as this
// exists.
struct FontFace::Info {
    stbtt_fontinfo font{};
};

FontFace::FontFace(std::string p) : path(std::move(p)) {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto candidate = std::make_unique<Info>();
    // stb reads the tables without bounds checks: at least make sure this is a font file.
    const bool valid = data.size() >= 12 && stbtt_GetFontOffsetForIndex(data.data(), 0) == 0 &&
                       stbtt_InitFont(&candidate->font, data.data(), 0);
    // The check turns away files under 12 bytes, and font collections too, because their first
    // font does not start at offset 0. Clearing data keeps Data() empty for an unusable face.
    if (!valid) {
        Log::Warningf("RENDER no usable font at {}, its text is not drawn", path);
        data.clear();
        return;
    }
    info = std::move(candidate);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info->font, &a, &d, &g);
    // Turns font units into ems: with 2048 units per em, an ascent of 1901 becomes about 0.93.
    perEm = stbtt_ScaleForMappingEmToPixels(&info->font, 1.0f);
    ascent = static_cast<float>(a) * perEm;
    descent = static_cast<float>(d) * perEm;
    lineGap = static_cast<float>(g) * perEm;
}

FontFace::~FontFace() = default;

float FontFace::AdvancePerEm(char32_t c) const {
    if (!info) return 0.0f;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info->font, static_cast<int>(c), &advance, &bearing);
    return static_cast<float>(advance) * perEm;
}

bool FontFace::Rasterise(char32_t c, float pixelsPerEm, Bitmap& out) const {
    // Cleared first, so a false return never leaves an earlier glyph in out.
    out = {};
    if (!info || pixelsPerEm <= 0.0f) return false;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info->font, pixelsPerEm);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box has y running down from the baseline, so top is negative for a glyph that rises
    // above it.
    stbtt_GetCodepointBitmapBox(&info->font, static_cast<int>(c), scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return false;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.left = x0;
    out.top = y0;
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    stbtt_MakeCodepointBitmap(&info->font, out.coverage.data(), out.width, out.height, out.width, scale, scale,
                              static_cast<int>(c));
    return true;
}

// i must be below s.size() on entry. The lead byte tells how many bytes follow, and each adds six
// bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
char32_t FontFace::NextCodePoint(const std::string& s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a lead no UTF-8 sequence uses.
        ++i;
        return U'\uFFFD';
    }
    for (size_t k = 1; k <= static_cast<size_t>(extra); ++k) {
        // Stops at the end of the text or at a byte that is no continuation. Moving by one byte
        // lets a good character that follows survive: E2 41 gives U+FFFD and then 'A'.
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}
