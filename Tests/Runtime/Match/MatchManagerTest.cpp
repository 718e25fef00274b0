/*
 * Runs the match rules through whole scripted matches and through single situations: phases,
 * clock, scoring, kickoff poses, saved state and the debug overlay. Most tests call Build, start
 * play with NewMatch or KickoffAt, and then tick until a phase or clock value is reached. Results
 * are read from the match itself and from the announcement lines and events that the fixture
 * records. Sim::Authority and Sim::External are shared flags, so tests that change them affect how
 * later ticks behave.
 */
#include "Engine/Render/DebugText.h"
#include "Runtime/Match/Cosmetics.h"
#include "Tests/Runtime/Match/MatchWorld.h"

#include <cmath>

namespace {
using Phase = MatchManager::Phase;
using MatchRules = MatchWorld;

// True when the points lie less than tol apart; the small default leaves room for rounding in the
// rotated poses.
bool Near(Vector3 a, Vector3 b, float tol = 0.02f) {
    return (a - b).Magnitude() < tol;
}
} // namespace

TEST_F(MatchRules, AScriptedMatchAnnouncesEveryMoment) {
    // 65 seconds is just long enough for the clock to pass the 1:00, 0:30 and 0:10 calls in one
    // match.
    Build(1, 65);
    match->NewMatch();
    EXPECT_EQ(match->CurrentPhase(), Phase::Countdown);
    EXPECT_TRUE(blue->Frozen);
    const int countdown = Until([&] { return match->CurrentPhase() == Phase::Playing; });
    // Three counts of 120 ticks each; the car is released on the tick that ends the last one.
    EXPECT_EQ(countdown, 360);
    EXPECT_FALSE(blue->Frozen);
    Ticks(120);
    match->Goal("Orange"); // into Orange's goal: Blue scores
    Until([&] { return match->CurrentPhase() == Phase::Playing; });
    EXPECT_EQ(match->KickoffIndex(), 1) << "the next kickoff uses the next spot";
    // Stops on the first tick below 20, and the goal line still reads 0:20, so the shown seconds
    // are not simply cut off.
    Until([&] { return match->TimeLeft() < 20; });
    match->Goal("Blue");
    // The clock runs out on a tie with the ball on the floor: overtime, then a golden goal.
    Until([&] { return match->Overtime() && match->CurrentPhase() == Phase::Playing; });
    // Overtime has no limit to count down to; its clock runs upward and is marked with a plus.
    Until([&] { return match->ClockText() == "+0:42"; });
    match->Goal("Blue");
    Until([&] { return match->CurrentPhase() == Phase::Ended; });

    // The order matters as much as the text. Every goal that does not end the match is followed by
    // a full 3, 2, 1, GO, and so is the start of overtime.
    const std::vector<std::string> expected = {"NEW MATCH 1:05",
                                               "3",
                                               "2",
                                               "1",
                                               "GO",
                                               "GOAL Blue  1-0  (1:05)",
                                               "3",
                                               "2",
                                               "1",
                                               "GO",
                                               "1:00 left",
                                               "0:30 left",
                                               "GOAL Orange  1-1  (0:20)",
                                               "3",
                                               "2",
                                               "1",
                                               "GO",
                                               "0:10 left",
                                               "OVERTIME  1-1: next goal wins",
                                               "3",
                                               "2",
                                               "1",
                                               "GO",
                                               "GOAL Orange  1-2  (+0:42)",
                                               "END  Orange wins 1-2 in overtime +0:42"};
    EXPECT_EQ(lines, expected);
    // Events and lines do not match one to one: GO is "Countdown 0", and the time-left calls raise
    // no event. Goal events name the scoring team, whereas match->Goal takes the team whose goal
    // was entered.
    const std::vector<std::string> expectedEvents = {
        "NewMatch",    "Countdown 3", "Countdown 2", "Countdown 1",    "Countdown 0", "Goal Blue",
        "Countdown 3", "Countdown 2", "Countdown 1", "Countdown 0",    "Goal Orange", "Countdown 3",
        "Countdown 2", "Countdown 1", "Countdown 0", "Overtime",       "Countdown 3", "Countdown 2",
        "Countdown 1", "Countdown 0", "Goal Orange", "MatchEnd Orange"};
    EXPECT_EQ(events, expectedEvents);
    EXPECT_EQ(match->Winner(), "Orange");
    EXPECT_TRUE(blue->Frozen);
}

