/*
 * Checks that a physics body can be corrected in one jump while its drawn parts glide to the new
 * pose. Before and After enclose the correction and turn it into an offset back to the old pose;
 * Draw fades that offset and displaces the parts by it, and Restore gives them their local poses
 * again. Most tests make these calls by hand, in that order, on a small body built by the fixture.
 * Two let the frame loop draw and restore, one of them on a real car in the arena.
 */
#include "Runtime/Net/NetSmooth.h"
#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/SphereCollider.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Presentation/CarLook.h"
#include "Tests/Content/GameFixture.h"
#include "Tests/TestSupport.h"

#include <cmath>

namespace {
constexpr float Eps = 1e-4f;

void ExpectNear(Vector3 a, Vector3 b, float eps = Eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
void ExpectSameRotation(Quaternion a, Quaternion b) {
    EXPECT_LT(Quaternion::Angle(a, b), 0.05f);
}

/// A body like a car: a collider on the root, a drawn child off its centre, and a child that collides.
class NetSmoothTest : public EngineTest {
protected:
    // Gravity and automatic simulation are off so that the body moves by the tests' corrections
    // alone; a body that also fell or drifted would change the offsets they measure.
    void SetUp() override {
        EngineTest::SetUp();
        Log::SetConsole(false);
        Physics::ResetSettings();
        Physics::SetAutoSimulation(false);
        scene = &SceneManager::CreateScene("Test");
        body = GameObject::Create("Body", *scene);
        body->transform().SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 30, 0));
        rb = body->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        body->AddComponent<BoxCollider>();
        // Off centre and tilted, so a turn of the body also carries the part along an arc. Hiding
        // just the shift, or turning the part about its own centre, would fail the pose checks.
        part = Child("Look", {0.5f, 0.2f, -1.0f}, Quaternion::Euler(10, 0, 0));
        part->AddComponent<MeshRenderer>(Cube(), nullptr);
        bumper = Child("Bumper", {0, 0, 1.5f}, Quaternion::Identity());
        bumper->AddComponent<MeshRenderer>(Cube(), nullptr);
        bumper->AddComponent<BoxCollider>();
        Physics::SyncTransforms();
    }
    // The physics settings and the console switch are global, so they are put back for the tests
    // that run next.
    void TearDown() override {
        Physics::ResetSettings();
        Log::SetConsole(true);
        EngineTest::TearDown();
    }
    static std::shared_ptr<Mesh> Cube() {
        return MeshBuilder().Box({}, {1, 1, 1}, Color::White()).Build("cube");
    }
    GameObject* Child(const char* name, Vector3 local, Quaternion rot) {
        GameObject* c = GameObject::Create(name, *scene);
        c->transform().SetParent(&body->transform(), false);
        c->transform().SetLocalPosition(local);
        c->transform().SetLocalRotation(rot);
        return c;
    }
    /// A correction of the body by a move and a turn, between Before and After.
    void Correct(NetSmooth& s, Vector3 move, Quaternion turn = Quaternion::Identity()) {
        s.Before();
        rb->SetPositionAndRotation(rb->Position() + move, turn * rb->Rotation());
        Physics::SyncTransforms();
        s.After();
    }

    Scene* scene = nullptr;
    GameObject* body = nullptr;
    Rigidbody* rb = nullptr;
    GameObject* part = nullptr;
    GameObject* bumper = nullptr;
};
} // namespace

TEST_F(NetSmoothTest, TheDrawnPoseDoesNotJumpAtACorrectionThatMovesAndTurns) {
    NetSmooth* s = NetSmooth::On(*rb, 0.1f);
    ASSERT_EQ(s->PartCount(), 1) << "the child with a collider is no drawn part";
    const Vector3 drawnPos = part->transform().Position();
    const Quaternion drawnRot = part->transform().Rotation();
    Correct(*s, {0.8f, -0.3f, 1.2f}, Quaternion::Euler(5, 40, -10));
    // A time step of 0 fades nothing, so the whole correction has to be hidden and the old drawn
    // pose can be compared directly.
    s->Draw(0.0f);
    ASSERT_TRUE(s->Displaced());
    ExpectNear(part->transform().Position(), drawnPos);
    ExpectSameRotation(part->transform().Rotation(), drawnRot);
    ExpectNear(rb->Position(), Vector3{1.8f, 1.7f, 4.2f}); // the body keeps its corrected pose
    EXPECT_EQ(bumper->transform().LocalPosition(), (Vector3{0, 0, 1.5f})) << "colliding children never move";
}

