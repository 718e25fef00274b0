#pragma once
#include "Engine/UI/Font.h"
#include "Engine/UI/Graphic.h"

#include <memory>
#include <string>
#include <vector>

/// Words in a font, centred both ways in the rectangle. Lines break at blanks to fit the width (or never,
/// with horizontal overflow) and at '\n'. Best fit takes the largest whole size between minSize and maxSize
/// at which every line fits the width and all lines fit the height; italic is a shear of the upright glyphs.
class Text : public Graphic {
public:
    enum class Style { Normal, Bold, Italic, BoldItalic };
    enum class Overflow { Wrap, Overflow };

    std::string text;
    std::shared_ptr<Font> font;
    /// canvas units per em
    int fontSize = 14;
    Style fontStyle = Style::Normal;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    Overflow horizontalOverflow = Overflow::Wrap;

    /// The size the text is drawn at in a rectangle of that size (best fit applied).
    int SizeFor(Vector2 rectSize) const;
    /// The width of each line at a size, wrapped to width unless overflow is on.
    std::vector<float> LineWidths(int size, float width) const;

    const Texture* MainTexture() const override;
    void Populate(const UiRect& rect, float pixelsPerUnit, std::vector<ScreenVertex>& out) override;

private:
    struct Line {
        size_t begin = 0, end = 0;
        float width = 0.0f;
    };
    void Lines(int size, float width, std::vector<Line>& out) const;
    bool Fits(int size, Vector2 rectSize) const;
    bool Bold() const { return fontStyle == Style::Bold || fontStyle == Style::BoldItalic; }
    bool Italic() const { return fontStyle == Style::Italic || fontStyle == Style::BoldItalic; }

    /// What the cached triangles were made from.
    struct Key {
        const Font* font = nullptr;
        int size = 0, style = 0, overflow = 0, baked = 0;
        UiRect rect;
        bool operator==(const Key&) const = default;
    };
    Key cachedKey;
    std::string cachedText;
    /// What the last size choice was made from: best fit tries every size, so it runs only on a change.
    struct FitKey {
        const Font* font = nullptr;
        int style = 0, overflow = 0, fontSize = 0, minSize = 0, maxSize = 0;
        bool bestFit = false;
        Vector2 rect;
        bool operator==(const FitKey&) const = default;
    };
    FitKey fitKey;
    std::string fitText;
    int fitSize = -1;
    std::vector<ScreenVertex> cached;
    mutable std::vector<Line> scratch;
};
