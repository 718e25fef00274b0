// The arena's look drawn by the real GL device: the field, walls, goals, pads, crowd and shadows.
#include "Content/ArenaScene.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/SceneRenderer.h"
#include "Runtime/Match/MatchManager.h"
#include "Tests/Engine/Render/ScreenFixture.h"
#include "Tests/Runtime/Presentation/ArenaStart.h"

namespace {
constexpr int W = 640, H = 360;

void Look(Camera& cam, Vector3 eye, Vector3 at) {
    cam.transform().SetPositionAndRotation(eye, Quaternion::LookRotation(at - eye));
}
} // namespace

TEST_F(Screen, ArenaLookViews) {
    ArenaStart start;
    SceneManager::LoadScene(ArenaScene::Name);
    Frames(2);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    SceneRenderer renderer(window->Device());
    Image img;
    struct View {
        const char* name;
        Vector3 eye, at;
    } views[] = {{"v_corner.png", {28, 6, 38}, {-5, 2, -10}},
                 {"v_top.png", {0, 17, 20}, {0, 0, -5}},
                 {"v_ball.png", {7, 4, -7}, {0, 0.5f, 0}},
                 {"v_goal.png", {0, 3, 20}, {0, 3, 45}},
                 {"v_side.png", {-20, 3, 0}, {34, 7, 0}},
                 {"v_pads.png", {22, 4, 8}, {30, 0, 0}},
                 {"v_outside.png", {0, 24, 70}, {0, 0, -4}}};
    for (const View& v : views) {
        Look(*cam, v.eye, v.at);
        ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, img));
        Save(img, v.name);
        printf("%s casters %d draws %d inst %d\n", v.name, renderer.LastStats().shadowCasters, renderer.LastStats().drawCalls, renderer.LastStats().instancedCalls);
    }
}
