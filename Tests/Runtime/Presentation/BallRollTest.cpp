/*
 * Checks that the drawn ball turns to match its travel while floor contacts keep coming, and
 * drifts to the body's own spin once they stop. Contacts refresh a short rolling window, Step uses
 * it to choose the spin, and the resulting look rotation is applied to the drawn children. Some
 * tests run whole frames to get real contacts; others call OnCollisionStay and Step directly to
 * control the clock exactly.
 */
#include "Runtime/Presentation/BallRoll.h"

#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Content/GameStartup.h"
#include "Engine/Core/StartupHooks.h"
#include "Engine/Physics/SphereCollider.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Render/Renderer.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <cmath>

namespace {
/// A ball on a floor slab, stepped through the frame loop so that contacts, game time and the late
/// update come as they do in the game.
class BallRollTest : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        Log::SetConsole(false);
        // Together with the next line this lets the frame loop step physics itself, which the
        // tests need for real contacts.
        Physics::SetAutoSimulation(true);
        Sim::External = false;
        // Has to be set before a ball is made, since DrawnBall looks for the roll component
        // straight after creation.
        BallController::EnsureRoll = [](GameObject& b) { BallRoll::Ensure(b); };
    }
    void TearDown() override {
        // The callback is static and would otherwise add rolls to balls in later tests.
        BallController::EnsureRoll = nullptr;
        Log::SetConsole(true);
        CarWorld::TearDown();
    }
    /// The ball with a drawn child at its centre.
    BallController* DrawnBall(Vector3 at) {
        BallController* b = Ball(at);
        model = GameObject::Create("Model", *scene);
        model->transform().SetParent(&b->transform(), false);
        model->AddComponent<MeshRenderer>(Primitives::Sphere(1.0f), Material::Unlit(Color::White()));
        roll = b->gameObject().GetComponent<BallRoll>();
        return b;
    }
    /// World point of the model's surface that started at the top.
    Vector3 Top() const { return model->transform().TransformPoint({0, 1, 0}); }

    GameObject* model = nullptr;
    BallRoll* roll = nullptr;
};
} // namespace

TEST_F(BallRollTest, ABallRollingAlongTheFloorSpinsAtSpeedOverRadiusTowardsItsTravel) {
    Floor();
    // All three have a speed of 10, the last because 6 and 8 are the legs of a 10 hypotenuse, so
    // one expected spin serves every direction.
    const Vector3 velocities[] = {{0, 0, 10}, {-10, 0, 0}, {6, 0, -8}};
    struct Run {
        BallController* ball;
        GameObject* model;
        BallRoll* roll;
        Vector3 top;
    };
    std::vector<Run> runs;
    for (int i = 0; i < 3; ++i) {
        // The balls stand at x = -20, 0 and 20, far enough apart not to meet. Each call overwrites
        // the fixture's model and roll, so the run list keeps its own pointers.
        BallController* b = DrawnBall({20.0f * static_cast<float>(i - 1), 1, 0});
        ASSERT_NE(roll, nullptr) << "the ball gets its roll when it is made";
        runs.push_back({b, model, roll, {}});
    }
    // Lets the balls settle into floor contact before they are set moving.
    Frames(3);
    for (int i = 0; i < 3; ++i) {
        Run& r = runs[static_cast<size_t>(i)];
        r.ball->Body()->SetVelocity(velocities[i]);
        // Taken relative to the centre, so the ball's own travel drops out and only the turning is
        // measured.
        r.top = r.model->transform().TransformPoint({0, 1, 0}) - r.ball->transform().Position();
    }
    Frames(1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Run& r = runs[static_cast<size_t>(i)];
        EXPECT_TRUE(r.roll->Rolling());
        EXPECT_NEAR(r.roll->VisualSpin(), r.ball->Body()->Velocity().Magnitude(), 0.05f);
        EXPECT_NEAR(r.roll->VisualSpin(), 10.0f, 0.3f);
        // The top of the drawn ball goes ahead of the centre, by the frame's travel.
        const Vector3 moved =
            (r.model->transform().TransformPoint({0, 1, 0}) - r.ball->transform().Position()) - r.top;
        EXPECT_GT(Vector3::Dot(moved.Normalized(), velocities[i].Normalized()), 0.95f);
        // One frame at 10 m/s covers 10/60, about 0.167 m, and rolling without slip moves the top
        // by that much relative to the centre.
        EXPECT_NEAR(moved.Magnitude(), 10.0f / 60.0f, 0.03f);
    }
}

