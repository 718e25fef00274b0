// The render pipeline's cost settings as the GL device draws them: render scale, samples, float colour,
// the texture mip limit, and the warm-up that builds every program before play.
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/QualitySettings.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/Texture.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GoalBlast.h"
#include "Runtime/Match/MatchManager.h"
#include "Tests/Engine/Render/ScreenFixture.h"

#include <cmath>

namespace {
constexpr Color Green{0, 1, 0, 1};
constexpr int W = 160, H = 90;

/// The pipeline's record set for one test and put back after it.
struct PipelineFor {
    explicit PipelineFor(RenderSettings s) { *RenderSettings::Pipeline() = s; }
    ~PipelineFor() {
        // The destructor also runs when an ASSERT leaves the test early, so one failed check
        // cannot carry its settings into the tests that follow.
        RenderSettings::Reset();
        // The mip limit and fog go back to fixed values, 0 and off, and not to whatever they were
        // before the constructor ran.
        QualitySettings::globalTextureMipmapLimit = 0;
        SceneLighting::fog = false;
    }
};

Camera* BlackCamera() {
    // The scene comes first, so that the camera and whatever a test adds afterwards have a scene
    // to live in.
    SceneManager::CreateScene("Test");
    Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->backgroundColor = Color::Black();
    SceneLighting::fog = false;
    return cam;
}

/// A green square turned 45 degrees: its edges cut through pixels at every slope.
void Diamond(Vector3 at) {
    GameObject* go = GameObject::Create("diamond");
    go->transform().SetPosition(at);
    go->transform().SetRotation(Quaternion::Euler(0, 0, 45));
    // The green sits in the mesh's vertex colours; the white unlit material leaves it as it is,
    // which lets tests compare pixels with Green exactly.
    go->AddComponent<MeshRenderer>(MeshBuilder().Box({}, {2, 2, 0.1f}, Green).Build("diamond"),
                                   Material::Unlit(Color::White()));
}

/// Pixels that are neither the background nor the square's green: the edges' in-between shades.
int Blended(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Color c = img.Pixel(x, y);
            // The comparison adds 0 or 1. Pure background (g = 0) and pure green (g = 1) both fall
            // outside the open range, and the 0.02 margin forgives about five steps of an 8-bit
            // channel.
            n += c.g > 0.02f && c.g < 0.98f;
        }
    return n;
}

// While GreenArea counts, the centre fields hold running sums; they become averages only after its
// loop.
struct Area {
    int count = 0;
    double centreX = 0, centreY = 0;
};

/// Green pixels and their centre (from the top-left).
Area GreenArea(const Image& img) {
    Area out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.Pixel(x, y).g > 0.5f) {
                ++out.count;
                // The half counts a pixel at its middle: a lone green pixel at x = 10 gives a
                // centre of 10.5, comparable with a projected point.
                out.centreX += x + 0.5;
                out.centreY += y + 0.5;
            }
    // With no green pixel the centre stays at 0, 0 and nothing is divided by zero; callers have to
    // look at the count to tell.
    if (out.count > 0) {
        out.centreX /= out.count;
        out.centreY /= out.count;
    }
    return out;
}
} // namespace

