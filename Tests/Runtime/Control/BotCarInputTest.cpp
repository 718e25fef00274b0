/*
 * Tests the bot driver from its static helpers up to whole decisions. The static tests pin tables
 * and formulas for rise time, travel time, corner speed and shot direction. The planner tests
 * place cars, a ball and sometimes pads, run SetupBots once all of them exist, write a ball path
 * by hand and call Think, then read the state, plan text and target it leaves. A written path is
 * stamped with the current physics step, so it stands for as long as no step is run. The rest call
 * the driving, unsticking and air steps directly, setting private timers through the access class.
 */
#include "Tests/Runtime/Control/BotWorld.h"

#include <fmt/format.h>

#include <cmath>

namespace {
// Adds nothing to BotWorld but a suite name; the world and the shared prediction are set up afresh
// for each test.
class BotPlanTest : public BotWorld {};
} // namespace

TEST(BotCarInputStatic, RiseTables) {
    const auto jump = BotCarInput::RiseTable(false);
    const auto boost = BotCarInput::RiseTable(true);
    // Entry k is the time to rise k x 0.25 m, in steps of 1/120 s: entry 10 is 2.5 m after 64
    // steps.
    EXPECT_NEAR(jump[10], 64.0f / 120.0f, 1e-4f);
    EXPECT_NEAR(jump[14], 105.0f / 120.0f, 1e-4f);
    // A plain jump gets to 3.5 m (entry 14) but not to 3.75 m, so the entries from 15 on hold the
    // Never mark instead of a time.
    for (int k = 15; k < BotCarInput::RiseEntries; ++k)
        EXPECT_EQ(jump[static_cast<size_t>(k)], BotCarInput::Never) << k;
    EXPECT_NEAR(boost[48], 257.0f / 120.0f, 1e-4f);
    // Times must keep rising with height; a repeated value would mean that the climb had stalled
    // or an entry was left unfilled.
    for (int k = 1; k < BotCarInput::RiseEntries; ++k)
        EXPECT_GT(boost[static_cast<size_t>(k)], boost[static_cast<size_t>(k - 1)]) << k;

    // Heights round up to the next quarter metre; NaN and negatives read entry 0.
    EXPECT_EQ(BotCarInput::RiseTime(2.4f, false), jump[10]);
    // 3.6 m rounds up to entry 15, already out of reach for a jump. With boost, 40 m lies far past
    // entry 48 (12 m) and reads that entry instead of running off the table.
    EXPECT_EQ(BotCarInput::RiseTime(3.6f, false), BotCarInput::Never);
    EXPECT_EQ(BotCarInput::RiseTime(40.0f, true), boost[48]);
    EXPECT_EQ(BotCarInput::RiseTime(-3.0f, true), 0.0f);
    EXPECT_EQ(BotCarInput::RiseTime(std::nanf(""), false), 0.0f);
}

