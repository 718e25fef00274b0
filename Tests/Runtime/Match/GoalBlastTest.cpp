/*
 * Exercises the shock wave that starts at a goal: the push it gives to cars, its saved state, the
 * slow motion that goes with it, and the bubble that shows it. Each test starts from the fixture's
 * blast in a world without gravity, so a car's velocity afterwards comes from the wave and not
 * from falling. The wave is begun at a point and then advanced by direct Step calls, while slow
 * motion and the bubble are advanced by whole frames. Sim::External decides whether a raised goal
 * starts slow motion, so the tests that depend on it set it themselves.
 */
#include "Runtime/Match/GoalBlast.h"
#include "Content/ShockwaveShader.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/Shader.h"
#include "Runtime/Match/GameEvents.h"
#include "Tests/Runtime/Match/CarWorld.h"

namespace {
class GoalBlastTest : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        Log::SetConsole(false);
        Physics::SetGravity({0, 0, 0});
        blast = GameObject::Create("MATCH", *scene)->AddComponent<GoalBlast>();
    }
    void TearDown() override {
        Log::SetConsole(true);
        CarWorld::TearDown();
    }
    /// Steps the wave alone until it is done.
    void RunWave() {
        // The cap of 120 steps keeps a wave that never ends from hanging the test; the checks
        // after it fail instead.
        for (int i = 0; i < 120 && blast->Save().active; ++i)
            blast->Step(Sim::Dt);
    }
    GoalBlast* blast = nullptr;
};
} // namespace

TEST_F(GoalBlastTest, PushesByDistanceOnce) {
    const Vector3 origin{0, 1, 44};
    struct Case {
        Vector3 pos;
        // The speeds lie on a straight line from 24 at the origin to 6 at the reach of 30: at 15
        // away it is 24 - 18 * 15 / 30 = 15, and at 29.9 away 24 - 18 * 29.9 / 30 = 6.06.
        float expectedSpeed; // 0: untouched
        Vector3 horizontal;
    } cases[] = {
        {{0, 1, 44}, 24, {0, 0, -1}},            // right under the ball: toward the middle
        {{15, 1, 44}, 15, {1, 0, 0}},            // halfway
        {{0, 1, 44 - 29.9f}, 6.06f, {0, 0, -1}}, // at the edge
        {{0, 1, 44 - 31}, 0, {}},                // beyond the reach
    };
    std::vector<CarController*> cars;
    for (const Case& c : cases)
        cars.push_back(Car(c.pos));
    blast->SetCars(cars);
    blast->Begin(origin);
    RunWave();
    EXPECT_NEAR(blast->WaveRadius(), 30, 1e-4f);
    for (size_t i = 0; i < cars.size(); ++i) {
        const Vector3 v = cars[i]->Body()->Velocity();
        EXPECT_NEAR(v.Magnitude(), cases[i].expectedSpeed, 0.1f) << i;
        // An untouched car has no direction to normalize and no knock timer or spin to check.
        if (cases[i].expectedSpeed == 0) continue;
        // The push leans upward: 0.55 along the ground and 0.45 up, an angle of about 39 degrees.
        // Only the direction is compared here, as the speed was checked above.
        const Vector3 expectedDir = (cases[i].horizontal * 0.55f + Vector3::Up() * 0.45f).Normalized();
        EXPECT_GT(Vector3::Dot(v.Normalized(), expectedDir), 0.999f) << i;
        EXPECT_NEAR(cars[i]->Save().knockTimer, 0.8f, 1e-5f);
        EXPECT_GT(cars[i]->Body()->AngularVelocity().Magnitude(), 1.4f);
    }
    // A second goal pushes the same cars again.
    const float before = cars[1]->Body()->Velocity().Magnitude();
    blast->Begin(origin);
    RunWave();
    // If Begin kept the first wave's hit marks, this car would be skipped and its speed would
    // still equal the earlier one.
    EXPECT_GT(cars[1]->Body()->Velocity().Magnitude(), before + 1);
}

TEST_F(GoalBlastTest, AZeroRadiusPushesACarAtTheOriginAsAtTheEdge) {
    // A scene may set the reach to 0: a car right at the origin still gets a finite push.
    CarController* car = Car({0, 1, 44});
    // Distance and reach are both 0 here, so a plain distance / radius would be 0 / 0. The
    // expected result is the push of the far edge, not the stronger one of the centre.
    blast->radius = 0;
    blast->SetCars({car});
    blast->Begin({0, 1, 44});
    RunWave();
    const Vector3 v = car->Body()->Velocity();
    ASSERT_TRUE(v.IsFinite());
    EXPECT_NEAR(v.Magnitude(), blast->pushFar, 1e-4f);
    EXPECT_TRUE(car->Body()->AngularVelocity().IsFinite());
    EXPECT_EQ(blast->Save().hitMask, 1);
}

TEST_F(GoalBlastTest, IgnoresFrozenDemolishedAndKinematicCars) {
    CarController* frozen = Car({2, 1, 40});
    CarController* demolished = Car({-2, 1, 40});
    frozen->SetFrozen(true);
    demolished->Demolish();
    blast->SetCars({frozen, demolished});
    blast->Begin({0, 1, 44});
    RunWave();
    EXPECT_EQ(frozen->Body()->Velocity(), Vector3::Zero());
    EXPECT_EQ(demolished->Body()->Velocity(), Vector3::Zero());
    // One bit per car in SetCars order: bit 0 for the frozen one and bit 1 for the demolished one,
    // 1 + 2 = 3.
    EXPECT_EQ(blast->Save().hitMask, 3) << "they still count as hit";
}

