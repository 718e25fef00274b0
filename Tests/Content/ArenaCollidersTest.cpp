/*
 * Builds the arena's colliders in an empty scene and tests them with rays, with a ball and a
 * car-sized box, and as a triangle list for drawing. The fixture switches automatic simulation
 * off, so bodies move only when a test calls Physics::Simulate, one step of Dt at a time. Ball and
 * Car make the bodies from the GamePhysics values, and ArenaBounds::Outside serves as a separate
 * measure of how far a point has left the arena.
 */
#include "Content/ArenaColliders.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/SphereCollider.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/GamePhysics.h"
#include "Tests/TestSupport.h"

#include <cmath>

namespace {
// 120 steps make one second, so the loops below of 240 and 1200 steps last 2 s and 10 s.
constexpr float Dt = 1.0f / 120.0f;

class ArenaCollidersTest : public EngineTest {
protected:
    // The settings are reset first, so that the gravity and manual stepping set after it stand for
    // the whole test.
    void SetUp() override {
        EngineTest::SetUp();
        Physics::ResetSettings();
        Physics::SetGravity({0.0f, -GamePhysics::Gravity, 0.0f});
        Physics::SetAutoSimulation(false);
        ArenaColliders::Create(SceneManager::CreateScene("Arena"));
    }
    void TearDown() override {
        EngineTest::TearDown();
        Physics::ResetSettings();
    }
    static Rigidbody* Ball(Vector3 at) {
        GameObject* go = GameObject::Create("Ball");
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->SetRadius(GamePhysics::BallRadius);
        PhysicMaterial m;
        m.name = "Ball";
        m.bounciness = GamePhysics::BallBounce;
        m.dynamicFriction = m.staticFriction = 0.35f;
        // With Maximum the larger bounciness of the two touching surfaces counts, so a duller
        // arena surface does not deaden the ball.
        m.bounceCombine = PhysicMaterialCombine::Maximum;
        sphere->SetMaterial(m);
        rb->SetMass(GamePhysics::BallMassRatio);
        rb->SetDrag(GamePhysics::BallDrag);
        rb->SetAngularDrag(0.2f);
        rb->SetMaxAngularVelocity(12.0f);
        rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
        return rb;
    }
    static Rigidbody* Car(Vector3 at) {
        GameObject* go = GameObject::Create("Car");
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        auto* box = go->AddComponent<BoxCollider>();
        box->SetCenter(GamePhysics::CarBoxCenter);
        box->SetSize(GamePhysics::CarBoxSize);
        rb->SetCenterOfMass({0.0f, 0.18f, 0.0f});
        rb->SetAngularDrag(0.0f);
        rb->SetMaxAngularVelocity(GamePhysics::MaxAngularSpeed);
        rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
        return rb;
    }
};
} // namespace

