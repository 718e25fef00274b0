#pragma once
// CarWorld with bot drivers, a ball whose prediction tests can write, and the game's arena.
#include "Content/ArenaColliders.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Control/BallPath.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Tests/Runtime/Match/CarWorld.h"

#include <cmath>

/// Reaches the bot's private state for tests.
class BotCarInputTestAccess {
public:
    static float& ReverseTimer(BotCarInput& b) { return b.reverseTimer; }
    static float& StuckTimer(BotCarInput& b) { return b.stuckTimer; }
    static float& ThinkTimer(BotCarInput& b) { return b.thinkTimer; }
    static float& SinceThought(BotCarInput& b) { return b.sinceThought; }
    static float& KickoffSide(BotCarInput& b) { return b.kickoffSide; }
    static bool& AirHitFlag(BotCarInput& b) { return b.airHit; }
    static float& AirElapsed(BotCarInput& b) { return b.airElapsed; }
    static float& AirLeft(BotCarInput& b) { return b.airLeft; }
    static bool& AirBoostOk(BotCarInput& b) { return b.airBoostOk; }
};

class BotWorld : public CarWorld {
protected:
    using Access = BotCarInputTestAccess;

    void SetUp() override {
        CarWorld::SetUp();
        ballObj = nullptr;
        BallPath::ResetStatics();
    }
    void TearDown() override {
        BallPath::ResetStatics();
        CarWorld::TearDown();
    }

    /// Blue attacks the goal at -z, Orange the one at +z.
    static Vector3 GoalOf(const std::string& team) { return {0, 0, team == "Blue" ? -45.0f : 45.0f}; }

    /// A car driven by its own bot; call SetupBots once every car, pad and the ball exist.
    BotCarInput* BotCar(Vector3 pos, float yawDeg, const std::string& team = "Blue",
                        const std::string& name = "") {
        CarController* car = Car(pos, yawDeg, team);
        if (!name.empty()) car->gameObject().SetName(name);
        auto* bot = car->gameObject().AddComponent<BotCarInput>();
        bot->opponentGoal = GoalOf(team);
        if (ballObj) bot->ball = &ballObj->transform();
        car->useBot = true;
        car->SelectInput();
        return bot;
    }
    BallController* UseBall(Vector3 at, Vector3 v = {}) {
        if (!ballObj) {
            ballObj = &Ball(at)->gameObject();
            for (BotCarInput* b : SceneManager::FindObjectsOfType<BotCarInput>(true))
                b->ball = &ballObj->transform();
        }
        BallController* ball = ballObj->GetComponent<BallController>();
        ball->Body()->SetPosition(at);
        ball->Body()->SetVelocity(v);
        ball->Body()->SetAngularVelocity({});
        Physics::SyncTransforms();
        return ball;
    }
    void SetupBots() {
        for (BotCarInput* b : SceneManager::FindObjectsOfType<BotCarInput>(true))
            b->Setup();
    }
    /// A still or straight-moving ball written straight into the shared prediction for this step.
    static void WritePath(Vector3 start, Vector3 v, int goalAt = -1, float goalSide = 1.0f) {
        for (int i = 0; i < BallPath::Points; ++i) {
            BallPath::pos[static_cast<size_t>(i)] = start + v * BallPath::TimeOf(i);
            BallPath::vel[static_cast<size_t>(i)] = v;
        }
        BallPath::goalAt = goalAt;
        BallPath::goalSide = goalSide;
        BallPath::madeAt = static_cast<int64_t>(Physics::StepCount());
    }

    /// The game's arena collision geometry.
    void Arena() {
        ArenaColliders::Create(*scene);
        Physics::SyncTransforms();
    }

    /// +1 or -1 when the ball's centre is inside the goal at that sign of z, else 0.
    int GoalNow() const {
        if (!ballObj) return 0;
        const Vector3 p = ballObj->GetComponent<BallController>()->Body()->Position();
        if (std::fabs(p.x) < ArenaBounds::GoalHalf && p.y < ArenaBounds::GoalH &&
            std::fabs(p.z) > ArenaBounds::HZ + 1.0f)
            return p.z < 0 ? -1 : 1;
        return 0;
    }
    /// Steps until a goal or the time is up; the goal's sign of z, or 0.
    int RunUntilGoal(float seconds) {
        for (int i = 0; i < Steps(seconds); ++i) {
            Tick();
            if (int g = GoalNow()) return g;
        }
        return 0;
    }

    GameObject* ballObj = nullptr;
};
