/*
 * Lays out rects on a display of known size and compares the outcome with numbers worked out by
 * hand. Placement().ScreenRect() gives screen pixels, while Size() gives canvas units; the two
 * agree only while the canvas scale is 1, as at the fixture's 1920x1080. The tests change the
 * display size and read the rects straight away, without running a frame, so layout must follow
 * the current size on demand. The last test looks up objects by path instead.
 */
#include "Tests/Engine/UI/UiFixture.h"

namespace {
// One row of the layout table: the values given to a child rect and the screen rect they must
// produce. Rows are filled by position, so the order of the fields matters.
struct LayoutCase {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    Vector3 scale;
    /// expected screen rectangle (pixels from the bottom-left) on a 1920x1080 display
    UiRect screen;
};
} // namespace

// The parent is a 400x200 rect at canvas (100, 50), pivot at its centre: screen x 860..1260, y 490..690.
TEST_F(UiTest, LayoutTableAnchorsPivotsStretchAndScaleAboutThePivot) {
    // The top-left row: the parent's corner is (860, 690), plus (88, -80) puts the pivot at (948,
    // 610), and half of 76 off each way gives (910, 572). The stretched row: the width is the
    // anchor span plus the delta, 400 - 28 = 372, while the height has no span and is just 136.
    // The left pivot row: doubling 100x40 keeps x at 860 and grows y both ways from 590, to 550.
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {1, 1, 1}, {1010, 570, 100, 40}},
        {"offset from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {100, 40}, {1, 1, 1},
         {1040, 550, 100, 40}},
        {"top-left anchor", {0, 1}, {0, 1}, {0.5f, 0.5f}, {88, -80}, {76, 76}, {1, 1, 1}, {910, 572, 76, 76}},
        {"pivot at the left edge", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {120, 54}, {1, 1, 1}, {860, 563, 120, 54}},
        {"stretch over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {1, 1, 1}, {860, 490, 400, 200}},
        {"stretch with a size offset", {0, 1}, {1, 1}, {0.5f, 0.5f}, {0, -82}, {-28, 136}, {1, 1, 1},
         {874, 540, 372, 136}},
        {"scaled about a centre pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {0.5f, 0.5f, 1},
         {1035, 580, 50, 20}},
        {"scaled about a left pivot", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {100, 40}, {2, 2, 1},
         {860, 550, 200, 80}},
    };
    Canvas* canvas = MakeCanvas("C", 0);
    UiImage* parent = Box("P", canvas->transform(), {100, 50}, {400, 200});
    for (const LayoutCase& c : cases) {
        // Starts with no offset or size; the row's values replace these below. Earlier children
        // stay under the parent, as siblings do not affect each other's layout.
        UiImage* child = Box(c.what, parent->transform(), {}, {});
        RectTransform* r = child->Rect();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->anchoredPosition = c.position;
        r->sizeDelta = c.sizeDelta;
        child->transform().SetLocalScale(c.scale);
        const UiRect got = r->Placement().ScreenRect();
        EXPECT_NEAR(got.x, c.screen.x, 1e-3f) << c.what;
        EXPECT_NEAR(got.y, c.screen.y, 1e-3f) << c.what;
        EXPECT_NEAR(got.width, c.screen.width, 1e-3f) << c.what;
        EXPECT_NEAR(got.height, c.screen.height, 1e-3f) << c.what;
    }
}

