// Bots against the real physics: air control signs, shots, saves and whole bot matches.
#include "Engine/Core/Format.h"
#include "Runtime/Match/GameEvents.h"
#include "Tests/Runtime/Control/BotWorld.h"

#include <fmt/format.h>

#include <cmath>
#include <random>

namespace {
class BotDrivingTest : public BotWorld {};
} // namespace

// The framework has already called SetUp before the body runs, and each row tears its world down
// again. The extra SetUp after the loop therefore gives the framework's closing TearDown a world
// to work on.
TEST_F(BotDrivingTest, PointNoseTurnsTowardTargetsUpRightAndRolled) {
    struct Row {
        const char* what;
        Vector3 dir;
        float rollDeg;
        /// which axis must end near dir: the nose, else the roof must come up
        bool nose;
    };
    const Row rows[] = {
        {"nose up", {0, 1, 0}, 0, true},
        {"nose right", {1, 0, 0}, 0, true},
        {"nose left and down", Vector3{-1, -0.5f, 1}.Normalized(), 0, true},
        {"rolled right side up: roof back up", {0, 0, 1}, 60, false},
        {"rolled left side up: roof back up", {0, 0, 1}, -60, false},
    };
    for (const Row& r : rows) {
        SetUp();
        Floor();
        CarController* car =
            CarBuilder::Build(*scene, "Car_Blue", "Blue", {0, 12, 0}, Quaternion::YawRoll(0, r.rollDeg));
        auto* bot = car->gameObject().AddComponent<BotCarInput>();
        // Only PointNose fills the controls, so the bot's own choice of plan plays no part and no
        // ball is needed. The car keeps using this local object on each tick, so TearDown has to
        // come before the end of the iteration.
        ScriptedCarInput aim([&](int) {
            CarControls c;
            bot->PointNose(c, r.dir);
            return c;
        });
        car->SetInput(&aim);
        Physics::SyncTransforms();
        int steps = 0;
        const auto done = [&] {
            // A dot product of 0.95 means within about 18 degrees. No row starts there: a roll of
            // 60 degrees gives an up value of cos 60 = 0.5, and the left and down row starts at 1
            // / 1.5 = 0.67.
            return r.nose ? Vector3::Dot(car->Forward(), r.dir) > 0.95f
                          : Vector3::Dot(car->Up(), Vector3::Up()) > 0.95f;
        };
        for (; steps < 120 && !done(); ++steps)
            Tick();
        EXPECT_TRUE(done()) << r.what << ": forward " << fmt::format("{}", car->Forward()) << " up "
                            << fmt::format("{}", car->Up());
        // Slightly stricter than the check above: a car that arrives on the very last tick passes
        // done() but leaves steps at 120 and fails here.
        EXPECT_LT(steps, 120) << r.what;
        // And it stays there.
        Ticks(30);
        EXPECT_TRUE(done()) << r.what << " after settling";
        TearDown();
    }
    SetUp();
}

TEST_F(BotDrivingTest, ReverseTurnBringsTheRearRoundToATargetBehind) {
    Floor();
    BotCarInput* bot = BotCar({0, 0.05f, 0}, 0);
    UseBall({0, 1, 40});
    SetupBots();
    CarController* car = bot->Car();
    // The bot is taken off the controls for 60 ticks, so the car comes to rest on the floor before
    // the starting angle is measured.
    car->SetInput(nullptr);
    Ticks(60);
    const Vector3 target{2, 0, -6};
    ScriptedCarInput drive([&](int) { return bot->DriveTo(target, 5, false); });
    car->SetInput(&drive);
    // Measured from the tail, not the nose, and flattened so that pitch does not count. From the
    // origin the target lies 2 across and 6 behind, so the angle starts near atan(2 / 6) = 18
    // degrees and has to shrink by more than 5.
    const float before = Vector3::Angle(-car->Forward().Flat(), (target - car->BodyPosition()).Flat());
    Ticks(Steps(0.6f));
    EXPECT_LT(car->forwardSpeed, -0.5f) << "backing up";
    const float after = Vector3::Angle(-car->Forward().Flat(), (target - car->BodyPosition()).Flat());
    EXPECT_LT(after, before - 5.0f);
}