TEST_F(ArenaCollidersTest, RaysMeetTheSurfacesWhereTheDimensionsSay) {
    // The lower transition at height 1: cos t = 2/3 on a 3 m quarter circle.
    const float curveAt1 = 34.0f - 3.0f + 3.0f * std::sqrt(1.0f - (2.0f / 3.0f) * (2.0f / 3.0f));
    // At height 1 the curve lies 2 m below its circle's centre, so it reaches 3 * sqrt(1 - 4/9) =
    // 2.24 m outwards from that centre. That puts it 31 + 2.24 = 33.24 m out at the side wall and
    // 42 + 2.24 = 44.24 m at the end wall.
    struct Case {
        Vector3 from, dir;
        float distance;
        const char* what;
    } cases[] = {
        {{0, 5, 0}, {0, -1, 0}, 5.0f, "floor"},
        {{0, 5, 0}, {0, 1, 0}, 13.4f, "ceiling"},
        {{0, 9, 0}, {1, 0, 0}, 34.0f, "side wall"},
        {{0, 9, 0}, {-1, 0, 0}, 34.0f, "other side wall"},
        {{0, 9, 0}, {0, 0, 1}, 45.0f, "wall above the goal"},
        {{0, 2, 0}, {0, 0, -1}, 53.2f, "back of the goal, through its mouth"},
        {{0, 1, 0}, {1, 0, 0}, curveAt1, "floor-to-wall curve"},
        {{12, 1, 0},
         {0, 0, 1},
         45.0f - 3.0f + 3.0f * std::sqrt(1.0f - 4.0f / 9.0f),
         "curve along the end wall"},
        {{0, 4, 50}, {0, 1, 0}, 2.3f, "goal roof"},
        {{0, 3, 50}, {1, 0, 0}, 8.4f, "goal side"},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.from, c.dir, hit, 100.0f)) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 0.02f) << c.what;
        // A negative dot product means the normal points back against the ray, so the surface
        // faces the inside of the arena.
        EXPECT_LT(Vector3::Dot(hit.normal, c.dir), 0.0f) << c.what << ": facing the ray";
    }
    // Into a rounded corner: the wall lies 13 m from the corner centre (21, 32), within a chord's sag.
    const Vector3 centre{21.0f, 9.0f, 32.0f};
    // The arc joins the side wall at 21 + 13 = 34 and the end wall at 32 + 13 = 45. Angles between
    // 0 and 90 degrees stay on the arc, and height 9 keeps the rays clear of the floor curve.
    for (float deg : {10.0f, 45.0f, 80.0f}) {
        const Vector3 dir{std::cos(deg * 0.0174533f), 0.0f, std::sin(deg * 0.0174533f)};
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(centre, dir, hit, 100.0f)) << deg;
        EXPECT_NEAR(hit.distance, 13.0f, 0.02f) << "corner at " << deg << " degrees";
    }
}

TEST_F(ArenaCollidersTest, BallBouncesToTheHeightRestitutionGivesAndRests) {
    Rigidbody* ball = Ball({0.0f, 10.0f, 0.0f});
    float prev = ball->Position().y, apex = 0.0f;
    bool rising = false;
    for (int i = 0; i < 120 * 10; ++i) {
        Physics::Simulate(Dt);
        const float y = ball->Position().y;
        if (y > prev) rising = true;
        // The first step down after a rise makes the previous height the peak. An apex of 0 means
        // none found yet, so the lower peaks of later bounces do not replace it.
        if (rising && y < prev && apex == 0.0f) apex = prev;
        prev = y;
    }
    // The ball's centre rests at height 1, so it falls 9 m and climbs back 2.72 m. That is 0.30 of
    // the drop, or about 0.55 of the impact speed if drag is left aside.
    EXPECT_NEAR(apex, 3.72f, 0.15f);
    EXPECT_NEAR(ball->Position().y, 1.0f, 1e-3f);
    EXPECT_LT(ball->Velocity().Magnitude(), 1e-3f);
}

TEST_F(ArenaCollidersTest, BoxRestingOnTheFloorStaysPutForTenSeconds) {
    Rigidbody* car = Car({5.0f, 0.0f, 5.0f});
    for (int i = 0; i < 60; ++i)
        Physics::Simulate(Dt);
    // The pose is noted after half a second of settling, so only drift after that counts against
    // the limits.
    const Vector3 p = car->Position();
    const Quaternion r = car->Rotation();
    for (int i = 0; i < 1200; ++i)
        Physics::Simulate(Dt);
    EXPECT_LT((car->Position() - p).Magnitude(), 1e-4f);
    EXPECT_LT(Quaternion::Angle(car->Rotation(), r), 0.01f);
}

