/*
 * Checks how UiKit turns sprite names into widgets: which art a name finds, what stands in when
 * there is none, and how labels, buttons, cards and banners are then sized, coloured and animated.
 * UseSkin decides which art a test can find; the widgets are built on a canvas and read back
 * through their components. Words and WordsShown look at the text that takes the place of missing
 * art. The press and tap checks send pointer input through the event system, so they need a canvas
 * and a frame.
 */
#include "Engine/UI/Button.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Text.h"
#include "Runtime/Screens/UiKit.h"
#include "Tests/Runtime/Screens/ScreensFixture.h"

#include <cmath>

namespace {
// Null when the "placeholder" child was never made or has no Text, so a test may only dereference
// the result where the words are known to exist.
Text* Words(const UiImage& img) {
    Transform* t = img.transform().FindPath("placeholder");
    return t ? t->gameObject().GetComponent<Text>() : nullptr;
}
// The child stays once it is made and is merely switched off when art is found, so its active flag
// has to be checked as well as its existence.
bool WordsShown(const UiImage& img) {
    Text* t = Words(img);
    return t && t->gameObject().ActiveSelf();
}
} // namespace

TEST_F(ScreensTest, WordsForSpriteNames) {
    // A leading label, hud or banner goes, but button and card stay; the state "normal" goes
    // wherever it stands. Word does not split at the bar: "card_normal|panel_small" becomes
    // "CARD|PANEL SMALL".
    const std::pair<const char*, const char*> cases[] = {
        {"label_set_dead_zone", "DEAD ZONE"},   {"hud_clock_overtime", "CLOCK OVERTIME"},
        {"label_q_quit_game", "Q QUIT GAME"},   {"button_round_normal", "BUTTON ROUND"},
        {"banner_count_go", "COUNT GO"},        {"label_q_quit_match", "Q QUIT MATCH"},
        {"card_normal|panel_small", "CARD|PANEL SMALL"},
    };
    for (const auto& [sprite, words] : cases)
        EXPECT_EQ(UiKit::Word(sprite), words) << sprite;
}

TEST_F(ScreensTest, SkinLookUpsReportEachMissingNameOnceAndTheLaterDuplicateWins) {
    UseSkin({{"tab_selected", 10, 10}, {"dup", 10, 10}, {"dup", 20, 20}});
    LogCapture log;
    // Names are tried from left to right, so the miss on card_selected comes before the hit. The
    // second look-up repeats that miss and must not add a line.
    EXPECT_EQ(UiKit::Find("card_selected|tab_selected")->name, "tab_selected");
    EXPECT_EQ(UiKit::Find("card_selected|tab_selected")->name, "tab_selected");
    EXPECT_EQ(MissingLines(log, "card_selected"), 1);
    EXPECT_EQ(UiSkin::Get("dup")->width, 20);
    EXPECT_EQ(UiKit::Find("nothing|none"), nullptr);
    EXPECT_EQ(MissingLines(log, "none"), 1);
    // Forgets which names were reported. The log capture keeps its first line, so the next miss
    // brings the count from 1 to 2.
    UiSkin::ResetStatics();
    UiKit::Find("card_selected|tab_selected");
    EXPECT_EQ(MissingLines(log, "card_selected"), 2) << "a new run reports again";
}

TEST_F(ScreensTest, WithoutASkinNothingIsFoundAndNothingIsLogged) {
    // UseSkin is not called here. With no skin at all a miss stays silent, unlike a name that a
    // loaded skin lacks.
    LogCapture log;
    EXPECT_EQ(UiSkin::Instance(), nullptr);
    EXPECT_EQ(UiKit::Find("header_bar|panel_small"), nullptr);
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_EQ(UiSkin::SizeOf(nullptr), Vector2{});
}

