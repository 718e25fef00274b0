/*
 * Runs a car on a fixed 120 Hz tick and compares its measured motion with the rates and limits in
 * GamePhysics. A typical test builds a floor and a car through the CarWorld fixture, lets the
 * suspension settle, hands the car held or scripted controls, and reads its state after a counted
 * number of ticks. Tests that drive a car through several cases shut the scene down and build a
 * new one for each, so a car pointer is good only within its own case.
 */
#include "Content/ArenaColliders.h"
#include "Engine/Core/Format.h"
#include "Engine/Core/Mathf.h"
#include "Runtime/Match/GameEvents.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <cmath>

namespace {
CarControls Throttle(float t, bool boost = false) {
    CarControls c;
    c.throttle = t;
    c.boost = boost;
    return c;
}
Vector3 Vel(CarController* c) {
    return c->Body()->Velocity();
}
float Speed(CarController* c) {
    return Vel(c).Magnitude();
}

/// An input component that always gives the same controls.
class HeldInput : public CarInputComponent {
public:
    bool IsBot() const override { return true; }
    CarControls Read() override { return held; }
    CarControls held;
};

using CarDriving = CarWorld;
} // namespace

TEST_F(CarDriving, RestsOnItsSuspension) {
    Floor();
    CarController* car = Car();
    Ticks(Steps(1.0f));
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(car->contact[i]) << i;
        EXPECT_NEAR(car->hits[i].distance, 0.26f, 0.002f) << i;
    }
    EXPECT_EQ(car->wheelsOnGround, 4);
    EXPECT_TRUE(car->onSurface);
    for (int i = 0; i < Steps(3.0f); ++i) {
        Tick();
        ASSERT_LT(Speed(car), 0.05f) << "step " << i;
    }
}

TEST_F(CarDriving, ThrottleFromRest) {
    Floor();
    CarController* car = Car({0, 0.05f, -44});
    Ticks(Steps(0.5f));
    // Full throttle: 16(1 - v/13.5) m/s², so 13 m/s after about 2.78 s.
    InputOf(car).Hold(Throttle(1));
    // Solving the formula gives v = 13.5(1 - e^(-16t/13.5)); for v = 13 that is t = 13.5/16 * ln
    // 27, or 2.78 s. The limit of 600 steps ends the loop if the car never gets there.
    int steps = 0;
    while (car->forwardSpeed < 13.0f && steps < Steps(5.0f)) {
        Tick();
        ++steps;
    }
    EXPECT_NEAR(steps / 120.0f, 2.78f, 0.2f);
    // One more second shrinks the gap to 13.5 from 0.5 to about 0.15 m/s, so the speed should read
    // near 13.35, inside both bounds.
    Ticks(Steps(1.0f));
    EXPECT_LE(car->forwardSpeed, 13.5f);
    EXPECT_GT(car->forwardSpeed, 13.3f);
}

TEST_F(CarDriving, BoostReachesTheCapAndNoMore) {
    Floor();
    CarController* car = Car({0, 0.05f, -44});
    Ticks(Steps(0.5f));
    car->Body()->SetVelocity(car->Forward() * 13.5f);
    car->boost = 100;
    InputOf(car).Hold(Throttle(1, true));
    float top = 0;
    for (int i = 0; i < Steps(1.6f); ++i) {
        Tick();
        top = std::max(top, Speed(car));
    }
    EXPECT_GT(top, 24.9f);
    EXPECT_LE(top, 25.0f + GamePhysics::BoostAccel * Sim::Dt + 1e-3f);
    EXPECT_NEAR(car->boost, 100 - 1.6f * GamePhysics::BoostPerSecond, 0.1f);
}