TEST_F(NetSmoothTest, RestoreGivesThePartsTheirLocalPosesBitForBit) {
    NetSmooth* s = NetSmooth::On(*rb, 0.1f);
    const Vector3 pos = part->transform().LocalPosition();
    const Quaternion rot = part->transform().LocalRotation();
    Correct(*s, {0.3f, 0.1f, -0.7f}, Quaternion::Euler(0, 25, 0));
    s->Draw(1.0f / 60.0f);
    ASSERT_TRUE(s->Displaced());
    // Shows that Draw really moved the part; without it the checks after Restore would pass for a
    // Draw that did nothing.
    ASSERT_NE(part->transform().LocalPosition(), pos);
    // The saved poses have to be written back: taking the offset off again by arithmetic would
    // leave rounding errors that could build up over the frames.
    s->Restore();
    EXPECT_FALSE(s->Displaced());
    EXPECT_EQ(part->transform().LocalPosition(), pos);
    EXPECT_EQ(part->transform().LocalRotation(), rot);
}

TEST_F(NetSmoothTest, LongCorrectionsSnapAndShortOnesFade) {
    struct Case {
        float length;
        bool snaps;
    };
    for (const Case c : {Case{4.01f, true}, Case{4.0f, false}, Case{0.5f, false}}) {
        // Calling On again for the same body starts it with no offset; otherwise the 4.0 left by
        // the second row would add to the 0.5 of the third. A correction of exactly 4 still fades,
        // a longer one snaps.
        NetSmooth* s = NetSmooth::On(*rb, 0.1f);
        Correct(*s, {c.length, 0, 0});
        EXPECT_NEAR(s->LastError(), c.length, 1e-5f) << c.length;
        EXPECT_NEAR(s->OffsetPosition().Magnitude(), c.snaps ? 0.0f : c.length, 1e-5f) << c.length;
    }
}