TEST_F(ScreensTest, SetSpriteSwitchesBetweenArtAndPlaceholderWords) {
    // The fourth number is the border: 12 lets the art be sliced, 0 does not.
    UseSkin({{"bordered", 90, 60, 12}, {"plain", 90, 60, 0}});
    Canvas* canvas = UiKit::MakeCanvas("C", 0);
    UiImage* img = UiKit::Picture("missing_thing", canvas->transform(), UiKit::Center, {}, {200, 100}, true, std::nullopt);
    EXPECT_EQ(img->gameObject().Name(), "missing_thing");
    EXPECT_EQ(img->sprite, nullptr);
    EXPECT_EQ(img->color, UiKit::PlaceholderPanel);
    ASSERT_TRUE(WordsShown(*img));
    EXPECT_EQ(Words(*img)->text, "MISSING THING");
    EXPECT_EQ(Words(*img)->fontStyle, Text::Style::BoldItalic);
    EXPECT_FALSE(Words(*img)->raycastTarget);

    struct Case {
        const char* sprite;
        bool sliced;
        UiImage::Type type;
        bool preserve;
    };
    // Slicing needs both the request and a border. Without a border the art is simply stretched;
    // where slicing is not asked for, the aspect is kept instead.
    const Case found[] = {{"bordered", true, UiImage::Type::Sliced, false},
                          {"plain", true, UiImage::Type::Simple, false},
                          {"bordered", false, UiImage::Type::Simple, true}};
    // One image passes through all the cases, so each SetSprite must overwrite the type, aspect
    // and colour left by the one before.
    for (const Case& c : found) {
        UiKit::SetSprite(*img, c.sprite, c.sliced, std::nullopt);
        EXPECT_EQ(img->type, c.type) << c.sprite << c.sliced;
        EXPECT_EQ(img->preserveAspect, c.preserve) << c.sprite << c.sliced;
        EXPECT_EQ(img->color, Color::White());
        EXPECT_FALSE(WordsShown(*img)) << "found art hides the words";
    }
    UiKit::SetSprite(*img, "other_missing|also_missing", true, std::nullopt);
    EXPECT_TRUE(WordsShown(*img));
    EXPECT_EQ(Words(*img)->text, "OTHER MISSING") << "words of the first name";
    // Words given by the caller replace those made from the name; a single space leaves the
    // placeholder panel blank.
    UiKit::SetSprite(*img, "gone", true, " ");
    EXPECT_EQ(Words(*img)->text, " ");
    EXPECT_EQ(img->transform().ChildCount(), 1) << "one words child, reused";
}

TEST_F(ScreensTest, ButtonLabelsShrinkToFitAndFallBackToWords) {
    // Art 1.5 px per unit: a 300x60 px label is 200x40 units.
    UseSkin({{"button_primary_normal", 60, 60, 20}, {"button_primary_pressed", 60, 60, 20},
             {"label_big", 900, 150}, {"label_small", 150, 30}});
    Canvas* canvas = UiKit::MakeCanvas("C", 0);
    struct Case {
        const char* label;
        Vector2 button;
        Vector2 labelSize;
    };
    // The label must fit a box of 0.78 of the button's width and 0.62 of its height. label_big is
    // 600x100 units: on 400x100 the box is 312x62, the factors are 0.52 and 0.62, and the smaller
    // gives 312x52. label_small already fits and is not enlarged.
    const Case cases[] = {
        {"label_small", {400, 100}, {100, 20}},                     // smaller: natural size
        {"label_big", {400, 100}, {312, 52}},                       // width decides: 0.78*400/600
        {"label_big", {1000, 100}, {372, 62}},                      // height decides: 0.62*100/100
        {"label_missing", {400, 100}, {312, 62}},                   // words on a clear panel
    };
    for (const Case& c : cases) {
        Button* b = UiKit::Button("primary", c.label, canvas->transform(), UiKit::Center, {}, c.button, {});
        EXPECT_EQ(b->gameObject().Name(), std::string("BTN ") + c.label);
        EXPECT_EQ(b->transition, Selectable::Transition::SpriteSwap);
        EXPECT_FALSE(b->navigation);
        Transform* label = b->transform().FindPath(c.label);
        ASSERT_NE(label, nullptr) << c.label;
        const Vector2 size = label->gameObject().GetComponent<RectTransform>()->sizeDelta;
        EXPECT_NEAR(size.x, c.labelSize.x, 1e-3f) << c.label << " on " << c.button.x;
        EXPECT_NEAR(size.y, c.labelSize.y, 1e-3f) << c.label << " on " << c.button.x;
    }
    // Sprite swap: the pressed art shows while a finger holds the button, and only then.
    Button* held = UiKit::Button("primary", "label_small", canvas->transform(), UiKit::Center, {0, 400}, {400, 100}, {});
    auto* face = held->gameObject().GetComponent<UiImage>();
    Pointer(0, PointerPhase::Down, {0, 400});
    Frames(1);
    ASSERT_NE(face->overrideSprite, nullptr);
    EXPECT_EQ(face->overrideSprite->name, "button_primary_pressed");
    Pointer(0, PointerPhase::Up, {0, 400});
    Frames(1);
    EXPECT_EQ(face->overrideSprite, nullptr);
    Transform* words = canvas->transform().FindPath("BTN label_missing/label_missing");
    EXPECT_EQ(words->gameObject().GetComponent<UiImage>()->color, Color::Clear());

    // Now the button's own face is missing too. The words sit on the button itself, and with no
    // pressed art to swap it falls back to tinting.
    UseSkin({});
    Button* plain = UiKit::Button("primary", "label_play", canvas->transform(), UiKit::Center, {}, {400, 100}, {});
    EXPECT_EQ(plain->transform().FindPath("label_play"), nullptr) << "no art at all: no label child";
    EXPECT_EQ(Words(*plain->gameObject().GetComponent<UiImage>())->text, "PLAY");
    EXPECT_EQ(plain->transition, Selectable::Transition::ColorTint);
}

