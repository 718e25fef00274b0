/*
 * Checks what a scene's renderers and queued instances turn into before anything reaches a real
 * screen. Some tests call Collect and inspect the opaque and transparent lists it fills; others
 * run a whole Render on a NullDevice and read the counts in LastStats. The fixture makes a fresh
 * scene with one camera and shared materials, and tests add cubes to it. The pose provider and the
 * instancing queue are shared beyond a single renderer, so the provider is cleared after each
 * test, and the order of queueing, rendering and running frames matters. The last test covers
 * materials and shader lookup alone.
 */
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Tests/TestSupport.h"

namespace {
class SceneRendererTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneManager::CreateScene("Test");
        GameObject* go = GameObject::Create("cam");
        camera = go->AddComponent<Camera>();
        // The same size that the tests pass to Render, so the camera's aspect ratio agrees in
        // both.
        camera->SetTargetSize(160, 90);
        opaque = Material::Lit(Color::White());
        glass = Material::Lit(Color{1, 1, 1, 0.5f});
        // The blend mode, not the alpha of 0.5, is what moves this material to the transparent
        // list.
        glass->SetBlend(BlendMode::Alpha);
    }
    void TearDown() override {
        // The provider is static and a test's lambda captures its locals by reference, so it must
        // be gone before anything draws again.
        SceneRenderer::SetPoseProvider(nullptr);
        EngineTest::TearDown();
    }
    MeshRenderer* Add(const char* name, Vector3 at, std::shared_ptr<Material> mat,
                      Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        // With false the child keeps its local values instead of its place in the world, so the
        // position set next is relative to the parent, or to the world if there is none.
        if (parent) go->transform().SetParent(parent, false);
        go->transform().SetLocalPosition(at);
        return go->AddComponent<MeshRenderer>(cube, std::move(mat));
    }
    std::vector<std::string> Names(const std::vector<DrawItem>& items) {
        std::vector<std::string> out;
        for (const DrawItem& d : items)
            for (MeshRenderer* r : SceneManager::FindObjectsOfType<MeshRenderer>())
                if (r->material.get() == d.material && d.model.GetPosition() == r->transform().Position())
                    out.push_back(r->gameObject().Name());
        return out;
    }
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> cube = Primitives::Box();
    std::shared_ptr<Material> opaque, glass;
};
} // namespace

TEST_F(SceneRendererTest, OnlyEnabledRenderersOnActiveObjectsDraw) {
    Add("shown", {0, 0, 5}, opaque);
    Add("disabled", {1, 0, 5}, opaque)->SetEnabled(false);
    MeshRenderer* child = Add("child", {2, 0, 5}, opaque);
    GameObject* parent = GameObject::Create("parent");
    child->transform().SetParent(&parent->transform());
    // The child itself stays active and enabled; switching off its parent alone must be enough to
    // keep it out.
    parent->SetActive(false);
    Add("no material", {3, 0, 5}, nullptr);
    Add("empty mesh", {4, 0, 5}, opaque)->mesh = std::make_shared<Mesh>();
    FrameDraws draws;
    SceneRenderer::Collect(*camera, draws);
    EXPECT_EQ(Names(draws.opaque), (std::vector<std::string>{"shown"}));
    EXPECT_TRUE(draws.transparent.empty());
    parent->SetActive(true);
    // The same FrameDraws is filled again without being cleared here. Two items, the shown cube
    // and the child, prove that Collect drops the old contents first.
    SceneRenderer::Collect(*camera, draws);
    EXPECT_EQ(draws.opaque.size(), 2u);
}

