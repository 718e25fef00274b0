// Pictures drawn by the real GL device.
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/DebugText.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/SceneRenderer.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Presentation/CarLook.h"
#include "Tests/Engine/Render/ScreenFixture.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace {
constexpr Color Green{0, 1, 0, 1}, Red{1, 0, 0, 1}, Blue{0, 0, 1, 1};
} // namespace

TEST_F(Screen, ACubeShowsItsNearFaceWhereTheCameraProjectsIt) {
    SceneManager::CreateScene("Test");
    GameObject* camGo = GameObject::Create("cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->backgroundColor = Color::Black();
    // Near face green, far face red: a wrong winding would cull the near face and show the red inside.
    MeshBuilder mb;
    mb.Box({}, {1, 1, 1}, Blue);
    auto mesh = mb.Build("cube");
    // The normals pick out whole faces: the camera looks along +z, so the face with normal -z is
    // the near one. The four side faces keep their blue.
    for (Vertex& v : mesh->vertices)
        if (v.normal.z < -0.5f)
            v.color = Green;
        else if (v.normal.z > 0.5f)
            v.color = Red;
    mesh->MarkChanged();
    GameObject* cube = GameObject::Create("cube");
    // Off centre both ways, so that a mirrored or upside-down picture puts the cube somewhere else
    // and the black checks below catch it.
    cube->transform().SetPosition({1.5f, 0.3f, 6});
    cube->AddComponent<MeshRenderer>(mesh, Material::Unlit(Color::White()));

    SceneRenderer renderer(window->Device());
    Image img;
    ASSERT_TRUE(renderer.RenderToImage(*cam, 160, 90, img));
    Save(img, "cube.png");
    ASSERT_EQ(img.width, 160);
    ASSERT_EQ(img.height, 90);
    // The cube is one unit deep around z = 6, so its near face lies at 5.5; this is the middle of
    // that face.
    const Vector3 p = cam->WorldToScreenPoint({1.5f, 0.3f, 5.5f});
    // 80 and 45 are the middle of the 160x90 picture. These checks make sure that the mirrored
    // places tested below really are different places.
    EXPECT_GT(p.x, 80.0f) << "world +x is the camera's right";
    EXPECT_GT(p.y, 45.0f) << "world +y is up";
    EXPECT_EQ(At(img, p), Green);
    EXPECT_EQ(At(img, {160.0f - p.x, p.y, 0}), Color::Black()) << "nothing at the mirrored place";
    EXPECT_EQ(At(img, {p.x, 90.0f - p.y, 0}), Color::Black()) << "nothing at the upside-down place";
}

TEST_F(Screen, TheArenaFrameShowsTheBallWhereTheCameraSaysAndBlueOnTheNearSide) {
    ContentRegistry::Register();
    ASSERT_NE(SceneManager::LoadScene(ArenaScene::Name), nullptr);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    GameObject* ball = GameObject::Find("Ball");
    ASSERT_NE(ball, nullptr);
    const Vector3 ballAt{9.0f, 1.0f, 20.0f};
    ball->transform().SetPosition(ballAt);

    constexpr int W = 320, H = 180;
    SceneRenderer renderer(window->Device());
    Image with, without;
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, with));
    // No frame runs between the two pictures, so hiding the ball is the only change the test makes
    // to the scene.
    ball->SetActive(false);
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, without));
    Save(with, "arena.png");

    // Not blank: many colours, and most of the picture is not the background.
    std::set<uint32_t> colours;
    int background = 0;
    const Color bg = cam->backgroundColor;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color c = with.Pixel(x, y);
            // Packs the three channels into one number, eight bits each, so the set counts
            // distinct colours.
            colours.insert(static_cast<uint32_t>(c.r * 255) << 16 | static_cast<uint32_t>(c.g * 255) << 8 |
                           static_cast<uint32_t>(c.b * 255));
            background += std::fabs(c.r - bg.r) + std::fabs(c.g - bg.g) + std::fabs(c.b - bg.b) < 0.02f;
        }
    EXPECT_GT(colours.size(), 20u);
    // Fewer than half of the 320 * 180 = 57600 pixels, so under 28800, may look like the
    // background.
    EXPECT_LT(background, W * H / 2);

    // The ball's pixels: exactly those that change when it is hidden, centred where the camera puts it.
    const Changes ballPixels = Compare(with, without);
    ASSERT_GT(ballPixels.count, 0) << "the ball is not drawn";
    const Vector3 centre = cam->WorldToScreenPoint(ballAt);
    // A point one unit to the camera's right of the centre marks the ball's rim on screen, which
    // takes its radius as 1. The distance between the two projected points is then the radius in
    // pixels.
    const Vector3 edge = cam->WorldToScreenPoint(ballAt + cam->transform().Right());
    const float radiusPx = (edge - centre).Flat().Magnitude();
    EXPECT_NEAR(ballPixels.centreX, centre.x, 2.0);
    EXPECT_NEAR(ballPixels.centreY, H - centre.y, 2.0);
    // The count is compared with the area of a circle, give or take 35 percent: a radius of 10
    // pixels would expect about 314 and accept roughly 204 to 424.
    EXPECT_NEAR(ballPixels.count, 3.14159 * radiusPx * radiusPx, 0.35 * 3.14159 * radiusPx * radiusPx);

    // Blue defends the near goal (+z), Orange the far one.
    const Color nearFloor = At(with, cam->WorldToScreenPoint({-12, 0, 30}));
    const Color farFloor = At(with, cam->WorldToScreenPoint({-12, 0, -30}));
    EXPECT_GT(nearFloor.b, nearFloor.r + 0.1f);
    EXPECT_GT(farFloor.r, farFloor.b + 0.1f);
}