TEST_F(Screen, ASmallerRenderScaleDrawsTheSceneSmallerAndStretchesItOverTheWholeOutput) {
    Camera* cam = BlackCamera();
    Diamond({0.5f, 0.2f, 6});
    SceneRenderer renderer(window->Device());
    struct Row {
        float scale;
        int sceneW, sceneH;
        bool blends;
    };
    // The full-size row must stay first, because the later rows are measured against its area. A
    // height that does not divide evenly is rounded: 90 * 0.25 = 22.5 gives 23 rows.
    const Row rows[] = {{1.0f, W, H, false}, {0.5f, 80, 45, true}, {0.25f, 40, 23, true}};
    Area full;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scale);
        // Declared inside the loop, so each row's settings are undone before the next row sets its
        // own.
        PipelineFor pipeline({.renderScale = r.scale, .msaaSamples = 1, .hdr = false});
        Image img;
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, img));
        Save(img, r.scale == 1.0f ? "scale100.png" : r.scale == 0.5f ? "scale50.png" : "scale25.png");
        EXPECT_EQ(img.width, W);
        EXPECT_EQ(img.height, H);
        EXPECT_EQ(renderer.LastStats().scene.width, r.sceneW);
        EXPECT_EQ(renderer.LastStats().scene.height, r.sceneH);
        // Stretched pixels blur into one another; at full size every pixel is one colour or the other.
        EXPECT_EQ(Blended(img) > 0, r.blends) << Blended(img);
        // The same square in the same place, whatever the scale.
        const Area green = GreenArea(img);
        const Vector3 centre = cam->WorldToScreenPoint({0.5f, 0.2f, 6});
        EXPECT_NEAR(green.centreX, centre.x, 1.0);
        // The camera counts y from the bottom and GreenArea from the top, hence H minus y.
        EXPECT_NEAR(green.centreY, H - centre.y, 1.0);
        if (r.scale == 1.0f) full = green;
        // For the first row this compares the area with itself. For the scaled rows the 10 percent
        // allows for blurred edge pixels falling on either side of GreenArea's 0.5 threshold.
        EXPECT_NEAR(green.count, full.count, full.count * 0.1);
    }
}

TEST_F(Screen, SamplesPerPixelSmoothTheEdgesAndOneSampleLeavesThemHard) {
    Camera* cam = BlackCamera();
    Diamond({0, 0, 6});
    SceneRenderer renderer(window->Device());
    for (int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        PipelineFor pipeline({.renderScale = 1.0f, .msaaSamples = samples, .hdr = false});
        Image img;
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, img));
        Save(img, samples == 1 ? "msaa1.png" : "msaa4.png");
        EXPECT_EQ(renderer.LastStats().scene.samples, samples);
        // With one sample a pixel is either covered or not, so no shade in between can appear.
        // With four, an edge pixel can be partly covered and takes a mix of green and black; 40
        // such pixels is about a third of the outline.
        if (samples == 1)
            EXPECT_EQ(Blended(img), 0);
        else
            EXPECT_GT(Blended(img), 40) << "the diamond's edges are four lines of about 30 pixels each";
        // The middle of the square is covered by every sample, so smoothing must leave it exactly
        // green.
        EXPECT_EQ(At(img, cam->WorldToScreenPoint({0, 0, 6})), Green);
    }
}

TEST_F(Screen, AFloatSceneKeepsLightAboveOneThroughLaterBlendingAndEightBitsClampIt) {
    Camera* cam = BlackCamera();
    // Back to front: two additive layers of 0.8 make 1.6, then half-covering black halves it.
    auto add = Material::Unlit(Color{0.8f, 0.8f, 0.8f, 1.0f});
    add->SetBlend(BlendMode::Additive);
    auto shade = Material::Unlit(Color{0, 0, 0, 0.5f});
    shade->SetBlend(BlendMode::Alpha);
    const auto wall = MeshBuilder().Box({}, {20, 20, 0.01f}, Color::White()).Build("wall");
    // The black layer has to be the nearest, and so the last one drawn. Drawn first it would only
    // darken a black background, and both modes would end at full white.
    for (auto [z, mat] : {std::pair{5.0f, add}, std::pair{4.5f, add}, std::pair{4.0f, shade}}) {
        GameObject* go = GameObject::Create("layer");
        go->transform().SetPosition({0, 0, z});
        go->AddComponent<MeshRenderer>(wall, mat);
    }
    SceneRenderer renderer(window->Device());
    for (bool hdr : {false, true}) {
        SCOPED_TRACE(hdr);
        PipelineFor pipeline({.renderScale = 1.0f, .msaaSamples = 1, .hdr = hdr});
        Image img;
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, img));
        EXPECT_EQ(renderer.LastStats().scene.hdr, hdr);
        // Eight bits: 0.8 + 0.8 is clamped to 1, and half of that is 0.5. Float: 1.6 is kept, and
        // half of it is 0.8. The tolerance is far smaller than the gap between the two.
        EXPECT_NEAR(img.Pixel(W / 2, H / 2).r, hdr ? 0.8f : 0.5f, 0.02f);
    }
}

