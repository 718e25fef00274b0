/*
 * Draws a whole UI skin in code and packs it into texture pages. Recipes fills a Book with named
 * entries, each holding a pixel size, slice borders, an edge colour and a closure that paints it;
 * nothing is painted at that stage. Build packs the sizes, creates the pages, runs each closure on
 * a canvas over its own rectangle and records a sprite for it. Names runs the same recipe list and
 * keeps just the names. Both create the Fonts first, because the Book refers to it for measuring
 * words and the closures receive it when they paint.
 */
#include "Content/UiSkinArt.h"

#include "Content/AtlasPacker.h"
#include "Content/Palette.h"
#include "Content/SkinCanvas.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/DebugText.h"
#include "Engine/Render/FontFace.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/UiSkin.h"
#include "Engine/UI/UiTextures.h"
#include "Runtime/Match/Cosmetics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace {
// The skin's palette.
constexpr Color Ink{0.97f, 0.98f, 1.0f, 1.0f};
constexpr Color Shadow{0.0f, 0.02f, 0.08f, 0.45f};
constexpr Color Neon{0.3f, 0.9f, 1.0f, 1.0f};
constexpr Color PrimaryBlue{0.13f, 0.52f, 0.96f, 1.0f};
constexpr Color Slate{0.27f, 0.33f, 0.44f, 1.0f};
constexpr Color DangerRed{0.86f, 0.22f, 0.25f, 1.0f};
constexpr Color ConfirmGreen{0.16f, 0.7f, 0.38f, 1.0f};
constexpr Color Disabled{0.36f, 0.38f, 0.42f, 1.0f};
constexpr Color Night{0.06f, 0.08f, 0.14f, 0.92f};
constexpr Color Panel{0.09f, 0.12f, 0.2f, 0.94f};
constexpr Color PanelRim{0.3f, 0.38f, 0.55f, 0.9f};
constexpr Color Card{0.12f, 0.16f, 0.27f, 0.94f};
constexpr Color Gold{1.0f, 0.8f, 0.2f, 1.0f};

// Pixels per unit for recipes that state no density of their own. Build writes the same number
// into every sprite, including those drawn at density 1, 0.75 or 0.25, so for these the pixel size
// divided by pixelsPerUnit need not give back the units passed to the recipe.
constexpr float Scale = UiSkin::SpriteScale;

