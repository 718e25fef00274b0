/*
 * Loads the arena scene and checks what comes up: root objects, cars, the boost pad layout, the
 * goal lines and a whole bot match. The tests call Load, which runs one frame and returns the
 * match they then read and drive. The full match is stepped at a sixtieth of a second per frame,
 * so its time limits are frame counts.
 */
#include "Content/ArenaScene.h"
#include "Content/ContentRegistry.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Tests/Content/ArenaTest.h"
#include "Tests/TestSupport.h"

#include <set>

namespace {
class ArenaSceneTest : public ArenaTest {};
} // namespace

TEST_F(ArenaSceneTest, RootsCarsBallAndPads) {
    MatchManager* match = Load();
    ASSERT_NE(match, nullptr);
    std::set<std::string> roots;
    for (GameObject* g : SceneManager::ActiveScene()->RootObjects())
        roots.insert(g->Name());
    for (const char* name :
         {"ARENA", "BOOST_PADS", "CROWD", "LIGHTING", "MATCH", "Car_Blue", "Car_Orange", "Ball"})
        EXPECT_EQ(roots.count(name), 1u) << name;
    const auto cars = match->Cars();
    ASSERT_EQ(cars.size(), 2u);
    EXPECT_EQ(cars[0]->team, "Blue");
    EXPECT_GT(cars[0]->BodyPosition().z, 0) << "Blue starts in the +z half";
    // Forward is +z here, so a dot product below -0.99 means the car points within about 8 degrees
    // of -z.
    EXPECT_LT(Vector3::Dot(cars[0]->Forward(), Vector3::Forward()), -0.99f) << "facing -z";
    EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Countdown);

    const auto pads = SceneManager::FindObjectsOfType<BoostPad>(true);
    EXPECT_EQ(pads.size(), 34u);
    int big = 0;
    // Keyed by the exact floats, without tolerance, so the mirror lookups further down need
    // coordinates that are exact negatives of each other.
    std::set<std::pair<float, float>> at;
    for (BoostPad* p : pads) {
        big += p->big;
        const Vector3 v = p->transform().Position();
        EXPECT_TRUE(at.insert({v.x, v.z}).second) << "two pads at one spot";
        EXPECT_EQ(ArenaBounds::Outside(v + Vector3{0, 0.5f, 0}), 0.0f);
    }
    EXPECT_EQ(big, 6);
    // A pad at (3, 5) needs partners at (-3, 5) and (3, -5), and those in turn need (-3, -5). A
    // pad on a centre line is its own partner, because -0.0 and 0.0 compare equal.
    for (const auto& [x, z] : at) {
        EXPECT_EQ(at.count({-x, z}), 1u) << "left-right symmetric";
        EXPECT_EQ(at.count({x, -z}), 1u) << "symmetric between the halves";
    }
}

TEST_F(ArenaSceneTest, TwoVersusTwoClonesTheMates) {
    MatchManager* match = Load(2);
    const auto cars = match->Cars();
    ASSERT_EQ(cars.size(), 4u);
    // The mates come after the two original cars, Blue before Orange, so indices 0 and 1 mean the
    // same cars in either team size.
    EXPECT_EQ(cars[2]->gameObject().Name(), "Car_Blue2");
    EXPECT_EQ(cars[3]->gameObject().Name(), "Car_Orange2");
    EXPECT_TRUE(cars[2]->useBot);
    EXPECT_EQ(cars[3]->team, "Orange");
}

TEST_F(ArenaSceneTest, TheBallCountsOnlyWhollyOverTheLine) {
    // z is the ball's centre. The two values at each end bracket the point where a goal starts to
    // count: 45.6 is still short of it, 46.3 is past it.
    struct Case {
        float z;
        bool counts;
    } cases[] = {{-45.6f, false}, {-46.3f, true}, {45.6f, false}, {46.3f, true}};
    for (const Case& c : cases) {
        // Loaded afresh for each case, because the check reads the total score and a goal from the
        // case before would spoil it.
        MatchManager* match = Load();
        match->FreePlay();
        BallController* ball = match->ball.Get();
        // Freezing comes before placing, so the ball is still at the tested z when the frames run.
        ball->Freeze(true);
        ball->Body()->SetPosition({0, 1, c.z});
        Physics::SyncTransforms();
        Frames(3);
        const int goals = match->BlueScore() + match->OrangeScore();
        EXPECT_EQ(goals, c.counts ? 1 : 0) << c.z;
        if (c.counts) {
            // The goal at -z belongs to Orange, so a ball there scores for Blue.
            EXPECT_EQ(c.z < 0 ? match->BlueScore() : match->OrangeScore(), 1) << "credited to the attackers";
        }
    }
}

TEST_F(ArenaSceneTest, ABotMatchPlaysToTheEndAndRestarts) {
    MatchManager* match = Load();
    for (CarController* car : match->Cars()) {
        car->useBot = true;
        car->SelectInput();
    }
    std::string winner;
    std::vector<std::string> lines;
    const auto end = GameEvents::MatchEnd.Subscribe([&](const std::string& w) { winner = w; });
    const auto say = match->Announce.Subscribe([&](const std::string& l) { lines.push_back(l); });
    int frames = 0;
    // The event handler fills winner and so ends the loop; the cap is 24000 frames, or 400 seconds
    // of play.
    while (winner.empty() && frames < 60 * 400) {
        FrameLoop::Frame(1.0 / 60.0);
        ++frames;
    }
    ASSERT_FALSE(winner.empty()) << "the match never ended";
    EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Ended);
    // A match may not end level, which also lets the next check derive the winner from a plain
    // comparison.
    EXPECT_NE(match->BlueScore(), match->OrangeScore());
    EXPECT_EQ(winner, match->BlueScore() > match->OrangeScore() ? "Blue" : "Orange");
    EXPECT_EQ(lines.back().rfind("END  " + winner + " wins", 0), 0u) << lines.back();
    // Nobody holds a controller, so a new match follows about 8 s later.
    int wait = 0;
    while (match->CurrentPhase() == MatchManager::Phase::Ended && wait < 60 * 20) {
        FrameLoop::Frame(1.0 / 60.0);
        ++wait;
    }
    // The tolerance admits 474 to 486 frames. The loop's own limit of 20 seconds only stops a
    // match that never restarts.
    EXPECT_NEAR(wait / 60.0, 8.0, 0.1);
    EXPECT_EQ(match->CurrentPhase(), MatchManager::Phase::Countdown);
    GameEvents::MatchEnd.Unsubscribe(end);
    match->Announce.Unsubscribe(say);
}