TEST_F(MatchRules, GoalsCountOnlyWhenTheyMay) {
    Build();
    struct Case {
        Phase phase;
        bool authority;
        bool useBall; // else a car's collider
        bool inside;
        bool counts;
    } cases[] = {
        {Phase::Playing, true, true, true, true},    {Phase::FreePlay, true, true, true, true},
        {Phase::Countdown, true, true, true, false}, {Phase::GoalScored, true, true, true, false},
        {Phase::Ended, true, true, true, false},     {Phase::Playing, false, true, true, false},
        {Phase::Playing, true, false, true, false},  {Phase::Playing, true, true, false, false},
    };
    for (const Case& c : cases) {
        // Starts from a valid saved state and overrides only what the case needs, so one case's
        // goal and phase cannot leak into the next.
        MatchManager::State s = match->Save();
        s.phase = c.phase;
        s.blue = s.orange = 0;
        s.timeLeft = 100;
        match->Load(s);
        Sim::Authority = c.authority;
        // The goal volume begins at z = -46. At -46.3 the ball's centre is past that line, at
        // -45.6 it is still short of it and must not count.
        ball->Body()->SetPosition({0, 1, c.inside ? -46.3f : -45.6f});
        Physics::SyncTransforms();
        Collider* other = c.useBall ? static_cast<Collider*>(ball->gameObject().GetComponent<Collider>())
                                    : static_cast<Collider*>(blue->Box());
        // Called directly, without a physics tick, so the result depends on the handler's
        // conditions and not on whether the engine reports an overlap.
        orangeGoal->OnTriggerStay(*other);
        EXPECT_EQ(match->BlueScore(), c.counts ? 1 : 0)
            << "phase " << static_cast<int>(c.phase) << " authority " << c.authority << " ball " << c.useBall
            << " inside " << c.inside;
    }
    // The flag is global; left at the last case's value it would be carried into other tests.
    Sim::Authority = true;
}

TEST_F(MatchRules, ABallRestingInTheGoalCountsOnce) {
    Build();
    match->KickoffAt(0);
    // Inside the Blue goal volume, which spans z 46 to 53.2, so the point goes to Orange.
    ball->Body()->SetPosition({0, 1, 49});
    Physics::SyncTransforms();
    // Two seconds is still within the 2.5 s pause after a goal. The ball lies in the volume the
    // whole time, yet only the first contact may score.
    Ticks(Steps(2.0f));
    EXPECT_EQ(match->OrangeScore(), 1);
    EXPECT_EQ(match->BlueScore(), 0);
    // Now 3 s in all, past the 2.5 s pause: the ball is back at the centre and the phase is
    // FreePlay, as no timed match was started.
    Ticks(Steps(1.0f));
    EXPECT_EQ(match->CurrentPhase(), Phase::FreePlay) << "free play kicks off again after 2.5 s";
    EXPECT_TRUE(Near(ball->Body()->Position(), {0, 1, 0}, 0.1f));
}

TEST_F(MatchRules, ZeroWithTheBallInTheAir) {
    struct Case {
        int blueBefore;
        const char* lastGoalInto; // nullptr: no goal while waiting
        Phase after;
        // Runs the case without authority. The phase still changes, but neither the waiting line
        // nor the END line may be announced.
        bool unconfirmed;
    } cases[] = {
        {1, nullptr, Phase::Ended, false},
        {1, "Orange", Phase::Ended, false},   // 2-0
        {1, "Blue", Phase::Countdown, false}, // 1-1: overtime
        {1, nullptr, Phase::Ended, true},
    };
    for (const Case& c : cases) {
        // Each case needs its own world. The recorded lines belong to the fixture and outlive the
        // scene, so they are cleared by hand.
        SceneManager::Shutdown();
        scene = &SceneManager::CreateScene("Test");
        lines.clear();
        Build(1, 5);
        match->NewMatch();
        Until([&] { return match->CurrentPhase() == Phase::Playing; });
        for (int i = 0; i < c.blueBefore; ++i) {
            match->Goal("Orange");
            Until([&] { return match->CurrentPhase() == Phase::Playing; });
        }
        ball->Body()->SetPosition({0, 10, 0});
        // Held 10 up, the ball cannot touch the floor, so the clock reaches zero with play still
        // open for as long as the case wants.
        ball->Freeze(true);
        Physics::SyncTransforms();
        Sim::Authority = !c.unconfirmed;
        Until([&] { return match->TimeLeft() <= 0; });
        Ticks(60);
        EXPECT_EQ(match->CurrentPhase(), Phase::Playing) << "play goes on while the ball is up";
        const std::string wait = "0:00, ball in the air: waiting for it to touch the floor";
        // Exactly one, although 60 ticks pass at zero: the line must not repeat on every tick.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), wait), c.unconfirmed ? 0 : 1);
        if (c.lastGoalInto) {
            match->Goal(c.lastGoalInto);
            // Goals still count after zero. From 1-0, a ball into Orange's goal makes it 2-0 and
            // ends the match; one into Blue's makes it 1-1 and leads to the overtime countdown.
            Until([&] { return match->CurrentPhase() != Phase::GoalScored; });
        } else {
            ball->Freeze(false);
            // Once released the ball falls to the floor, and the 1-0 lead then decides the match.
            Until([&] { return match->CurrentPhase() != Phase::Playing; });
        }
        EXPECT_EQ(match->CurrentPhase(), c.after);
        const bool endSaid = !lines.empty() && lines.back().rfind("END", 0) == 0;
        EXPECT_EQ(endSaid, c.after == Phase::Ended && !c.unconfirmed);
        Sim::Authority = true;
    }
}