TEST_F(BotDrivingTest, BotScoresAStillBallIntoAnOpenGoal) {
    Arena();
    UseBall({6, 1, -12});
    BotCarInput* bot = BotCar({-10, 0.05f, 10}, 180);
    SetupBots();
    const int goal = RunUntilGoal(10);
    // The result is the goal's sign of z, and Blue attacks -z. An own goal gives 1 and a timeout
    // gives 0, so both fail.
    EXPECT_EQ(goal, -1) << "plan: " << bot->plan;
}

TEST_F(BotDrivingTest, BotSavesASlowShotAtItsGoal) {
    Arena();
    // The ball rolls toward +z, the goal Blue defends. Without drag it covers the 51 units to z =
    // 45 in about 3.6 s and arrives near x = -1.3, well inside the 6 s that the test runs.
    BallController* ball = UseBall({6, 1, -6}, {-2, 0, 14});
    BotCarInput* bot = BotCar({-10, 0.05f, 16}, 270);
    bot->Car()->boost = 50;
    SetupBots();
    const int goal = RunUntilGoal(6);
    EXPECT_NE(goal, 1) << "plan: " << bot->plan;
    // Without this, a ball that missed or stopped by itself would pass as a save.
    EXPECT_EQ(ball->lastTouch.Get(), bot->Car());
}

TEST_F(BotDrivingTest, BotPlaysABallInFrontOfItsGoalAwayWithoutAnOwnGoal) {
    Arena();
    BallController* ball = UseBall({2, 1, 30});
    // The car faces +z with the ball between it and its own goal, so simply driving straight at
    // the ball would push it the wrong way.
    BotCarInput* bot = BotCar({0, 0.05f, 8}, 0);
    SetupBots();
    const int goal = RunUntilGoal(8);
    EXPECT_NE(goal, 1) << "plan: " << bot->plan;
    EXPECT_EQ(ball->lastTouch.Get(), bot->Car());
}

TEST_F(BotDrivingTest, EmptyBotFetchesBoost) {
    Arena();
    UseBall({-6, 1, -25});
    const PadBuilder::Spot spots[] = {{{-28, 0, 0}, true},
                                      {{28, 0, 0}, true},
                                      {{0, 0, 20}, false},
                                      {{10, 0, 20}, false},
                                      {{-10, 0, 20}, false}};
    PadBuilder::Build(*scene, spots);
    BotCarInput* bot = BotCar({20, 0.05f, 30}, 180);
    bot->Car()->boost = 0;
    // Setup comes after the pads and the ball exist, as BotCar requires.
    SetupBots();
    Ticks(Steps(5));
    EXPECT_GE(bot->Car()->boost, 30.0f) << bot->plan;
}

namespace {
/// A bot-against-bot match without the match rules: kickoffs with a short freeze, goals by the ball's
/// centre in a goal box, and the longest time the ball went untouched.
struct MatchResult {
    // Goals scored by each side, not conceded: a ball in the goal at -z counts for Blue.
    int blue = 0, orange = 0;
    float longestUntouched = 0;
};
} // namespace

class BotMatchTest : public BotWorld {
protected:
    // Plays one match in the current world and returns its tally. The seed fixes the first kickoff
    // angle and the sideways jitter of the cars. The distribution's exact output is left to the
    // standard library, so a seed repeats the same line-ups only with the same one.
    MatchResult Play(unsigned seed, float seconds, bool twoVsTwo) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
        Arena();
        BallController* ball = UseBall({0, 1, 0});
        std::vector<BotCarInput*> bots = {BotCar({0, 0.05f, 24}, 180, "Blue", "Car_Blue"),
                                          BotCar({0, 0.05f, -24}, 0, "Orange", "Car_Orange")};
        if (twoVsTwo) {
            bots.push_back(BotCar({0, 0.05f, 38}, 180, "Blue", "Car_Blue2"));
            bots.push_back(BotCar({0, 0.05f, -38}, 0, "Orange", "Car_Orange2"));
        }
        const PadBuilder::Spot spots[] = {
            {{-28, 0, 0}, true},   {{28, 0, 0}, true},   {{-28, 0, 30}, true},   {{28, 0, 30}, true},
            {{-28, 0, -30}, true}, {{28, 0, -30}, true}, {{0, 0, 20}, false},    {{0, 0, -20}, false},
            {{-12, 0, 10}, false}, {{12, 0, 10}, false}, {{-12, 0, -10}, false}, {{12, 0, -10}, false}};
        PadBuilder::Build(*scene, spots);
        SetupBots();