TEST_F(CarDriving, CoastsToAStopWithoutReversing) {
    Floor();
    CarController* car = Car({0, 0.05f, -30});
    Ticks(Steps(0.5f));
    car->Body()->SetVelocity(car->Forward() * 10.0f);
    // forwardSpeed is refreshed by the car's step, so one tick must pass before it shows the
    // velocity just set.
    Tick();
    const float before = car->forwardSpeed;
    Ticks(60);
    EXPECT_NEAR((before - car->forwardSpeed) / 0.5f, GamePhysics::CoastDecel, 0.15f);
    Ticks(Steps(2.0f));
    EXPECT_GE(car->forwardSpeed, -0.01f);
    EXPECT_LT(std::fabs(car->forwardSpeed), 0.05f);
}

// Measures the push of a single tick for each pedal case. Accelerations are signed along the car's
// forward axis, so braking while rolling backwards is positive. With the 16 m/s² drive, full
// reverse at -5 m/s expects -16(1 - 5/13.5), about -10.1.
TEST_F(CarDriving, PedalCasesAtGivenSpeeds) {
    struct Case {
        float speed, throttle, expectedAccel;
        const char* what;
    } cases[] = {
        {10, -1, -GamePhysics::BrakeAccel, "braking"},
        {0.4f, -1, -GamePhysics::ThrottleAccel * (1 - 0.4f / 13.5f), "reverses below 0.5 m/s"},
        {-10, 1, GamePhysics::BrakeAccel, "braking while reversing"},
        {-5, -1, -GamePhysics::ThrottleAccel * (1 - 5 / 13.5f), "reverse drive"},
        {5, 0.04f, -GamePhysics::CoastDecel, "a low throttle coasts"},
        {5, 0.5f, 0.5f * GamePhysics::ThrottleAccel * (1 - 5 / 13.5f), "half throttle"},
    };
    for (const Case& c : cases) {
        // The fixture's scene pointer must be replaced before Floor and Car run, because both
        // build into it. Inputs made for earlier cases stay in the fixture's list until TearDown.
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        CarController* car = Car();
        Ticks(Steps(0.5f));
        car->Body()->SetVelocity(car->Forward() * c.speed);
        InputOf(car).Hold(Throttle(c.throttle));
        Tick();
        const float v0 = car->forwardSpeed; // measured by the step, before its push
        // This tick measures what the one before it pushed, so the difference over one Dt is one
        // tick's acceleration. The tolerance of 0.6 m/s² is a speed error of only 0.005 m/s.
        Tick();
        EXPECT_NEAR((car->forwardSpeed - v0) / Sim::Dt, c.expectedAccel, 0.6f) << c.what;
    }
}

// A car at speed v on a path of curvature k turns at v * k. The speed is read back after 2.5 s of
// steering, so the expected rate follows whatever speed the turn has left, within 6%.
TEST_F(CarDriving, TurningFollowsTheCurvatureTable) {
    for (float throttle : {0.45f, 0.75f, 1.0f}) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        CarController* car = Car();
        Ticks(Steps(0.3f));
        CarControls c = Throttle(throttle);
        c.steer = 1;
        InputOf(car).Hold(c);
        Ticks(Steps(2.5f));
        const float v = car->forwardSpeed;
        const float yawRate = Vector3::Dot(car->Body()->AngularVelocity(), car->surfaceNormal);
        EXPECT_NEAR(yawRate, v * GamePhysics::Curvature(v), 0.06f * v * GamePhysics::Curvature(v))
            << "speed " << v;
        EXPECT_GT(yawRate, 0) << "positive steer turns right";
    }
}