// k is the share of brightness that is kept, so a smaller k is darker: 0.5 with the default
// becomes 0.36. Alpha is left alone.
Color Darker(Color c, float k = 0.72f) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Color Lighter(Color c, float k = 0.25f) {
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

// One loaded face, shared by reference between measuring in NaturalLabel and painting in the
// closures, so that both work from the same glyph widths.
struct Fonts {
    FontFace bold{DebugText::DefaultBoldFont};
};

using Draw = std::function<void(SkinCanvas&, Fonts&)>;

// Width and height are pixels, already scaled. The edge colour is what Build clears the rectangle
// with before draw runs; the button and panel faces pass their own fill for it, and recipes that
// name none get Ink.
struct Recipe {
    std::string name;
    int width = 1, height = 1;
    std::array<float, 4> border{};
    Color edge = Ink;
    Draw draw;
};

// Rounds to the nearest pixel and never goes below 1, so that a tiny size still gives a sprite
// with an area. Px(220.5, 0.75) is 165.375 and gives 165.
int Px(float units, float density = Scale) {
    return std::max(1, static_cast<int>(std::lround(units * density)));
}

/// Words with a soft drop shadow, filling the picture with a margin.
void ShadowWords(SkinCanvas& c, Fonts& f, const std::string& words, Color ink, float fill = 0.72f) {
    // The shadow shifts by 4% of the height but at least one whole pixel: a label 22 pixels tall
    // would get 0.88 and is raised to 1. The shadow is painted before the ink, which must lie on
    // top, and both use the same limits so that they come out the same size.
    const float off = std::max(1.0f, c.Height() * 0.04f);
    c.Words(f.bold, words, c.Width() * 0.5f + off, c.Height() * 0.5f + off, c.Width() * 0.94f, c.Height() * fill,
            Shadow);
    c.Words(f.bold, words, c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.94f, c.Height() * fill, ink);
}

// Collects recipes in the order they are added, without looking for repeated names: adding a name
// twice would yield two sprites. It holds only a reference to the fonts, so they must outlive it.
class Book {
public:
    explicit Book(Fonts& fonts) : fonts(fonts) {}
    std::vector<Recipe> recipes;

    // The size is in pixels. The closure is stored and runs only in Build, when the Book and the
    // tables that fed it are gone, so it must capture by value whatever it needs.
    void Add(std::string name, int w, int h, Draw draw, std::array<float, 4> border = {}, Color edge = Ink) {
        recipes.push_back({std::move(name), w, h, border, edge, std::move(draw)});
    }

    /// A label of the given canvas size (its aspect is what the screens need).
    void Label(const std::string& name, const std::string& words, float w, float h, Color ink = Ink) {
        // These labels are drawn at one pixel per unit, whatever Scale is. The words are shrunk or
        // grown to fit the given box, so a box with the wrong aspect leaves empty margins instead
        // of distorting them.
        const float density = 1.0f;
        Add(name, Px(w, density), Px(h, density), [words, ink](SkinCanvas& c, Fonts& f) { ShadowWords(c, f, words, ink); });
    }

    /// A label drawn at its natural size: capitals capUnits tall, as wide as its words.
    void NaturalLabel(const std::string& name, const std::string& words, float capUnits = 30.0f) {
        // Works backwards from the margins in ShadowWords, which fits words into 0.94 of the width
        // and 0.72 of the height. Dividing by those two numbers makes the picture just large
        // enough for the wanted capitals. With cap 73 and words 3 em wide, the font size is 100,
        // the width 300 / 0.94 = 319 and the height 73 / 0.72 = 101. If the fractions in
        // ShadowWords change, these must follow.
        const float cap = capUnits * Scale;
        float perEm = 0.0f;
        // The header has no increment because NextCodePoint moves i past the character it reads,
        // which may take several bytes.
        for (size_t i = 0; i < words.size();)
            perEm += fonts.bold.AdvancePerEm(FontFace::NextCodePoint(words, i));
        // Takes a capital to be 0.73 of the font size tall, which turns the wanted capital height
        // into the size that the advances are multiplied by.
        const float size = cap / 0.73f;
        const int w = std::max(8, static_cast<int>(std::lround(perEm * size / 0.94f)));
        const int h = static_cast<int>(std::lround(cap / 0.72f));
        Add(name, w, h, [words](SkinCanvas& c, Fonts& f) { ShadowWords(c, f, words, Ink); });
    }

    /// A sliced rounded button face.
    void ButtonFace(const std::string& name, Color base, bool round = false) {
        // The borders must enclose the corners, or slicing would stretch the curves. The plain
        // face leaves 120 - 2 * 36 = 48 pixels in the middle to stretch, and its corner of radius
        // 30, set in by 2 to 4 pixels, ends inside the border of 36. The round face leaves just
        // 114 - 2 * 56 = 2 pixels.
        const int size = round ? 114 : 120;
        const float radius = round ? 57.0f : 30.0f;
        const float b = round ? 56.0f : 36.0f;
        Add(
            name, size, size,
            [base, radius, round](SkinCanvas& c, Fonts&) {
                const float w = c.Width(), h = c.Height();
                // The dark slab goes first and reaches 3 pixels further down than the face painted
                // over it, so a thin lip shows along the bottom edge.
                c.RoundRect(2, 5, w - 2, h - 1, radius, Darker(base, 0.5f).WithAlpha(0.6f));
                c.RoundRectGradient(2, 2, w - 2, h - 4, radius, Lighter(base, 0.18f), base);
                c.RoundRectOutline(2, 2, w - 2, h - 4, radius, round ? 4.0f : 3.0f, Lighter(base, 0.45f).WithAlpha(0.8f));
            },
            {b, b, b, b}, base);
    }

    /// A sliced panel with an outline.
    void PanelFace(const std::string& name, Color fill, Color rim, float radius, float rimWidth) {
        // The border is the corner radius plus 8 pixels, which leaves room for the inset and the
        // rim, and the middle is always 8 pixels wide. Radius 24 gives borders of 32 and a picture
        // of 72. These are plain pixels, not scaled by Px.
        const float b = radius + 8.0f;
        const int size = static_cast<int>(b * 2 + 8);
        Add(
            name, size, size,
            [fill, rim, radius, rimWidth](SkinCanvas& c, Fonts&) {
                c.RoundRect(1, 1, c.Width() - 1, c.Height() - 1, radius, fill);
                c.RoundRectOutline(1, 1, c.Width() - 1, c.Height() - 1, radius, rimWidth, rim);
            },
            {b, b, b, b}, fill);
    }

    // The shape receives the side of the square in pixels and places its points as fractions of
    // it, so one function serves several sizes, as ArrowLeft does at 44 and 64 units. The colour
    // is passed in as well, which lets white and neon twins share a shape.
    void Icon(const std::string& name, float units, Color ink, std::function<void(SkinCanvas&, float, Color)> shape) {
        Add(name, Px(units), Px(units), [ink, shape](SkinCanvas& c, Fonts&) { shape(c, c.Width(), ink); });
    }

private:
    Fonts& fonts;
};

// Icons: drawn into a square of side s.
void ArrowLeft(SkinCanvas& c, float s, Color ink) {
    const float t = s * 0.12f;
    c.Line({s * 0.28f, s * 0.5f}, {s * 0.78f, s * 0.5f}, t, ink);
    c.Line({s * 0.28f, s * 0.5f}, {s * 0.5f, s * 0.26f}, t, ink);
    c.Line({s * 0.28f, s * 0.5f}, {s * 0.5f, s * 0.74f}, t, ink);
}
void ArrowRight(SkinCanvas& c, float s, Color ink) {
    const float t = s * 0.12f;
    c.Line({s * 0.22f, s * 0.5f}, {s * 0.72f, s * 0.5f}, t, ink);
    c.Line({s * 0.72f, s * 0.5f}, {s * 0.5f, s * 0.26f}, t, ink);
    c.Line({s * 0.72f, s * 0.5f}, {s * 0.5f, s * 0.74f}, t, ink);
}
void Gear(SkinCanvas& c, float s, Color ink) {
    const float cx = s * 0.5f, cy = s * 0.5f;
    // Eight teeth at steps of 45 degrees. They start at 0.2 of the side, well inside the ring's
    // radius of 0.32, so that ring and teeth join without a gap.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f;
        c.Line({cx + std::cos(a) * s * 0.2f, cy + std::sin(a) * s * 0.2f},
               {cx + std::cos(a) * s * 0.4f, cy + std::sin(a) * s * 0.4f}, s * 0.13f, ink);
    }
    c.Ring(cx, cy, s * 0.32f, s * 0.14f, ink);
}
void PauseBars(SkinCanvas& c, float s, Color ink) {
    c.RoundRect(s * 0.26f, s * 0.2f, s * 0.42f, s * 0.8f, s * 0.04f, ink);
    c.RoundRect(s * 0.58f, s * 0.2f, s * 0.74f, s * 0.8f, s * 0.04f, ink);
}
void CameraIcon(SkinCanvas& c, float s, Color ink) {
    c.RoundRect(s * 0.12f, s * 0.3f, s * 0.88f, s * 0.78f, s * 0.08f, ink);
    c.RoundRect(s * 0.34f, s * 0.2f, s * 0.6f, s * 0.34f, s * 0.04f, ink);
    c.Circle(s * 0.5f, s * 0.54f, s * 0.15f, Darker(ink, 0.15f).WithAlpha(0.0f));
    c.Ring(s * 0.5f, s * 0.54f, s * 0.17f, s * 0.06f, Night.WithAlpha(1.0f));
}
void ControlsIcon(SkinCanvas& c, float s, Color ink) {
    c.RoundRect(s * 0.08f, s * 0.3f, s * 0.92f, s * 0.74f, s * 0.2f, ink);
    // Night has an alpha of 0.92, so it is made opaque here; otherwise the ink would shine
    // through. The marks are painted over the body rather than cut out of it, so they stay dark on
    // any background.
    const Color hole = Night.WithAlpha(1.0f);
    c.Line({s * 0.24f, s * 0.52f}, {s * 0.4f, s * 0.52f}, s * 0.07f, hole);
    c.Line({s * 0.32f, s * 0.44f}, {s * 0.32f, s * 0.6f}, s * 0.07f, hole);
    c.Circle(s * 0.66f, s * 0.46f, s * 0.05f, hole);
    c.Circle(s * 0.76f, s * 0.58f, s * 0.05f, hole);
}
void GraphicsIcon(SkinCanvas& c, float s, Color ink) {
    c.RoundRectOutline(s * 0.1f, s * 0.18f, s * 0.9f, s * 0.82f, s * 0.08f, s * 0.08f, ink);
    c.Polygon({{s * 0.2f, s * 0.72f}, {s * 0.42f, s * 0.42f}, {s * 0.58f, s * 0.62f}}, ink);
    c.Polygon({{s * 0.46f, s * 0.72f}, {s * 0.66f, s * 0.46f}, {s * 0.82f, s * 0.72f}}, ink);
    c.Circle(s * 0.7f, s * 0.32f, s * 0.07f, ink);
}
void AudioIcon(SkinCanvas& c, float s, Color ink) {
    // The outline bends inwards at the two points where x is 0.3, so it is a concave polygon;
    // splitting it as if it were convex would fill the notch.
    c.Polygon({{s * 0.14f, s * 0.4f}, {s * 0.3f, s * 0.4f}, {s * 0.5f, s * 0.2f}, {s * 0.5f, s * 0.8f},
               {s * 0.3f, s * 0.6f}, {s * 0.14f, s * 0.6f}},
              ink);
    c.Line({s * 0.64f, s * 0.36f}, {s * 0.7f, s * 0.5f}, s * 0.07f, ink);
    c.Line({s * 0.7f, s * 0.5f}, {s * 0.64f, s * 0.64f}, s * 0.07f, ink);
    c.Line({s * 0.76f, s * 0.26f}, {s * 0.86f, s * 0.5f}, s * 0.07f, ink);
    c.Line({s * 0.86f, s * 0.5f}, {s * 0.76f, s * 0.74f}, s * 0.07f, ink);
}
void Check(SkinCanvas& c, float s, Color ink) {
    c.Line({s * 0.2f, s * 0.52f}, {s * 0.42f, s * 0.74f}, s * 0.14f, ink);
    c.Line({s * 0.42f, s * 0.74f}, {s * 0.82f, s * 0.28f}, s * 0.14f, ink);
}

