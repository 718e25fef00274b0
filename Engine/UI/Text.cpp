/*
 * Breaks text into lines, picks a font size and turns the glyphs into quads centred in the
 * rectangle. Populate first settles the size, then breaks the lines at that size, then places the
 * glyphs; the size and the quads are kept and redone only when their key or the text changes.
 * Fits, LineWidths and Populate share the scratch list, so each call replaces the lines of the one
 * before.
 */
#include "Engine/UI/Text.h"

#include "Engine/Render/FontFace.h"
#include "Engine/UI/TrueTypeFont.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float ItalicShear = 0.2f;
/// Float noise never makes text that exactly fits count as too big (canvas units).
constexpr float FitSlack = 1e-3f;
} // namespace

void Text::Lines(int size, float width, std::vector<Line>& out) const {
    out.clear();
    if (!font) return;
    const float s = static_cast<float>(size);
    const bool bold = Bold();
    const bool wrap = horizontalOverflow == Overflow::Wrap;
    const float space = font->AdvancePerEm(U' ', bold) * s;
    Line line;
    bool lineHasWord = false;
    size_t i = 0;
    // Runs one step past the last character so that the end of the text closes a line as a newline
    // does; empty text gives one empty line.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == '\n') {
            line.end = i;
            out.push_back(line);
            line = Line{i + 1, i + 1, 0.0f};
            lineHasWord = false;
            ++i;
            continue;
        }
        // Blanks are only skipped here and counted when the next word arrives, so leading and
        // trailing ones add no width.
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // One word: measure it whole.
        const size_t wordBegin = i;
        float wordWidth = 0.0f;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n')
            wordWidth += font->AdvancePerEm(FontFace::NextCodePoint(text, i), bold) * s;
        const size_t blanks = wordBegin - (lineHasWord ? line.end : line.begin);
        const float gap = lineHasWord ? space * static_cast<float>(blanks) : 0.0f;
        // With width 100, a line of 60, a gap of 5 and a word of 40 make 105, so the word starts a
        // new line. The first word on a line always stays, so an overlong word is never split.
        if (wrap && lineHasWord && line.width + gap + wordWidth > width + FitSlack) {
            out.push_back(line);
            line = Line{wordBegin, i, wordWidth};
        } else {
            if (!lineHasWord) line.begin = wordBegin;
            line.width += gap + wordWidth;
            line.end = i;
        }
        lineHasWord = true;
    }
}

std::vector<float> Text::LineWidths(int size, float width) const {
    Lines(size, width, scratch);
    std::vector<float> out;
    for (const Line& l : scratch)
        out.push_back(l.width);
    return out;
}

bool Text::Fits(int size, Vector2 rectSize) const {
    if (!font) return true;
    Lines(size, rectSize.x, scratch);
    const float height = static_cast<float>(scratch.size()) * font->LineHeightPerEm() * static_cast<float>(size);
    if (height > rectSize.y + FitSlack) return false;
    return std::all_of(scratch.begin(), scratch.end(), [&](const Line& l) { return l.width <= rectSize.x + FitSlack; });
}

int Text::SizeFor(Vector2 rectSize) const {
    if (!bestFit) return fontSize;
    const int lo = std::max(1, minSize), hi = std::max(lo, maxSize);
    // The first size that fits is the largest. With sizes 10 to 40 this tests 40 down to 11 and
    // returns 10 untested, even if that is too big.
    for (int s = hi; s > lo; --s)
        if (Fits(s, rectSize)) return s;
    return lo;
}

const Texture* Text::MainTexture() const {
    return font ? font->GlyphTexture() : nullptr;
}

void Text::Populate(const UiRect& rect, float pixelsPerUnit, std::vector<ScreenVertex>& out) {
    if (!font || text.empty()) return;
    const FitKey fit{font.get(), static_cast<int>(fontStyle), static_cast<int>(horizontalOverflow), fontSize,
                     minSize, maxSize, bestFit, rect.Size()};
    if (fitSize < 0 || !(fit == fitKey) || text != fitText) {
        fitKey = fit;
        fitText = text;
        fitSize = SizeFor(rect.Size());
    }
    const int size = fitSize;
    const float s = static_cast<float>(size);
    const float pixelsPerEm = s * pixelsPerUnit;
    // Takes the baked size instead of the exact pixel size, so scales that share one reuse the
    // quads.
    const Key key{font.get(), size, static_cast<int>(fontStyle), static_cast<int>(horizontalOverflow),
                  TrueTypeFont::BakedSizeFor(pixelsPerEm), rect};
    if (!(key == cachedKey) || text != cachedText) {
        cached.clear();
        cachedKey = key;
        cachedText = text;
        Lines(size, rect.width, scratch);
        const float lineHeight = font->LineHeightPerEm() * s;
        const bool bold = Bold(), italic = Italic();
        // Lines centred as a block about the rectangle's centre, each line centred on its own.
        const float top = rect.Center().y + lineHeight * static_cast<float>(scratch.size()) * 0.5f;
        for (size_t n = 0; n < scratch.size(); ++n) {
            const Line& line = scratch[n];
            // Two lines of height 20 about centre 0 have top 20; with an ascent of 16 the
            // baselines are 4 and -16.
            const float baseline = top - font->AscentPerEm() * s - lineHeight * static_cast<float>(n);
            float pen = rect.Center().x - line.width * 0.5f;
            for (size_t i = line.begin; i < line.end;) {
                const char32_t c = FontFace::NextCodePoint(text, i);
                GlyphBox g;
                if (font->Glyph(c, bold, pixelsPerEm, g)) {
                    const UiRect box{pen + g.min.x * s, baseline + g.min.y * s, (g.max.x - g.min.x) * s,
                                     (g.max.y - g.min.y) * s};
                    const size_t first = cached.size();
                    AddQuad(cached, box, g.uvMin, g.uvMax);
                    // A corner 10 above the baseline moves 2 right and one below it moves left, so
                    // the baseline stays put.
                    if (italic)
                        for (size_t v = first; v < cached.size(); ++v)
                            cached[v].position.x += (cached[v].position.y - baseline) * ItalicShear;
                }
                // Advances for blanks and undrawable glyphs too, to keep the rest in place.
                pen += font->AdvancePerEm(c, bold) * s;
            }
        }
    }
    out.insert(out.end(), cached.begin(), cached.end());
}