TEST_F(UiTest, TheCanvasIsTheScreenOverItsHeightScaleAndFollowsAResize) {
    Canvas* canvas = MakeCanvas("C", 0);
    auto* rect = canvas->gameObject().GetComponent<RectTransform>();
    Display::SetSize(2400, 1080);
    EXPECT_NEAR(rect->Size().x, 2400.0f, 1e-3f);
    EXPECT_NEAR(rect->Size().y, 1080.0f, 1e-3f);
    // The scale is 720/1080 = 2/3, and 1280 / (2/3) = 1920 canvas units.
    Display::SetSize(1280, 720);
    EXPECT_NEAR(rect->Size().x, 1920.0f, 1e-3f) << "scale 720/1080 on a 16:9 screen";
    EXPECT_NEAR(rect->Size().y, 1080.0f, 1e-3f);
    UiImage* corner = Box("corner", canvas->transform(), {}, {10, 10});
    // With a zero offset, the box's centre lies right on the corner, half of it off the screen.
    corner->Rect()->SetAnchor({1, 1});
    const UiRect px = corner->Rect()->Placement().ScreenRect();
    EXPECT_NEAR(px.x + px.width * 0.5f, 1280.0f, 1e-3f) << "the top-right anchor is the screen's corner";
    EXPECT_NEAR(px.width, 10.0f * 720.0f / 1080.0f, 1e-3f);
    // A height scale of 0 would turn a division by it into infinity or NaN, which is what the
    // finite check catches.
    Display::SetSize(0, 0);
    const UiRect none = corner->Rect()->Placement().ScreenRect();
    EXPECT_TRUE(std::isfinite(none.x) && std::isfinite(none.width)) << "a screen of no size lays out finitely";
}

TEST_F(UiTest, AnEnvelopeFitterCoversItsParentAndCrops) {
    Canvas* canvas = MakeCanvas("C", 0);
    UiImage* bg = Box("bg", canvas->transform(), {}, {});
    auto* fitter = bg->gameObject().AddComponent<AspectRatioFitter>();
    // No mode is set, so covering the parent is the fitter's default. The ratio is about 2.22,
    // against 1.78 for 1920x1080: height 1080 times 2.22 gives width 2400.
    fitter->aspectRatio = 2400.0f / 1080.0f;
    Display::SetSize(1920, 1080); // 16:9 is narrower than the picture: full height, wider than the screen
    Vector2 s = bg->Rect()->Size();
    EXPECT_NEAR(s.y, 1080.0f, 1e-2f);
    EXPECT_NEAR(s.x, 2400.0f, 1e-2f);
    Display::SetSize(2400, 900); // wider than the picture: full width, taller than the screen
    s = bg->Rect()->Size();
    // The scale is 900/1080, so the canvas is 2880 units wide. Divided by the ratio this gives a
    // height of 1296, more than the canvas's 1080.
    const float canvasWidth = 2400.0f * 1080.0f / 900.0f;
    EXPECT_NEAR(s.x, canvasWidth, 1e-1f);
    EXPECT_NEAR(s.y, canvasWidth / fitter->aspectRatio, 1e-1f);
}

TEST_F(UiTest, FindPathWalksNamesLevelByLevelThroughRepeatedNames) {
    Canvas* canvas = MakeCanvas("ROOT", 0);
    // Only the second of the twins has a "label", so a search that settles on the first match
    // would find nothing.
    UiImage* a1 = Box("CENTRE", canvas->transform(), {}, {});
    UiImage* a2 = Box("CENTRE", canvas->transform(), {}, {});
    Box("placeholder", a1->transform(), {}, {});
    UiImage* wanted = Box("label", a2->transform(), {}, {});
    Box("label", canvas->transform(), {}, {}); // same name, wrong level
    EXPECT_EQ(GameObject::FindPath("ROOT/CENTRE/label"), &wanted->gameObject()) << "the second CENTRE has it";
    // Here the path starts at the transform's children, whereas GameObject::FindPath begins with
    // the name of the root itself.
    EXPECT_EQ(canvas->transform().FindPath("CENTRE/label"), &wanted->transform());
    EXPECT_EQ(canvas->transform().FindPath("label/CENTRE"), nullptr);
    EXPECT_EQ(GameObject::FindPath("ROOT/CENTRE/missing"), nullptr);
    wanted->gameObject().SetActive(false);
    EXPECT_EQ(GameObject::FindPath("ROOT/CENTRE/label"), nullptr) << "active objects only";
}
