/*
 * Checks font size fitting, line breaking and glyph placement of Text against a made-up font with
 * even measures. With each character 0.5 em wide, a line's width is its character count times half
 * the font size, so expected values need no real font file. SizeFor and LineWidths are asked
 * directly, and Populate's vertices are measured without drawing.
 */
#include "Engine/UI/Text.h"

#include "Tests/Engine/UI/UiFixture.h"

namespace {
/// Every character 0.5 em wide, lines 1.2 em: sizes can be worked out by hand.
class EvenFont : public Font {
public:
    float AdvancePerEm(char32_t, bool) const override { return 0.5f; }
    float AscentPerEm() const override { return 0.9f; }
    // Negative because it lies below the baseline: 0.9 - (-0.3) gives the 1.2 em line.
    float DescentPerEm() const override { return -0.3f; }
    bool Glyph(char32_t c, bool, float, GlyphBox& out) override {
        // A blank still advances the line but yields no glyph to draw.
        if (c == U' ') return false;
        // The box is as wide as the advance, so the glyphs' outer edges coincide with the line's
        // width.
        out = {{0, 0}, {0.5f, 0.7f}, {0, 0}, {1, 1}};
        return true;
    }
    const Texture* GlyphTexture() const override { return nullptr; }
};

// A text, its rect and overflow mode, and the size between 8 and 64 that best fit must choose.
struct FitCase {
    const char* text;
    Vector2 rect;
    Text::Overflow overflow;
    int expected;
};
} // namespace

TEST_F(UiTest, BestFitPicksTheLargestSizeThatFits) {
    // Row one: 5 em in 100 units gives 20. Row two: 30 / 1.2 = 25. In the last row, 40 characters
    // are 20 em, so the width allows 18.5 and the height 22 / 1.2 = 18.3; whole sizes make it 18.
    const FitCase cases[] = {
        // 10 characters: width 5 em; one line of 1.2 em.
        {"ABCDEFGHIJ", {100, 100}, Text::Overflow::Wrap, 20},   // width decides
        {"ABCDEFGHIJ", {1000, 30}, Text::Overflow::Wrap, 25},   // height decides
        {"ABCDEFGHIJ", {10, 10}, Text::Overflow::Wrap, 8},      // nothing fits: the smallest
        {"AAAA BBBB", {40, 200}, Text::Overflow::Wrap, 20},     // two lines of 4 at 20
        {"AAAA BBBB", {40, 200}, Text::Overflow::Overflow, 8},  // one line of 9 never fits 40 above 8
        {"AAAA BBBB", {400, 200}, Text::Overflow::Overflow, 64}, // capped by the largest size
        // The placeholder of the 1v1 card sub-line in its 370x22 rect.
        {"3 MIN MATCH / NEXT GOAL WINS IN OVERTIME", {370, 22}, Text::Overflow::Wrap, 18},
    };
    Canvas* canvas = MakeCanvas("C", 0);
    auto font = std::make_shared<EvenFont>();
    for (const FitCase& c : cases) {
        GameObject* go = GameObject::Create(c.text);
        go->transform().SetParent(&canvas->transform(), false);
        go->AddComponent<RectTransform>()->sizeDelta = c.rect;
        auto* t = go->AddComponent<Text>();
        t->font = font;
        t->text = c.text;
        t->bestFit = true;
        // Also the answer when even this size does not fit, as in the 10x10 row.
        t->minSize = 8;
        t->maxSize = 64;
        t->horizontalOverflow = c.overflow;
        EXPECT_EQ(t->SizeFor(c.rect), c.expected) << c.text << " in " << c.rect.x << "x" << c.rect.y;
    }
}

TEST_F(UiTest, TextLinesBreakAtBlanksAndNewLinesAndCentreInTheRect) {
    Canvas* canvas = MakeCanvas("C", 0);
    GameObject* go = GameObject::Create("T");
    go->transform().SetParent(&canvas->transform(), false);
    go->AddComponent<RectTransform>()->sizeDelta = {100, 100};
    auto* t = go->AddComponent<Text>();
    t->font = std::make_shared<EvenFont>();
    t->fontSize = 10;
    t->text = "AB CD EF\nG";
    // At size 10 a character is 5 units. "AB CD EF" would need 40, over 39, so EF moves down; the
    // blank at the break counts for neither line.
    EXPECT_EQ(t->LineWidths(10, 39), (std::vector<float>{25, 10, 5})) << "AB CD | EF | G";
    EXPECT_EQ(t->LineWidths(10, 40), (std::vector<float>{40, 5})) << "a line exactly as wide fits";
    t->horizontalOverflow = Text::Overflow::Overflow;
    EXPECT_EQ(t->LineWidths(10, 40), (std::vector<float>{40, 5}));

    t->text = "AB";
    std::vector<ScreenVertex> out;
    t->Populate({-50, -50, 100, 100}, 1.0f, out);
    // Six vertices per glyph.
    ASSERT_EQ(out.size(), 12u) << "two glyphs";
    float minX = 1e9f, maxX = -1e9f;
    for (const ScreenVertex& v : out) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
    }
    // No alignment is set, so the default is what centres the line.
    EXPECT_NEAR(minX, -5.0f, 1e-4f) << "a 10-unit line centred on 0";
    EXPECT_NEAR(maxX, 5.0f, 1e-4f);
    t->fontStyle = Text::Style::Italic;
    // Emptied so that the upright vertices cannot enter the italic measurement.
    out.clear();
    t->Populate({-50, -50, 100, 100}, 1.0f, out);
    maxX = -1e9f;
    for (const ScreenVertex& v : out)
        maxX = std::max(maxX, v.position.x);
    EXPECT_GT(maxX, 5.5f) << "italic leans the tops to the right";
}