TEST_F(MatchRules, KickoffPlacement) {
    for (int teamSize : {1, 2}) {
        for (int spot : {0, 1, 2}) {
            SceneManager::Shutdown();
            scene = &SceneManager::CreateScene("Test");
            Build(teamSize);
            // Only two cars are handed to the match; for two a side it adds the mates itself.
            // Later checks index up to 3, so a wrong count must stop the test here.
            ASSERT_EQ(match->Cars().size(), teamSize == 2 ? 4u : 2u);
            match->KickoffAt(spot);
            const float angle = match->kickoffAngles[static_cast<size_t>(spot)];
            // Each spot is the basic kickoff pose turned about the vertical axis through the
            // centre, for both teams by the same angle.
            const Quaternion r = Quaternion::AngleAxis(angle, Vector3::Up());
            const auto cars = match->Cars();
            EXPECT_TRUE(Near(cars[0]->BodyPosition(), r * BlueKickoff)) << spot;
            EXPECT_TRUE(Near(cars[1]->BodyPosition(), r * OrangeKickoff)) << spot;
            EXPECT_TRUE(Near(cars[0]->Forward(), r * Vector3::Back()));
            // Mirror images through the spot.
            EXPECT_TRUE(Near(cars[0]->BodyPosition().Flat(), -cars[1]->BodyPosition().Flat()));
            if (teamSize == 1) continue;
            EXPECT_EQ(cars[2]->gameObject().Name(), "Car_Blue2");
            EXPECT_EQ(cars[3]->gameObject().Name(), "Car_Orange2");
            EXPECT_TRUE(cars[2]->useBot);
            const Vector3 d0 = BlueKickoff.Flat();
            // The mate takes the spot mirrored to the other side, at minus the angle. With angle 0
            // that would be the first car's own place, so the mate stands further back on the same
            // line: 26 * 1.65 = 42.9 from the centre.
            const Vector3 d = angle == 0 ? d0 * 1.65f : Quaternion::AngleAxis(-angle, Vector3::Up()) * d0;
            EXPECT_TRUE(Near(cars[2]->BodyPosition().Flat(), d)) << spot;
            EXPECT_TRUE(Near(cars[3]->BodyPosition().Flat(), -d)) << spot;
            EXPECT_GT(Vector3::Dot(cars[2]->Forward(), -d.Normalized()), 0.999f) << "the mate faces the spot";
        }
    }
    // Straight up has no horizontal direction to face, so the result falls back to no rotation.
    EXPECT_EQ(MatchManager::Face({0, 1, 0}), Quaternion::Identity());
    // Spots outside the table wrap instead of reading past it.
    match->KickoffAt(7);
    // With the three spots used above, 7 wraps to 7 - 2 * 3 = 1.
    EXPECT_EQ(match->KickoffIndex(), 1);
}

TEST_F(MatchRules, LoadoutCars) {
    struct Case {
        const char* player;
        // Index 0 is the player's own car. The others follow in the order brisko, madar, nasl with
        // the player's left out, and index 3 wraps back to the first: for "nasl" that gives nasl,
        // brisko, madar, nasl.
        std::array<const char*, 4> byIndex;
    } cases[] = {{"madar", {"madar", "brisko", "nasl", "madar"}},
                 {"nasl", {"nasl", "brisko", "madar", "nasl"}},
                 {"brisko", {"brisko", "madar", "nasl", "brisko"}}};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(MatchManager::LoadoutCar(i, c.player), c.byIndex[static_cast<size_t>(i)]);
    EXPECT_EQ(MatchManager::Clock(180), "3:00");
    EXPECT_EQ(MatchManager::Clock(9), "0:09");
}