TEST_F(Screen, TheArenaCarsShowTheirLooks) {
    TempDataDir data;
    GameStartup::Register(); // the match rules dress the cars
    StartupHooks::Clear();
    ContentRegistry::Register();
    ASSERT_NE(SceneManager::LoadScene(ArenaScene::Name), nullptr);
    // The hooks are static, so they are emptied at once. The looks must already be on the cars by
    // now, since no frame runs between loading the scene and checking them.
    MatchManager::ApplyCarLook = nullptr;
    MatchManager::ApplyBallLook = nullptr;
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    constexpr int W = 480, H = 270;
    SceneRenderer renderer(window->Device());
    for (const char* name : {"Car_Blue", "Car_Orange"}) {
        SCOPED_TRACE(name);
        GameObject* car = GameObject::Find(name);
        ASSERT_NE(car, nullptr);
        CarLook* look = car->GetComponent<CarLook>();
        ASSERT_TRUE(look && look->look);
        const Transform& t = car->transform();
        const Vector3 centre = t.TransformPoint({0, 0.3f, 0});
        // The eye is given in the car's own space, so it turns with the car and both cars are seen
        // from the same side. It sits 0.7 above the point it looks at.
        const Vector3 eye = t.TransformPoint({1.6f, 1.0f, 2.0f});
        cam->transform().SetPositionAndRotation(eye, Quaternion::LookRotation(centre - eye));
        Image with, without;
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, with));
        Save(with, look->current == "madar" ? "look_blue.png" : "look_orange.png");
        // The wheels are switched off on their own as well, because hiding the body's object is
        // not relied on to hide them; a wheel left in both pictures would be missing from the
        // comparison.
        look->look->SetActive(false);
        for (const Handle<Transform>& w : look->lookWheels)
            w->gameObject().SetActive(false);
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, without));

        // The model's pixels are those that go when it is hidden (the built-in body stays hidden).
        const Changes model = Compare(with, without);
        // A twenty-fifth of 480 * 270 is 5184 pixels, so a few stray changes cannot pass for a
        // whole car.
        ASSERT_GT(model.count, W * H / 25) << "the model is not drawn";
        const Vector3 p = cam->WorldToScreenPoint(centre);
        // Loose limits of 48 pixels across and about 40 down: seen at an angle, the visible pixels
        // need not balance around the projected centre.
        EXPECT_NEAR(model.centreX, p.x, W * 0.1);
        EXPECT_NEAR(model.centreY, H - p.y, H * 0.15);
        // The body in its team's colour.
        const Color body = At(with, cam->WorldToScreenPoint(t.TransformPoint({0, 0.2f, 0.3f})));
        if (std::string(name) == "Car_Blue")
            EXPECT_GT(body.b, body.r + 0.1f);
        else
            EXPECT_GT(body.r, body.b + 0.1f);
    }
}

