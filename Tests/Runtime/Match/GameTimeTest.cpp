/*
 * Checks the clock of the game: how holds, slow motion and a small nudge combine into the engine's
 * time scale and step length, and how Sim::Now reads time from either the engine or an outside
 * tick count. GameTime and Sim keep their state in statics, which the fixture resets around each
 * test. Several tests count physics steps over real frames, because the simulation depends on a
 * steady 120 steps per second. The last one covers the replay flag that mutes game events.
 */
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/Sim.h"
#include "Tests/TestSupport.h"

#include <cmath>

namespace {
class GameTimeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameTime::ResetStatics();
        Sim::ResetStatics();
    }
    // Resets our statics before the engine's own teardown, the reverse of the order in SetUp.
    void TearDown() override {
        GameTime::ResetStatics();
        Sim::ResetStatics();
        EngineTest::TearDown();
    }
};
} // namespace

// The time scale is 0 while anyone holds, otherwise slow * nudge: 0.5 * 1.1 = 0.55. The step
// length follows slow alone, 0.5 / 120, so a nudge changes how often steps run and not their size.
// Slow is kept at 0.05 or more and nudge between 0.9 and 1.1. Holds are names, not a count, so one
// release ends a pause that was asked for twice.
TEST_F(GameTimeTest, HoldsSlowAndNudge) {
    struct Case {
        std::vector<std::pair<std::string, bool>> holds;
        float slow, nudge;
        float timeScale, fixedDt;
        bool paused;
    } cases[] = {
        {{}, 1, 1, 1, 1.0f / 120, false},
        {{{"pause", true}}, 0.5f, 1, 0, 0.5f / 120, true},
        {{{"pause", true}, {"pause", false}}, 0.5f, 1, 0.5f, 0.5f / 120, false},
        {{{"pause", true}, {"pause", true}, {"pause", false}}, 1, 1, 1, 1.0f / 120, false},
        {{{"pause", true}, {"settings", true}, {"pause", false}}, 1, 1, 0, 1.0f / 120, true},
        {{}, 0.01f, 1, 0.05f, 0.05f / 120, false},
        {{}, 1, 1.5f, 1.1f, 1.0f / 120, false},
        {{}, 1, 0.5f, 0.9f, 1.0f / 120, false},
        {{}, 0.5f, 1.1f, 0.55f, 0.5f / 120, false},
    };
    for (const Case& c : cases) {
        GameTime::ResetStatics();
        for (const auto& [who, on] : c.holds)
            GameTime::Hold(who, on);
        GameTime::SetSlow(c.slow);
        GameTime::SetNudge(c.nudge);
        EXPECT_FLOAT_EQ(Time::timeScale, c.timeScale);
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime, c.fixedDt);
        EXPECT_EQ(GameTime::Paused(), c.paused);
    }
    GameTime::ReleaseAll();
    EXPECT_FALSE(GameTime::Paused());
    EXPECT_FALSE(GameTime::HeldBy("settings"));
}

// ResetStatics puts back GameTime's own values but leaves the engine's Time alone until Apply or a
// setter runs.
TEST_F(GameTimeTest, ResetDoesNotApply) {
    GameTime::SetSlow(0.5f);
    GameTime::ResetStatics();
    EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);
    EXPECT_EQ(GameTime::Slow(), 1.0f);
    GameTime::Apply();
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
}

TEST_F(GameTimeTest, NonFiniteFactorsAreRefused) {
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    GameTime::SetSlow(0.5f);
    GameTime::SetNudge(1.05f);
    for (const float v : bad) {
        LogCapture log;
        GameTime::SetSlow(v);
        GameTime::SetNudge(v);
        EXPECT_EQ(log.Count(LogLevel::Warning), 2) << v;
        EXPECT_EQ(GameTime::Slow(), 0.5f) << v;
        EXPECT_EQ(GameTime::Nudge(), 1.05f) << v;
    }
    EXPECT_FLOAT_EQ(Time::timeScale, 0.5f * 1.05f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.5f / 120);
    int steps = 0;
    FrameLoop::AddHook(FrameLoop::Stage::Physics, [&](float) { ++steps; });
    Frames(60);
    // Sixty frames are one real second, in which 0.5 * 1.05 = 0.525 seconds of game time pass in
    // steps of 1/240, so 126 steps.
    EXPECT_NEAR(steps, 126, 1) << "the fixed steps keep running";
}