/// A car seen from the side, nose to the right: body, cabin and two wheels in the looks' colours.
void CarSide(SkinCanvas& c, const std::string& id, Color team) {
    const float w = c.Width(), h = c.Height();
    const Color trim = team * 0.45f;
    // Heights are measured up from this line, so shadow, body, trim and wheels move together when
    // it changes. The wheels dip below it: their centre is 0.06 h above and their radius is 0.14
    // h, which puts their lowest point at 0.78 - 0.06 + 0.14 = 0.86 h.
    const float ground = h * 0.78f;
    c.RoundRect(w * 0.1f, ground - h * 0.02f, w * 0.9f, ground + h * 0.05f, h * 0.03f, Shadow);
    // Two ids have silhouettes of their own and any other id takes the last branch, so a new car
    // id is still drawn. Each body keeps about the same length, because the trim and the wheels
    // below are common to all branches.
    if (id == "nasl") {
        c.Polygon({{w * 0.08f, ground - h * 0.08f}, {w * 0.92f, ground - h * 0.06f}, {w * 0.86f, ground - h * 0.3f},
                   {w * 0.14f, ground - h * 0.34f}},
                  team);
        c.Polygon({{w * 0.3f, ground - h * 0.32f}, {w * 0.66f, ground - h * 0.3f}, {w * 0.56f, ground - h * 0.5f},
                   {w * 0.38f, ground - h * 0.5f}},
                  Palette::Glass);
    } else if (id == "brisko") {
        c.RoundRect(w * 0.1f, ground - h * 0.42f, w * 0.9f, ground - h * 0.06f, h * 0.08f, team);
        c.RoundRect(w * 0.26f, ground - h * 0.62f, w * 0.7f, ground - h * 0.38f, h * 0.06f, Palette::Glass);
    } else {
        c.RoundRect(w * 0.08f, ground - h * 0.34f, w * 0.92f, ground - h * 0.06f, h * 0.06f, team);
        c.Polygon({{w * 0.28f, ground - h * 0.32f}, {w * 0.72f, ground - h * 0.32f}, {w * 0.62f, ground - h * 0.54f},
                   {w * 0.36f, ground - h * 0.54f}},
                  Palette::Glass);
    }
    c.RoundRect(w * 0.1f, ground - h * 0.16f, w * 0.9f, ground - h * 0.1f, h * 0.02f, trim);
    // The wheels come last so that they cover the body and the trim. Their radius follows the
    // height alone, while their position follows the width, so they stay round in a picture of any
    // aspect.
    for (float x : {0.26f, 0.74f}) {
        c.Circle(w * x, ground - h * 0.06f, h * 0.14f, Palette::Tyre);
        c.Circle(w * x, ground - h * 0.06f, h * 0.07f, Palette::Rim);
    }
}

void Ball(SkinCanvas& c, bool silver) {
    const float w = c.Width(), h = c.Height();
    // The radius comes from the height, which keeps the ball round in a wide picture. With the
    // centre at 0.46 h its foot lies at 0.86 h, exactly where the shadow begins, so the two touch.
    const float r = h * 0.4f;
    c.RoundRect(w * 0.5f - r, h * 0.86f, w * 0.5f + r, h * 0.92f, h * 0.03f, Shadow);
    c.ShadedCircle(w * 0.5f, h * 0.46f, r, silver ? Palette::Steel * 1.6f : Palette::Chalk);
    const Color line = silver ? Palette::Carbon : Color{0.1f, 0.12f, 0.16f, 1.0f};
    c.Ring(w * 0.5f, h * 0.46f, r * 0.42f, r * 0.08f, line);
    c.Line({w * 0.5f - r * 0.9f, h * 0.46f}, {w * 0.5f - r * 0.42f, h * 0.46f}, r * 0.08f, line);
    c.Line({w * 0.5f + r * 0.42f, h * 0.46f}, {w * 0.5f + r * 0.9f, h * 0.46f}, r * 0.08f, line);
}

/// A rounded card of a backdrop with a gradient, for thumbnails and backgrounds.
void Backdrop(SkinCanvas& c, Color top, Color bottom, float radius) {
    c.RoundRectGradient(0, 0, c.Width(), c.Height(), radius, top, bottom);
}

/// The arena as a flat silhouette: the field's floor, the goals, the stands.
void ArenaScape(SkinCanvas& c) {
    // Painted from back to front. Both floor shapes start at the same horizon, 0.62 h, and the
    // goals straddle it from 0.5 to 0.66 h. The backdrop has radius 0 because this art fills whole
    // backgrounds and must reach into the corners.
    const float w = c.Width(), h = c.Height();
    Backdrop(c, {0.05f, 0.09f, 0.2f, 1}, {0.02f, 0.03f, 0.07f, 1}, 0);
    c.Polygon({{0, h * 0.62f}, {w, h * 0.62f}, {w, h}, {0, h}}, {0.06f, 0.2f, 0.16f, 1});
    c.Polygon({{w * 0.2f, h * 0.62f}, {w * 0.8f, h * 0.62f}, {w * 0.95f, h}, {w * 0.05f, h}}, {0.08f, 0.3f, 0.22f, 1});
    c.Line({w * 0.5f, h * 0.62f}, {w * 0.5f, h}, h * 0.01f, Palette::Chalk.WithAlpha(0.5f));
    c.RoundRect(w * 0.02f, h * 0.5f, w * 0.1f, h * 0.66f, h * 0.01f, Palette::Blue);
    c.RoundRect(w * 0.9f, h * 0.5f, w * 0.98f, h * 0.66f, h * 0.01f, Palette::Orange);
    for (int i = 0; i < 12; ++i) {
        // The half step centres each lamp in one of twelve equal columns, so the margins match at
        // both ends: the first x is w / 24 and the last is 23 * w / 24.
        const float x = w * (static_cast<float>(i) + 0.5f) / 12.0f;
        c.Circle(x, h * 0.18f, h * 0.05f, Color{0.9f, 0.95f, 1.0f, 0.12f});
    }
}