TEST_F(ArenaCollidersTest, FastBodiesStayInside) {
    struct Case {
        const char* target;
        Vector3 from, dir;
    } cases[] = {
        {"floor", {0, 6, 0}, {0.1f, -1, 0}},
        {"side wall", {20, 8, 0}, {1, 0, 0.1f}},
        {"corner", {12, 8, 22}, {1, 0, 1}},
        {"ceiling", {0, 8, 0}, {0, 1, 0.1f}},
        {"goal post", {8.6f, 3, 25}, {0, 0, 1}},
        {"crossbar", {0, 6.5f, 25}, {0, 0, 1}},
        {"floor-to-wall curve", {22, 3, 0}, {1, -0.3f, 0}},
        {"wall-to-ceiling curve", {22, 14, 5}, {1, 0.3f, 0}},
        {"curve into a corner", {15, 3, 25}, {1, -0.2f, 1}},
    };
    for (const Case& c : cases)
        for (bool sphere : {true, false}) {
            Rigidbody* rb = sphere ? Ball(c.from) : Car(c.from);
            // In one step the ball covers 60 / 120 = 0.5 m and the box about 0.21 m, enough to get
            // well into a surface between two steps if contacts were looked for only at the end of
            // each.
            rb->SetVelocity(c.dir.Normalized() * (sphere ? 60.0f : 25.0f));
            float worst = 0.0f;
            for (int i = 0; i < 240; ++i) {
                Physics::Simulate(Dt);
                // The largest value over all steps is kept, so a body that slips out and comes
                // back still fails.
                worst = std::max(worst, ArenaBounds::Outside(rb->WorldCenterOfMass()));
            }
            EXPECT_LT(worst, 0.1f) << (sphere ? "ball" : "car") << " at the " << c.target;
            GameObject::Destroy(&rb->gameObject());
            // Destroyed objects are flushed at once, so the next body does not meet the last one.
            SceneManager::FlushDestroyed();
        }
}

TEST_F(ArenaCollidersTest, BoxRidesUpTheCurveOntoTheWall) {
    Rigidbody* car = Car({26.0f, -0.158f, 0.0f});
    car->transform().SetRotation(Quaternion::AngleAxis(90.0f, Vector3::Up()));
    // The turn was made on the transform, so it is passed on to the physics body before the
    // velocity is set and the steps begin. The box now points along +x, towards the curve that
    // starts at x = 31.
    Physics::SyncTransforms();
    car->SetVelocity({22.0f, 0.0f, 0.0f});
    float highest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        Physics::Simulate(Dt);
        highest = std::max(highest, car->Position().y);
        ASSERT_LT(ArenaBounds::Outside(car->WorldCenterOfMass()), 0.1f) << "step " << i;
    }
    EXPECT_GT(highest, ArenaColliders::TransitionRadius) << "up past the curve onto the flat wall";
}

TEST_F(ArenaCollidersTest, TrianglesForDrawing) {
    const ArenaColliders::Data d = ArenaColliders::Build();
    std::vector<Vector3> v;
    std::vector<uint32_t> idx;
    ArenaColliders::Triangles(d, v, idx);
    size_t meshTriangles = 0;
    for (const auto& m : d.meshes)
        meshTriangles += m.indices.size() / 3;
    // A box has six faces of two triangles each, hence 12. The meshes' triangles come first in the
    // list and the boxes' follow, which the last check relies on.
    ASSERT_EQ(idx.size() / 3, meshTriangles + 12 * d.boxes.size());
    for (uint32_t i : idx)
        ASSERT_LT(i, v.size());
    // Curved surfaces lie in the playable volume and face into it.
    for (const auto& m : d.meshes)
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const Vector3 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]],
                          c = m.vertices[m.indices[t + 2]];
            ASSERT_LT(ArenaBounds::Outside(a), 1e-3f);
            const Vector3 n = Vector3::Cross(b - a, c - a);
            ASSERT_GT(n.SqrMagnitude(), 0.0f);
            // The winding gives the normal n, which must point towards the middle of the arena, at
            // half the 18.4 m ceiling height. The check before it rules out triangles without
            // area, whose normal would be zero.
            ASSERT_GT(Vector3::Dot(n, Vector3{0.0f, 9.2f, 0.0f} - (a + b + c) / 3.0f), 0.0f);
        }
    // A box face points out of its box.
    const ArenaColliders::Box& floor = d.boxes.front();
    ASSERT_EQ(floor.name, "Floor");
    // Skipping three indices for each mesh triangle lands on the first triangle of the first box,
    // which is why that box has to be the floor.
    const Vector3 a = v[idx[meshTriangles * 3]], b = v[idx[meshTriangles * 3 + 1]],
                  c = v[idx[meshTriangles * 3 + 2]];
    EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), (a + b + c) / 3.0f - floor.center), 0.0f);
}