TEST_F(SceneRendererTest, TransparentDrawsComeBackToFrontAfterTheOpaqueOnes) {
    Add("near glass", {0, 0, 3}, glass);
    Add("far glass", {0, 0, 30}, glass);
    Add("wall", {0, 0, 10}, opaque);
    Add("middle glass", {0.5f, 0, 12}, glass);
    // This cube is 4 units from the camera and the near one only 3, so sorting by plain distance
    // would draw it earlier. Coming last shows that the order follows depth along the view, where
    // it stands at -4.
    Add("behind glass", {0, 0, -4}, glass);
    FrameDraws draws;
    SceneRenderer::Collect(*camera, draws);
    EXPECT_EQ(Names(draws.opaque), (std::vector<std::string>{"wall"}));
    EXPECT_EQ(Names(draws.transparent),
              (std::vector<std::string>{"far glass", "middle glass", "near glass", "behind glass"}));
    // An explicit queue wins over distance.
    auto late = Material::Lit(Color{1, 1, 1, 0.5f});
    late->SetBlend(BlendMode::Additive);
    // By depth alone this cube at z = 1 would come before the one behind the camera at -4; the
    // higher queue puts it after all of them.
    late->SetRenderQueue(RenderQueue::Transparent + 10);
    Add("late near", {0, 0, 1}, late);
    SceneRenderer::Collect(*camera, draws);
    EXPECT_EQ(Names(draws.transparent).back(), "late near");
}

TEST_F(SceneRendererTest, PropertyBlocksStayPerRendererAndLeaveTheSharedMaterialAlone) {
    MeshRenderer* a = Add("a", {0, 0, 5}, opaque);
    Add("b", {1, 0, 5}, opaque);
    a->PropertyBlock().SetColor("_BaseColor", Color{1, 0, 0, 1});
    FrameDraws draws;
    SceneRenderer::Collect(*camera, draws);
    ASSERT_EQ(draws.opaque.size(), 2u);
    int withOverrides = 0;
    // Both cubes share one material, so only the overrides pointer tells them apart; it stays null
    // for the renderer without a block.
    for (const DrawItem& d : draws.opaque)
        if (d.overrides) {
            ++withOverrides;
            EXPECT_EQ(d.overrides->GetColor(Shader::PropertyToID("_BaseColor")), (Color{1, 0, 0, 1}));
        }
    EXPECT_EQ(withOverrides, 1);
    EXPECT_EQ(opaque->GetColor("_BaseColor"), Color::White());
}

TEST_F(SceneRendererTest, APoseProviderMovesTheBodyAndItsChildren) {
    GameObject* body = GameObject::Create("body");
    body->transform().SetPosition({0, 0, 5});
    MeshRenderer* part = Add("part", {1, 0, 0}, opaque, &body->transform());
    const Transform* bodyT = &body->transform();
    SceneRenderer::SetPoseProvider([&](const Transform& t, Vector3& p, Quaternion& q) {
        // Returning false leaves a transform at its own pose, so the part is moved only through
        // its parent.
        if (&t != bodyT) return false;
        p = {0, 2, 5};
        q = Quaternion::AngleAxis(90.0f, Vector3::Up());
        return true;
    });
    // The quarter turn about the up axis takes the part's local (1, 0, 0) to (0, 0, -1); adding
    // the provided position (0, 2, 5) gives (0, 2, 4).
    const Vector3 drawn = SceneRenderer::DrawnMatrix(part->transform()).GetPosition();
    EXPECT_NEAR(drawn.x, 0.0f, 1e-5f);
    EXPECT_NEAR(drawn.y, 2.0f, 1e-5f);
    EXPECT_NEAR(drawn.z, 4.0f, 1e-5f) << "the child turns with the body: +x becomes -z";
    EXPECT_EQ(part->transform().Position(), (Vector3{1, 0, 5})) << "the simulated pose is untouched";
}

