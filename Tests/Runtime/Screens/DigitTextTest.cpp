/*
 * Checks the drawing of short strings such as clocks from digit sprites, and the fitting of a
 * panel to the screen's safe area. DigitText lays out one pooled picture per character, centred as
 * a group, and switches to a plain text object when a string cannot be drawn with sprites. The
 * tests change the string repeatedly on one object, since reuse of the pool and the switch between
 * both displays matter most.
 */
#include "Engine/UI/Text.h"
#include "Runtime/Screens/DigitText.h"
#include "Runtime/Screens/SafeAreaFit.h"
#include "Runtime/Screens/UiKit.h"
#include "Tests/Runtime/Screens/ScreensFixture.h"

class DigitTextTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // Digits 60x100 px (aspect 0.6), the colon 30x100 (0.3).
        std::vector<Fake> sprites;
        // Just these four digits exist, so a string with another character has no sprite and must
        // take the text fallback.
        for (const char* d : {"0", "1", "2", "5"})
            sprites.push_back({std::string("big_") + d, 60, 100});
        sprites.push_back({"big_colon", 30, 100});
        // A sprite of zero height, for which width / height would divide by zero.
        sprites.push_back({"zero_1", 60, 0});
        UseSkin(sprites);
        canvas = UiKit::MakeCanvas("C", 0);
        digits = DigitText::Make("clock", canvas->transform(), UiKit::Center, {}, "big", 50);
    }
    // Lists name and x position of the active pictures in pool order, which is the order of the
    // characters; pooled pictures not in use are inactive and left out.
    std::vector<std::pair<std::string, float>> Shown() const {
        std::vector<std::pair<std::string, float>> out;
        for (const auto& h : digits->Pool())
            if (h && h->gameObject().ActiveSelf()) out.emplace_back(h->sprite->name, h->Rect()->anchoredPosition.x);
        return out;
    }
    Canvas* canvas = nullptr;
    DigitText* digits = nullptr;
};

TEST_F(DigitTextTest, AClockUsesOneCentredSpritePerCharacterAndReusesThePool) {
    digits->Set("12:05");
    // Widths at height 50: 30, 30, 15, 30, 30; spacing -2: total 127; first digit starts at -63.5.
    const std::vector<std::pair<std::string, float>> expected = {
        {"big_1", -48.5f}, {"big_2", -20.5f}, {"big_colon", 0.0f}, {"big_0", 20.5f}, {"big_5", 48.5f}};
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), expected.size());
    // Positions are centres: the first is -63.5 + 15 = -48.5. The next picture starts at -63.5 +
    // 30 - 2 = -35.5, so its centre is -20.5, and the colon lands on 0.
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, expected[i].first);
        EXPECT_NEAR(shown[i].second, expected[i].second, 1e-4f) << shown[i].first;
    }
    EXPECT_EQ(digits->Value(), "12:05");
    const int children = digits->transform().ChildCount();
    digits->Set("12:05");
    digits->Set("1");
    digits->Set("21:50");
    EXPECT_EQ(digits->transform().ChildCount(), children) << "no new pictures for shorter strings";
    EXPECT_EQ(digits->Pool().size(), 5u);
    digits->Set("");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(digits->Pool().size(), 5u) << "the pool never shrinks";
}

TEST_F(DigitTextTest, AnUndrawableCharacterShowsTheWholeStringAsText) {
    // Sprites are shown first so that the next string has something to hide; its 1 could be drawn,
    // but the A cannot.
    digits->Set("12");
    digits->Set("A1");
    EXPECT_TRUE(Shown().empty()) << "never half sprites and half text";
    Text* t = digits->Fallback();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->gameObject().ActiveSelf());
    EXPECT_EQ(t->text, "A1");
    EXPECT_EQ(t->fontSize, 40) << "round(0.8 x 50)";
    EXPECT_EQ(t->horizontalOverflow, Text::Overflow::Overflow);
    digits->Set("21");
    EXPECT_FALSE(t->gameObject().ActiveSelf());
    // An empty string needs neither display, so the fallback stays hidden.
    digits->Set("");
    EXPECT_FALSE(t->gameObject().ActiveSelf());

    // Halves round to even: height 55 gives 44, 52.5 gives 42.
    DigitText* odd = DigitText::Make("odd", canvas->transform(), UiKit::Center, {}, "small", 52.5f);
    odd->Set("?");
    EXPECT_EQ(odd->Fallback()->fontSize, 42);
}

TEST_F(DigitTextTest, LongOrFlatInputNeverGrowsThePoolOrBreaksTheLayout) {
    // Every character here has a sprite, so it is the length alone that forces the text.
    digits->Set(std::string(200, '1'));
    EXPECT_TRUE(digits->Pool().empty()) << "a string past the cap shows as text";
    EXPECT_EQ(digits->Fallback()->text, std::string(200, '1'));
    // A sprite without height gets no width instead of an endless one.
    DigitText* flat = DigitText::Make("flat", canvas->transform(), UiKit::Center, {}, "zero", 50);
    flat->Set("11");
    ASSERT_EQ(flat->Pool().size(), 2u);
    for (const auto& h : flat->Pool()) {
        EXPECT_TRUE(std::isfinite(h->Rect()->anchoredPosition.x));
        EXPECT_EQ(h->Rect()->sizeDelta.x, 0.0f);
    }
}

TEST_F(ScreensTest, SafeAreaFitAnchorsToTheSafeAreaAndRefitsOnlyOnChange) {
    Canvas* canvas = UiKit::MakeCanvas("C", 0);
    RectTransform* safe = UiKit::SafeArea(canvas->transform());
    EXPECT_EQ(safe->anchorMin, (Vector2{0, 0}));
    EXPECT_EQ(safe->anchorMax, (Vector2{1, 1}));
    Frames(1); // Start
    // The insets match a 1920 x 1080 screen: left 96 / 1920 = 0.05, right 1 - 192 / 1920 = 0.9,
    // top 1 - 54 / 1080 = 0.95.
    Display::SetSafeAreaInsets(96, 0, 192, 54);
    safe->anchorMin = {0.3f, 0.3f}; // a stray write stays until the area changes
    Frames(1);
    EXPECT_NEAR(safe->anchorMin.x, 0.05f, 1e-6f);
    EXPECT_NEAR(safe->anchorMax.x, 0.9f, 1e-6f);
    EXPECT_NEAR(safe->anchorMax.y, 0.95f, 1e-6f);
    // The same stray write again, this time with unchanged insets: it must survive the frame.
    safe->anchorMin = {0.3f, 0.3f};
    Frames(1);
    EXPECT_EQ(safe->anchorMin, (Vector2{0.3f, 0.3f})) << "no change, no fit";

    Display::SetSafeAreaInsets(0, 0, 0, 0);
    Display::SetSize(0, 0);
    // Fit is called directly, so the check does not depend on a frame noticing the new size.
    safe->gameObject().GetComponent<SafeAreaFit>()->Fit();
    EXPECT_EQ(safe->anchorMin, (Vector2{0, 0}));
    EXPECT_EQ(safe->anchorMax, (Vector2{0, 0})) << "no division by zero on a 0x0 screen";
}