        MatchResult r;
        float sinceTouch = 0;
        // The handler writes to a local by reference, so it must be unsubscribed before Play
        // returns, or a later hit would write to a dead stack variable.
        const auto hook =
            GameEvents::BallHit.Subscribe([&](CarController*, Vector3, float) { sinceTouch = 0; });
        const float angles[] = {0, 35, -35};
        int kickoff = static_cast<int>(rng() % 3);
        // Lines the cars up along z, then turns the whole line-up about the vertical axis by 0, 35
        // or -35 degrees in rotation. Position and heading get the same turn, so the cars keep
        // their places relative to each other.
        const auto place = [&] {
            const Quaternion turn = Quaternion::AngleAxis(angles[kickoff++ % 3], Vector3::Up());
            ball->ResetBall();
            for (BotCarInput* b : bots) {
                CarController* c = b->Car();
                const Vector3 start{jitter(rng), 0.05f, c->team == "Blue" ? 24.0f : -24.0f};
                const float yaw = c->team == "Blue" ? 180.0f : 0.0f;
                // The second car of a team is known only by the 2 that ends its name, so the names
                // given above matter. It starts further back and wider: z = 24 * 1.6 = 38.4, and x
                // up to 1.5 * 4 = 6 to either side.
                const bool second = c->gameObject().Name().back() == '2';
                const Vector3 at = second ? Vector3{start.x * 4, 0.05f, start.z * 1.6f} : start;
                c->ResetTo(turn * at + Vector3{0, 0, 0}, turn * Quaternion::Euler(0, yaw, 0));
                c->SetFrozen(true);
            }
            Physics::SyncTransforms();
        };
        place();
        int frozenFor = Steps(0.5f);
        for (int step = 0; step < Steps(seconds); ++step) {
            // The count drops before the tick, so the cars are already free in the tick where it
            // reaches zero. A count of 3 gives two frozen ticks, then a free one.
            if (frozenFor > 0 && --frozenFor == 0)
                for (BotCarInput* b : bots)
                    b->Car()->SetFrozen(false);
            Tick();
            // Frozen time does not count as untouched, since no car can reach the ball then.
            sinceTouch += frozenFor > 0 ? 0.0f : Sim::Dt;
            r.longestUntouched = std::max(r.longestUntouched, sinceTouch);
            if (const int g = GoalNow()) {
                (g < 0 ? r.blue : r.orange)++;
                sinceTouch = 0;
                // Moving the ball back at once also keeps the same goal from being counted again
                // on the next step.
                place();
                frozenFor = Steps(0.5f);
            }
        }
        GameEvents::BallHit.Unsubscribe(hook);
        return r;
    }
};

TEST_F(BotMatchTest, TenSeededOneVsOneMatchesScoreBothWaysAndNeverStall) {
    int blue = 0, orange = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SetUp();
        const MatchResult r = Play(seed, 90.0f, false);
        std::printf("match %u: Blue %d - %d Orange, longest untouched %.1f s\n", seed, r.blue, r.orange,
                    r.longestUntouched);
        blue += r.blue;
        orange += r.orange;
        EXPECT_LE(r.longestUntouched, 20.0f) << "seed " << seed;
        TearDown();
    }
    SetUp();
    // Goals are summed over all ten matches, so a single match may be one-sided or goalless. Only
    // the untouched limit has to hold for each seed.
    EXPECT_GT(blue, 0);
    EXPECT_GT(orange, 0);
}

TEST_F(BotMatchTest, TwoVsTwoMatchPlaysOn) {
    // One match in the world the framework set up, so no SetUp or TearDown is needed here. The
    // score is printed but not checked.
    const MatchResult r = Play(7, 60.0f, true);
    std::printf("2v2: Blue %d - %d Orange, longest untouched %.1f s\n", r.blue, r.orange, r.longestUntouched);
    EXPECT_LE(r.longestUntouched, 20.0f);
}
