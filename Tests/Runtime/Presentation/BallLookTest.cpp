/*
 * Checks how a ball's look swaps between the built-in renderer and a catalogue model hung under
 * the ball. The fixture builds a ball with a built-in child and, where a test asks for it, a
 * catalogue whose single entry is a deliberately awkward prefab. Tests call Apply, flush deferred
 * destruction, then read the hierarchy, renderer states, scale and physics world.
 */
#include "Runtime/Presentation/BallLook.h"

#include "Content/BallModels.h"
#include "Engine/Physics/SphereCollider.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/Cosmetics.h"
#include "Tests/Runtime/Presentation/LookWorld.h"

namespace {
using WatchedSphere = Watched<SphereCollider>;

/// A ball model that draws, with a wide collider a careless artist left on it.
std::shared_ptr<const Prefab> Model() {
    return Prefab::Make("ball02", [](Scene& scene) {
        GameObject* root = GameObject::Create("ball02", scene);
        // The offset of 4 and scale of 5 are there to be overridden: a look that kept the
        // template's root pose would fail the position and scale checks.
        root->transform().SetLocalPosition({0, 4, 0});
        root->transform().SetLocalScale({5, 5, 5});
        GameObject* mesh = GameObject::Create("Mesh", scene);
        mesh->transform().SetParent(&root->transform(), false);
        mesh->AddComponent<MeshRenderer>();
        mesh->AddComponent<WatchedSphere>()->SetRadius(3.0f);
        return root;
    });
}

class BallLookTest : public LookWorld {
protected:
    void SetUp() override {
        LookWorld::SetUp();
        // The wake counter is static, so a count from an earlier test would carry over without
        // this.
        WatchedSphere::wakes = 0;
    }
    static void Catalogue() {
        UseCatalogue([] {
            auto c = std::make_shared<Cosmetics>();
            // Only ball02 is listed. That makes ball03 an unknown id, while ball01 has no entry
            // and still applies, by falling back to the built-in look.
            c->balls.push_back({"ball02", Model(), "", ""});
            return c;
        });
    }
    /// The game's ball with its built-in look as a child.
    BallController* DressedBall() {
        BallController* b = Ball();
        builtIn = BallModels::BuildBuiltIn(b->transform())->GetComponent<MeshRenderer>();
        return b;
    }
    MeshRenderer* builtIn = nullptr;
};
} // namespace

TEST_F(BallLookTest, WithoutACatalogueOnlyTheBuiltInLookShows) {
    BallController* ball = DressedBall();
    BallLook* look = BallLook::On(*ball);
    EXPECT_EQ(BallLook::On(*ball), look) << "one look per ball";
    LogCapture log;
    EXPECT_TRUE(look->Apply("ball01"));
    EXPECT_EQ(look->current, "ball01");
    // A failed Apply doesn't keep the previous id: current goes from ball01 to empty, the built-in
    // look stays on and nothing is logged.
    EXPECT_FALSE(look->Apply("ball02"));
    EXPECT_EQ(look->current, "");
    EXPECT_TRUE(builtIn->Enabled());
    EXPECT_FALSE(look->look);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(BallLookTest, AModelReplacesTheBuiltInLookAndGivesItBack) {
    Catalogue();
    BallController* ball = DressedBall();
    // Switched off before the first look: the looks leave it so.
    GameObject* shadow = GameObject::Create("Shadow", *scene);
    shadow->transform().SetParent(&ball->transform(), false);
    MeshRenderer* off = shadow->AddComponent<MeshRenderer>();
    off->SetEnabled(false);

    BallLook* look = BallLook::On(*ball);
    LogCapture log;
    EXPECT_TRUE(look->Apply("ball02"));
    // Applying the same id again must still leave exactly one model under the ball, which the
    // count below checks.
    EXPECT_TRUE(look->Apply("ball02"));
    // Destruction is deferred, so a replaced model could still be among the children until this
    // flush.
    SceneManager::FlushDestroyed();
    EXPECT_EQ(look->current, "ball02");
    ASSERT_TRUE(look->look);
    EXPECT_EQ(look->look->Name(), "LOOK_ball02");
    EXPECT_EQ(look->look->transform().Parent(), &ball->transform());
    EXPECT_EQ(look->look->transform().LocalPosition(), Vector3::Zero());
    int models = 0;
    for (Transform* c : ball->transform().Children())
        models += c->gameObject().Name() == "LOOK_ball02";
    EXPECT_EQ(models, 1);
    EXPECT_FALSE(builtIn->Enabled());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text, "BALLLOOK -> ball02");

    struct Row {
        const char* id;
        bool shows;
        const char* current;
    };
    for (const Row& r : {Row{"ball01", true, "ball01"}, Row{"ball03", false, ""}}) {
        SCOPED_TRACE(r.id);
        // Each row starts again from a shown model, so both ways back to the built-in look, a
        // known id and an unknown one, have something to remove.
        ASSERT_TRUE(look->Apply("ball02"));
        EXPECT_EQ(look->Apply(r.id), r.shows);
        SceneManager::FlushDestroyed();
        EXPECT_EQ(look->current, r.current);
        EXPECT_FALSE(look->look);
        EXPECT_EQ(ball->transform().Find("LOOK_ball02"), nullptr);
        EXPECT_TRUE(builtIn->Enabled());
        // Guards against a restore that simply enables every renderer under the ball; the shadow
        // was off beforehand and has to stay off.
        EXPECT_FALSE(off->Enabled());
    }
}