TEST_F(GoalBlastTest, SaveAndLoadMidWaveContinuesExactly) {
    std::vector<CarController*> cars = {Car({5, 1, 30}), Car({-10, 1, 25})};
    blast->SetCars(cars);
    blast->Begin({0, 1, 44});
    for (int i = 0; i < 20; ++i)
        blast->Step(Sim::Dt);
    const GoalBlast::State mid = blast->Save();
    std::vector<GoalBlast::State> first;
    for (int i = 0; i < 40; ++i) {
        blast->Step(Sim::Dt);
        first.push_back(blast->Save());
    }
    blast->Load(mid);
    for (int i = 0; i < 40; ++i) {
        blast->Step(Sim::Dt);
        const GoalBlast::State s = blast->Save();
        // Exact equality, without a tolerance: a replay from the same state with the same step
        // length must give identical floats.
        EXPECT_EQ(s.waveRadius, first[static_cast<size_t>(i)].waveRadius);
        EXPECT_EQ(s.hitMask, first[static_cast<size_t>(i)].hitMask);
        EXPECT_EQ(s.active, first[static_cast<size_t>(i)].active);
    }
}

TEST_F(GoalBlastTest, SlowMotionCurveOnRealTimeAndCancel) {
    struct Case {
        // The curve drops from 1 to 0.3 within 0.1 s, holds until 1.1 s and climbs back by 1.6 s.
        // Halfway down, 1 - 0.7 * 0.05 / 0.1 = 0.65; halfway up, 0.3 + 0.7 * 0.25 / 0.5 = 0.65.
        float real, slow;
    } cases[] = {{0, 1}, {0.05f, 0.65f}, {0.1f, 0.3f}, {0.6f, 0.3f}, {1.1f, 0.3f}, {1.35f, 0.65f}, {1.6f, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(blast->SlowAt(c.real), c.slow, 1e-4f) << c.real;

    Sim::External = false;
    GameEvents::RaiseGoal("Blue", {0, 1, 44});
    EXPECT_TRUE(blast->Slowing());
    Frames(30); // half a real second
    EXPECT_NEAR(GameTime::Slow(), 0.3f, 1e-4f);
    GameTime::Hold("pause", true);
    Frames(120);
    EXPECT_NEAR(GameTime::Slow(), 0.3f, 1e-4f) << "a pause freezes the curve";
    GameTime::Hold("pause", false);
    // With the 30 frames before the pause this makes 120, or 2 real seconds, which is past the 1.6
    // s end of the curve. The 120 paused frames must not count.
    Frames(90);
    EXPECT_FALSE(blast->Slowing());
    EXPECT_EQ(GameTime::Slow(), 1.0f);

    GameEvents::RaiseGoal("Orange", {0, 1, -44});
    Frames(10);
    EXPECT_LT(GameTime::Slow(), 1.0f);
    GameEvents::RaiseNewMatch();
    EXPECT_FALSE(blast->Active());
    EXPECT_EQ(GameTime::Slow(), 1.0f);

    Sim::External = true;
    GameEvents::RaiseGoal("Blue", {0, 1, 44});
    EXPECT_FALSE(blast->Slowing()) << "no slow motion while the world is stepped from outside";
}

TEST_F(GoalBlastTest, TheBubbleGrowsWithTheWaveAndGoesWhenItEnds) {
    ShockwaveShader::Register();
    // The fixture's blast was created in SetUp, before this Register call, so the bubble is tested
    // on a new one.
    GoalBlast* withShader = GameObject::Create("MATCH2", *scene)->AddComponent<GoalBlast>();
    Frames(1);
    ASSERT_NE(withShader->Bubble(), nullptr);
    EXPECT_FALSE(withShader->BubbleShowing());
    // Stepped from outside, as online: the wave runs in the steps, the bubble in the frames.
    GameEvents::RaiseGoal("Orange", {0, 1, -44});
    withShader->Begin({0, 1, -44});
    EXPECT_TRUE(withShader->BubbleShowing());
    const auto* r = withShader->Bubble()->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->material->GetColor("_Tint"), withShader->orangeTint);
    for (int i = 0; i < 30; ++i)
        withShader->Step(Sim::Dt);
    Frames(1);
    // The scale is a diameter, hence twice the radius. The frame before it is needed because Step
    // alone does not resize the bubble.
    EXPECT_NEAR(withShader->Bubble()->LocalScale().x, 2 * withShader->WaveRadius(), 1e-4f);
    EXPECT_GT(r->material->GetFloat(Shader::PropertyToID("_Fade")), 0.0f);
    for (int i = 0; i < 60; ++i)
        withShader->Step(Sim::Dt);
    EXPECT_FALSE(withShader->Active());
    Frames(1);
    EXPECT_FALSE(withShader->BubbleShowing()) << "an ended wave leaves no bubble behind";
    EXPECT_NEAR(withShader->ShakeStrength(5), 1.0f, 1e-6f);
    // The strength falls from 1 to 0.25 as the argument grows; 0.625 at 20 is the midpoint of the
    // two. The wave has already ended, so these values do not depend on it being active.
    EXPECT_NEAR(withShader->ShakeStrength(40), 0.25f, 1e-6f);
    EXPECT_NEAR(withShader->ShakeStrength(20), 0.625f, 1e-6f);
}