TEST_F(SceneRendererTest, InstancedDrawsHoldAtMost1023AndLastOneFrame) {
    std::vector<Matrix4x4> many(1500);
    LogCapture log;
    Graphics::DrawMeshInstanced(cube, opaque, many);
    Graphics::DrawMeshInstanced(cube, opaque, std::span(many).first(10));
    ASSERT_EQ(Graphics::Queued().size(), 2u);
    // The first call asks for 1500 and is cut to 1023 with one warning; the second asks for 10 and
    // fits. The two stay separate entries, which makes two calls and 1023 + 10 = 1033 instances.
    EXPECT_EQ(Graphics::Queued()[0].transforms.size(), 1023u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    NullDevice device;
    SceneRenderer renderer(device);
    renderer.Render(camera, 160, 90);
    EXPECT_EQ(renderer.LastStats().instancedCalls, 2);
    EXPECT_EQ(renderer.LastStats().instances, 1033);
    EXPECT_TRUE(Graphics::Queued().empty()) << "drawn once, then forgotten";
    Graphics::DrawMeshInstanced(cube, opaque, std::span(many).first(3));
    // No Render happens here, so the end of the frame itself has to empty the queue.
    Frames(1);
    EXPECT_TRUE(Graphics::Queued().empty()) << "a frame that renders nothing does not pile them up";
}

TEST_F(SceneRendererTest, RenderersAndInstancesWhollyOutsideTheViewAreLeftOutOfTheDraw) {
    const Transform& eye = camera->transform();
    const Vector3 ahead = eye.Position() + eye.Forward() * 10.0f;
    struct Case {
        const char* what;
        Vector3 at;
        // Either 0 or 1: whether a cube at this place is left out. The same answer is expected for
        // the instance and for both renderers.
        int culled;
    };
    const Case cases[] = {
        {"ahead", ahead, 0},
        {"behind", eye.Position() - eye.Forward() * 10.0f, 1},
        {"far to the side", ahead + eye.Right() * 100.0f, 1},
        {"beyond the far plane", eye.Position() + eye.Forward() * (camera->farClipPlane + 10.0f), 1},
        // Its centre is outside, but the cube pokes into the view.
        {"straddling the edge", ahead + eye.Right() * 10.8f, 0},
    };
    NullDevice device;
    SceneRenderer renderer(device);
    for (const Case& c : cases) {
        const std::vector<Matrix4x4> one{Matrix4x4::Translate(c.at)};
        Graphics::DrawMeshInstanced(cube, opaque, one);
        MeshRenderer* solid = Add("solid", c.at, opaque);
        MeshRenderer* seeThrough = Add("seeThrough", c.at, glass);
        renderer.Render(camera, 160, 90);
        // A culled instance still counts as an instance and is reported again in instancesCulled.
        // Renderers differ: each is either a draw call or a culled draw, so a culled case gives 2
        // - 2 = 0 calls and 2 culled.
        EXPECT_EQ(renderer.LastStats().instances, 1) << c.what;
        EXPECT_EQ(renderer.LastStats().instancesCulled, c.culled) << c.what;
        EXPECT_EQ(renderer.LastStats().drawCalls, 2 - 2 * c.culled) << c.what;
        EXPECT_EQ(renderer.LastStats().drawsCulled, 2 * c.culled) << c.what;
        // Both renderers are removed and a frame is run, so the next case counts its own two draws
        // only.
        GameObject::Destroy(&solid->gameObject());
        GameObject::Destroy(&seeThrough->gameObject());
        Frames(1);
    }
}

TEST_F(SceneRendererTest, MaterialsKnowTheirShadersPropertiesAndKeywords) {
    const Material& m = *opaque;
    EXPECT_TRUE(m.HasProperty("_BaseColor"));
    EXPECT_TRUE(m.HasProperty("_EmissionColor"));
    EXPECT_FALSE(m.HasProperty("_Fill"));
    EXPECT_EQ(m.GetColor("_EmissionColor"), (Color{0, 0, 0, 1})) << "the shader's default";
    opaque->EnableKeyword("EMISSION");
    // A keyword the shader does not declare is dropped without entering the list.
    opaque->EnableKeyword("NO_SUCH_KEYWORD");
    EXPECT_EQ(opaque->Keywords(), (std::vector<std::string>{"EMISSION"}));
    EXPECT_FALSE(opaque->IsTransparent());
    EXPECT_TRUE(glass->IsTransparent()) << "alpha blending moves it to the transparent queue";
    // The second name is put together at run time, so the ids must match by text and not by the
    // address of a literal.
    EXPECT_EQ(Shader::PropertyToID("_BaseColor"), Shader::PropertyToID(std::string("_Base") + "Color"));
    LogCapture log;
    EXPECT_EQ(Shader::Find("Missing/Shader"), nullptr);
    EXPECT_EQ(Shader::Find("Missing/Shader"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning per missing name";
    // A material made without a shader falls back to Lit, so GetShader can be used without a null
    // check here.
    Material fallback(nullptr);
    EXPECT_EQ(fallback.GetShader()->Name(), "Lit");
}
