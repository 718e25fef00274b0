/*
 * Puts the ball, the boost pads and the cars into a small world that each test builds by hand,
 * then checks the velocities, events and timings that come out. Some tests let the physics run
 * tick by tick; others pass a made-up contact report straight to the ball's collision callbacks,
 * so the hit speed is known exactly. A hit raises BallHit at once, but its kick reaches the body
 * only through the ball's next Step and the simulation step after it. Pad timing is counted in
 * ticks of Sim::Tick, which several tests set themselves. Loops over cases usually replace the
 * whole scene, so no body or pad carries over.
 */
#include "Content/ArenaColliders.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Physics/SphereCollider.h"
#include "Runtime/Match/GameEvents.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <cmath>

namespace {
class BallAndPads : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        Log::SetConsole(false);
    }
    void TearDown() override {
        Log::SetConsole(true);
        CarWorld::TearDown();
    }
    /// A contact report as the ball would receive it from a car.
    static Collision From(CarController* car, Vector3 point) {
        // The normal points straight up whatever the contact point is. The kick tests still expect
        // a mostly horizontal kick, so the ball must not take its direction from this normal.
        Collision c;
        c.rigidbody = car->Body();
        c.collider = car->Box();
        ContactPoint p;
        p.point = point;
        p.normal = Vector3::Up();
        c.contacts.push_back(p);
        return c;
    }
};
} // namespace

TEST_F(BallAndPads, BallBouncesLowerEachTimeThenRests) {
    Floor();
    BallController* ball = Ball({0, 10, 0});
    std::vector<float> apexes;
    float lastY = 10, lastV = 0;
    for (int i = 0; i < Steps(12.0f); ++i) {
        Tick();
        const float y = ball->Body()->Position().y, v = ball->Body()->Velocity().y;
        // An apex is the tick where vertical speed turns from positive to zero or less, and the
        // height kept is the one from the tick before. The 1.05 m limit drops the tiny hops of a
        // ball settling at its rest height of 1 m, which would otherwise upset the falling
        // sequence checked below.
        if (lastV > 0 && v <= 0 && lastY > 1.05f) apexes.push_back(lastY);
        lastY = y;
        lastV = v;
    }
    // Two apexes are the least that gives the comparison loop something to compare. Bounce height
    // goes with the square of the speed kept, so the first one is 0.55 * 0.55 * 9 m = 2.72 m above
    // rest.
    ASSERT_GE(apexes.size(), 2u);
    // Falling 9 m onto the floor at 12.4 m/s, back up at 0.55 of that: about 2.7 m above the rest height.
    EXPECT_NEAR(apexes[0] - 1.0f, 2.72f, 0.3f);
    for (size_t i = 1; i < apexes.size(); ++i)
        EXPECT_LT(apexes[i], apexes[i - 1]);
    EXPECT_LT(ball->Body()->Velocity().Magnitude(), 0.05f)
        << ball->Body()->Velocity().x << " " << ball->Body()->Velocity().y << " "
        << ball->Body()->Velocity().z;
    EXPECT_NEAR(ball->Body()->Position().y, 1.0f, 0.02f);
}

TEST_F(BallAndPads, SpeedCapAndOutOfArena) {
    Floor();
    BallController* ball = Ball({0, 5, 0});
    // One tick has to bring this down to the cap; the check allows 0.1 m/s on top.
    ball->Body()->SetVelocity({80, 0, 0});
    Tick();
    EXPECT_LE(ball->Body()->Velocity().Magnitude(), GamePhysics::BallMaxSpeed + 0.1f);

    ball->Body()->SetPosition({0, 30, 0});
    // The teleport must reach the physics world before the tick that looks for a ball outside the
    // arena.
    Physics::SyncTransforms();
    LogCapture log;
    Tick();
    // The ball was built at a height of 5 m, so that is its kickoff spot. The tolerance leaves
    // room for one tick of falling.
    EXPECT_NEAR(ball->Body()->Position().y, 5.0f, 0.05f) << "back at its kickoff spot";
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.lines.back().text,
              "ARENA ball was outside the arena at (0.00, 30.00, 0.00): back to the centre");
}