TEST_F(GameTimeTest, SlowMotionKeeps120StepsPerRealSecond) {
    int steps = 0;
    FrameLoop::AddHook(FrameLoop::Stage::Physics, [&](float) { ++steps; });
    GameTime::SetSlow(0.3f);
    Frames(60);
    // Time and step length shrink together: 0.3 seconds of game time in steps of 0.3 / 120 is
    // still 120 steps.
    EXPECT_NEAR(steps, 120, 1);
    EXPECT_NEAR(Time::fixedTimeAsDouble, 0.3, 0.01);
}

TEST_F(GameTimeTest, SimNowInBothModes) {
    Frames(30);
    EXPECT_EQ(Sim::Now(), Time::fixedTimeAsDouble);
    EXPECT_GT(Sim::Now(), 0.4);
    Sim::External = true;
    Sim::Tick = 240;
    // 240 whole steps of the float step length.
    EXPECT_NEAR(Sim::Now(), 2.0, 1e-6);
    Sim::ResetStatics();
    EXPECT_FALSE(Sim::External);
    EXPECT_TRUE(Sim::Authority);
    EXPECT_EQ(Sim::Tick, 0);
}

TEST_F(GameTimeTest, TheClockKeepsEveryStepAfterDaysOfUptime) {
    const double days = 3 * 86400.0;
    // Stepped from outside: whole ticks.
    Sim::External = true;
    Sim::Tick = static_cast<int64_t>(days * 120.0);
    const double before = Sim::Now();
    Sim::Tick += 1;
    // Compared exactly, which needs a clock in double. Near 259200 seconds neighbouring floats are
    // 1/64 apart, more than a step of 1/120, so a float clock would stall or jump.
    EXPECT_EQ(Sim::Now() - before, static_cast<double>(Sim::Dt));
    // Stepping itself: the engine's fixed time.
    Sim::External = false;
    Time::fixedTimeAsDouble = Time::timeAsDouble = days;
    std::vector<double> seen;
    FrameLoop::AddHook(FrameLoop::Stage::Physics, [&](float) { seen.push_back(Sim::Now()); });
    Frames(5);
    // Five frames at two steps each give about ten; one may fall just past the end.
    ASSERT_GE(seen.size(), 9u);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i] - seen[i - 1], static_cast<double>(Time::fixedDeltaTime)) << i;
}

TEST_F(GameTimeTest, EventsAreSilentWhileReplaying) {
    std::vector<std::string> seen;
    const auto goal =
        GameEvents::Goal.Subscribe([&](const std::string& team, Vector3) { seen.push_back(team); });
    const auto countdown = GameEvents::Countdown.Subscribe([&](int n) { seen.push_back(std::to_string(n)); });
    GameEvents::RaiseGoal("Blue", {});
    // Events raised during a replay are dropped, not queued: neither the Orange goal nor the 3
    // turns up after the flag is cleared.
    Sim::Replaying = true;
    GameEvents::RaiseGoal("Orange", {});
    GameEvents::RaiseCountdown(3);
    Sim::Replaying = false;
    GameEvents::RaiseCountdown(0);
    GameEvents::Goal.Unsubscribe(goal);
    GameEvents::Countdown.Unsubscribe(countdown);
    GameEvents::RaiseGoal("Orange", {});
    EXPECT_EQ(seen, (std::vector<std::string>{"Blue", "0"}));
}
