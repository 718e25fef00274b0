/*
 * Builds small canvases and images in a test scene and checks the triangles that UiRenderer and
 * UiImage::Populate hand out. The first test goes through the renderer, where a new Build replaces
 * the vertices of the one before, so each check belongs to the latest pass built. The second calls
 * Populate directly with a rectangle and an output vector, and reuses one image whose settings
 * carry over from step to step. A plain quad is six vertices, which is where the expected counts
 * come from.
 */
#include "Engine/Render/Camera.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/UiRenderer.h"
#include "Tests/Engine/UI/UiFixture.h"

#include <cmath>

namespace {
/// The area of the triangles, in the units they were made in.
float Area(const std::vector<ScreenVertex>& v) {
    float a = 0;
    // Three vertices make one triangle, and i + 2 < size() keeps an empty list at area 0. Half the
    // cross product of two edges is the area, and fabs makes the winding irrelevant. Overlapping
    // triangles count twice, so a wrong overlap shows up as too much area.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const Vector2 p = v[i].position, q = v[i + 1].position, r = v[i + 2].position;
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}
} // namespace

TEST_F(UiTest, CanvasesDrawInOrderWithGroupAlphaAndBackdropsApart) {
    Canvas* top = MakeCanvas("TOP", 20);
    Canvas* bottom = MakeCanvas("BOTTOM", 0);
    UiImage* a = Box("a", top->transform(), {}, {10, 10});
    a->color = {1, 0, 0, 1};
    UiImage* b = Box("b", bottom->transform(), {}, {10, 10});
    b->color = {0, 1, 0, 1};
    top->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
    Canvas* back = MakeCanvas("LOBBY_BACKGROUND", 0);
    Box("backdrop", back->transform(), {}, {10, 10})->color = {0, 0, 1, 1};
    back->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    // A canvas needs the camera render mode and a live camera to count as a backdrop; the end of
    // this test takes only the camera away.
    back->worldCamera = GameObject::Create("cam")->AddComponent<Camera>();

    UiRenderer ui;
    ui.Build(UiRenderer::Pass::Overlay, 1920, 1080);
    ASSERT_EQ(ui.Vertices().size(), 12u) << "the backdrop canvas is not in the overlay pass";
    EXPECT_EQ(ui.Vertices()[0].color, (Color{0, 1, 0, 1})) << "the lower order first";
    EXPECT_EQ(ui.Vertices()[6].color, (Color{1, 0, 0, 0.5f})) << "the group's alpha";
    EXPECT_EQ(ui.Batches().size(), 1u) << "plain quads share one run";
    // Pixels from the top-left: the 10-unit box at the centre of a 1080-high screen.
    EXPECT_NEAR(ui.Vertices()[0].position.y, 545.0f, 1e-3f);

    ui.Build(UiRenderer::Pass::Backdrop, 1920, 1080);
    ASSERT_EQ(ui.Vertices().size(), 6u);
    EXPECT_EQ(ui.Vertices()[0].color, (Color{0, 0, 1, 1}));
    // The render mode stays as it was, so the missing camera alone has to move the canvas from the
    // backdrop pass to the overlay pass.
    GameObject::Destroy(&back->worldCamera->gameObject());
    Frames(1);
    ui.Build(UiRenderer::Pass::Backdrop, 1920, 1080);
    EXPECT_TRUE(ui.Vertices().empty()) << "without its camera it is an overlay";
    bottom->SetEnabled(false);
    ui.Build(UiRenderer::Pass::Overlay, 1920, 1080);
    EXPECT_EQ(ui.Vertices().size(), 12u) << "top and the former backdrop";
}

TEST_F(UiTest, ImagesSliceFillAndKeepTheirAspect) {
    auto page = std::make_shared<Texture>("page");
    page->pixels.Resize(100, 100);
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = page;
    sprite->width = 60;
    sprite->height = 30;
    sprite->border = {15, 15, 15, 15};
    Canvas* canvas = MakeCanvas("C", 0);
    UiImage* img = Box("img", canvas->transform(), {}, {});
    img->sprite = sprite;
    std::vector<ScreenVertex> out;

    // Sliced: 9 quads; the 10-unit border (15 px at 1.5) holds its size, shrunk where the rect is smaller.
    img->type = UiImage::Type::Sliced;
    img->Populate({0, 0, 100, 40}, 1, out);
    ASSERT_EQ(out.size(), 54u);
    EXPECT_NEAR(out[1].position.x, 10.0f, 1e-4f) << "left column ends at the border";
    out.clear();
    img->Populate({0, 0, 100, 10}, 1, out);
    EXPECT_NEAR(out[2].position.y, 5.0f, 1e-4f) << "two 10-unit borders in 10 units: halved";

    // Simple with preserve-aspect: a 2:1 sprite in a square sits centred at full width.
    img->type = UiImage::Type::Simple;
    img->preserveAspect = true;
    out.clear();
    // Width 100 at 2:1 gives a height of 50, and (100 - 50) / 2 = 25 is the gap on either side.
    img->Populate({0, 0, 100, 100}, 1, out);
    EXPECT_NEAR(Area(out), 100 * 50, 1e-2f);
    EXPECT_NEAR(out[0].position.y, 25.0f, 1e-4f);

    // Filled: horizontal from the left, radial from the top clockwise.
    img->type = UiImage::Type::Filled;
    img->preserveAspect = false;
    // The shares suit both methods because in a square each 45 degrees of sweep covers an eighth
    // of the area: 0.125 is a triangle of 40 x 40 / 2 = 800 out of 6400. An amount between those
    // steps would not give the same share radially.
    const std::pair<float, float> fills[] = {{0.0f, 0}, {0.125f, 0.125f}, {0.25f, 0.25f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    for (const auto& [amount, share] : fills) {
        img->fillAmount = amount;
        img->fillMethod = UiImage::FillMethod::Horizontal;
        out.clear();
        img->Populate({0, 0, 80, 80}, 1, out);
        EXPECT_NEAR(Area(out), 6400 * share, 1e-1f) << "horizontal " << amount;
        img->fillMethod = UiImage::FillMethod::Radial360;
        out.clear();
        img->Populate({0, 0, 80, 80}, 1, out);
        EXPECT_NEAR(Area(out), 6400 * share, 1e-1f) << "radial " << amount;
    }
    // The loop left Radial360 set, so this quarter is the wedge from the top round to the right,
    // with x from 40 to 80.
    img->fillAmount = 0.25f;
    out.clear();
    img->Populate({0, 0, 80, 80}, 1, out);
    for (const ScreenVertex& v : out)
        EXPECT_GE(v.position.x, 40.0f - 1e-3f) << "the first quarter lies right of the top";
}