TEST_F(MatchRules, StateRoundTripAndRestartAfterTheEnd) {
    Build(1, 2);
    match->NewMatch();
    Until([&] { return match->CurrentPhase() == Phase::Playing; });
    match->Goal("Orange");
    // Saved right after a goal, so the state holds a score and a running phase timer rather than
    // starting values.
    const MatchManager::State s = match->Save();
    match->Load(s);
    const MatchManager::State t = match->Save();
    EXPECT_EQ(t.phase, s.phase);
    EXPECT_EQ(t.phaseTimer, s.phaseTimer);
    EXPECT_EQ(t.blue, 1);
    EXPECT_EQ(t.kickoffIndex, s.kickoffIndex);
    EXPECT_EQ(t.winner, s.winner);

    // With a human the match stays ended; with bots only it restarts about 8 s after the end.
    Until([&] { return match->CurrentPhase() == Phase::Ended; });
    // Longer than the 8 s after which a match of bots restarts, so staying in Ended is due to the
    // human in blue.
    Ticks(Steps(10.0f));
    EXPECT_EQ(match->CurrentPhase(), Phase::Ended);
    blue->useBot = true;
    Until([&] { return match->CurrentPhase() == Phase::Ended; });
    lines.clear();
    match->NewMatch();
    match->Goal("Orange");
    Until([&] { return match->CurrentPhase() == Phase::Playing; });
    // A lead is needed here: a tie at zero would go to overtime instead of ending.
    match->Goal("Orange");
    const int endAt = Until([&] { return match->CurrentPhase() == Phase::Ended; });
    (void)endAt;
    const int restart = Until([&] { return match->CurrentPhase() != Phase::Ended; });
    // Ticks are counted from the moment the match ends; the margin of 3 allows for the tick on
    // which each change is noticed.
    EXPECT_NEAR(restart, Steps(8.0f), 3);
    EXPECT_EQ(match->CurrentPhase(), Phase::Countdown);
}

TEST_F(MatchRules, TheDebugOverlayIsQueuedEveryFrameWhileHHasItOn) {
    Build();
    Sim::External = false; // the debug keys are read in offline play only
    bool pressH = false;
    // The hook answers for every frame in which pressH is set, so the test raises it for a single
    // frame; a second one would switch the overlay off again.
    MatchManager::KeyPressed = [&](char key) { return key == 'h' && pressH; };
    Frames(2);
    EXPECT_TRUE(DebugText::Queued().empty());

    pressH = true;
    Frames(1);
    pressH = false;
    ASSERT_TRUE(match->showHud);
    // Two frames in a row: the queue must be filled anew each time and hold 4 entries, not pile up
    // to 8.
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<std::string> lines = match->OverlayLines();
        const auto& queued = DebugText::Queued();
        ASSERT_EQ(lines.size(), 4u) << "the score line, two cars, the ball";
        ASSERT_EQ(queued.size(), lines.size());
        struct Row {
            float y, height;
            int font;
            bool bold;
        };
        // The score line is taller and bold; the rows below it start at 50 and are 22 apart.
        const Row rows[] = {
            {14, 40, 22, true}, {50, 24, 16, false}, {72, 24, 16, false}, {94, 24, 16, false}};
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(queued[i].text, lines[i]);
            EXPECT_EQ(queued[i].rect.x, 20.0f);
            EXPECT_EQ(queued[i].rect.y, rows[i].y) << i;
            EXPECT_EQ(queued[i].rect.width, 900.0f);
            EXPECT_EQ(queued[i].rect.height, rows[i].height);
            EXPECT_EQ(queued[i].fontSize, rows[i].font);
            EXPECT_EQ(queued[i].bold, rows[i].bold);
        }
        Frames(1);
    }

    pressH = true;
    Frames(1);
    EXPECT_FALSE(match->showHud);
    EXPECT_TRUE(DebugText::Queued().empty());

    // Where the keys are not read (online, the lab), an overlay switched on still shows.
    Sim::External = true;
    // Set directly, because with External on the H key would not be read.
    match->showHud = true;
    Frames(1);
    EXPECT_EQ(DebugText::Queued().size(), 4u);
}
