// Particles drawn by the real GL device.
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/SceneRenderer.h"
#include "Tests/Engine/Render/ScreenFixture.h"

namespace {
/// One still particle of the given look at a place.
ParticleSystem* Dot(Vector3 at, float size, Color c, BlendMode blend) {
    GameObject* go = GameObject::Create("dot");
    go->transform().SetPosition(at);
    auto* ps = go->AddComponent<ParticleSystem>();
    ParticleSystem::Data d;
    d.bursts = {{0.0f, 1}};
    d.startLifetime = 10.0f;
    d.startSpeed = 0.0f;
    d.startSize = size;
    d.startColor = d.startColorAlt = c;
    d.blend = blend;
    ps->Configure(d);
    ps->Play();
    ps->Simulate(0.01f);
    return ps;
}
} // namespace

TEST_F(Screen, ParticlesAreSoftDiscsFacingTheCameraAlphaOnesCoveringFarToNear) {
    SceneManager::CreateScene("Test");
    Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
    cam->backgroundColor = Color::Black();
    // The camera turned, so that a quad facing the world's -z instead of the camera would be seen edge-on.
    cam->transform().SetRotation(Quaternion::Euler(20, 35, 0));
    const Vector3 ahead = cam->transform().Forward() * 10.0f;
    const Vector3 side = cam->transform().Right() * 2.5f;
    Dot(ahead - side, 3.0f, {1, 1, 1, 1}, BlendMode::Additive);
    // Red far, green near, made in the wrong order: sorting must put green on top.
    Dot(ahead + side + cam->transform().Forward() * 2.0f, 3.0f, {0, 1, 0, 1}, BlendMode::Alpha);
    Dot(ahead + side, 3.0f, {1, 0, 0, 1}, BlendMode::Alpha);
    const Vector3 nearAt = ahead + side - cam->transform().Forward() * 2.0f;
    Dot(nearAt, 3.0f, {0, 1, 0, 1}, BlendMode::Alpha);

    constexpr int W = 160, H = 90;
    SceneRenderer renderer(window->Device());
    Image img;
    ASSERT_TRUE(renderer.RenderToImage(*cam, W, H, img));
    Save(img, "particles.png");
    EXPECT_EQ(renderer.LastStats().particles, 4);

    const Color glow = At(img, cam->WorldToScreenPoint(ahead - side));
    EXPECT_GT(glow.r, 0.9f) << "full in the middle";
    const Vector3 rim = cam->WorldToScreenPoint(ahead - side + cam->transform().Up() * 1.2f);
    const Color soft = At(img, rim);
    EXPECT_GT(soft.r, 0.02f) << "still inside the disc";
    EXPECT_LT(soft.r, 0.6f) << "fading towards the rim";
    EXPECT_EQ(At(img, cam->WorldToScreenPoint(ahead - side + cam->transform().Up() * 1.45f + cam->transform().Right() * 1.45f)),
              Color::Black())
        << "the quad's corner is outside the disc";

    const Color stack = At(img, cam->WorldToScreenPoint(nearAt));
    EXPECT_GT(stack.g, 0.9f) << "the nearest alpha particle is drawn last";
    EXPECT_LT(stack.r, 0.1f);
}
