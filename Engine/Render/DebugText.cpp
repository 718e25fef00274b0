#include "Engine/Render/DebugText.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Texture.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace {
constexpr int AtlasSize = 512;
// The glyphs baked per font and size: printable ASCII, then the printable half of Latin-1.
constexpr int FirstAscii = 32, AsciiCount = 95;
constexpr int FirstLatin1 = 160, Latin1Count = 96;
constexpr int GlyphCount = AsciiCount + Latin1Count;
constexpr int FallbackGlyph = '?' - FirstAscii;

std::vector<DebugText::Item> queue;
int queueFrame = -1;
std::string regularFile = DebugText::DefaultRegularFont;
std::string boldFile = DebugText::DefaultBoldFont;

void DropStale() {
    // Headless runs never render; without this the queue would only grow.
    if (queueFrame != Time::frameCount) {
        queue.clear();
        queueFrame = Time::frameCount;
    }
}

struct FontFile {
    std::string path;
    std::vector<unsigned char> data;
    bool tried = false;
    bool usable = false;
    /// Pixels above the baseline per pixel of em.
    float ascentPerEm = 0.0f;
};

struct BakedSize {
    bool bold = false;
    int size = 0;
    bool usable = false;
    /// Pixels from the top of a line to its baseline.
    float ascent = 0.0f;
    std::array<stbtt_packedchar, GlyphCount> glyphs{};
};

/// The fonts' glyphs, packed size by size into one coverage bitmap that the texture carries as alpha.
class Atlas {
public:
    Atlas(std::string regular, std::string bold) : texture(std::make_shared<Texture>("DebugTextAtlas")) {
        fonts[0].path = std::move(regular);
        fonts[1].path = std::move(bold);
    }
    ~Atlas() {
        if (packing) stbtt_PackEnd(&pack);
    }
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    /// The glyphs of one font at one size, baked on first use; nullptr when they cannot be had.
    const BakedSize* Get(bool bold, int size) {
        for (const auto& s : sizes)
            if (s->bold == bold && s->size == size) return s->usable ? s.get() : nullptr;
        auto baked = std::make_unique<BakedSize>();
        baked->bold = bold;
        baked->size = size;
        if (const FontFile* font = Load(bold ? 1 : 0)) Bake(*font, *baked);
        sizes.push_back(std::move(baked));
        return sizes.back()->usable ? sizes.back().get() : nullptr;
    }
    Texture& GetTexture() { return *texture; }

private:
    const FontFile* Load(int index) {
        FontFile& f = fonts[index];
        if (f.tried) return f.usable ? &f : nullptr;
        f.tried = true;
        std::ifstream in(f.path, std::ios::binary);
        f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        stbtt_fontinfo info{};
        // stb reads the tables without bounds checks: at least make sure this is a font file.
        const bool valid = f.data.size() >= 12 && stbtt_GetFontOffsetForIndex(f.data.data(), 0) == 0 &&
                           stbtt_InitFont(&info, f.data.data(), 0);
        if (!valid) {
            Log::Warningf("RENDER debug text: no usable font at {}, its text is not drawn", f.path);
            f.data.clear();
            return nullptr;
        }
        int ascent = 0, descent = 0, lineGap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
        f.ascentPerEm = static_cast<float>(ascent) * stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
        f.usable = true;
        return &f;
    }

    void Bake(const FontFile& font, BakedSize& baked) {
        if (!packing) {
            coverage.assign(static_cast<size_t>(AtlasSize) * AtlasSize, 0);
            if (!stbtt_PackBegin(&pack, coverage.data(), AtlasSize, AtlasSize, 0, 1, nullptr)) {
                Log::Warning("RENDER debug text: the glyph atlas cannot be made");
                return;
            }
            packing = true;
        }
        std::array<stbtt_pack_range, 2> ranges{};
        ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(baked.size));
        ranges[0].first_unicode_codepoint_in_range = FirstAscii;
        ranges[0].num_chars = AsciiCount;
        ranges[0].chardata_for_range = baked.glyphs.data();
        ranges[1] = ranges[0];
        ranges[1].first_unicode_codepoint_in_range = FirstLatin1;
        ranges[1].num_chars = Latin1Count;
        ranges[1].chardata_for_range = baked.glyphs.data() + AsciiCount;
        if (!stbtt_PackFontRanges(&pack, font.data.data(), 0, ranges.data(),
                                  static_cast<int>(ranges.size()))) {
            // The glyphs that did fit are in; the rest stay empty.
            Log::Warningf("RENDER debug text: the glyph atlas is full, {} px {} text misses glyphs",
                          baked.size, baked.bold ? "bold" : "regular");
        }
        baked.ascent = std::round(font.ascentPerEm * static_cast<float>(baked.size));
        baked.usable = true;
        Image& img = texture->pixels;
        img.Resize(AtlasSize, AtlasSize);
        for (size_t i = 0; i < coverage.size(); ++i) {
            img.rgba[i * 4 + 0] = img.rgba[i * 4 + 1] = img.rgba[i * 4 + 2] = 255;
            img.rgba[i * 4 + 3] = coverage[i];
        }
        texture->MarkChanged();
    }

    std::array<FontFile, 2> fonts;
    std::vector<std::unique_ptr<BakedSize>> sizes;
    std::vector<unsigned char> coverage;
    stbtt_pack_context pack{};
    bool packing = false;
    std::shared_ptr<Texture> texture;
};