TEST_F(BallAndPads, TouchMasksCountATeamsTouchOnce) {
    Floor();
    BallController* ball = Ball({0, 1, 10});
    CarController* blue = Car({-5, 0.05f, 0}, 0, "Blue");
    CarController* blue2 = Car({5, 0.05f, 0}, 0, "Blue");
    CarController* orange = Car({0, 0.05f, -5}, 0, "Orange");
    struct Case {
        std::vector<CarController*> touches; // reports of one step
        int expectedHits;
    };
    // The rows run in order on one ball, because the result depends on the step before. A report
    // counts only if the car's team touched neither in the previous step nor earlier in this one.
    // In the last row Orange counts, while Blue is still touching from the row above and does not.
    const std::vector<Case> steps = {
        {{blue}, 1},         // touch begins
        {{blue}, 0},         // stays
        {{}, 0},             // lifted off
        {{blue}, 1},         // begins again
        {{blue, blue2}, 0},  // a mate's touch while the team already touches
        {{}, 0},             //
        {{blue, blue2}, 1},  // two mates in one step: one hit
        {{orange, blue}, 1}, // Blue still touching, Orange begins
    };
    int hits = 0;
    std::vector<float> speeds;
    const auto sub = GameEvents::BallHit.Subscribe([&](CarController*, Vector3, float r) {
        ++hits;
        speeds.push_back(r);
    });
    // The ball is at rest, so the first report has a relative speed of 50 m/s, above the 46 m/s
    // limit checked at the end.
    blue->Body()->SetVelocity({0, 0, 50});
    for (size_t i = 0; i < steps.size(); ++i) {
        // Step comes before the reports, because it closes the previous step's touches. Without
        // it, the ball could not tell a touch that stays from one that begins.
        ball->Step();
        hits = 0;
        for (CarController* c : steps[i].touches)
            ball->OnCollisionStay(From(c, {0, 0.5f, 9}));
        EXPECT_EQ(hits, steps[i].expectedHits) << "step " << i;
    }
    // The listener holds references to locals of this test, so it must be gone before they are.
    GameEvents::BallHit.Unsubscribe(sub);
    ASSERT_FALSE(speeds.empty());
    EXPECT_FLOAT_EQ(speeds[0], 46.0f) << "relative speed is capped at 46 m/s";
}

TEST_F(BallAndPads, HitKickFollowsTheHitScale) {
    // Without gravity, the velocity read after one step is the kick alone.
    Physics::SetGravity({0, 0, 0});
    for (float carSpeed : {5.0f, 14.0f, 23.0f, 34.5f, 60.0f}) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        BallController* ball = Ball({0, 20, 0});
        // The car is 10 m behind the ball and never really touches it, so the solver adds no push
        // of its own to the reported hit.
        CarController* car = Car({0, 19.5f, -10});
        car->Body()->SetVelocity({0, 0, carSpeed});
        Vector3 at;
        const auto sub = GameEvents::BallHit.Subscribe([&](CarController*, Vector3 p, float) { at = p; });
        ball->OnCollisionEnter(From(car, {0, 19.7f, -1}));
        GameEvents::BallHit.Unsubscribe(sub);
        // The position is already filled in here, before Step, so the event is raised inside the
        // collision callback itself.
        EXPECT_EQ(at, (Vector3{0, 19.7f, -1})) << "the event carries the first contact point";
        ball->Step();
        Physics::Simulate(Sim::Dt);
        // Only the 60 m/s case is cut, to 46; 34.5 m/s stays as it is.
        const float r = std::min(carSpeed, 46.0f);
        const Vector3 v = ball->Body()->Velocity();
        EXPECT_NEAR(v.Magnitude(), r * GamePhysics::HitScale(r), 0.02f * r) << carSpeed;
        EXPECT_GT(v.z, 0.95f * v.Magnitude()) << "mostly horizontal, away from the car";
        EXPECT_GT(v.y, 0.0f) << "with a quarter of the height offset";
    }
}