TEST_F(BallLookTest, TheModelKeepsWorldScaleOneOnAScaledBall) {
    struct Row {
        float ballScale;
        float lookScale;
    };
    // The scale is the reciprocal of the ball's: 3 gives 1/3 and 0.5 gives 2. Zero gives 10000
    // rather than infinity, as if the divisor were held at 0.0001 or more.
    for (const Row& r : {Row{3.0f, 1.0f / 3.0f}, Row{1.0f, 1.0f}, Row{0.5f, 2.0f}, Row{0.0f, 1e4f}}) {
        EXPECT_FLOAT_EQ(BallLook::ModelScale(r.ballScale), r.lookScale) << r.ballScale;
    }
    Catalogue();
    // World scale 3 from a scaled parent and the ball's own scale.
    GameObject* holder = GameObject::Create("Holder", *scene);
    holder->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    BallController* ball = DressedBall();
    // Passing false keeps the local values, so the world scale is the product 1.5 * 2 = 3. The
    // model then needs a local scale of 1/3 to come out at 1.
    ball->transform().SetParent(&holder->transform(), false);
    ball->transform().SetLocalScale({2, 2, 2});
    ASSERT_TRUE(BallLook::On(*ball)->Apply("ball02"));
    const Transform& model = BallLook::On(*ball)->look->transform();
    EXPECT_FLOAT_EQ(model.LocalScale().x, 1.0f / 3.0f);
    EXPECT_NEAR(model.LossyScale().x, 1.0f, 1e-5f);
}

TEST_F(BallLookTest, TemplateCollidersNeverReachThePhysicsWorld) {
    Catalogue();
    Floor();
    BallController* ball = DressedBall();
    ASSERT_TRUE(BallLook::On(*ball)->Apply("ball02"));
    // Read before the flush on purpose: a collider that woke and was destroyed afterwards would
    // pass the later count, yet would have been in the physics world for a while.
    EXPECT_EQ(WatchedSphere::wakes, 0);
    SceneManager::FlushDestroyed();
    std::vector<Collider*> colliders;
    ball->gameObject().GetComponentsInChildren(colliders, true);
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_EQ(&colliders[0]->gameObject(), &ball->gameObject());
    RaycastHit hit;
    ASSERT_TRUE(
        Physics::Raycast(ball->transform().Position() + Vector3{0, 10, 0}, Vector3::Down(), hit, 20.0f));
    // The ray starts 10 above the centre and looks down, so it meets the outermost surface first.
    // A leftover model sphere of radius 3 would be hit above the ball's own top.
    EXPECT_NEAR(hit.point.y, ball->transform().Position().y + GamePhysics::BallRadius, 1e-3f)
        << "the ray meets the ball's own sphere, not the model's wider one";
}