TEST_F(ScreensTest, TheKitsFallBacksWithoutASkin) {
    Canvas* canvas = UiKit::MakeCanvas("MENUS", 10);
    EXPECT_NE(EventSystem::Current(), nullptr) << "the first canvas brings the event system";
    EXPECT_EQ(EventSystem::Current()->gameObject().Name(), "EventSystem");
    RectTransform* safe = UiKit::SafeArea(canvas->transform());
    int backs = 0;
    Button* back = UiKit::Header(safe->transform(), "label_select_mode", {233, 51}, [&] { ++backs; });
    EXPECT_EQ(back->gameObject().Name(), "BTN BACK");
    EXPECT_EQ(Words(*back->gameObject().GetComponent<UiImage>())->text, "<");
    ASSERT_NE(GameObject::FindPath("MENUS/SAFE_AREA/header_bar/label_select_mode"), nullptr);
    // The bar gets blank words, or its own sprite name would show behind the title.
    EXPECT_EQ(Words(*GameObject::FindPath("MENUS/SAFE_AREA/header_bar")->GetComponent<UiImage>())->text, " ");

    UiImage* card = UiKit::Card(safe->transform(), UiKit::Center, {0, -200}, {400, 480}, {});
    EXPECT_EQ(card->gameObject().Name(), "card_normal|panel_small");
    UiKit::Select(*card, true);
    EXPECT_EQ(card->color, UiKit::SelectedCard);
    UiKit::Select(*card, false);
    EXPECT_EQ(card->color, UiKit::PlaceholderPanel);

    // The header's back button works through a real tap at its place.
    TapAt({-960 + 88, 540 - 80});
    EXPECT_EQ(backs, 1);
}

TEST_F(ScreensTest, PopScalesAndFadesABanner) {
    // The banner lives 2 s and fades over the last 0.5 s, so at 1.75 alpha is 0.25/0.5 = 0.5.
    // Scale climbs from 0.5 to 1.12 by 0.12 s, passing 0.81 halfway, then settles at 1 by 0.2 s.
    const struct {
        float t, scale, alpha;
    } cases[] = {{0, 0.5f, 0}, {0.06f, 0.81f, 0.75f}, {0.12f, 1.12f, 1}, {0.16f, 1.06f, 1}, {0.2f, 1, 1},
                 {1.5f, 1, 1}, {1.75f, 1, 0.5f},   {2.0f, 1, 0}};
    Canvas* canvas = UiKit::MakeCanvas("C", 0);
    RectTransform* r = UiKit::Rect("BANNER", canvas->transform(), UiKit::Center, {}, {});
    auto* g = r->gameObject().AddComponent<CanvasGroup>();
    for (const auto& c : cases) {
        UiKit::Pop(r, g, c.t, 2.0f, 0.5f);
        EXPECT_NEAR(r->transform().LocalScale().x, c.scale, 1e-4f) << c.t;
        EXPECT_NEAR(g->alpha, c.alpha, 1e-4f) << c.t;
    }
}