TEST_F(CarDriving, HandbrakeSlides) {
    // Returns the highest sideways speed during one second of full right steer. Both runs get a
    // fresh scene and the same two-second run-up, about 12.2 m/s by the throttle formula, so only
    // the handbrake differs.
    auto slip = [&](bool handbrake) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        CarController* car = Car();
        Ticks(Steps(0.3f));
        InputOf(car).Hold(Throttle(1));
        Ticks(Steps(2.0f));
        CarControls c = Throttle(1);
        c.steer = 1;
        c.handbrake = handbrake;
        InputOf(car).Hold(c);
        float worst = 0;
        for (int i = 0; i < Steps(1.0f); ++i) {
            Tick();
            const Vector3 side = car->Body()->Rotation() * Vector3::Right();
            worst = std::max(worst, std::fabs(Vector3::Dot(Vel(car), side)));
        }
        return worst;
    };
    const float grip = slip(false), drift = slip(true);
    // The ratio alone could pass on two tiny values, such as 0.1 and 0.3 m/s, so the drift must
    // also exceed 1 m/s.
    EXPECT_GT(drift, 2.0f * grip);
    EXPECT_GT(drift, 1.0f);
}

TEST_F(CarDriving, JumpHeights) {
    // A second press counts only if the button was released before it. The double jump row holds
    // for steps 0 to 24 and presses again at step 30, leaving five steps with the button up.
    struct Case {
        int holdSteps;      // first press held this long
        int secondPressAt;  // step of a second press (held 1 step), -1 for none
        float expectedRise; // m
        const char* what;
    } cases[] = {
        {1, -1, 0.529f, "tap"},
        // 1.77 m for a body in free flight; the sticky force of the first few steps, while the wheel rays
        // still reach the floor, takes about 4 cm of it.
        {Steps(0.5f), -1, 1.72f, "full jump"},
        {Steps(2.0f), -1, 1.72f, "holding gives no second jump"},
        {Steps(0.2f) + 1, Steps(0.25f), 3.45f, "double jump"},
    };
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        CarController* car = Car();
        Ticks(Steps(0.5f));
        const float y0 = car->BodyPosition().y;
        // Captures the case by value, since the input keeps the script after the loop has moved
        // on. The press steps assume that step 0 is the first tick after SetScript.
        InputOf(car).SetScript([c](int step) {
            CarControls k;
            k.jump = step < c.holdSteps || (c.secondPressAt >= 0 && step == c.secondPressAt);
            return k;
        });
        float top = y0;
        for (int i = 0; i < Steps(2.5f); ++i) {
            Tick();
            top = std::max(top, car->BodyPosition().y);
        }
        EXPECT_NEAR(top - y0, c.expectedRise, 0.06f) << c.what;
    }
}

TEST_F(CarDriving, SecondJumpWindowAndShortDodgeStick) {
    Floor();
    CarController* car = Car();
    Ticks(Steps(0.5f));
    // Jump, then lift the car high so that it stays in the air past the window.
    InputOf(car).SetScript([](int step) {
        CarControls k;
        k.jump = step < 2;
        return k;
    });
    Ticks(10);
    // Only the position changes; the jump's velocity carries on. Had the car landed, the next
    // press would be a fresh first jump and prove nothing about the window.
    car->Body()->SetPosition(car->BodyPosition() + Vector3{0, 12, 0});
    Ticks(Steps(1.3f));
    const float vy = Vel(car).y;
    InputOf(car).SetScript([](int) {
        CarControls k;
        k.jump = true;
        return k;
    });
    Tick();
    EXPECT_NEAR(Vel(car).y, vy - GamePhysics::Gravity * Sim::Dt, 0.01f) << "no second jump after 1.25 s";

    // Within the window, a stick of length 0.42 is a second jump, not a dodge.
    SceneManager::Shutdown();
    scene = &SceneManager::CreateScene("Test");
    Floor();
    car = Car();
    Ticks(Steps(0.5f));
    std::vector<int> kinds;
    // The handler holds a reference to kinds, so it must be unsubscribed before kinds goes out of
    // scope.
    const auto sub = GameEvents::Jumped.Subscribe([&](CarController*, int kind) { kinds.push_back(kind); });
    InputOf(car).SetScript([](int step) {
        CarControls k;
        k.jump = step < 2 || step == 40;
        k.steer = 0.3f;
        k.pitch = 0.3f;
        return k;
    });
    Ticks(60);
    GameEvents::Jumped.Unsubscribe(sub);
    EXPECT_EQ(kinds, (std::vector<int>{1, 2}));
}