void AddDigits(Book& book, const std::string& style, float heightUnits, bool outlined) {
    // The first of each pair becomes the end of the sprite's name and the second is what gets
    // drawn, so punctuation is spelled out in names: style "big" gives "big_colon" for ":".
    static const std::vector<std::pair<std::string, std::string>> chars = {
        {"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"},
        {"8", "8"}, {"9", "9"}, {"colon", ":"}, {"plus", "+"}, {"minus", "-"}, {"dot", "."}, {"percent", "%"}};
    for (const auto& [suffix, glyph] : chars) {
        const bool narrow = suffix == "colon" || suffix == "dot";
        // All ten digits share one cell width, so replacing one digit by another does not change
        // the width of a number. At a height of 100 pixels a digit, plus or minus is 66 wide, a
        // colon or dot 34 and the percent sign 90.
        const float aspect = narrow ? 0.34f : suffix == "percent" ? 0.9f : 0.66f;
        const int h = Px(heightUnits);
        const int w = std::max(4, static_cast<int>(std::lround(static_cast<float>(h) * aspect)));
        book.Add(style + "_" + suffix, w, h, [glyph, outlined](SkinCanvas& c, Fonts& f) {
            const float cx = c.Width() * 0.5f, cy = c.Height() * 0.5f;
            const float mw = c.Width() * 0.9f, mh = c.Height() * 0.78f;
            if (outlined) {
                const float o = c.Height() * 0.045f;
                // Builds the outline from eight dark copies placed around the centre at steps of
                // 45 degrees, 4.5% of the height away. The final call paints the bright glyph over
                // them with the same size limits, so the dark rim is even on all sides.
                for (int k = 0; k < 8; ++k) {
                    const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 4.0f;
                    c.Words(f.bold, glyph, cx + std::cos(a) * o, cy + std::sin(a) * o, mw, mh,
                            Color{0.02f, 0.04f, 0.1f, 0.85f});
                }
            }
            c.Words(f.bold, glyph, cx, cy, mw, mh, Ink);
        });
    }
}

/// A banner: a wide ribbon of a colour with big words.
void AddBanner(Book& book, const std::string& name, const std::string& words, float w, float h, Color base) {
    // Below 1 to save room on the pages: a banner of 1290 by 315 units takes 968 by 236 pixels.
    constexpr float density = 0.75f;
    book.Add(name, Px(w, density), Px(h, density), [words, base](SkinCanvas& c, Fonts& f) {
        const float W = c.Width(), H = c.Height();
        c.RoundRectGradient(W * 0.02f, H * 0.18f, W * 0.98f, H * 0.82f, H * 0.12f, Lighter(base, 0.15f), Darker(base, 0.8f));
        c.RoundRectOutline(W * 0.02f, H * 0.18f, W * 0.98f, H * 0.82f, H * 0.12f, H * 0.025f, Lighter(base, 0.5f));
        c.Words(f.bold, words, W * 0.5f + H * 0.02f, H * 0.5f + H * 0.03f, W * 0.86f, H * 0.36f, Shadow);
        c.Words(f.bold, words, W * 0.5f, H * 0.5f, W * 0.86f, H * 0.36f, Ink, 0.12f);
    });
}

void AddCountBanner(Book& book, const std::string& name, const std::string& words, float w, float h) {
    constexpr float density = 0.75f;
    book.Add(name, Px(w, density), Px(h, density), [words](SkinCanvas& c, Fonts& f) {
        const float W = c.Width(), H = c.Height();
        // A disc for a number, a pill as wide as the picture for a word.
        const float r = H * 0.44f, half = std::max(r, W * 0.46f);
        // For a numeral, 416 by 448 units become 312 by 336 pixels: r is 147.8 and 0.46 W is
        // 143.5, so half equals r and the shape is a disc. For the 720 unit picture W is 540 and
        // 0.46 W is 248.4, so it stretches to a pill.
        const float x0 = W * 0.5f - half, x1 = W * 0.5f + half, y0 = H * 0.5f - r, y1 = H * 0.5f + r;
        c.RoundRect(x0, y0, x1, y1, r, Color{0.05f, 0.08f, 0.16f, 0.75f});
        c.RoundRectOutline(x0, y0, x1, y1, r, H * 0.035f, Neon);
        c.Words(f.bold, words, W * 0.5f, H * 0.5f, (x1 - x0) * 0.72f, H * 0.46f, Ink);
    });
}

/// A touch button disc: a ring and a translucent fill, with its word.
void AddTouchButton(Book& book, const std::string& name, const std::string& words, float diameter, Color accent, bool pressed) {
    const int s = Px(diameter);
    book.Add(name, s, s, [words, accent, pressed](SkinCanvas& c, Fonts& f) {
        // Disc, rim and words scale with the side of the picture, so buttons of different
        // diameters keep the same proportions. The rim is painted after the fill, and the word
        // last.
        const float S = c.Width(), r = S * 0.48f;
        // Pressed: the disc fills with a dark shade of the accent and the rim thickens.
        c.Circle(S * 0.5f, S * 0.5f, r, pressed ? (accent * 0.45f).WithAlpha(0.85f) : Night.WithAlpha(0.55f));
        c.Ring(S * 0.5f, S * 0.5f, r, S * (pressed ? 0.06f : 0.035f), accent);
        c.Words(f.bold, words, S * 0.5f, S * 0.5f, S * 0.62f, S * 0.16f, Ink);
    }, {}, accent);
}

