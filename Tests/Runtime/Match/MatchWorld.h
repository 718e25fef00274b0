/*
 * Gives the match tests a playable world and a record of what the match says and raises. SetUp
 * hooks the global events and the car cloning, a test then calls Build once per scene, and Until
 * drives the ticks. Announcements go to lines and global events to events, both in the order they
 * occur. The hooks and events are static, so TearDown has to undo them before the next test.
 */
#pragma once
// A minimal arena for the match rules: floor, two cars in their kickoff poses, the ball, two goal
// volumes and the match object, built the way the arena scene builds them.
#include "Engine/Physics/BoxCollider.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GoalTrigger.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <string>
#include <vector>

class MatchWorld : public CarWorld {
protected:
    void SetUp() override {
        CarWorld::SetUp();
        Log::SetConsole(false);
        MatchManager::CloneCar = [](CarController& src, const std::string& name) {
            return CarBuilder::Clone(src, name);
        };
        subs.push_back(GameEvents::NewMatch.Subscribe([this] { events.push_back("NewMatch"); }));
        subs.push_back(GameEvents::Countdown.Subscribe(
            [this](int n) { events.push_back("Countdown " + std::to_string(n)); }));
        subs.push_back(GameEvents::Goal.Subscribe(
            [this](const std::string& t, Vector3) { events.push_back("Goal " + t); }));
        subs.push_back(GameEvents::Overtime.Subscribe([this] { events.push_back("Overtime"); }));
        subs.push_back(GameEvents::MatchEnd.Subscribe(
            [this](const std::string& w) { events.push_back("MatchEnd " + w); }));
    }
    void TearDown() override {
        // The handlers capture this fixture; left in the static events, they would be called after
        // it is destroyed.
        GameEvents::NewMatch.Clear();
        GameEvents::Countdown.Clear();
        GameEvents::Goal.Clear();
        GameEvents::Overtime.Clear();
        GameEvents::MatchEnd.Clear();
        MatchManager::CloneCar = nullptr;
        MatchManager::KeyPressed = nullptr;
        // Build changes this global, and other tests expect one a side.
        GameFlow::TeamSize = 1;
        Log::SetConsole(true);
        CarWorld::TearDown();
    }

    static constexpr Vector3 BlueKickoff{0, 0.05f, 26};
    static constexpr Vector3 OrangeKickoff{0, 0.05f, -26};

    MatchManager* Build(int teamSize = 1, float matchSeconds = 180) {
        GameFlow::TeamSize = teamSize;
        Floor();
        ball = Ball({0, 1, 0});
        blue = Car(BlueKickoff, 180, "Blue");
        orange = Car(OrangeKickoff, 0, "Orange");
        blue->useBot = false;
        orange->useBot = true;
        GameObject* go = GameObject::Create("MATCH", *scene);
        // Kept inactive while its fields are filled, so the component finds the ball, cars and
        // kickoff poses in place when it is activated.
        go->SetActive(false);
        match = go->AddComponent<MatchManager>();
        match->ball = ball;
        match->cars = {blue, orange};
        // Positions and rotations share the index order of cars: 0 is Blue, 1 is Orange.
        match->kickoffPos = {BlueKickoff, OrangeKickoff};
        match->kickoffRot = {Quaternion::Euler(0, 180, 0), Quaternion::Identity()};
        match->matchSeconds = matchSeconds;
        go->SetActive(true);
        for (int side : {1, -1}) {
            GameObject* g = GameObject::Create(side > 0 ? "Goal_Blue" : "Goal_Orange", *scene);
            // Centred between the goal line and the back: (46 + 53.2) / 2 = 49.6, with a depth of
            // 7.2. Blue's goal is at positive z, Orange's at negative z.
            g->transform().SetPosition({0, ArenaBounds::GoalH / 2, side * (46.0f + 53.2f) / 2});
            auto* box = g->AddComponent<BoxCollider>();
            box->SetTrigger(true);
            box->SetSize({2 * ArenaBounds::GoalHalf, ArenaBounds::GoalH, 53.2f - 46.0f});
            auto* trig = g->AddComponent<GoalTrigger>();
            trig->team = side > 0 ? "Blue" : "Orange";
            trig->match = match;
            (side > 0 ? blueGoal : orangeGoal) = trig;
        }
        Physics::SyncTransforms();
        // Announce belongs to this one match object, so every Build subscribes again. Lines
        // announced during activation come too early to be recorded.
        announce = match->Announce.Subscribe([this](const std::string& line) { lines.push_back(line); });
        return match;
    }
    /// Runs ticks until the predicate holds (or the limit); returns the ticks run.
    int Until(const std::function<bool()>& done, int limit = 200000) {
        // The predicate is tested before the first tick, so a condition that already holds returns
        // 0. Reaching the limit is not reported as a failure; callers check the state afterwards.
        int n = 0;
        while (!done() && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }

    MatchManager* match = nullptr;
    BallController* ball = nullptr;
    CarController* blue = nullptr;
    CarController* orange = nullptr;
    GoalTrigger* blueGoal = nullptr;
    GoalTrigger* orangeGoal = nullptr;
    std::vector<std::string> lines, events;
    std::vector<int> subs;
    int announce = 0;
};