std::unique_ptr<Atlas> atlas;

Atlas& GetAtlas() {
    if (!atlas) atlas = std::make_unique<Atlas>(regularFile, boldFile);
    return *atlas;
}

/// The next code point of UTF-8 text; a broken sequence gives U+FFFD and moves on by one byte.
char32_t NextCodePoint(const std::string& s, size_t& i) {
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
        ++i;
        return U'\uFFFD';
    }
    for (size_t k = 1; k <= static_cast<size_t>(extra); ++k) {
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

int GlyphIndex(char32_t c) {
    if (c >= FirstAscii && c < FirstAscii + AsciiCount) return static_cast<int>(c) - FirstAscii;
    if (c >= FirstLatin1 && c < FirstLatin1 + Latin1Count)
        return AsciiCount + static_cast<int>(c) - FirstLatin1;
    if (c == U'\t' || c == U'\n' || c == U'\r') return 0; // one line: white space shows as a blank
    return FallbackGlyph;
}

struct Clip {
    float left, top, right, bottom;
};

/// A glyph's quad as two triangles, cut to the clip rect (texture coordinates cut with it).
void AppendQuad(const stbtt_aligned_quad& q, const Clip& clip, Color color, std::vector<ScreenVertex>& out) {
    const float x0 = std::max(q.x0, clip.left), x1 = std::min(q.x1, clip.right);
    const float y0 = std::max(q.y0, clip.top), y1 = std::min(q.y1, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const auto u = [&](float x) { return q.s0 + (q.s1 - q.s0) * (x - q.x0) / (q.x1 - q.x0); };
    const auto v = [&](float y) { return q.t0 + (q.t1 - q.t0) * (y - q.y0) / (q.y1 - q.y0); };
    const ScreenVertex a{{x0, y0}, {u(x0), v(y0)}, color}, b{{x1, y0}, {u(x1), v(y0)}, color};
    const ScreenVertex c{{x1, y1}, {u(x1), v(y1)}, color}, d{{x0, y1}, {u(x0), v(y1)}, color};
    out.insert(out.end(), {a, b, c, a, c, d});
}

void AppendText(Atlas& a, const DebugText::Item& item, std::vector<ScreenVertex>& out) {
    const BakedSize* baked = a.Get(item.bold, item.fontSize);
    if (!baked) return;
    // Whole pixels keep the glyphs sharp: each texel lands on one pixel.
    const Clip clip{std::round(item.rect.x), std::round(item.rect.y),
                    std::round(item.rect.x) + std::round(item.rect.width),
                    std::round(item.rect.y) + std::round(item.rect.height)};
    float x = clip.left;
    float y = clip.top + baked->ascent;
    for (size_t i = 0; i < item.text.size();) {
        const int glyph = GlyphIndex(NextCodePoint(item.text, i));
        stbtt_aligned_quad q{};
        stbtt_GetPackedQuad(baked->glyphs.data(), AtlasSize, AtlasSize, glyph, &x, &y, &q, 1);
        if (q.x0 >= clip.right) break;
        AppendQuad(q, clip, item.color, out);
    }
}
} // namespace

void DebugText::Draw(ScreenRect rect, std::string text, int fontSize, bool bold, Color color) {
    DropStale();
    if (text.empty()) return;
    queue.push_back({rect, std::move(text), std::clamp(fontSize, MinFontSize, MaxFontSize), bold, color});
}

const std::vector<DebugText::Item>& DebugText::Queued() {
    DropStale();
    return queue;
}

void DebugText::ClearQueue() {
    queue.clear();
}

const Texture* DebugText::Build(std::vector<ScreenVertex>& out) {
    out.clear();
    DropStale();
    if (queue.empty()) return nullptr;
    Atlas& a = GetAtlas();
    for (const Item& item : queue)
        AppendText(a, item, out);
    return out.empty() ? nullptr : &a.GetTexture();
}

void DebugText::SetFontFiles(std::string regular, std::string bold) {
    regularFile = std::move(regular);
    boldFile = std::move(bold);
    atlas.reset();
}
