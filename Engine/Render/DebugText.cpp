/*
 * Collects strings in a file-wide queue and turns them into textured triangles when the frame's
 * overlay is built. Draw, Queued and Build first drop whatever an earlier frame left, using the
 * frame counter as the test, so nobody has to clear the queue by hand. Build lays each string out
 * glyph by glyph through one shared font atlas, which is made on first need and thrown away when
 * the font files change.
 */
#include "Engine/Render/DebugText.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/FontAtlas.h"
#include "Engine/Render/Texture.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr int AtlasSize = 512;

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

std::unique_ptr<FontAtlas> atlas;

// Made late so that runs which never build text load no fonts, and so that SetFontFiles can still
// change the names first.
FontAtlas& GetAtlas() {
    if (!atlas) atlas = std::make_unique<FontAtlas>(regularFile, boldFile, AtlasSize, "DebugTextAtlas");
    return *atlas;
}

struct Clip {
    float left, top, right, bottom;
};

/// A glyph's quad as two triangles, cut to the clip rect (texture coordinates cut with it).
void AppendQuad(const GlyphQuad& q, const Clip& clip, Color color, std::vector<ScreenVertex>& out) {
    const float x0 = std::max(q.x0, clip.left), x1 = std::min(q.x1, clip.right);
    const float y0 = std::max(q.y0, clip.top), y1 = std::min(q.y1, clip.bottom);
    // Drops glyphs wholly outside the clip. It also catches quads of no width or height, which
    // would otherwise divide by zero below.
    if (x0 >= x1 || y0 >= y1) return;
    // Texture coordinates follow the cut in proportion: a quad from x = 10 to 20 cut at 15 ends
    // halfway through its u range.
    const auto u = [&](float x) { return q.u0 + (q.u1 - q.u0) * (x - q.x0) / (q.x1 - q.x0); };
    const auto v = [&](float y) { return q.v0 + (q.v1 - q.v0) * (y - q.y0) / (q.y1 - q.y0); };
    const ScreenVertex a{{x0, y0}, {u(x0), v(y0)}, color}, b{{x1, y0}, {u(x1), v(y0)}, color};
    const ScreenVertex c{{x1, y1}, {u(x1), v(y1)}, color}, d{{x0, y1}, {u(x0), v(y1)}, color};
    out.insert(out.end(), {a, b, c, a, c, d});
}

void AppendText(FontAtlas& a, const DebugText::Item& item, std::vector<ScreenVertex>& out) {
    if (!a.Prepare(item.bold, item.fontSize)) return;
    // Whole pixels keep the glyphs sharp: each texel lands on one pixel.
    const Clip clip{std::round(item.rect.x), std::round(item.rect.y),
                    std::round(item.rect.x) + std::round(item.rect.width),
                    std::round(item.rect.y) + std::round(item.rect.height)};
    float x = clip.left;
    // Glyph quads are relative to the baseline, so the rect's top is moved down by the ascent.
    const float y = clip.top + a.Ascent(item.bold, item.fontSize);
    // NextCodePoint moves i past one to four bytes, which is why the loop has no step of its own.
    for (size_t i = 0; i < item.text.size();) {
        GlyphQuad q;
        a.Quad(item.bold, item.fontSize, FontFace::NextCodePoint(item.text, i), x, q);
        q.y0 += y;
        q.y1 += y;
        // The pen runs left to right, so once a glyph starts beyond the right edge the rest of the
        // line can be skipped.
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

// Building leaves the queue as it is, so a second call in the same frame gives the same triangles.
// The returned texture belongs to the atlas kept here. Text that is entirely clipped away also
// ends in nullptr.
const Texture* DebugText::Build(std::vector<ScreenVertex>& out) {
    out.clear();
    DropStale();
    if (queue.empty()) return nullptr;
    FontAtlas& a = GetAtlas();
    for (const Item& item : queue)
        AppendText(a, item, out);
    return out.empty() ? nullptr : &a.GetTexture();
}

void DebugText::SetFontFiles(std::string regular, std::string bold) {
    regularFile = std::move(regular);
    boldFile = std::move(bold);
    // The next Build makes a new atlas from the new names.
    atlas.reset();
}