TEST_F(Screen, InstancedCopiesDrawAtTheirOwnTransforms) {
    SceneManager::CreateScene("Test");
    Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->backgroundColor = Color::Black();
    auto mat = Material::Unlit(Color::White());
    mat->enableInstancing = true;
    const auto cube = MeshBuilder().Box({}, {0.6f, 0.6f, 0.6f}, Green).Build("cube");
    // The three places differ in both x and y, so copies drawn with one shared transform would
    // leave at least two of the checked points black.
    const std::vector<Vector3> at = {{-2, 0, 8}, {0, 1, 8}, {2, -1, 8}};
    std::vector<Matrix4x4> transforms;
    for (Vector3 p : at)
        transforms.push_back(Matrix4x4::TRS(p, Quaternion::Identity(), Vector3::One()));
    // This only queues the copies. They have to be drawn before a frame ends, because the end of a
    // frame empties the queue.
    Graphics::DrawMeshInstanced(cube, mat, transforms);

    SceneRenderer renderer(window->Device());
    Image img;
    ASSERT_TRUE(renderer.RenderToImage(*cam, 160, 90, img));
    EXPECT_EQ(renderer.LastStats().instancedCalls, 1);
    for (Vector3 p : at)
        EXPECT_EQ(At(img, cam->WorldToScreenPoint(p)), Green) << p.x << ", " << p.y;
    // The mirror image of the middle copy, below the centre instead of above it: green here would
    // mean that the picture is upside down.
    EXPECT_EQ(At(img, cam->WorldToScreenPoint({0, -1, 8})), Color::Black());
}

TEST_F(Screen, DebugTextDrawsOverTheSceneInsideItsRectsOnly) {
    SceneManager::CreateScene("Test");
    Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->backgroundColor = Color::Black();
    // A wall that fills the view: the text must show over it.
    GameObject* wall = GameObject::Create("wall");
    wall->transform().SetPosition({0, 0, 3});
    wall->AddComponent<MeshRenderer>(MeshBuilder().Box({}, {20, 20, 0.1f}, Green).Build("wall"),
                                     Material::Unlit(Color::White()));
    constexpr int W = 320, H = 120;
    SceneRenderer renderer(window->Device());
    Image before, after;
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, before));
    // Confirms that the wall is really there. Over an empty background the test would not show
    // that text is drawn on top of the scene.
    ASSERT_EQ(before.Pixel(W / 2, H / 2), Green);

    // The second rect is only 50 pixels wide and 12 high, far too small for its line, so that text
    // has to be cut off at the edge.
    const ScreenRect title{20, 14, 280, 40}, cut{20, 60, 50, 12};
    DebugText::Draw(title, "BLUE 0  -  0 ORANGE", 22, true);
    DebugText::Draw(cut, "a line far longer than its rect", 16);
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, after));
    Save(after, "debugtext.png");

    // The left and top edges belong to the rect, the right and bottom ones do not: the title
    // covers x from 20 to 299 and y from 14 to 53. Pixels and rects both count from the top-left,
    // so no flip is needed.
    const auto inside = [](const ScreenRect& r, int x, int y) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    int inTitle = 0, inCut = 0, elsewhere = 0, white = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color a = before.Pixel(x, y), b = after.Pixel(x, y);
            // Exact comparison works because the scene is the same in both pictures and only the
            // queued text was added.
            if (a == b) continue;
            if (inside(title, x, y))
                ++inTitle;
            else if (inside(cut, x, y))
                ++inCut;
            else
                ++elsewhere;
            // The wall is pure green with no red or blue, so a pixel this bright in all three
            // channels can only come from the text.
            white += b.r > 0.95f && b.g > 0.95f && b.b > 0.95f;
        }
    EXPECT_GT(inTitle, 300) << "the title's glyphs";
    EXPECT_GT(inCut, 50) << "the start of the long line";
    EXPECT_EQ(elsewhere, 0) << "nothing outside the rects";
    EXPECT_GT(white, 100) << "white text, fully covering its glyphs' cores";

    renderer.Render(cam, 64, 64);
    EXPECT_TRUE(DebugText::Queued().empty()) << "the window frame draws the text, then forgets it";
}