TEST(BotCarInputStatic, TravelTimeTable) {
    struct Row {
        const char* what;
        Vector3 fwd;
        float speed;
        bool boost;
        Vector3 p;
        float expected;
    };
    // The distance is flat and ends 1.8 m short, so 21.8 m means 20 m of driving. Standing without
    // boost, the car gains 9 m/s each second up to 13.5: 1.5 s and 10.125 m, then 9.875 m at full
    // speed. With boost the top is 25 m/s. A target 90 degrees off first costs 1.57 / 2.5 = 0.63 s
    // of turning. A 5 m drive ends before top speed, so its time is sqrt(2 x 5 / 9). A zero
    // heading adds no turning time.
    const Row rows[] = {
        {"standing, straight ahead, long", {0, 0, 1}, 0, false, {0, 0, 21.8f}, 1.5f + 9.875f / 13.5f},
        {"standing, straight ahead, boost",
         {0, 0, 1},
         0,
         true,
         {0, 0, 21.8f},
         25.0f / 20.84942f + (20.0f - 12.5f * 25.0f / 20.84942f) / 25.0f},
        {"standing, 90 degrees off",
         {0, 0, 1},
         0,
         false,
         {21.8f, 0, 0},
         1.5707963f / 2.5f + 1.5f + 9.875f / 13.5f},
        {"rolling at 10, straight ahead",
         {0, 0, 1},
         10,
         false,
         {0, 0, 21.8f},
         3.5f / 9.0f + (20.0f - 11.75f * 3.5f / 9.0f) / 13.5f},
        {"standing, short: still accelerating", {0, 0, 1}, 0, false, {0, 3, 6.8f}, std::sqrt(90.0f) / 9.0f},
        {"within reach", {0, 0, 1}, 0, false, {0, 0, 1.0f}, 0.0f},
        {"no heading", {0, 0, 0}, 0, false, {0, 0, 6.8f}, std::sqrt(90.0f) / 9.0f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(BotCarInput::TravelTime({0, 0.05f, 0}, r.fwd, r.speed, r.boost, r.p), r.expected, 1e-4f)
            << r.what;
}

TEST(BotCarInputStatic, SpeedForRadius) {
    // The result stays between 4 and 22 m/s: 10.5 m gives 21 and 11 m just reaches the top. NaN
    // has to land on the low limit, since it would otherwise spread into the throttle choice.
    EXPECT_EQ(BotCarInput::SpeedForRadius(0.5f), 4.0f);
    EXPECT_EQ(BotCarInput::SpeedForRadius(1000.0f), 22.0f);
    EXPECT_EQ(BotCarInput::SpeedForRadius(11.0f), 22.0f);
    EXPECT_EQ(BotCarInput::SpeedForRadius(10.5f), 21.0f);
    EXPECT_EQ(BotCarInput::SpeedForRadius(std::nanf("")), 4.0f);
}

TEST(BotCarInputStatic, ShotDirLeadsAgainstTheBallsMotion) {
    const Vector3 still = BotCarInput::ShotDir({0, 1, 0}, {}, {0, 1, -40});
    EXPECT_NEAR(still.z, -1.0f, 1e-5f);
    const Vector3 moving = BotCarInput::ShotDir({0, 1, 0}, {10, 0, 0}, {0, 1, -40});
    // The ball drifts toward +x, so the push has to lean toward -x to cancel the drift on the way
    // to the goal. The direction is kept flat and of length one, even though it is worked out from
    // points with a height.
    EXPECT_LT(moving.x, -0.1f);
    EXPECT_NEAR(moving.Magnitude(), 1.0f, 1e-5f);
    EXPECT_EQ(moving.y, 0.0f);
}

TEST(BotCarInputStatic, StateNames) {
    EXPECT_STREQ(BotCarInput::StateName(BotCarInput::State::Kickoff), "Kickoff");
    EXPECT_STREQ(BotCarInput::StateName(BotCarInput::State::Support), "Support");
    // The number itself is pinned, so a state inserted ahead of Boost fails here.
    EXPECT_EQ(static_cast<int>(BotCarInput::State::Boost), 4);
}

TEST_F(BotPlanTest, FindMeetNeverReturnsAPointAtOrPastAGoal) {
    CarController* car = Car({0, 0.05f, -20}, 0);
    UseBall({0, 1, 30});
    float t = 0, need = 0;
    // A ball far off, about to enter the goal behind it: nothing reachable before the goal.
    WritePath({0, 1, 30}, {0, 0, 30}, 31, 1.0f);
    // The call returns an index into the path, with the ball's time there in t and the car's time
    // in need. The car is about 65 m away and cannot make it, so the result falls back to point
    // 30, the last one before the goal. There t is 0.5 s while need reads 3 s, the length of the
    // whole path.
    int i = BotCarInput::FindMeet(*car, t, need, false, {}, BotCarInput::ReachHeight);
    EXPECT_EQ(i, 30);
    EXPECT_FLOAT_EQ(t, BallPath::TimeOf(30));
    EXPECT_FLOAT_EQ(need, 3.0f);
    // Without a goal the fallback is the end of the path.
    WritePath({0, 1, 30}, {0, 0, 10});
    i = BotCarInput::FindMeet(*car, t, need, false, {}, BotCarInput::ReachHeight);
    EXPECT_EQ(i, 180);
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_FLOAT_EQ(need, 3.0f);
    // Reachable points come every 0.05 s and before the goal.
    WritePath({0, 1, -10}, {0, 0, 2}, 150, 1.0f);
    i = BotCarInput::FindMeet(*car, t, need, false, {}, BotCarInput::ReachHeight);
    EXPECT_EQ(i % 3, 0);
    EXPECT_LT(i, 150);
    // For a point that counts as reachable, the car arrives no later than the ball.
    EXPECT_LE(need, t);
}

TEST_F(BotPlanTest, KickoffAimsBesideTheBallAndFlipsAfterOtherPlans) {
    BotCarInput* bot = BotCar({0, 0.05f, 24}, 180);
    UseBall({0, 1, 0});
    SetupBots();
    bot->Think();
    EXPECT_EQ(bot->state, BotCarInput::State::Kickoff);
    EXPECT_NEAR(bot->target.x, 0.9f, 1e-5f);
    EXPECT_EQ(bot->plan, "KICKOFF: full boost, hit it a bit off centre");
    EXPECT_EQ(bot->wantSpeed, 22.0f);
    bot->Think();
    EXPECT_NEAR(bot->target.x, 0.9f, 1e-5f) << "a kickoff after a kickoff keeps its side";
    // The side flips only when the plan before was something else. Setting the state by hand
    // stands in for play between two kickoffs, and the next aim goes from 0.9 to -0.9.
    bot->state = BotCarInput::State::Attack;
    bot->Think();
    EXPECT_NEAR(bot->target.x, -0.9f, 1e-5f);
}

TEST_F(BotPlanTest, KickoffIsMatesTable) {
    struct Row {
        const char* what;
        float mateZ;
        bool mateIsBot;
        bool mateFirstInList;
        bool expected;
    };
    // With the cars 4 m either side of the middle, the flat distance at z = 20 is 20.40 m. A mate
    // at 19 is 19.42 m away, nearer by 0.98; at 20.6 it is 20.99 m away, farther by 0.59. At 20.4
    // the gap is only 0.39 m, so the tie rules decide: a human mate goes first, then the earlier
    // bot.
    const Row rows[] = {
        {"mate nearer by more than 0.5 m goes", 19.0f, true, false, true},
        {"mate farther by more than 0.5 m supports", 20.6f, true, true, false},
        {"equal: a human mate goes", 20.0f, false, false, true},
        {"equal: the bot earlier in the list goes", 20.0f, true, true, true},
        {"equal: the bot later in the list supports", 20.0f, true, false, false},
        {"within 0.5 m counts as equal", 20.4f, true, true, true},
    };
    for (const Row& r : rows) {
        // Each row needs a world of its own, because the order in which the two cars are made is
        // part of what it tests.
        SetUp();
        UseBall({0, 1, 0});
        // The mate ends up at x = 4 and the bot under test at x = -4 whichever is made first, so
        // the list order changes while the geometry stays the same.
        BotCarInput* first = BotCar({r.mateFirstInList ? 4.0f : -4.0f, 0.05f, 20}, 180, "Blue", "Car_Blue");
        BotCarInput* second = BotCar({r.mateFirstInList ? -4.0f : 4.0f, 0.05f, 20}, 180, "Blue", "Car_Blue2");
        BotCarInput* me = r.mateFirstInList ? second : first;
        CarController* mate = (r.mateFirstInList ? first : second)->Car();
        // Same flat distance from the ball at 20 m; the mate then moves along z.
        mate->ResetTo({mate->BodyPosition().x, 0.05f, r.mateZ + 0.0f}, mate->BodyRotation());
        mate->useBot = r.mateIsBot;
        SetupBots();
        const Vector3 myPos = me->Car()->BodyPosition();
        EXPECT_EQ(me->KickoffIsMates(*mate, myPos, {0, 1, 0}), r.expected) << r.what;
        TearDown();
    }
    // The last row took its world down, so a new one is made for the TearDown that the test
    // framework runs after the body.
    SetUp();
}

TEST_F(BotPlanTest, TwoVsTwoKickoffTheFartherBotTakesBoostAndStaysBack) {
    UseBall({0, 1, 0});
    // The Blue cars are 20 m and 33 m from the ball, far beyond the 0.5 m that still counts as
    // equal, so distance alone settles who goes.
    BotCarInput* near = BotCar({0, 0.05f, 20}, 180, "Blue", "Car_Blue");
    BotCarInput* far = BotCar({0, 0.05f, 33}, 180, "Blue", "Car_Blue2");
    BotCar({0, 0.05f, -20}, 0, "Orange", "Car_Orange");
    BotCar({0, 0.05f, -33}, 0, "Orange", "Car_Orange2");
    SetupBots();
    near->Think();
    far->Think();
    EXPECT_EQ(near->state, BotCarInput::State::Kickoff);
    EXPECT_EQ(far->state, BotCarInput::State::Support);
    EXPECT_FALSE(far->mayBoost);
    EXPECT_EQ(far->plan, "KICKOFF (2v2): my mate goes, I take boost and stay back");
    // With no pads to fetch it waits at home, 5 m out from its goal.
    EXPECT_NEAR(far->target.z, 40.0f, 1e-4f);
}

TEST_F(BotPlanTest, SaveOnlyWhenTheGoalIsUnderTwoSecondsAway) {
    BotCarInput* bot = BotCar({-10, 0.05f, 16}, 270);
    UseBall({6, 1, -6}, {-2, 0, 14});
    SetupBots();
    struct Row {
        int goalAt;
        bool save;
    };
    // Points are 1/60 s apart, so 114 is 1.9 s and 120 is exactly 2.0 s, which no longer counts as
    // under two. The goal mark alone decides: even at the end of this path the ball has only
    // reached z = 36.
    for (Row r : {Row{114, true}, Row{120, false}, Row{60, true}}) {
        WritePath({6, 1, -6}, {-2, 0, 14}, r.goalAt, 1.0f);
        // Think leaves its state behind for the next call, so each row starts again from the same
        // one.
        bot->state = BotCarInput::State::Attack;
        bot->Think();
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test for the prefix.
        const bool saved = bot->plan.rfind("SAVE", 0) == 0;
        EXPECT_EQ(saved, r.save) << r.goalAt << ": " << bot->plan;
        if (!saved) continue;
        EXPECT_EQ(bot->state, BotCarInput::State::Clear);
        // It meets the ball no closer than 4 m to the goal line and sends it straight back out.
        EXPECT_LE(std::fabs(bot->meetPoint.z), 41.0f + 1e-4f);
        EXPECT_EQ(bot->airShot, (Vector3{0, 0, -1}));
        EXPECT_GE(bot->wantSpeed, 6.0f);
    }
}

TEST_F(BotPlanTest, SaveGoesToSupportWhenTheMateGetsThereInTime) {
    BotCarInput* bot = BotCar({0, 0.05f, -20}, 180, "Blue", "Car_Blue");
    // The mate waits at z = 36, close to the ball's way into the goal at +z, while this bot is 40
    // m behind the ball. The goal is marked at point 100, about 1.67 s off, so only the mate can
    // be there in time.
    BotCar({2, 0.05f, 36}, 180, "Blue", "Car_Blue2");
    UseBall({0, 1, 20}, {0, 0, 15});
    SetupBots();
    WritePath({0, 1, 20}, {0, 0, 15}, 100, 1.0f);
    bot->Think();
    EXPECT_EQ(bot->state, BotCarInput::State::Support) << bot->plan;
    EXPECT_NE(bot->plan.find("Car_Blue2 goes"), std::string::npos) << bot->plan;
}

TEST_F(BotPlanTest, DefendWaitNeedsAPlayingFoe) {
    BotCarInput* bot = BotCar({0, 0.05f, 10}, 180);
    // The foe stands 3 m from the resting ball and the bot about 23 m from it, so the foe clearly
    // wins the race.
    CarController* foe = Car({20, 0.05f, -5}, 0, "Orange");
    UseBall({20, 1, -2});
    SetupBots();
    WritePath({20, 1, -2}, {});
    bot->Think();
    EXPECT_EQ(bot->state, BotCarInput::State::Defend) << bot->plan;
    EXPECT_EQ(bot->plan.rfind("DEFEND: they get there first", 0), 0u) << bot->plan;
    // SetupBots is not run again, so the foe stays on the bot's list; the planner itself has to
    // see that it is inactive and stop waiting for it.
    foe->gameObject().SetActive(false);
    bot->Think();
    EXPECT_EQ(bot->state, BotCarInput::State::Attack) << bot->plan;
}

TEST_F(BotPlanTest, BoostOnlyBelowThirtyAndForAPadWorthTheDetour) {
    BotCarInput* bot = BotCar({0, 0.05f, 20}, 180);
    UseBall({0, 1, -30});
    // The big pad is nearly on the way: 20.2 m to it and 30.2 m on to the ball, against 50 m
    // straight. That leaves the boost level to decide between the two rows.
    const PadBuilder::Spot spots[] = {{{3, 0, 0}, true}};
    PadBuilder::Build(*scene, spots);
    SetupBots();
    WritePath({0, 1, -30}, {});
    struct Row {
        float boost;
        BotCarInput::State expected;
    };
    // 30 is the first level that counts as enough, so 29 and 30 sit on the two sides of the limit.
    for (Row r : {Row{29, BotCarInput::State::Boost}, Row{30, BotCarInput::State::Attack}}) {
        bot->Car()->boost = r.boost;
        bot->Think();
        EXPECT_EQ(bot->state, r.expected) << r.boost << ": " << bot->plan;
    }
    bot->Car()->boost = 29;
    bot->Think();
    // Boost is not to be burned on the way to fetch more of it.
    EXPECT_FALSE(bot->mayBoost);
    EXPECT_EQ(bot->target, (Vector3{3, 0, 0}));
    EXPECT_EQ(bot->plan, fmt::format("BOOST: only 29 left and the ball is {:.1f} s away, take the big pad",
                                     bot->meetTime));
}

TEST_F(BotPlanTest, AttackSearchesHighBallsOnlyWithBoostNearTheGoal) {
    BotCarInput* bot = BotCar({0, 0.05f, -5}, 180);
    UseBall({0, 8, -25});
    SetupBots();
    // 25 boost is the least that lets the search take high points. With 24 the bot passes over the
    // first two seconds and meets the ball once it is down at 1 m.
    for (float boost : {25.0f, 24.0f}) {
        // High for the first two seconds, then on the floor.
        WritePath({0, 8, -25}, {});
        // Point 120 is two seconds in; only the height changes, so the ball comes down on the same
        // spot.
        for (int i = 120; i < BallPath::Points; ++i)
            BallPath::pos[static_cast<size_t>(i)].y = 1.0f;
        bot->Car()->boost = boost;
        bot->Think();
        EXPECT_EQ(bot->state, BotCarInput::State::Attack) << bot->plan;
        if (boost >= 25.0f) {
            EXPECT_EQ(bot->meetPoint.y, 8.0f) << bot->plan;
            EXPECT_NE(bot->plan.find("in the AIR at 8.0 m"), std::string::npos) << bot->plan;
        } else {
            EXPECT_EQ(bot->meetPoint.y, 1.0f) << bot->plan;
        }
    }
}

TEST_F(BotPlanTest, BestPadTable) {
    BotCarInput* bot = BotCar({0, 0.05f, 20}, 180);
    UseBall({0, 1, -30});
    // A lower score is better: 0.3 x the distance, plus the detour, minus 22 for a big pad or 5
    // for a small one. The first pad comes to 0.3 x 30 + 38.3 - 5 = 42.3, so it is never worth the
    // trip here.
    const PadBuilder::Spot spots[] = {
        {{30, 0, 20}, false}, // small, far off the way: positive score
        {{2, 0, 5}, false},   // small, on the way
        {{2, 0, 5}, false},   // the same again: the earlier wins
        {{25, 0, 0}, true},   // big, 25 m aside
    };
    std::vector<BoostPad*> pads = PadBuilder::Build(*scene, spots);
    SetupBots();
    const Vector3 goingTo{0, 0, -30};
    // Big: 0.3 x 32.0 + (32.0 + 39.05 - 50) - 22 = 8.7 > 0; small on the way: about 0.3 x 15.1 + 0.3 - 5 < 0.
    EXPECT_EQ(bot->BestPad(goingTo), pads[1]);
    // A disabled pad drops out of the choice, which uncovers its twin and after that nothing at
    // all.
    pads[1]->SetEnabled(false);
    EXPECT_EQ(bot->BestPad(goingTo), pads[2]);
    pads[2]->SetEnabled(false);
    EXPECT_EQ(bot->BestPad(goingTo), nullptr) << "only a negative score counts";
    // With this target the big pad lies close to the way: 0.3 x 32.0 + (32.0 + 10 - 39.05) - 22 is
    // about -9.4. The same pad scored above zero for the earlier target.
    EXPECT_EQ(bot->BestPad({25, 0, -10}), pads[3]);
}

TEST_F(BotPlanTest, AvoidTable) {
    BotCarInput* bot = BotCar({0, 0.05f, 0}, 0);
    UseBall({0, 1, 50});
    SetupBots();
    struct Row {
        const char* what;
        Vector3 ball;
        Vector3 expected;
    };
    const Vector3 to{0, 0, 20};
    // The detour point lies 5 m from the ball, on the side where the path already passes: for a
    // ball at x = 2 that is 2 - 5 = -3. A ball right on the path gives no side, so a fixed turn
    // decides. Once the ball is more than 4 m aside, behind the car or past the target, the target
    // comes back unchanged.
    const Row rows[] = {
        {"alongside, 2 m right: 5 m on the left of it", {2, 1, 10}, {-3, 0, 10}},
        {"alongside, 3.9 m left", {-3.9f, 1, 8}, {1.1f, 0, 8}},
        {"on the path: quarter turn clockwise", {0, 1, 10}, {5, 0, 10}},
        {"more than 4 m aside", {4.5f, 1, 10}, to},
        {"behind me", {0, 1, -3}, to},
        {"beyond the target", {0, 1, 25}, to},
    };
    for (const Row& r : rows) {
        const Vector3 got = bot->Avoid(to, r.ball);
        EXPECT_NEAR(got.x, r.expected.x, 1e-4f) << r.what;
        EXPECT_NEAR(got.y, r.expected.y, 1e-4f) << r.what;
        EXPECT_NEAR(got.z, r.expected.z, 1e-4f) << r.what;
    }
    // The target is only 0.07 m away, too near to give a usable direction of travel, so it is
    // returned as it is.
    EXPECT_EQ(bot->Avoid({0.05f, 0, 0.05f}, {0, 1, 0}), (Vector3{0.05f, 0, 0.05f})) << "already there";
}

TEST_F(BotPlanTest, DriveToTable) {
    BotCarInput* bot = BotCar({0, 0.05f, 0}, 0);
    UseBall({0, 1, 50});
    SetupBots();
    CarController* car = bot->Car();
    // Angles are measured from the car's nose along +z, positive to its right, so at(90, d) lies
    // on +x.
    const auto at = [](float deg, float dist) {
        return Vector3{std::sin(deg * Mathf::Deg2Rad) * dist, 0, std::cos(deg * Mathf::Deg2Rad) * dist};
    };
    struct Row {
        const char* what;
        Vector3 to;
        float v, want;
        bool boostOk;
        float throttle, steer;
        bool handbrake, boost;
    };
    // Steering is the angle over 18 degrees, limited to 1, so 5 degrees gives 5/18. In reverse the
    // angle counts from the tail: 170 degrees is 10 off it. Several rows come in pairs that change
    // one input across a limit, such as 9.5 and 9 m/s for the handbrake. In the last row the cap
    // of 9 makes 8.6 m/s count as fast enough; with the full 22 the throttle would be 1.
    const Row rows[] = {
        // Behind to the right, standing: back up, the rear swinging toward it (a forward turn steers +1).
        {"reverse turn", at(170, 5), 0, 22, true, -1, 10.0f / 18.0f, false, false},
        {"the same at 3 m/s: forward turn", at(170, 5), 3, 22, true, 1, 1, false, false},
        {"behind but far: forward turn", at(170, 12), 0, 22, true, 1, 1, false, false},
        {"85 degrees at 9.5 m/s: handbrake", at(85, 20), 9.5f, 22, true, 1, 1, true, false},
        {"85 degrees at 9 m/s: no handbrake", at(85, 20), 9, 22, true, 1, 1, false, false},
        {"ahead, slow: boost", at(5, 30), 5, 22, true, 1, 5.0f / 18.0f, false, true},
        {"ahead, boost not allowed", at(5, 30), 5, 22, false, 1, 5.0f / 18.0f, false, false},
        {"20 degrees: no boost", at(20, 30), 5, 22, true, 1, 1, false, false},
        {"at speed: hold", at(0, 30), 21.8f, 22, true, 0.1f, 0, false, false},
        {"too fast: brake", at(0, 30), 23.5f, 22, true, -1, 0, false, false},
        {"past 90 degrees the speed is capped at 9", at(-100, 30), 8.6f, 22, true, 0.1f, -1, false, false},
    };
    for (const Row& r : rows) {
        // The speed is written straight into the car and no physics step runs, so a row cannot
        // disturb the next one's position.
        car->forwardSpeed = r.v;
        const CarControls c = bot->DriveTo(r.to, r.want, r.boostOk);
        EXPECT_NEAR(c.throttle, r.throttle, 1e-4f) << r.what;
        EXPECT_NEAR(c.steer, r.steer, 1e-3f) << r.what;
        EXPECT_EQ(c.handbrake, r.handbrake) << r.what;
        EXPECT_EQ(c.boost, r.boost) << r.what;
        EXPECT_FALSE(c.jump) << r.what;
    }
}

TEST_F(BotPlanTest, UnstickReversesAfterASecondOfFullThrottleWithoutMoving) {
    BotCarInput* bot = BotCar({0, 0.05f, 0}, 0);
    UseBall({0, 1, 50});
    SetupBots();
    CarControls push;
    push.throttle = 1;
    push.steer = 0.5f;
    push.boost = true;
    int stuckAt = -1;
    // No physics runs between the calls, so the car stands still and each call counts as one step
    // of 1/120 s. One second is 120 calls; 121 allows for rounding in the summed timer.
    for (int i = 1; i <= 200 && stuckAt < 0; ++i) {
        const CarControls c = bot->Unstick(push);
        // The call that trips the timer still passes the controls through; reversing starts with
        // the next one.
        EXPECT_EQ(c, push);
        if (Access::ReverseTimer(*bot) > 0) stuckAt = i;
    }
    EXPECT_GE(stuckAt, 120);
    EXPECT_LE(stuckAt, 121);
    int reversing = 0;
    // Reversing replaces the input with full reverse, mirrored steering and no boost until its
    // timer runs out. The first forward throttle ends the count at about 96 steps, or 0.8 s.
    for (;; ++reversing) {
        const CarControls c = bot->Unstick(push);
        if (c.throttle > 0) break;
        EXPECT_EQ(c.throttle, -1.0f);
        EXPECT_EQ(c.steer, -0.5f);
        EXPECT_FALSE(c.boost);
        ASSERT_LT(reversing, 200);
    }
    EXPECT_NEAR(reversing, 96, 1);
    // Easing off the throttle restarts the count.
    CarControls soft = push;
    soft.throttle = 0.5f;
    // 100 calls stay below the 120 that would start a reverse, so the timer is running when the
    // softer throttle clears it.
    for (int i = 0; i < 100; ++i)
        bot->Unstick(push);
    bot->Unstick(soft);
    EXPECT_EQ(Access::StuckTimer(*bot), 0.0f);
}

TEST_F(BotPlanTest, TakeOffBoundaries) {
    BotCarInput* bot = BotCar({0, 0.05f, 0}, 0);
    UseBall({0, 1, 50});
    SetupBots();
    CarController* car = bot->Car();
    // Entry 14 is the rise to 3.5 m, which is where the 3.4 m climb set up below rounds to.
    const float jump14 = BotCarInput::RiseTable(false)[14];
    const float boost14 = BotCarInput::RiseTable(true)[14];
    struct Row {
        const char* what;
        float boost, left;
        BotCarInput::State state;
        bool expected, aerial;
    };
    // The time left must match the rise time to within 0.05 s, early or late, so the rows use
    // 0.049 and 0.051. From 15 boost on, an aerial is tried when a jump does not fit. Kickoff and
    // pad runs refuse even perfect timing.
    const Row rows[] = {
        {"14 boost: jump on time", 14, jump14, BotCarInput::State::Attack, true, false},
        {"14 boost never uses the aerial table", 14, boost14, BotCarInput::State::Attack, false, false},
        {"15 boost: a jump would be late, aerial", 15, boost14, BotCarInput::State::Attack, true, true},
        {"jump 0.049 s early", 14, jump14 + 0.049f, BotCarInput::State::Attack, true, false},
        {"jump 0.051 s early", 14, jump14 + 0.051f, BotCarInput::State::Attack, false, false},
        {"jump 0.049 s late", 14, jump14 - 0.049f, BotCarInput::State::Attack, true, false},
        {"jump 0.051 s late", 14, jump14 - 0.051f, BotCarInput::State::Attack, false, false},
        {"never at a kickoff", 14, jump14, BotCarInput::State::Kickoff, false, false},
        {"never on the way to a pad", 14, jump14, BotCarInput::State::Boost, false, false},
    };
    for (const Row& r : rows) {
        // A take-off that succeeds leaves the flag set, so it is cleared before the next row.
        Access::AirHitFlag(*bot) = false;
        car->boost = r.boost;
        bot->state = r.state;
        bot->airShot = {0, 0, 1};
        // 3.4 m above the floor-level centre, right where the car stands.
        bot->meetPoint = car->BodyPosition() + Vector3{0, 4.4f - car->BodyPosition().y, 1.8f};
        bot->meetTime = r.left;
        Access::SinceThought(*bot) = 0.0f;
        EXPECT_EQ(bot->TakeOff(), r.expected) << r.what;
        if (!r.expected) continue;
        EXPECT_TRUE(bot->InAirHit());
        EXPECT_EQ(Access::AirBoostOk(*bot), r.aerial) << r.what;
        EXPECT_EQ(bot->plan.rfind(r.aerial ? "UP: aerial" : "UP: jump shot", 0), 0u) << bot->plan;
    }
    // A meet point out of reach sideways.
    Access::AirHitFlag(*bot) = false;
    car->boost = 14;
    bot->state = BotCarInput::State::Attack;
    // The height and timing would suit a jump, so the 2.5 m to the side is the reason for the
    // refusal.
    bot->meetPoint = car->BodyPosition() + Vector3{2.5f, 4.35f, 1.8f};
    bot->meetTime = jump14;
    EXPECT_FALSE(bot->TakeOff());
    bot->meetPoint.y = 2.4f;
    EXPECT_FALSE(bot->TakeOff()) << "low enough to meet on the ground";
}

TEST_F(BotPlanTest, AirHitEndsHalfASecondAfterTheMeetWithoutATouch) {
    BotCarInput* bot = BotCar({0, 6, 0}, 0);
    UseBall({0, 1, 40});
    SetupBots();
    CarController* car = bot->Car();
    // No physics step runs here to update the contact state, so the car is put in the air by hand.
    car->onSurface = false;
    Access::AirHitFlag(*bot) = true;
    Access::AirElapsed(*bot) = 1.0f;
    Access::AirLeft(*bot) = 0.2f;
    int steps = 0;
    // The meet is 0.2 s ahead and the hit is given up 0.5 s after it, so 0.7 s or 84 steps pass.
    // The limit of 200 keeps a hit that never ends from hanging the test.
    while (bot->InAirHit() && steps < 200) {
        Sim::Tick++;
        ++steps;
        bot->AirHit();
    }
    // The first step with the meet more than 0.5 s past: 0.7 s on.
    EXPECT_LT(Access::AirLeft(*bot), -0.5f);
    // Adding one step back must not be past the limit, which shows that the hit ended on the first
    // step it could.
    EXPECT_GE(Access::AirLeft(*bot) + Sim::Dt, -0.5f);
    EXPECT_NEAR(steps, 84, 1);
}

TEST_F(BotPlanTest, FrozenCarGetsNothingAndPlansOnItsFirstFreeStep) {
    BotCarInput* bot = BotCar({0, 0.05f, 24}, 180);
    UseBall({0, 1, 0});
    SetupBots();
    CarController* car = bot->Car();
    car->SetFrozen(true);
    // These leftovers stand for a bot frozen in the middle of a flight. Reading controls while
    // frozen has to drop them all, or the old flight and timers would carry on after the release.
    Access::AirHitFlag(*bot) = true;
    Access::ThinkTimer(*bot) = 0.05f;
    Access::StuckTimer(*bot) = 0.5f;
    EXPECT_EQ(bot->Read(), CarControls{});
    EXPECT_FALSE(bot->InAirHit());
    // A think timer of zero is what makes the first free step plan at once instead of waiting out
    // the old interval.
    EXPECT_EQ(Access::ThinkTimer(*bot), 0.0f);
    EXPECT_EQ(Access::StuckTimer(*bot), 0.0f);
    EXPECT_TRUE(bot->plan.empty());
    car->SetFrozen(false);
    Sim::Tick++;
    bot->Read();
    EXPECT_EQ(Access::SinceThought(*bot), 0.0f) << "planned in this very step";
    EXPECT_EQ(bot->state, BotCarInput::State::Kickoff);
}

TEST_F(BotPlanTest, WithoutABallTheBotGivesZeroControls) {
    CarController* car = Car({0, 0.05f, 0}, 0);
    auto* bot = car->gameObject().AddComponent<BotCarInput>();
    car->useBot = true;
    car->SelectInput();
    // Setup has to cope with a missing ball, and the car still takes the bot as its input; only
    // the controls it reads stay at zero.
    bot->Setup();
    EXPECT_EQ(car->Input(), bot);
    EXPECT_EQ(bot->Read(), CarControls{});
    bot->oldBot = true;
    EXPECT_EQ(bot->Read(), CarControls{});
}

TEST_F(BotPlanTest, MatchCarListDecidesMatesFoesAndOrder) {
    BotCarInput* blue = BotCar({0, 0.05f, 20}, 180, "Blue", "Car_Blue");
    CarController* orange = Car({0, 0.05f, -20}, 0, "Orange");
    CarController* blue2 = Car({5, 0.05f, 30}, 180, "Blue");
    CarController* spare = Car({9, 0.05f, 30}, 180, "Orange");
    spare->gameObject().SetActive(false);
    UseBall({0, 1, 0});
    // Without a match every car counts, inactive ones included.
    SetupBots();
    EXPECT_EQ(blue->Mates().size(), 1u);
    EXPECT_EQ(blue->Foes().size(), 2u);
    // The match's list decides when there is one.
    // Left inactive: only its car list matters here.
    GameObject* rules = GameObject::Create("MATCH", *scene);
    rules->SetActive(false);
    // The list names two of the four cars and holds a null entry, which must be skipped. Blue
    // comes second, hence index 1, and the cars left out are neither mates nor foes.
    rules->AddComponent<MatchManager>()->cars = {orange, blue->Car(), nullptr};
    // Mates and foes are gathered during setup, so the new list has no effect until the bots are
    // set up again.
    SetupBots();
    EXPECT_EQ(blue->MyIndex(), 1);
    EXPECT_TRUE(blue->Mates().empty());
    ASSERT_EQ(blue->Foes().size(), 1u);
    EXPECT_EQ(blue->Opponent(), orange);
    // Blue attacks the goal at -z, so its own side is +1 and its own goal is at z = 45.
    EXPECT_EQ(blue->Side(), 1.0f);
    EXPECT_EQ(blue->OwnGoal(), (Vector3{0, 0, 45}));
    (void)blue2;
}

TEST_F(BotPlanTest, TwoSupportingBotMatesNeverBothStayBack) {
    UseBall({0, 1, -10}, {0, 0, -1});
    BotCarInput* a = BotCar({-3, 0.05f, 10}, 180, "Blue", "Car_Blue");
    BotCarInput* b = BotCar({3, 0.05f, 10}, 180, "Blue", "Car_Blue2");
    SetupBots();
    WritePath({0, 1, -10}, {0, 0, -1});
    // Both start out in support, the case where each could keep waiting for the other. They stand
    // 3 m either side of the ball's line, so their times are equal and only the list order can
    // break the tie.
    a->state = BotCarInput::State::Support;
    b->state = BotCarInput::State::Support;
    // The order of the calls matters: the first bot sees its mate in support and goes, and the
    // second then sees a mate that is attacking and may stay back.
    a->Think();
    b->Think();
    const int supporting =
        (a->state == BotCarInput::State::Support) + (b->state == BotCarInput::State::Support);
    EXPECT_EQ(supporting, 1) << a->plan << " / " << b->plan;
    // Equal times: the earlier car goes.
    EXPECT_EQ(a->state, BotCarInput::State::Attack) << a->plan;
}
