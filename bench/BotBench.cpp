// The bots' per-step costs: one shared ball prediction, and one plan of a bot in a 2v2 match.
#include "Content/BallBuilder.h"
#include "Content/CarBuilder.h"
#include "Content/PadBuilder.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Control/BallPath.h"
#include "Runtime/Control/BotCarInput.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/Sim.h"

#include <benchmark/benchmark.h>

namespace {
// Measures one whole prediction per iteration. The result lands in the static BallPath::pos, so
// that is what must be kept from being optimised away.
void BallPathPrediction(benchmark::State& state) {
    for (auto _ : state) {
        // A fast ball off the walls, the corners and into a goal.
        BallPath::Predict({20, 3, 10}, {25, 6, 35});
        benchmark::DoNotOptimize(BallPath::pos.data());
    }
}
BENCHMARK(BallPathPrediction);

// The world is built once, outside the timed loop, and the loop steps no physics, so the ball and
// cars stay where they were put and iterations are comparable.
void BotThinkTwoVsTwo(benchmark::State& state) {
    SceneManager::Shutdown();
    Sim::ResetStatics();
    Sim::External = true;
    Physics::SetAutoSimulation(false);
    Scene& scene = SceneManager::CreateScene("Bench");
    GameObject* floor = GameObject::Create("Floor", scene);
    // The box is 4 high and centred at -2, so its top is at -2 + 4 / 2 = 0, just under the cars'
    // starting height of 0.05.
    floor->transform().SetPosition({0, -2, 0});
    floor->AddComponent<BoxCollider>()->SetSize({100, 4, 120});
    BallController* ball = BallBuilder::Build(scene, {0, 1, 0});
    ball->Body()->SetPosition({6, 1, -10});
    ball->Body()->SetVelocity({-3, 0, 12});
    const PadBuilder::Spot spots[] = {{{-28, 0, 0}, true},  {{28, 0, 0}, true},    {{0, 0, 20}, false},
                                      {{0, 0, -20}, false}, {{-12, 0, 10}, false}, {{12, 0, -10}, false}};
    PadBuilder::Build(scene, spots);
    std::vector<BotCarInput*> bots;
    const struct {
        const char* name;
        const char* team;
        Vector3 pos;
        float yaw;
    } cars[] = {{"Car_Blue", "Blue", {-4, 0.05f, 20}, 180},
                {"Car_Orange", "Orange", {4, 0.05f, -20}, 0},
                {"Car_Blue2", "Blue", {8, 0.05f, 34}, 180},
                {"Car_Orange2", "Orange", {-8, 0.05f, -34}, 0}};
    for (const auto& c : cars) {
        CarController* car = CarBuilder::Build(scene, c.name, c.team, c.pos, Quaternion::Euler(0, c.yaw, 0));
        auto* bot = car->gameObject().AddComponent<BotCarInput>();
        bot->ball = &ball->transform();
        // Blue starts at positive z (20 and 34) and attacks the goal at -45; Orange mirrors it.
        bot->opponentGoal = {0, 0, std::string(c.team) == "Blue" ? -45.0f : 45.0f};
        bots.push_back(bot);
    }
    Physics::SyncTransforms();
    // A second pass, so that all four cars exist and are placed before the first bot sets itself
    // up.
    for (BotCarInput* b : bots)
        b->Setup();
    for (auto _ : state) {
        // A fresh prediction each time, as on the first plan of a step.
        BallPath::madeAt = -1;
        // Only the first Blue bot plans; the other three are there as team-mate and opponents. The
        // time therefore covers one prediction plus one plan.
        bots[0]->Think();
        benchmark::DoNotOptimize(bots[0]->target);
    }
    // The switches set above are global, so they are put back for whichever benchmark runs next.
    SceneManager::Shutdown();
    Sim::ResetStatics();
    Physics::ResetSettings();
}
BENCHMARK(BotThinkTwoVsTwo);
} // namespace