TEST_F(BallRollTest, AfterTheLastFloorContactTheSpinEasesTowardsTheBodySpin) {
    Floor();
    BallController* ball = DrawnBall({0, 1, 0});
    Frames(3);
    ball->Body()->SetVelocity({0, 0, 10});
    Frames(1);
    ASSERT_TRUE(roll->Rolling());
    // Up and away: no contact from now on. The body's own spin is held at zero.
    Physics::SetGravity({0, 0, 0});
    ball->Body()->SetPosition({0, 8, 0});
    ball->Body()->SetAngularVelocity({0, 0, 0});
    // Steps at 0.09 s and 0.11 s bracket a window of about a tenth of a second after the last
    // contact. Calling Step directly runs no physics, so no new contact can reopen it.
    roll->Step(Time::time + 0.09f, 0.01f);
    EXPECT_TRUE(roll->Rolling()) << "inside the window";
    roll->Step(Time::time + 0.11f, 0.01f);
    EXPECT_FALSE(roll->Rolling());
    const float start = roll->VisualSpin();
    // Half a second of frames in the air takes the spin to exp(-1) of where it was.
    for (int i = 0; i < 50; ++i)
        roll->Step(Time::time + 0.12f + 0.01f * i, 0.01f);
    // Fifty steps of 0.01 s make 0.5 s, and the target spin is zero, so about 37% of the start
    // should remain. A start of 10 would end near 3.7.
    EXPECT_NEAR(roll->VisualSpin(), start * std::exp(-1.0f), 0.02f * start);
}

