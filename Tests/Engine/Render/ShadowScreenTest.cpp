// Shadows of the directional light, drawn by the real GL device.
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/SceneRenderer.h"
#include "Tests/Engine/Render/ScreenFixture.h"

namespace {
constexpr int W = 200, H = 200;

/// A lit floor, a box floating 1 m above it and a light slanting down towards +x: the box's shadow
/// falls on the floor from x = 3 to 7.
class ShadowScene {
public:
    explicit ShadowScene(Vector3 lightDirection = Vector3{1, -1, 0}.Normalized()) {
        SceneManager::CreateScene("Test");
        SceneLighting::Reset();
        GameObject* floor = GameObject::Create("floor");
        floor->AddComponent<MeshRenderer>(MeshBuilder().Quad({}, {40, 40}, Color::White()).Build("floor"),
                                          Material::Lit(Color::Gray(0.8f)));
        floor->GetComponent<MeshRenderer>()->castShadows = false;
        box = GameObject::Create("box");
        box->transform().SetPosition({3, 2, 0});
        box->AddComponent<MeshRenderer>(Primitives::Box({2, 2, 2}), Material::Lit(Color::Gray(0.8f)));
        GameObject* sun = GameObject::Create("sun");
        sun->transform().SetRotation(Quaternion::LookRotation(lightDirection, Vector3::Forward()));
        sun->AddComponent<Light>();
        cam = GameObject::Create("cam")->AddComponent<Camera>();
        cam->transform().SetPositionAndRotation({0, 12, -0.01f}, Quaternion::LookRotation({0, -1, 0.001f}));
    }
    ~ShadowScene() {
        RenderSettings::Reset();
        SceneLighting::Reset();
    }
    GameObject* box;
    Camera* cam;
};
} // namespace

TEST_F(Screen, ACasterDarkensTheFloorBehindItFromTheLightAndOnlyWhereShadowsAreOn) {
    ShadowScene s;
    SceneRenderer renderer(window->Device());
    Image on, off, left;
    RenderSettings::Pipeline()->shadowDistance = 50.0f;
    ASSERT_TRUE(renderer.RenderToImage(*s.cam, W, H, on));
    EXPECT_EQ(renderer.LastStats().shadowCasters, 1);
    Save(on, "shadow_on.png");
    RenderSettings::Pipeline()->shadowDistance = 0.0f;
    ASSERT_TRUE(renderer.RenderToImage(*s.cam, W, H, off));
    EXPECT_EQ(renderer.LastStats().shadowCasters, 0);

    const Vector3 shade{6, 0, 0}, open{-6, 0, 4};
    const Color shadeOn = At(on, s.cam->WorldToScreenPoint(shade)), shadeOff = At(off, s.cam->WorldToScreenPoint(shade));
    const Color openOn = At(on, s.cam->WorldToScreenPoint(open)), openOff = At(off, s.cam->WorldToScreenPoint(open));
    EXPECT_EQ(openOn, openOff) << "the open floor keeps its light";
    EXPECT_EQ(shadeOff, openOff) << "without shadows the floor is lit alike everywhere";
    // In the shadow only the ambient light is left.
    EXPECT_LT(shadeOn.r, openOn.r * 0.7f);
    EXPECT_GT(shadeOn.r, 0.05f);

    // A renderer that does not cast leaves no shadow.
    s.box->GetComponent<MeshRenderer>()->castShadows = false;
    RenderSettings::Pipeline()->shadowDistance = 50.0f;
    ASSERT_TRUE(renderer.RenderToImage(*s.cam, W, H, left));
    EXPECT_EQ(renderer.LastStats().shadowCasters, 0);
    EXPECT_EQ(At(left, s.cam->WorldToScreenPoint(shade)), shadeOff);
}

TEST_F(Screen, OnlyReceiversACastersShadowCanReachLookUpTheMapAndTheRestLookTheSame) {
    ShadowScene s;
    // A second floor piece far beside the box's shadow, and one above the box, between it and the light.
    GameObject* beside = GameObject::Create("beside");
    beside->AddComponent<MeshRenderer>(MeshBuilder().Quad({-8, 0.01f, 8}, {6, 6}, Color::White()).Build("beside"),
                                       Material::Lit(Color::Gray(0.6f)))
        ->castShadows = false;
    GameObject* above = GameObject::Create("above");
    above->AddComponent<MeshRenderer>(MeshBuilder().Quad({0, 5, 0}, {1, 1}, Color::White()).Build("above"),
                                      Material::Lit(Color::Gray(0.6f)))
        ->castShadows = false;
    SceneRenderer renderer(window->Device());
    Image on, off;
    RenderSettings::Pipeline()->shadowDistance = 50.0f;
    ASSERT_TRUE(renderer.RenderToImage(*s.cam, W, H, on));
    // The floor under the shadow and the box, which shades its own far side; neither of the others.
    EXPECT_EQ(renderer.LastStats().shadowReceivers, 2);
    RenderSettings::Pipeline()->shadowDistance = 0.0f;
    ASSERT_TRUE(renderer.RenderToImage(*s.cam, W, H, off));
    EXPECT_EQ(renderer.LastStats().shadowReceivers, 0);
    const Vector3 besidePoint{-8, 0.01f, 8};
    EXPECT_EQ(At(on, s.cam->WorldToScreenPoint(besidePoint)), At(off, s.cam->WorldToScreenPoint(besidePoint)));
    EXPECT_LT(At(on, s.cam->WorldToScreenPoint({6, 0, 0})).r, At(off, s.cam->WorldToScreenPoint({6, 0, 0})).r * 0.7f)
        << "the floor in reach still takes the shadow";
}