TEST_F(BallAndPads, AHitsKickIsPartOfTheBallsStateAndUnderTheCap) {
    Physics::SetGravity({0, 0, 0});
    struct Case {
        float ballSpeed;
        const char* what;
    } cases[] = {{0, "at rest"}, {58, "near the cap"}};
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        BallController* ball = Ball({0, 20, 0});
        ball->Body()->SetVelocity({0, 0, c.ballSpeed});
        CarController* car = Car({0, 19.5f, -10});
        // The car is 30 m/s faster than the ball in both cases, so the hit is equally hard and
        // only the room left under the cap differs.
        car->Body()->SetVelocity({0, 0, c.ballSpeed + 30});
        ball->OnCollisionEnter(From(car, {0, 19.7f, -1}));
        // Saved between the hit and the step that carries its kick out.
        const BallController::State saved = ball->Save();
        ball->Step();
        Physics::Simulate(Sim::Dt);
        const Vector3 kicked = ball->Body()->Velocity();
        // The ball must gain more than 3 m/s, unless the cap leaves less room than that; then it
        // must end within 0.5 m/s of the cap.
        EXPECT_GT(kicked.z, std::min(c.ballSpeed + 3.0f, GamePhysics::BallMaxSpeed - 0.5f)) << c.what;
        EXPECT_LE(kicked.Magnitude(), GamePhysics::BallMaxSpeed) << c.what << ": capped in the kick's step";
        // Loading must bring back the pending kick along with the velocity. If it were missing
        // from the state, the ball would simply keep its speed from before the hit.
        ball->Load(saved);
        ball->Step();
        Physics::Simulate(Sim::Dt);
        EXPECT_EQ(ball->Body()->Velocity(), kicked) << c.what << ": the loaded state kicks the same";
    }
}

TEST_F(BallAndPads, APadRechargesOnTimeAfterDaysOfUptime) {
    // The second start is three days at 120 ticks a second, or 31,104,000 ticks. That is past
    // 2^24, where a float can no longer tell neighbouring whole numbers apart, so a timer kept in
    // float would miss the exact count.
    for (const int64_t start : {int64_t{0}, int64_t{3} * 86400 * 120}) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Sim::Tick = start;
        Floor();
        const PadBuilder::Spot spot{{0, 0, 0}, false};
        BoostPad* pad = PadBuilder::Build(*scene, std::span(&spot, 1))[0];
        CarController* car = Car({0, 0.05f, 0});
        car->boost = 0;
        Ticks(3);
        ASSERT_FALSE(pad->Ready());
        // Moved off the pad so that the car cannot take it again the moment it is ready.
        car->Body()->SetPosition({10, 0.05f, 0});
        Physics::SyncTransforms();
        // The car stands on the pad from the start, so the first tick takes it.
        const int64_t taken = start + 1;
        // The limit of 1000 ticks ends the loop if the pad never recharges, and the check below
        // then fails instead of the test hanging.
        while (!pad->Ready() && Sim::Tick < taken + 1000)
            Tick();
        EXPECT_EQ(Sim::Tick - taken, 480) << "4 s of ticks, from tick " << start;
    }
}

TEST_F(BallAndPads, CarDrivingIntoTheBallHitsItOnce) {
    Floor();
    BallController* ball = Ball({0, 1, 6});
    CarController* car = Car({0, 0.05f, 0});
    Ticks(30);
    int hits = 0;
    float speed = 0;
    const auto sub = GameEvents::BallHit.Subscribe([&](CarController*, Vector3, float r) {
        ++hits;
        speed = r;
    });
    car->Body()->SetVelocity({0, 0, 13});
    CarControls k;
    k.throttle = 1;
    InputOf(car).Hold(k);
    Ticks(Steps(1.0f));
    GameEvents::BallHit.Unsubscribe(sub);
    EXPECT_EQ(hits, 1);
    EXPECT_GT(speed, 5.0f);
    // The lower limit of 1 keeps the division sound if the car has almost stopped.
    const float ratio = ball->Body()->Velocity().Flat().Magnitude() / std::max(car->forwardSpeed, 1.0f);
    EXPECT_GT(ratio, 1.0f) << "the ball leaves faster than the car";
}

