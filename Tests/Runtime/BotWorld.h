#pragma once
// CarWorld with bot drivers, a ball whose prediction tests can write, and an arena of box walls
// (floor, ceiling, side walls, back walls beside and above the goal mouths, goal boxes, and flat
// corner walls standing in for the rounded corners).
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/ArenaBounds.h"
#include "Runtime/BallPath.h"
#include "Runtime/BotCarInput.h"
#include "Tests/Runtime/CarWorld.h"

#include <cmath>

/// Reaches the bot's private state for tests.
class BotCarInputTestAccess {
public:
    static float& ReverseTimer(BotCarInput& b) { return b.reverseTimer; }
    static float& StuckTimer(BotCarInput& b) { return b.stuckTimer; }
    static float& ThinkTimer(BotCarInput& b) { return b.thinkTimer; }
    static float& ThoughtAt(BotCarInput& b) { return b.thoughtAt; }
    static float& KickoffSide(BotCarInput& b) { return b.kickoffSide; }
    static bool& AirHitFlag(BotCarInput& b) { return b.airHit; }
    static float& AirStart(BotCarInput& b) { return b.airStart; }
    static float& AirMeetAt(BotCarInput& b) { return b.airMeetAt; }
    static bool& AirBoostOk(BotCarInput& b) { return b.airBoostOk; }
};

class BotWorld : public CarWorld {
protected:
    using Access = BotCarInputTestAccess;

    void SetUp() override {
        CarWorld::SetUp();
        ballObj = nullptr;
        BallPath::ResetStatics();
        BotCarInput::MatchCars = nullptr;
    }
    void TearDown() override {
        BotCarInput::MatchCars = nullptr;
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

    /// The arena's walls as boxes, matching ArenaBounds.
    void Arena() {
        constexpr float T = 4.0f; // wall thickness (m)
        constexpr float HX = ArenaBounds::HX, HZ = ArenaBounds::HZ, Top = ArenaBounds::Ceil;
        constexpr float GH = ArenaBounds::GoalHalf, GY = ArenaBounds::GoalH, GD = ArenaBounds::GoalD;
        Floor(0.0f, {2 * HX + 2 * T, T, 2 * (HZ + GD) + 2 * T});
        Wall({0, Top + T / 2, 0}, {2 * HX + 2 * T, T, 2 * HZ + 2 * T});
        for (float s : {-1.0f, 1.0f}) {
            Wall({s * (HX + T / 2), Top / 2, 0}, {T, Top, 2 * HZ + 2 * T});
            const float sideW = HX - GH;
            for (float sx : {-1.0f, 1.0f})
                Wall({sx * (GH + sideW / 2), Top / 2, s * (HZ + T / 2)}, {sideW, Top, T});
            Wall({0, (GY + Top) / 2, s * (HZ + T / 2)}, {2 * GH, Top - GY, T});
            // goal box: sides, back, roof
            for (float sx : {-1.0f, 1.0f})
                Wall({sx * (GH + T / 2), GY / 2, s * (HZ + GD / 2)}, {T, GY, GD});
            Wall({0, GY / 2, s * (HZ + GD + T / 2)}, {2 * GH + 2 * T, GY, T});
            Wall({0, GY + T / 2, s * (HZ + GD / 2)}, {2 * GH + 2 * T, T, GD});
        }
        // Flat walls tangent to the rounded corners at 45 degrees.
        constexpr float CR = ArenaBounds::CornerR;
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const float k = CR * 0.70710678f + T / 2 * 0.70710678f;
                GameObject* w = Wall({sx * (HX - CR + k), Top / 2, sz * (HZ - CR + k)}, {T, Top, 2 * CR});
                w->transform().SetRotation(Quaternion::Euler(0, sx * sz * -45.0f, 0));
            }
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