TEST_F(BallRollTest, OnlyContactsWithStaticGeometryCount) {
    Floor();
    CarController* car = Car({10, 0.05f, 0});
    BallController* ball = DrawnBall({0, 8, 0});
    Physics::SetGravity({0, 0, 0});
    Frames(1);
    ASSERT_FALSE(roll->Rolling());
    ball->Body()->SetVelocity({0, 0, 10});
    struct Case {
        const char* what;
        Rigidbody* other;
        bool withPoint;
        bool rolls;
    } cases[] = {{"a car under the ball", car->Body(), true, false},
                 {"a report without points", nullptr, false, false},
                 {"the floor", nullptr, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Collision hit;
        hit.rigidbody = c.other;
        if (c.withPoint) hit.contacts.push_back({.point = {0, 7, 0}, .normal = Vector3::Up()});
        // A whole second is well beyond the rolling window, so no case can pass on a contact from
        // the one before.
        Time::time += 1.0f;
        roll->OnCollisionStay(hit);
        roll->Step(Time::time, 0.01f);
        EXPECT_EQ(roll->Rolling(), c.rolls);
    }
}

TEST_F(BallRollTest, OnlyActiveDrawnChildrenWithoutCollidersAreTurned) {
    Floor();
    BallController* ball = DrawnBall({0, 1, 0});
    GameObject* physicsPart = GameObject::Create("Part", *scene);
    physicsPart->transform().SetParent(&ball->transform(), false);
    physicsPart->AddComponent<MeshRenderer>(Primitives::Box(), Material::Unlit(Color::White()));
    GameObject* below = GameObject::Create("Below", *scene);
    below->transform().SetParent(&physicsPart->transform(), false);
    // The collider is disabled and one level further down, yet it still excludes the drawn part
    // above it from being turned.
    below->AddComponent<SphereCollider>()->SetEnabled(false);
    GameObject* off = GameObject::Create("Off", *scene);
    off->transform().SetParent(&ball->transform(), false);
    off->AddComponent<MeshRenderer>(Primitives::Box(), Material::Unlit(Color::White()));
    off->SetActive(false);
    Frames(3);
    ball->Body()->SetVelocity({0, 0, 10});
    Frames(10);
    // Without real spin the equalities below would hold trivially.
    ASSERT_GT(roll->VisualSpin(), 5.0f);
    // Untouched children still follow their parent, so they are compared with the body's rotation
    // rather than with identity.
    const Quaternion body = ball->transform().Rotation();
    EXPECT_EQ(physicsPart->transform().Rotation(), body) << "a collider below keeps the part still";
    EXPECT_EQ(off->transform().Rotation(), body) << "an inactive child is left alone";
    EXPECT_LT(Quaternion::Angle(model->transform().Rotation(), roll->Look()), 0.01f);
}

TEST_F(BallRollTest, AReplacedModelGetsAFreshRestPose) {
    Floor();
    BallController* ball = DrawnBall({0, 1, 0});
    Frames(3);
    ball->Body()->SetVelocity({0, 0, 10});
    Frames(20);
    // A look swap: the old model goes, a new one comes in at its own offset and turn.
    GameObject::Destroy(model);
    // Gives the destroyed model a frame to go before its replacement arrives.
    Frames(1);
    const Quaternion turn = Quaternion::Euler(0, 90, 0);
    GameObject* fresh = GameObject::Create("Model2", *scene);
    fresh->transform().SetParent(&ball->transform(), false);
    fresh->transform().SetLocalPosition({0, 0.5f, 0});
    fresh->transform().SetLocalRotation(turn);
    fresh->AddComponent<MeshRenderer>(Primitives::Sphere(1.0f), Material::Unlit(Color::White()));
    Frames(1);
    // Captured where it stands on its first frame, then turned with the look from there on.
    const Vector3 offset = fresh->transform().Position() - ball->transform().Position();
    ASSERT_NEAR(offset.Magnitude(), 0.5f, 1e-3f);
    const Quaternion rot = fresh->transform().Rotation();
    const Quaternion lookThen = roll->Look();
    Frames(1);
    // The look's change over one frame, as a world rotation multiplied on the left. Applying it to
    // the offset and to the rotation shows that an off-centre model orbits the ball's centre as
    // well as turning.
    const Quaternion step = roll->Look() * Quaternion::Inverse(lookThen);
    const Vector3 got = fresh->transform().Position() - ball->transform().Position();
    EXPECT_LT((got - step * offset).Magnitude(), 1e-3f);
    EXPECT_LT(Quaternion::Angle(fresh->transform().Rotation(), step * rot), 0.05f);
    // At 10 radians a second one frame turns about 9.5 degrees, so the comparisons above were made
    // on real movement.
    EXPECT_GT(Quaternion::Angle(step, Quaternion::Identity()), 5.0f) << "the ball did turn";
}

TEST_F(BallRollTest, TheArenaBallCarriesItsRollFromTheGamesStartUp) {
    GameStartup::Register();
    // Clearing between the two registrations drops hooks present after the first and keeps
    // whatever the second adds.
    StartupHooks::Clear();
    ContentRegistry::Register();
    // With both look callbacks empty, the scene loads without dressing cars or the ball through
    // them.
    MatchManager::ApplyCarLook = nullptr;
    MatchManager::ApplyBallLook = nullptr;
    SceneManager::LoadScene(ArenaScene::Name);
    GameObject* ball = GameObject::Find("Ball");
    ASSERT_NE(ball, nullptr);
    BallRoll* r = ball->GetComponent<BallRoll>();
    ASSERT_NE(r, nullptr);
    // Exactly one: a second roll on the same ball would turn the same children again.
    EXPECT_EQ(ball->GetComponents<BallRoll>().size(), 1u);
}