TEST_F(Screen, TheMipLimitLeavesOffTheLargestLevelOfMipmappedTexturesOnly) {
    // A 4x4 checker of single texels, drawn texel for pixel: at half size each 2x2 block is one grey.
    auto Checker = [](bool mipmaps) {
        auto t = std::make_shared<Texture>("checker");
        t->mipmaps = mipmaps;
        t->pixels.Resize(4, 4);
        // Column plus row decides the colour: i = 1 is column 1, row 0, an odd sum and white; i =
        // 5 is column 1, row 1, an even sum and black. Each 2x2 block thus holds two of each and
        // averages to about 0.5.
        for (int i = 0; i < 16; ++i) {
            const uint8_t v = (i % 4 + i / 4) % 2 ? 255 : 0;
            t->pixels.rgba[i * 4 + 0] = t->pixels.rgba[i * 4 + 1] = t->pixels.rgba[i * 4 + 2] = v;
            t->pixels.rgba[i * 4 + 3] = 255;
        }
        return t;
    };
    const auto mipped = Checker(true), plain = Checker(false);
    RenderDevice& device = window->Device();
    auto Draw = [&](const Texture& t, int limit) {
        // The limit reaches the device through the frame constants here, with no SceneRenderer or
        // global setting in between.
        FrameConstants f;
        f.mipmapLimit = limit;
        device.Begin({4, 4, true}, Color::Black(), f);
        // Positions run from 0 to 4 while texture coordinates run from 0 to 1, so each of the 4x4
        // pixels lands on one texel. The two triangles share the diagonal from a to c.
        const ScreenVertex a{{0, 0}, {0, 0}}, b{{4, 0}, {1, 0}}, c{{4, 4}, {1, 1}}, d{{0, 4}, {0, 1}};
        const ScreenVertex quad[] = {a, b, c, a, c, d};
        device.DrawScreen(t, quad);
        Image img;
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a lambda that returns an image.
        EXPECT_TRUE(device.ReadPixels(img));
        device.End();
        return img;
    };
    auto Sharp = [](const Image& img) {
        // The expected pattern repeats Checker's odd-sum rule. Turning a 4-row checker upside down
        // swaps its colours, so a flipped picture fails here too.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (std::fabs(img.Pixel(x, y).r - ((x + y) % 2 ? 1.0f : 0.0f)) > 0.02f) return false;
        return true;
    };
    auto Grey = [](const Image& img) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (std::fabs(img.Pixel(x, y).r - 0.5f) > 0.03f) return false;
        return true;
    };
    // The same mipped texture is drawn under limits 0, 1, 0 and 5 in turn, so a limit fixed at its
    // first use would fail. A 4x4 texture has levels of 4, 2 and 1 texels, and the last is the
    // same grey as the middle one.
    EXPECT_TRUE(Sharp(Draw(*mipped, 0)));
    EXPECT_TRUE(Grey(Draw(*mipped, 1))) << "the half-size level is the largest one kept";
    EXPECT_TRUE(Sharp(Draw(*plain, 1))) << "textures without mipmaps keep their one level";
    EXPECT_TRUE(Sharp(Draw(*mipped, 0))) << "back to the full level when the limit drops";
    EXPECT_TRUE(Grey(Draw(*mipped, 5))) << "a limit past the smallest level keeps that level";
}