TEST_F(BallAndPads, PadsGiveBoostAndRecharge) {
    struct Case {
        bool big;
        float startBoost;
        float expectedBoost;
        // A big pad fills the tank from 10 to 100. A small one adds 12 and stops at 100, so 95
        // gives 100 and not 107. A car that is already full leaves the pad untaken.
        float respawn;
    } cases[] = {{true, 10, 100, 10}, {false, 0, 12, 4}, {false, 95, 100, 4}, {false, 100, 100, 4}};
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Sim::Tick = 0;
        Floor();
        const PadBuilder::Spot spot{{0, 0, 0}, c.big};
        BoostPad* pad = PadBuilder::Build(*scene, std::span(&spot, 1))[0];
        CarController* car = Car({0, 0.05f, 0});
        car->boost = c.startBoost;
        int taken = 0, ready = 0;
        const auto t = GameEvents::PadTaken.Subscribe([&](BoostPad*, CarController*) { ++taken; });
        const auto r = GameEvents::PadReady.Subscribe([&](BoostPad*) { ++ready; });
        Ticks(3);
        EXPECT_FLOAT_EQ(car->boost, c.expectedBoost);
        const bool took = c.startBoost < 100;
        EXPECT_EQ(taken, took ? 1 : 0);
        EXPECT_EQ(pad->Ready(), !took);
        if (took) {
            EXPECT_FALSE(pad->visual->ActiveSelf());
            // Save halfway, run to ready, load back: the pad continues exactly.
            car->Body()->SetPosition({10, 0.05f, 0});
            Physics::SyncTransforms();
            const int half = Steps(c.respawn / 2);
            // Three ticks have already run. For the 10 s pad, half is 600 ticks, so 597 more reach
            // the middle.
            Ticks(half - 3);
            EXPECT_NEAR(pad->ReadyFraction(), 0.5f, 0.02f);
            const BoostPad::State saved = pad->Save();
            const int64_t savedTick = Sim::Tick;
            Ticks(Steps(c.respawn));
            EXPECT_EQ(ready, 1);
            EXPECT_TRUE(pad->Ready());
            EXPECT_TRUE(pad->visual->ActiveSelf());
            // No tick runs between the load and the checks, so Load itself has to hide the visual
            // again.
            pad->Load(saved);
            Sim::Tick = savedTick;
            EXPECT_FALSE(pad->Ready());
            EXPECT_FALSE(pad->visual->ActiveSelf());
        }
        GameEvents::PadTaken.Unsubscribe(t);
        GameEvents::PadReady.Unsubscribe(r);
    }
}

TEST_F(BallAndPads, PadIgnoresTheBallDisabledPadsAndClockChanges) {
    Floor();
    const PadBuilder::Spot spot{{0, 0, 0}, true};
    BoostPad* pad = PadBuilder::Build(*scene, std::span(&spot, 1))[0];
    Ball({0, 1, 0});
    Ticks(5);
    EXPECT_TRUE(pad->Ready()) << "the ball takes nothing";
    // Disabling makes a charged pad unready and enabling makes it ready at once, with no recharge
    // in between.
    pad->SetEnabled(false);
    EXPECT_FALSE(pad->Ready());
    pad->SetEnabled(true);
    // Taken late on one clock, then the world switches to a clock that reads earlier: the recharge
    // counts steps, so neither leaves the pad dead nor brings it back early.
    CarController* car = Car({0, 0.05f, 0});
    car->boost = 0;
    Sim::Tick = 100000;
    Ticks(2);
    EXPECT_FALSE(pad->Ready());
    car->Body()->SetPosition({10, 0.05f, 0});
    Physics::SyncTransforms();
    Sim::Tick = 10;
    // The pad is taken in the first of the two ticks above, so one step has already counted. For
    // this big pad 10 s is 1200 steps: 1 + 1198 = 1199 is still too early, and the next tick
    // completes it.
    Ticks(Steps(pad->RespawnSeconds()) - 2);
    EXPECT_FALSE(pad->Ready());
    Ticks(1);
    EXPECT_TRUE(pad->Ready());
}

TEST_F(BallAndPads, ABallPushedAlongTheArenaFloorKeepsItsSpeed) {
    ArenaColliders::Create(*scene);
    for (float v0 : {5.0f, 10.0f, 20.0f}) {
        BallController* ball = Ball({0, 1, 0});
        // Lets the ball settle on the floor first, so that the measured second holds only rolling.
        Ticks(30);
        ball->Body()->SetVelocity({v0, 0, 0});
        Ticks(120);
        const float kept = ball->Body()->Velocity().Magnitude() / v0;
        EXPECT_GE(kept, 0.9f) << v0;
        // The upper bound matters too: rolling over the arena's colliders must not add speed.
        EXPECT_LE(kept, 1.0f) << v0;
        GameObject::Destroy(&ball->gameObject());
        // Removes the destroyed ball now, before the next round builds another one in the same
        // arena.
        SceneManager::FlushDestroyed();
    }
}