// Compares the velocity just before and just after the tick of the dodge press. A unit direction
// is expected to give a 5 m/s push, split by its parts: 5 * 0.7071 = 3.5355 on each axis for the
// diagonal.
TEST_F(CarDriving, Dodges) {
    struct Case {
        Vector2 stick; // steer, pitch
        Vector2 explicitDodge;
        int pressAt;      // step of the dodge press after the jump
        Vector2 expected; // horizontal push in (right, forward)
        const char* what;
    } cases[] = {
        {{0, 1}, {}, 30, {0, 5}, "forward, rising"},
        {{1, 0}, {}, 30, {5, 0}, "sideways"},
        {{0.7071f, 0.7071f}, {}, 30, {3.5355f, 3.5355f}, "diagonal"},
        {{0, 0}, {-1, 0}, 30, {-5, 0}, "explicit direction, left"},
        {{0, 1}, {}, 90, {0, 5}, "forward, falling"},
    };
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        // A heading of 30 degrees makes a push along the world axes fail the check.
        CarController* car = Car({0, 0.05f, 0}, 30);
        Ticks(Steps(0.5f));
        InputOf(car).SetScript([c](int step) {
            CarControls k;
            k.jump = step < 20 || step == c.pressAt;
            if (step == c.pressAt) {
                k.steer = c.stick.x;
                k.pitch = c.stick.y;
                k.dodge = c.explicitDodge;
            }
            return k;
        });
        // Runs steps 0 to pressAt - 1, so the next tick is exactly the one with the press.
        Ticks(c.pressAt);
        const Vector3 before = Vel(car);
        const Vector3 fwd = car->Forward().Flat().Normalized();
        const Vector3 right = Vector3::Cross(Vector3::Up(), fwd);
        Tick();
        const Vector3 after = Vel(car);
        const Vector3 d = after - before;
        EXPECT_NEAR(Vector3::Dot(d, right), c.expected.x, 0.05f) << c.what;
        EXPECT_NEAR(Vector3::Dot(d, fwd), c.expected.y, 0.05f) << c.what;
        // Rising at 3 m/s stays 3 less one tick of gravity; falling at -2 m/s becomes 0 less one
        // tick of gravity.
        const float expectedVy = std::max(before.y, 0.0f) - GamePhysics::Gravity * Sim::Dt;
        EXPECT_NEAR(after.y, expectedVy, 0.02f) << c.what << ": falling speed cancelled, rising kept";
        // The flip turns the car once round and hands it back upright.
        Ticks(Steps(0.6f) + 2);
        if (!car->onSurface) {
            EXPECT_GT(Vector3::Dot(car->Up(), Vector3::Up()), 0.95f) << c.what;
            EXPECT_FALSE(car->Flipping()) << c.what;
        }
    }
}

TEST_F(CarDriving, AFlipEndsWithATenthOfItsRate) {
    for (const Vector2 stick : {Vector2{0, 1}, Vector2{1, 0}}) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        CarController* car = Car();
        Ticks(Steps(0.5f));
        InputOf(car).SetScript([stick](int step) {
            CarControls k;
            k.jump = step < 20 || step == 30;
            if (step == 30) {
                k.steer = stick.x;
                k.pitch = stick.y;
            }
            return k;
        });
        Ticks(31);
        ASSERT_TRUE(car->Flipping());
        int guard = 0;
        while (car->Flipping() && guard++ < Steps(1.0f))
            Tick();
        ASSERT_FALSE(car->onSurface) << "the flip must end on time, in the air";
        // 2 pi in 0.6 s, cut to a tenth; the lower spin limit must not clip it first.
        const float rate = 2.0f * Mathf::PI / GamePhysics::FlipTime;
        // 2 pi / 0.6 is 10.47 rad/s, so about 1.05 rad/s should remain.
        EXPECT_NEAR(car->Body()->AngularVelocity().Magnitude(), 0.1f * rate, 0.01f);
        EXPECT_EQ(car->Body()->MaxAngularVelocity(), GamePhysics::MaxAngularSpeed);
    }
}

