#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/Sim.h"
#include "Tests/TestSupport.h"

namespace {
class GameTimeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameTime::ResetStatics();
        Sim::ResetStatics();
    }
    void TearDown() override {
        GameTime::ResetStatics();
        Sim::ResetStatics();
        EngineTest::TearDown();
    }
};
} // namespace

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

TEST_F(GameTimeTest, ResetDoesNotApply) {
    GameTime::SetSlow(0.5f);
    GameTime::ResetStatics();
    EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);
    EXPECT_EQ(GameTime::Slow(), 1.0f);
    GameTime::Apply();
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
}

TEST_F(GameTimeTest, SlowMotionKeeps120StepsPerRealSecond) {
    int steps = 0;
    FrameLoop::AddHook(FrameLoop::Stage::Physics, [&](float) { ++steps; });
    GameTime::SetSlow(0.3f);
    Frames(60);
    EXPECT_NEAR(steps, 120, 1);
    EXPECT_NEAR(Time::fixedTimeAsDouble, 0.3, 0.01);
}

TEST_F(GameTimeTest, SimNowInBothModes) {
    Frames(30);
    EXPECT_FLOAT_EQ(Sim::Now(), static_cast<float>(Time::fixedTimeAsDouble));
    EXPECT_GT(Sim::Now(), 0.4f);
    Sim::External = true;
    Sim::Tick = 240;
    EXPECT_EQ(Sim::Now(), 2.0f);
    Sim::ResetStatics();
    EXPECT_FALSE(Sim::External);
    EXPECT_TRUE(Sim::Authority);
    EXPECT_EQ(Sim::Tick, 0);
}

TEST_F(GameTimeTest, EventsAreSilentWhileReplaying) {
    std::vector<std::string> seen;
    const auto goal =
        GameEvents::Goal.Subscribe([&](const std::string& team, Vector3) { seen.push_back(team); });
    const auto countdown = GameEvents::Countdown.Subscribe([&](int n) { seen.push_back(std::to_string(n)); });
    GameEvents::RaiseGoal("Blue", {});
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