TEST_F(NetSmoothTest, TheOffsetFadesByTheFadeTime) {
    struct Case {
        float fade;
        float dt;
        /// what is left of the offset after one frame
        float left;
    };
    // The remainder is exp(-3 * dt / fade): for 0.1 s and a frame of 1/60 s that is exp(-0.5),
    // about 0.61, and after one full fade time about 5 percent.
    const Case cases[] = {
        {0.1f, 1.0f / 60.0f, std::exp(-0.5f)},
        {0.0f, 1.0f / 60.0f, std::exp(-5.0f)}, // a zero fade counts as 0.01 s
        {0.06f, 1.0f / 30.0f, std::exp(-3.0f / 1.8f)},
        {0.1f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        NetSmooth* s = NetSmooth::On(*rb, c.fade);
        Correct(*s, {0, 0, 1});
        s->Draw(c.dt);
        // Negative, because the offset points from the corrected pose back to the old one.
        EXPECT_NEAR(s->OffsetPosition().z, -c.left, 1e-5f) << "fade " << c.fade << " dt " << c.dt;
        s->Restore();
    }
}

TEST_F(NetSmoothTest, QuickCorrectionsAddUp) {
    NetSmooth* s = NetSmooth::On(*rb, 0.1f);
    Correct(*s, {1, 0, 0});
    s->Draw(1.0f / 60.0f);
    s->Restore();
    const float left = s->OffsetPosition().x;
    // About -0.61 of the first correction is left on x, and this one adds -2 on z. If it replaced
    // the offset instead, the drawn body would jump by that remainder.
    Correct(*s, {0, 0, 2});
    ExpectNear(s->OffsetPosition(), Vector3{left, 0, -2});
    // The rotation part adds up too: two turns of 10 degrees leave 20 to hide.
    s->Snap();
    Correct(*s, {}, Quaternion::Euler(0, 10, 0));
    Correct(*s, {}, Quaternion::Euler(0, 10, 0));
    EXPECT_NEAR(Quaternion::Angle(s->OffsetRotation(), Quaternion::Identity()), 20.0f, 0.01f);
}

TEST_F(NetSmoothTest, OnlyTheDrawnFrameSeesTheOffset) {
    NetSmooth* s = NetSmooth::On(*rb, 0.1f);
    const Vector3 local = part->transform().LocalPosition();
    Vector3 atInput, atRender;
    FrameLoop::AddHook(FrameLoop::Stage::Input, [&](float) { atInput = part->transform().LocalPosition(); });
    FrameLoop::AddHook(FrameLoop::Stage::Render,
                       [&](float) { atRender = part->transform().LocalPosition(); });
    Correct(*s, {0, 0, 1});
    Frames(1);
    EXPECT_NE(atRender, local) << "drawn displaced";
    // It takes a second frame, because the Input stage of the first ran before anything had been
    // displaced.
    Frames(1);
    EXPECT_EQ(atInput, local) << "back in place before the frame's updates";
    // Once the offset has faded the frame draws the part where it is.
    Frames(60);
    EXPECT_FALSE(s->Displaced());
    EXPECT_EQ(atRender, local);
}

TEST_F(NetSmoothTest, AnExchangedLookIsFoundAgain) {
    NetSmooth* s = NetSmooth::On(*rb, 0.1f);
    GameObject::Destroy(part);
    GameObject* look = Child("LOOK_new", {0, 0.3f, 0}, Quaternion::Identity());
    // The renderer sits one level below the new look. The part to displace is the body's direct
    // child, so look and model move together and count as one.
    Child("Model", {}, Quaternion::Identity())->transform().SetParent(&look->transform(), false);
    look->transform().Find("Model")->gameObject().AddComponent<MeshRenderer>(Cube(), nullptr);
    const Vector3 drawn = look->transform().Position();
    Correct(*s, {0, 0, 1});
    s->Draw(0.0f);
    ExpectNear(look->transform().Position(), drawn);
    EXPECT_EQ(s->PartCount(), 1);
}

TEST_F(NetSmoothTest, ABodyThatDrawsItselfIsDrawnByACopy) {
    // The body's own renderer cannot be displaced without moving the body itself. On therefore
    // adds a child with the same mesh and shadow setting, switches the original off, and moves the
    // child like the other parts.
    auto* own = body->AddComponent<MeshRenderer>(Cube(), nullptr);
    own->castShadows = false;
    NetSmooth* s = NetSmooth::On(*rb, 0.06f);
    Transform* copy = body->transform().Find(NetSmooth::SelfCopyName);
    ASSERT_NE(copy, nullptr);
    const auto* r = copy->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, own->mesh);
    EXPECT_FALSE(r->castShadows);
    EXPECT_FALSE(own->Enabled());
    EXPECT_EQ(s->PartCount(), 2);
    NetSmooth::On(*rb, 0.06f);
    EXPECT_EQ(body->transform().ChildCount(), 3) << "one copy however often it is collected";

    // Removing the smoother must undo both changes, or the body would stay invisible or be drawn
    // twice.
    GameObject::Destroy(s);
    Frames(2);
    EXPECT_EQ(body->transform().Find(NetSmooth::SelfCopyName), nullptr);
    EXPECT_TRUE(own->Enabled());
}

namespace {
/// The arena as the game starts it.
class NetSmoothArenaTest : public GameFixture {};
} // namespace

TEST_F(NetSmoothArenaTest, ACarKeepsSmoothingThroughALookChange) {
    Start();
    Frames(1);
    MatchManager* match = Match();
    ASSERT_NE(match, nullptr);
    CarController* car = match->Cars().at(0);
    NetSmooth* s = NetSmooth::On(*car, 0.1f);
    ASSERT_GT(s->PartCount(), 0);
    // The look is exchanged after On has collected the parts, so the smoother has to notice the
    // new one by itself.
    ASSERT_TRUE(CarLook::On(*car)->Apply("brisko"));
    Frames(1);
    GameObject* look = CarLook::On(*car)->look.Get();
    ASSERT_NE(look, nullptr);
    const Vector3 local = look->transform().LocalPosition();

    auto* body = car->gameObject().GetComponent<Rigidbody>();
    s->Before();
    body->SetPosition(body->Position() + Vector3{0, 0, 1});
    s->After();
    Vector3 drawn;
    const int hook = FrameLoop::AddHook(FrameLoop::Stage::Render,
                                        [&](float) { drawn = look->transform().LocalPosition(); });
    Frames(1);
    // The hook captures locals of this test, so it has to go before they do.
    FrameLoop::RemoveHook(hook);
    // Of the move by 1 about 0.61 is left after one frame of 1/60 s, hence the bound of 0.5. Local
    // positions are compared, so movement of the car itself does not count.
    EXPECT_GT(Vector3::Distance(drawn, local), 0.5f) << "the new look is drawn with the offset";
}