TEST_F(CarDriving, AirSpinCapsAndInertiaFreeControl) {
    struct Case {
        CarControls controls;
        const char* what;
    } cases[] = {{[] {
                      CarControls k;
                      k.pitch = 1;
                      return k;
                  }(),
                  "pitch"},
                 {[] {
                      CarControls k;
                      k.roll = 1;
                      return k;
                  }(),
                  "roll"},
                 {[] {
                      // Steer with the handbrake sets neither pitch nor roll, so both early checks
                      // skip this case and only the final spin limit is tested.
                      CarControls k;
                      k.steer = 1;
                      k.handbrake = true;
                      return k;
                  }(),
                  "handbrake roll"}};
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        CarController* car = Car({0, 15, 0});
        InputOf(car).Hold(c.controls);
        Tick();
        Tick();
        const Vector3 w = car->ToBody(car->Body()->AngularVelocity());
        // The first steps add the torque table's acceleration without any inertia.
        if (c.controls.pitch != 0) {
            EXPECT_NEAR(w.x, 2 * GamePhysics::PitchTorque * Sim::Dt, 0.01f) << c.what;
        }
        if (c.controls.roll != 0) {
            EXPECT_LT(w.z, 0) << "positive roll input turns about -z";
        }
        Ticks(Steps(1.5f));
        EXPECT_NEAR(car->Body()->AngularVelocity().Magnitude(), GamePhysics::MaxAngularSpeed, 0.05f)
            << c.what;
    }
}

TEST_F(CarDriving, RightsItselfWhenStuckOnTheRoof) {
    for (bool press : {false, true}) {
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        Floor();
        CarController* car = Car({0, 0.6f, 0});
        car->Body()->SetRotation(Quaternion::Euler(0, 0, 180));
        Physics::SyncTransforms();
        Ticks(Steps(0.5f));
        ASSERT_TRUE(car->Stuck);
        int pressStep = press ? 0 : -1;
        InputOf(car).SetScript([pressStep](int step) {
            CarControls k;
            k.jump = step == pressStep;
            return k;
        });
        int steps = 0;
        while (!(car->onSurface && car->Up().y > 0.95f) && steps < Steps(4.0f)) {
            Tick();
            ++steps;
        }
        // Up to half a second of the stuck time has already run before counting starts: 1.5 - 0.5
        // + 0.5 of spin gives about 1.5 s, with the drop inside the tolerance.
        const float seconds = steps / 120.0f;
        if (press) {
            EXPECT_LT(seconds, 1.0f);
        } else {
            // 1.5 s stuck counted from the first roof contact, then the half-second spin and the drop.
            EXPECT_NEAR(seconds, 1.5f, 0.6f);
        }
        EXPECT_GT(car->Up().y, 0.95f);
    }
}

TEST_F(CarDriving, AnInputComponentDestroyedBeforeTheCarLeavesItWithZeroControls) {
    Floor();
    CarController* car = Car();
    HeldInput* held = car->gameObject().AddComponent<HeldInput>();
    held->held = Throttle(1, true);
    // Switches the car from the scripted input that Car() gave it to the component. InputOf must
    // not be used after this, because its cast expects a scripted input.
    car->useBot = true;
    car->SelectInput();
    ASSERT_EQ(car->Input(), held);
    car->Step(Sim::Dt);
    EXPECT_EQ(car->Controls(), held->held);

    // The test does not tell the car that its source is gone. After one frame it must notice by
    // itself and fall back to default controls; keeping the last ones would mean full throttle and
    // boost.
    GameObject::Destroy(held);
    Frames(1);
    EXPECT_EQ(car->Input(), nullptr) << "a destroyed source must read as gone";
    car->Step(Sim::Dt);
    EXPECT_EQ(car->Controls(), CarControls{});
}