TEST_F(Screen, AfterTheWarmUpNoFrameOfTheArenaBuildsAProgramNotEvenTheGoalBubble) {
    TempDataDir data;
    GameStartup::Register();
    StartupHooks::Clear();
    ContentRegistry::Register();
    ASSERT_NE(SceneManager::LoadScene(ArenaScene::Name), nullptr);
    RenderDevice& device = window->Device();
    SceneRenderer renderer(device);
    // Loading the scene and creating the renderer must build nothing, so that what is counted next
    // comes from the warm-up alone.
    EXPECT_EQ(device.ProgramsBuilt(), 0);
    EXPECT_GT(renderer.WarmUp(W, H), 0);
    // This count is the baseline: the test ends by asking for exactly the same number after the
    // drawn frames.
    const int built = device.ProgramsBuilt();
    EXPECT_GT(built, 0);

    Frames(2); // the match and the goal blast start; the blast makes its bubble
    GoalBlast* blast = GoalBlast::Instance();
    ASSERT_NE(blast, nullptr);
    ASSERT_TRUE(blast->refraction);
    GameEvents::Goal.Raise("Orange", Vector3{0, 2, -48});
    // Without this check the test could pass with no bubble in the picture at all.
    ASSERT_TRUE(blast->BubbleShowing());
    // What play draws besides the arena: crowds of instanced copies and glowing materials.
    auto glow = Material::Lit(Color::White());
    glow->EnableKeyword("EMISSION");
    glow->enableInstancing = true;
    const Matrix4x4 at = Matrix4x4::TRS({0, 2, 0}, Quaternion::Identity(), Vector3::One());
    Graphics::DrawMeshInstanced(Primitives::Box(), glow, std::span(&at, 1));
    Image img;
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        ASSERT_TRUE(renderer.RenderToImage(*Camera::main(), W, H, img));
    }
    EXPECT_EQ(device.ProgramsBuilt(), built);
    // These hooks are static and outlast the test, so they are emptied before another one runs.
    MatchManager::ApplyCarLook = nullptr;
    MatchManager::ApplyBallLook = nullptr;
}

TEST_F(Screen, CanvasesOverTheSceneStayAtTheOutputsFullSizeWhileTheSceneIsScaled) {
    Camera* cam = BlackCamera();
    SceneRenderer renderer(window->Device());
    PipelineFor pipeline({.renderScale = 0.25f, .msaaSamples = 1, .hdr = false});
    auto white = std::make_shared<Texture>("white");
    white->pixels.Resize(1, 1);
    // A single white texel makes the texture coordinates irrelevant: the whole column comes out
    // white.
    std::fill(white->pixels.rgba.begin(), white->pixels.rgba.end(), uint8_t{255});
    // A one-pixel column from each pass: only the one drawn at full size can stay one pixel wide.
    auto Column = [&](RenderDevice& d, float x, float height) {
        const ScreenVertex a{{x, 0}, {0, 0}}, b{{x + 1, 0}, {1, 0}}, c{{x + 1, height}, {1, 1}},
            e{{x, height}, {0, 1}};
        const ScreenVertex quad[] = {a, b, c, a, c, e};
        d.DrawScreen(*white, quad);
    };
    int underW = 0, overW = 0;
    // The first pass is drawn under the scene and the second over it. Each is told the size of the
    // buffer it draws into, which the test records through the captured variables.
    renderer.SetScreenPasses(
        [&](RenderDevice& d, int w, int h) {
            underW = w;
            Column(d, 10, static_cast<float>(h));
        },
        [&](RenderDevice& d, int w, int h) {
            overW = w;
            Column(d, 100, static_cast<float>(h));
        });
    Image img;
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, img));
    Save(img, "passes_scaled.png");
    EXPECT_EQ(underW, 40) << "the backdrop is drawn in the scene's buffer";
    EXPECT_EQ(overW, W);
    const int y = H / 2;
    EXPECT_EQ(img.Pixel(100, y), Color::White());
    // Both neighbours must be exactly black: a column enlarged from the quarter-size buffer would
    // spill over them.
    EXPECT_EQ(img.Pixel(99, y), Color::Black());
    EXPECT_EQ(img.Pixel(101, y), Color::Black());
    // The backdrop's column, stretched four times and smoothed: wider and dimmer than one white pixel.
    int lit = 0;
    // Column 10 of 40 covers output pixels 40 to 43 of 160. The range from 30 to 59 leaves room
    // for the blur on both sides and stays clear of the other column at 100.
    for (int x = 30; x < 60; ++x)
        lit += img.Pixel(x, y).r > 0.05f;
    EXPECT_GE(lit, 4);
}