/// Large art that only some screens show.
bool IsPicture(const std::string& name) {
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // underscore matters: "car_" catches the car pictures but not "card_normal", and "btn_" leaves
    // the "button_" faces among the chrome. Large art under a new prefix has to be listed here, or
    // it is packed with the chrome.
    for (const char* prefix : {"banner_", "mode_", "car_", "garage_", "btn_", "stick_", "boost_ring_", "vs_strip",
                               "vorbund_big", "loading_bar_fill", "lobby_background", "boot_background",
                               "loading_arena_background"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// Builds the complete list in a fixed order. Names and Build both start from it, so the names and
// the finished sprites agree in number and order. The fonts are needed already here, because
// natural labels are measured while the list is made.
Book Recipes(Fonts& fonts) {
    Book b(fonts);
    // Buttons, panels, cards and tabs: sliced.
    const std::vector<std::pair<std::string, Color>> styles = {
        {"primary", PrimaryBlue}, {"secondary", Slate}, {"confirm_yes", ConfirmGreen}, {"danger_no", DangerRed}};
    b.ButtonFace("button_round_normal", Night, true);
    b.ButtonFace("button_round_pressed", Darker(Slate), true);
    // Each style gives a pair of equal size, the pressed face using the base colour at 0.72 of its
    // brightness.
    for (const auto& [style, colour] : styles) {
        b.ButtonFace("button_" + style + "_normal", colour);
        b.ButtonFace("button_" + style + "_pressed", Darker(colour));
    }
    b.ButtonFace("button_primary_disabled", Disabled);
    b.PanelFace("header_bar", Night, PanelRim.WithAlpha(0.6f), 26.0f, 2.0f);
    b.PanelFace("panel_small", Panel, PanelRim, 24.0f, 3.0f);
    b.PanelFace("panel_big", Panel, PanelRim, 28.0f, 3.0f);
    b.PanelFace("panel_popup", Panel, Neon.WithAlpha(0.55f), 30.0f, 4.0f);
    b.PanelFace("card_normal", Card, PanelRim, 22.0f, 3.0f);
    b.PanelFace("card_selected", {0.1f, 0.36f, 0.66f, 0.96f}, Neon, 22.0f, 5.0f);
    b.PanelFace("tab_normal", Card, PanelRim, 18.0f, 2.0f);
    b.PanelFace("tab_selected", {0.1f, 0.4f, 0.72f, 0.96f}, Neon, 18.0f, 4.0f);
    b.PanelFace("loading_bar_frame", Night, PanelRim, 14.0f, 3.0f);
    // Unlike its frame, the fill has no slice borders and is drawn at its full 900 by 54 pixels.
    // The bar itself is set in by 6 pixels on each side.
    b.Add("loading_bar_fill", Px(900, 1.0f), Px(54, 1.0f), [](SkinCanvas& c, Fonts&) {
        c.RoundRectGradient(6, 6, c.Width() - 6, c.Height() - 6, 12, Lighter(PrimaryBlue, 0.3f), PrimaryBlue);
    });
    // The size is in plain pixels. Borders of 8 across and 2 down leave a middle of 8 by 2 pixels,
    // so the rounded ends keep their shape when the line is stretched.
    b.Add("divider", 24, 6, [](SkinCanvas& c, Fonts&) { c.RoundRect(0, 1, c.Width(), c.Height() - 1, 2, PanelRim); },
          {8, 2, 8, 2}, PanelRim);
    b.PanelFace("slider_track", {0.16f, 0.2f, 0.3f, 1.0f}, PanelRim.WithAlpha(0.5f), 8.0f, 1.0f);
    b.PanelFace("slider_fill", PrimaryBlue, Lighter(PrimaryBlue, 0.4f), 8.0f, 1.0f);
    b.Add("slider_handle", Px(34), Px(34), [](SkinCanvas& c, Fonts&) {
        c.ShadedCircle(c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.46f, Ink);
        c.Ring(c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.46f, 3, Neon);
    });
    for (bool on : {true, false})
        b.Add(on ? "toggle_on" : "toggle_off", 96, 48,
              [on](SkinCanvas& c, Fonts& f) {
                  const float W = c.Width(), H = c.Height();
                  // At 96 by 48 the end radius is 24 - 1 = 23, equal to the slice border, so the
                  // round ends lie within the borders. The word is at most 48 pixels wide and sits
                  // in the 50 pixel middle.
                  c.RoundRect(1, 1, W - 1, H - 1, H * 0.5f - 1, on ? ConfirmGreen : Slate);
                  c.Words(f.bold, on ? "ON" : "OFF", W * 0.5f, H * 0.5f, W * 0.5f, H * 0.42f, Ink);
              },
              {23, 23, 23, 23}, on ? ConfirmGreen : Slate);
    b.Icon("stepper_left", 40, Ink, [](SkinCanvas& c, float s, Color ink) {
        c.Circle(s * 0.5f, s * 0.5f, s * 0.48f, Slate);
        c.Polygon({{s * 0.3f, s * 0.5f}, {s * 0.62f, s * 0.28f}, {s * 0.62f, s * 0.72f}}, ink);
    });
    b.Icon("stepper_right", 40, Ink, [](SkinCanvas& c, float s, Color ink) {
        c.Circle(s * 0.5f, s * 0.5f, s * 0.48f, Slate);
        c.Polygon({{s * 0.7f, s * 0.5f}, {s * 0.38f, s * 0.28f}, {s * 0.38f, s * 0.72f}}, ink);
    });

    // Icons.
    b.Icon("icon_back_white", 44, Ink, ArrowLeft);
    b.Icon("icon_gear_white", 44, Ink, Gear);
    b.Icon("icon_pause_white", 44, Ink, PauseBars);
    b.Icon("icon_camera_white", 46, Ink, CameraIcon);
    // The neon twin reuses the shape and size of the white one, so swapping the two changes only
    // the colour.
    b.Icon("icon_camera_neon", 46, Neon, CameraIcon);
    b.Icon("icon_controls_white", 30, Ink, ControlsIcon);
    b.Icon("icon_controls_neon", 30, Neon, ControlsIcon);
    b.Icon("icon_graphics_white", 30, Ink, GraphicsIcon);
    b.Icon("icon_graphics_neon", 30, Neon, GraphicsIcon);
    b.Icon("icon_audio_white", 30, Ink, AudioIcon);
    b.Icon("icon_audio_neon", 30, Neon, AudioIcon);
    b.Icon("icon_arrow_left_white", 64, Ink, ArrowLeft);
    b.Icon("icon_arrow_right_white", 64, Ink, ArrowRight);
    b.Icon("icon_check_neon", 70, Neon, Check);

    // Words at a given size.
    const std::vector<std::tuple<std::string, std::string, float, float>> labels = {
        {"label_confirm_action", "CONFIRM ACTION", 240, 40},
        {"label_q_quit_match", "QUIT TO LOBBY?", 420, 40},
        {"label_q_quit_game", "CLOSE THE GAME?", 420, 40},
        {"label_q_reset_settings", "RESET ALL SETTINGS?", 420, 40},
        {"label_q_sub_quit", "THE MATCH WILL BE LOST", 300, 22},
        {"label_q_sub_see_you", "SEE YOU SOON", 300, 22},
        {"label_q_sub_undone", "THIS CANNOT BE UNDONE", 300, 22},
        {"label_select_mode", "SELECT MODE", 233, 51},
        {"label_1v1_vs_bot", "1V1 VS BOT", 250, 52},
        {"label_2v2_vs_bots", "2V2 VS BOTS", 250, 52},
        {"label_online", "ONLINE", 250, 52},
        {"label_free_play", "FREE PLAY", 250, 52},
        {"label_sub_1v1", "3 MIN MATCH / NEXT GOAL WINS IN OVERTIME", 370, 22},
        {"label_sub_2v2", "YOU + A BOT MATE VS 2 BOTS", 370, 22},
        {"label_sub_online", "PLAY PEOPLE / EMPTY PLACES ARE BOTS", 370, 22},
        {"label_sub_free_play", "DRIVE, BOOST AND TRAIN WITH NO CLOCK", 370, 22},
        {"label_match_loading", "MATCH LOADING", 240, 40},
        {"label_loading", "LOADING", 150, 48},
        {"label_you", "YOU", 260, 32},
        {"label_blue", "BLUE", 122, 29},
        {"label_orange", "ORANGE", 122, 29},
        {"label_cars", "CARS", 150, 38},
        {"label_balls", "BALLS", 150, 38},
        {"label_ball_01", "CLASSIC", 200, 44},
        {"label_ball_02", "SILVER", 200, 44},
        {"label_equipped", "EQUIPPED", 96, 30},
        {"label_paused", "PAUSED", 200, 65},
        {"label_final_score", "FINAL SCORE", 183, 44},
        {"label_st_waiting_host", "WAITING FOR THE HOST", 560, 44},
        {"label_set_settings", "SETTINGS", 233, 51},
        {"label_set_camera", "CAMERA", 130, 26},
        {"label_set_controls", "CONTROLS", 130, 26},
        {"label_set_graphics", "GRAPHICS", 130, 26},
        {"label_set_audio", "AUDIO", 130, 26},
        {"label_set_off", "OFF", 54, 22},
        {"label_set_30_fps", "30 FPS", 200, 26},
        {"label_set_60_fps", "60 FPS", 200, 26},
        {"label_set_120_fps", "120 FPS", 200, 26},
        {"label_set_live_preview", "LIVE PREVIEW", 180, 24},
        {"label_team_size", "TEAM SIZE", 260, 40},
        {"label_1v1", "1V1", 84, 52},
        {"label_2v2", "2V2", 88, 52},
        {"label_room_code", "ROOM CODE", 230, 52},
        {"label_enter_code", "ENTER CODE", 230, 52},
        {"label_st_bots_fill", "EMPTY PLACES PLAY AS BOTS", 560, 50},
        {"label_st_signing_in", "SIGNING IN", 560, 50},
        {"label_st_offline", "ONLINE PLAY IS OFFLINE", 560, 50},
        {"label_st_searching", "SEARCHING FOR A PLAYER", 620, 56},
        {"label_st_share_code", "SHARE THE CODE", 560, 50},
        {"label_st_connecting", "CONNECTING", 560, 50},
        {"label_st_failed", "SOMETHING WENT WRONG", 560, 50},
        {"label_st_full", "THE ROOM IS FULL", 560, 50},
        {"label_st_no_room", "NO ROOM HAS THAT CODE", 560, 50},
        {"label_st_no_players", "NO PLAYERS FOUND", 560, 50},
        {"label_st_host_left", "THE HOST LEFT", 560, 50},
        {"label_st_waiting", "WAITING FOR PLAYERS / EMPTY SEATS ARE BOTS", 680, 46},
        {"label_st_waiting_ready", "WAITING FOR PLAYERS TO BE READY", 680, 46},
        {"label_st_press_ready", "PRESS READY", 680, 46},
        {"label_st_press_start", "EVERYONE IS READY, PRESS START", 680, 46},
        {"label_room", "ROOM", 150, 62},
        {"label_bot", "BOT", 250, 46},
        {"label_player", "PLAYER", 250, 46},
        {"label_host", "HOST", 250, 46},
        {"label_not_ready", "NOT READY", 250, 30},
        {"label_tap_to_sit", "TAP TO SIT", 250, 30},
        {"label_tap_to_move", "TAP TO MOVE", 250, 30},
    };
    // Label copies the words into its closure, so this table may disappear before anything is
    // drawn.
    for (const auto& [name, words, w, h] : labels)
        b.Label(name, words, w, h);
    // Ids must consist of lowercase letters a to z, because the shift to capitals is applied
    // without a test: '2', code 50, would become control code 18. Each id gives three labels: the
    // name alone, and the name marked as the player's or a bot's.
    for (const std::string& id : Cosmetics::CarIds) {
        std::string upper = id;
        for (char& ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        b.Label("label_" + id, upper, 200, 44);
        b.Label("label_player_" + id, upper + " / YOU", 260, 32);
        b.Label("label_bot_" + id, upper + " / BOT", 260, 32);
    }
    // Settings row labels: height 22, as wide as their words.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"field_of_view", "FIELD OF VIEW"}, {"distance", "DISTANCE"}, {"height", "HEIGHT"},
        {"stiffness", "STIFFNESS"}, {"ball_cam_at_start", "BALL CAM AT START"},
        {"steering_sensitivity", "STEERING SENSITIVITY"}, {"dead_zone", "DEAD ZONE"},
        {"response_curve", "RESPONSE CURVE"}, {"steer_smoothing", "STEER SMOOTHING"},
        {"speed_steering", "SPEED STEERING"}, {"counter_steer_help", "COUNTER STEER HELP"},
        {"invert_air_pitch", "INVERT AIR PITCH"}, {"auto_gas", "AUTO GAS"}, {"left_handed", "LEFT HANDED"},
        {"button_size", "BUTTON SIZE"}, {"button_opacity", "BUTTON OPACITY"},
        {"show_touch_controls", "SHOW TOUCH CONTROLS"}, {"vibration", "VIBRATION"}, {"quality", "QUALITY"},
        {"frame_rate", "FRAME RATE"}, {"master", "MASTER"}, {"effects", "EFFECTS"}};
    // The width is estimated from the number of characters rather than measured as in
    // NaturalLabel: 14 per character plus 12, so "DEAD ZONE" with 9 characters gets 138.
    for (const auto& [field, words] : rows)
        b.Label("label_set_" + field, words, 14.0f * static_cast<float>(words.size()) + 12.0f, 22);
    // The lowercase form goes into the sprite name and the uppercase form is drawn. Only letters
    // are converted, so digits or spaces in a level name pass through unchanged, and the results
    // do not depend on how the level spells its capitals.
    for (const QualitySettings::Level& level : QualitySettings::Levels()) {
        std::string lower = level.name, upper = level.name;
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        b.Label("label_set_" + lower, upper, 200, 26);
    }
    // Button labels at their natural size.
    for (const auto& [name, words] : std::vector<std::pair<std::string, std::string>>{
             {"label_yes", "YES"}, {"label_no", "NO"}, {"label_garage", "GARAGE"}, {"label_settings", "SETTINGS"},
             {"label_play", "PLAY"}, {"label_start", "START"}, {"label_equip", "EQUIP"},
             {"label_resume", "RESUME"}, {"label_restart", "RESTART"}, {"label_quit_to_lobby", "QUIT TO LOBBY"},
             {"label_lobby", "LOBBY"}, {"label_rematch", "REMATCH"},
             {"label_set_reset_to_defaults", "RESET TO DEFAULTS"}, {"label_quick_match", "QUICK MATCH"},
             {"label_create_room", "CREATE ROOM"}, {"label_join_room", "JOIN ROOM"}, {"label_join", "JOIN"},
             {"label_cancel", "CANCEL"}, {"label_ready", "READY"}})
        b.NaturalLabel(name, words, name == "label_play" ? 40.0f : 26.0f);

    // The HUD's boxes, banners and digits.
    for (const auto& [name, team] : std::vector<std::pair<std::string, Color>>{{"hud_score_blue", Palette::Blue},
                                                                              {"hud_score_orange", Palette::Orange}})
        b.Add(name, Px(200), Px(120), [team](SkinCanvas& c, Fonts&) {
            // Insets and radii are fixed pixels, while the picture's size follows Scale. The team
            // strip is 12 pixels tall with radius 6, which makes its ends fully round.
            const float W = c.Width(), H = c.Height();
            c.RoundRect(4, 4, W - 4, H - 4, 22, Night);
            c.RoundRectOutline(4, 4, W - 4, H - 4, 22, 4, team);
            c.RoundRect(W * 0.2f, H - 22, W * 0.8f, H - 10, 6, team);
        });
    // Both clocks have the same size and fill and differ just in the rim, so switching to overtime
    // does not move the layout.
    for (bool overtime : {false, true})
        b.Add(overtime ? "hud_clock_overtime" : "hud_clock", Px(290), Px(120), [overtime](SkinCanvas& c, Fonts&) {
            const float W = c.Width(), H = c.Height();
            c.RoundRect(4, 4, W - 4, H - 4, 26, Night);
            c.RoundRectOutline(4, 4, W - 4, H - 4, 26, 4, overtime ? Gold : PanelRim);
        });
    for (const char* n : {"3", "2", "1"})
        AddCountBanner(b, std::string("banner_count_") + n, n, 416, 448);
    AddCountBanner(b, "banner_count_go", "GO!", 720, 448);
    AddBanner(b, "banner_goal_blue", "BLUE SCORES!", 1290, 315, Palette::Blue);
    AddBanner(b, "banner_goal_orange", "ORANGE SCORES!", 1290, 315, Palette::Orange);
    AddBanner(b, "banner_overtime", "OVERTIME", 903, 220.5f, Gold * 0.8f);
    AddBanner(b, "banner_victory", "VICTORY", 1290, 315, ConfirmGreen);
    AddBanner(b, "banner_defeat", "DEFEAT", 1290, 315, DangerRed);
    AddDigits(b, "big", 110, true);
    AddDigits(b, "small", 30, false);

    // The lobby's art.
    b.Add("vorbund_small", Px(304), Px(76), [](SkinCanvas& c, Fonts& f) { ShadowWords(c, f, "VORBUND", Ink, 0.8f); });
    // IsPicture lists this name, so it is packed with the pictures, whereas the small version
    // shares the chrome pages. The two colour strips leave a gap from 0.48 to 0.52 of the width,
    // centred under the word.
    b.Add("vorbund_big", Px(880, 1.0f), Px(220, 1.0f), [](SkinCanvas& c, Fonts& f) {
        c.Words(f.bold, "VORBUND", c.Width() * 0.5f + 6, c.Height() * 0.5f + 6, c.Width() * 0.92f, c.Height() * 0.6f, Shadow);
        c.Words(f.bold, "VORBUND", c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.92f, c.Height() * 0.6f, Ink, 0.15f);
        c.RoundRect(c.Width() * 0.1f, c.Height() * 0.86f, c.Width() * 0.48f, c.Height() * 0.92f, 4, Palette::Blue);
        c.RoundRect(c.Width() * 0.52f, c.Height() * 0.86f, c.Width() * 0.9f, c.Height() * 0.92f, 4, Palette::Orange);
    });
    // A quarter of the density takes a sixteenth of the page area: 2400 by 1080 units become 600
    // by 270 pixels, to be stretched on screen.
    b.Add("lobby_background", Px(2400, 0.25f), Px(1080, 0.25f), [](SkinCanvas& c, Fonts&) { ArenaScape(c); });
    b.Add("boot_background", Px(1920, 0.25f), Px(1080, 0.25f), [](SkinCanvas& c, Fonts&) {
        Backdrop(c, {0.04f, 0.07f, 0.16f, 1}, {0.01f, 0.02f, 0.05f, 1}, 0);
        c.Circle(c.Width() * 0.5f, c.Height() * 0.45f, c.Height() * 0.3f, Neon.WithAlpha(0.08f));
    });
    b.Add("loading_arena_background", Px(1920, 0.25f), Px(1080, 0.25f), [](SkinCanvas& c, Fonts&) { ArenaScape(c); });
    b.Add("vs_strip", Px(1260, 0.75f), Px(286, 0.75f), [](SkinCanvas& c, Fonts& f) {
        const float W = c.Width(), H = c.Height();
        // Both halves use the same slanted seam, from 0.53 W at the top to 0.47 W at the bottom,
        // so no gap opens between them. It crosses the exact middle, where the letters are
        // centred. Move the seam in both polygons together.
        c.Polygon({{0, H * 0.1f}, {W * 0.53f, H * 0.1f}, {W * 0.47f, H * 0.9f}, {0, H * 0.9f}}, Palette::Blue * 0.8f);
        c.Polygon({{W * 0.53f, H * 0.1f}, {W, H * 0.1f}, {W, H * 0.9f}, {W * 0.47f, H * 0.9f}}, Palette::Orange * 0.8f);
        c.Words(f.bold, "VS", W * 0.5f, H * 0.5f, W * 0.12f, H * 0.4f, Ink, 0.15f);
    });
    // The number selects the content: 0 shows the ball alone, 1 and 2 give that many cars per
    // side, and 3 is a special case with one car per side and three rings above the ball.
    const std::vector<std::tuple<std::string, Color, int>> modes = {{"mode_1v1_thumb", Palette::Blue, 1},
                                                                    {"mode_2v2_thumb", PrimaryBlue, 2},
                                                                    {"mode_online_thumb", Neon * 0.7f, 3},
                                                                    {"mode_freeplay_thumb", ConfirmGreen, 0}};
    for (const auto& [name, tone, kind] : modes)
        b.Add(name, Px(356, 1.0f), Px(200, 1.0f), [tone, kind](SkinCanvas& c, Fonts&) {
            const float W = c.Width(), H = c.Height();
            Backdrop(c, tone * 0.7f, tone * 0.25f, 18);
            c.Polygon({{W * 0.1f, H * 0.7f}, {W * 0.9f, H * 0.7f}, {W, H}, {0, H}}, Color{0.06f, 0.24f, 0.18f, 0.8f});
            c.ShadedCircle(W * 0.5f, H * 0.5f, H * 0.17f, Palette::Chalk);
            if (kind == 0) return;
            const int perSide = kind == 3 ? 1 : kind;
            for (int i = 0; i < perSide; ++i) {
                // Rows are 0.12 H apart and cars 0.1 H tall, which leaves a gap of 0.02 H: the
                // first row spans 0.56 to 0.66 and the second starts at 0.68.
                const float y = H * (0.56f + 0.12f * static_cast<float>(i));
                c.RoundRect(W * 0.12f, y, W * 0.28f, y + H * 0.1f, 6, Palette::Blue);
                c.RoundRect(W * 0.72f, y, W * 0.88f, y + H * 0.1f, 6, Palette::Orange);
            }
            if (kind == 3)
                for (int k = 0; k < 3; ++k)
                    c.Ring(W * 0.5f, H * 0.22f, H * (0.06f + 0.06f * static_cast<float>(k)), 3, Ink.WithAlpha(0.7f));
        });
    for (const std::string& id : Cosmetics::CarIds) {
        for (const char* team : {"blue", "orange"}) {
            // The conversion to std::string makes this compare characters; comparing the bare
            // pointer with a literal would compare addresses.
            const Color colour = std::string(team) == "blue" ? Palette::Blue : Palette::Orange;
            b.Add("car_" + id + "_" + team, Px(300, 1.0f), Px(180, 1.0f), [id, colour](SkinCanvas& c, Fonts&) {
                Backdrop(c, Color{0.1f, 0.14f, 0.24f, 0.9f}, Color{0.05f, 0.07f, 0.12f, 0.9f}, 14);
                CarSide(c, id, colour);
            });
        }
        // The garage version is blue only and has no backdrop, so the car stands on whatever the
        // canvas was cleared to.
        b.Add("garage_car_" + id, Px(180), Px(108), [id](SkinCanvas& c, Fonts&) { CarSide(c, id, Palette::Blue); });
    }
    b.Add("garage_ball_classic", Px(180), Px(108), [](SkinCanvas& c, Fonts&) { Ball(c, false); });
    b.Add("garage_ball_silver", Px(180), Px(108), [](SkinCanvas& c, Fonts&) { Ball(c, true); });

    // Touch controls, drawn at their on-screen size.
    const std::vector<std::tuple<std::string, std::string, float, Color>> touch = {
        {"jump", "JUMP", 230, Neon}, {"boost", "BOOST", 170, Palette::Orange}, {"drift", "DRIFT", 150, Ink},
        {"cam", "CAM", 110, Ink},    {"roll_l", "ROLL L", 130, Ink},          {"roll_r", "ROLL R", 130, Ink}};
    // The two states of a button share diameter and word, so a press changes its look without
    // moving it.
    for (const auto& [name, words, diameter, accent] : touch) {
        AddTouchButton(b, "btn_" + name + "_normal", words, diameter, accent, false);
        AddTouchButton(b, "btn_" + name + "_pressed", words, diameter, accent, true);
    }
    for (bool active : {false, true}) {
        b.Add(active ? "stick_base_active" : "stick_base_idle", Px(255), Px(255), [active](SkinCanvas& c, Fonts&) {
            const float S = c.Width();
            c.Circle(S * 0.5f, S * 0.5f, S * 0.48f, Night.WithAlpha(active ? 0.6f : 0.4f));
            c.Ring(S * 0.5f, S * 0.5f, S * 0.48f, S * 0.02f, active ? Neon : Ink.WithAlpha(0.6f));
        });
        b.Add(active ? "stick_knob_active" : "stick_knob_idle", Px(120), Px(120), [active](SkinCanvas& c, Fonts&) {
            c.ShadedCircle(c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.46f, active ? Neon : Ink);
        });
    }
    // Track and fill have the same radius and thickness, so the fill covers the track exactly. The
    // glow is thicker, 0.1 of the width against 0.07.
    for (const auto& [name, colour, width] : std::vector<std::tuple<std::string, Color, float>>{
             {"boost_ring_track", Night.WithAlpha(0.6f), 0.07f},
             {"boost_ring_fill", Palette::Orange, 0.07f},
             {"boost_ring_full_glow", Gold.WithAlpha(0.8f), 0.1f}})
        b.Add(name, Px(210), Px(210), [colour, width](SkinCanvas& c, Fonts&) {
            c.Ring(c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.49f, c.Width() * width, colour);
        });
    return b;
}
} // namespace

// Lists the sprite names without drawing or packing anything. It still loads the font, because
// making the recipes measures words.
std::vector<std::string> UiSkinArt::Names() {
    Fonts fonts;
    std::vector<std::string> out;
    for (const Recipe& r : Recipes(fonts).recipes)
        out.push_back(r.name);
    return out;
}

std::shared_ptr<UiSkin> UiSkinArt::Build() {
    Fonts fonts;
    const std::vector<Recipe> recipes = Recipes(fonts).recipes;
    // Chrome (panels, buttons, icons, words, digits) first, on as few pages as it fills, pictures after:
    // a menu then mostly draws from one page and its runs stay long.
    std::vector<AtlasPacker::Place> places(recipes.size());
    // Counts the pages used by the groups packed so far, and so is also the number of the next
    // group's first page.
    int pageCount = 0;
    for (bool pictures : {false, true}) {
        std::vector<size_t> group;
        std::vector<std::pair<int, int>> sizes;
        // Remembers which recipe each size came from, since a group holds only part of the list.
        for (size_t i = 0; i < recipes.size(); ++i)
            if (IsPicture(recipes[i].name) == pictures) {
                group.push_back(i);
                sizes.emplace_back(recipes[i].width, recipes[i].height);
            }
        int used = 0;
        // Each group is packed on its own and its page numbers start at 0. The code relies on the
        // places coming back in the order of the sizes, so that entry k belongs to recipe
        // group[k].
        const std::vector<AtlasPacker::Place> packed = AtlasPacker(PageSize).Pack(sizes, used);
        for (size_t k = 0; k < group.size(); ++k) {
            places[group[k]] = packed[k];
            // Shifts the group's pages behind those already taken: if the chrome used 2 pages,
            // page 0 of the pictures becomes page 2. The total may grow only after this loop, or
            // the shift would include the group's own pages.
            places[group[k]].page += pageCount;
        }
        pageCount += used;
    }
    std::vector<std::shared_ptr<Texture>> pages;
    for (int p = 0; p < pageCount; ++p) {
        auto page = std::make_shared<Texture>("UiSkin page " + std::to_string(p));
        page->mipmaps = true;
        page->pixels.Resize(PageSize, PageSize);
        // Each page keeps a plain white square in its first corner, which lets untextured shapes
        // be drawn from the same page as the sprites.
        SkinCanvas white(page->pixels, 0, 0, AtlasPacker::WhiteBlock, AtlasPacker::WhiteBlock);
        white.Clear(Ink);
        // The rectangle overshoots the square by 2 pixels on each side, so any softened edge falls
        // outside and the whole square is solid white.
        white.RoundRect(-2, -2, AtlasPacker::WhiteBlock + 2, AtlasPacker::WhiteBlock + 2, 0, Color::White());
        // Points at the middle of the square, as a fraction of the page, so that filtering reads
        // white neighbours on all sides. A square of 8 on a page of 1024 would give 4 / 1024.
        UiTextures::SetWhiteUv(*page, {AtlasPacker::WhiteBlock * 0.5f / PageSize, AtlasPacker::WhiteBlock * 0.5f / PageSize});
        pages.push_back(std::move(page));
    }
    auto skin = std::make_shared<UiSkin>();
    for (size_t i = 0; i < recipes.size(); ++i) {
        const Recipe& r = recipes[i];
        const AtlasPacker::Place& at = places[i];
        // Limits the sprite to one page. Shapes placed as fractions of the canvas then shrink to
        // fit instead of being cropped.
        const int w = std::min(r.width, PageSize), h = std::min(r.height, PageSize);
        SkinCanvas canvas(pages[static_cast<size_t>(at.page)]->pixels, at.x, at.y, w, h);
        // Clearing must come before drawing, which paints over it.
        canvas.Clear(r.edge);
        r.draw(canvas, fonts);
        auto sprite = std::make_shared<Sprite>();
        sprite->name = r.name;
        sprite->texture = pages[static_cast<size_t>(at.page)];
        sprite->x = at.x;
        sprite->y = at.y;
        sprite->width = w;
        sprite->height = h;
        sprite->border = r.border;
        sprite->pixelsPerUnit = UiSkin::SpriteScale;
        skin->sprites.push_back(std::move(sprite));
    }
    // Marked once, after the last sprite, because sprites of one page may be drawn at any point of
    // the loop above.
    for (const auto& page : pages)
        page->MarkChanged();
    Log::Infof("UISKIN drew {} sprites on {} pages", skin->sprites.size(), pages.size());
    return skin;
}