TEST_F(CarDriving, JumpHeldThroughAFreezeDoesNotJump) {
    Floor();
    CarController* car = Car();
    Ticks(Steps(0.5f));
    car->SetFrozen(true);
    CarControls k;
    k.jump = true;
    // The press begins while the car is frozen and is still down when it thaws. It must not count
    // as a new press then; even a tap would lift the car by about half a metre.
    InputOf(car).Hold(k);
    Ticks(30);
    car->SetFrozen(false);
    Ticks(30);
    EXPECT_LT(car->BodyPosition().y, 0.05f);
    EXPECT_TRUE(car->onSurface);
}

TEST_F(CarDriving, SupersonicHysteresis) {
    struct Case {
        // At 120 ticks a second, 100 steps are 0.83 s and 125 are 1.04 s, either side of the
        // one-second hold. In the last row the two 100-step stretches would exceed it together, so
        // the 24 between them must reset it.
        std::vector<std::pair<float, int>> speeds; // speed, steps held
        bool expected;
        const char* what;
    } cases[] = {
        {{{24, 1}}, true, "24 m/s is supersonic"},
        {{{23.9f, 1}}, false, "not before 24"},
        {{{24, 1}, {23.5f, 100}}, true, "kept between 23 and 24 for a while"},
        {{{24, 1}, {23.5f, 125}}, false, "lost after about a second"},
        {{{24, 1}, {22.9f, 1}}, false, "lost at once below 23"},
        {{{24, 1}, {23.5f, 100}, {24, 1}, {23.5f, 100}}, true, "24 again restarts the hold"},
    };
    for (const Case& c : cases) {
        bool on = false;
        float hold = 0;
        for (auto [speed, n] : c.speeds)
            for (int i = 0; i < n; ++i)
                CarController::SupersonicRule(speed, Sim::Dt, on, hold);
        EXPECT_EQ(on, c.expected) << c.what;
    }
}

TEST_F(CarDriving, OutOfArenaGoesBackToItsSide) {
    Floor(0, {600, 4, 600});
    CarController* car = Car({0, 0.05f, -5}, 0);
    Ticks(10);
    // Placed at z = 0, so the side it returns to cannot be read from its position; a blue car
    // belongs at negative z.
    car->Body()->SetPosition({100, 0.5f, 0});
    Physics::SyncTransforms();
    LogCapture log;
    Tick();
    EXPECT_NEAR(car->BodyPosition().z, -GamePhysics::RespawnZ, 0.1f);
    EXPECT_NEAR(car->BodyPosition().x, 0, 0.1f);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.lines.back().text,
              "ARENA car Car_Blue was outside the arena at (100.00, 0.50, 0.00): back on its side");
}

TEST_F(CarDriving, DrivesUpTheSideWallAndStaysOnIt) {
    ArenaColliders::Create(*scene);
    CarController* car = Car({24, 0.05f, 0}, 90); // facing +x, toward the side wall
    Ticks(Steps(0.5f));
    InputOf(car).Hold(Throttle(1));
    // onWall counts ticks in an unbroken run and falls to 0 on a miss, while best keeps the
    // longest run. Riding the wall twice for 60 ticks therefore does not pass as one second.
    int onWall = 0, best = 0;
    for (int i = 0; i < Steps(4.0f); ++i) {
        Tick();
        const bool wall = car->onSurface && car->surfaceNormal.x < -0.9f;
        onWall = wall ? onWall + 1 : 0;
        best = std::max(best, onWall);
    }
    EXPECT_GE(best, Steps(1.0f)) << "the car should ride the wall for a second";
    EXPECT_GT(car->BodyPosition().y, 2.0f);
}
