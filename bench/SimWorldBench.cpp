// The match world stepped from outside: one 2v2 tick, one car step, and a 60-tick rollback.
#include "Content/ArenaColliders.h"
#include "Content/BallBuilder.h"
#include "Content/CarBuilder.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Physics/Physics.h"
#include "Runtime/Control/ScriptedCarInput.h"
#include "Runtime/Match/GameFlow.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Runtime/Match/SimWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
/// The arena, four cars driving in circles, the ball, the match rules in free play.
class MatchBench {
public:
    MatchBench() {
        SceneManager::Shutdown();
        Physics::ResetSettings();
        Physics::SetAutoSimulation(false);
        Sim::External = true;
        // Set before the match component starts: two cars are built by hand below, and the
        // CloneCar hook supplies the copies that fill both teams of two.
        GameFlow::TeamSize = 2;
        Scene& scene = SceneManager::CreateScene("Arena");
        ArenaColliders::Create(scene);
        MatchManager::CloneCar = [](CarController& src, const std::string& name) {
            return CarBuilder::Clone(src, name);
        };
        BallController* ball = BallBuilder::Build(scene);
        CarController* blue =
            CarBuilder::Build(scene, "Car_Blue", "Blue", {0, 0.05f, 26}, Quaternion::Euler(0, 180, 0));
        CarController* orange = CarBuilder::Build(scene, "Car_Orange", "Orange", {0, 0.05f, -26}, {});
        GameObject* go = GameObject::Create("MATCH", scene);
        // Kept inactive while the ball, cars and kickoff poses are filled in, so that the
        // component's start-up finds them set. In these lists index 0 is blue and 1 is orange, and
        // their order must agree.
        go->SetActive(false);
        match = go->AddComponent<MatchManager>();
        match->ball = ball;
        match->cars = {blue, orange};
        match->kickoffPos = {Vector3{0, 0.05f, 26}, Vector3{0, 0.05f, -26}};
        match->kickoffRot = {Quaternion::Euler(0, 180, 0), Quaternion::Identity()};
        go->SetActive(true);
        match->KickoffAt(0);
        world = std::make_unique<SimWorld>(*match);
        for (const auto& c : world->Cars()) {
            inputs.push_back(std::make_unique<ScriptedCarInput>([](int step) {
                CarControls k;
                k.throttle = 1;
                k.steer = 0.6f;
                // Held for 10 steps of 240 (0 to 9, then 240 to 249), so the load mixes driving
                // with jumps.
                k.jump = step % 240 < 10;
                return k;
            }));
            // SetInput gets a raw pointer, while the inputs vector owns the object. The pointer
            // survives the vector's growth, since the unique_ptr moves and the object does not.
            c->SetInput(inputs.back().get());
        }
        for (int i = 0; i < 240; ++i)
            Tick();
    }
    ~MatchBench() {
        // The scene goes first, while world and inputs still exist, because members are destroyed
        // after this body and the cars were given pointers into inputs. The statics are then put
        // back for the next benchmark in the process.
        SceneManager::Shutdown();
        MatchManager::CloneCar = nullptr;
        GameFlow::TeamSize = 1;
        Sim::ResetStatics();
    }
    void Tick() {
        // The order matters: the tick number moves on first, then the cars and rules act, then
        // physics integrates the forces they left.
        Sim::Tick++;
        world->Step(Sim::Dt);
        Physics::Simulate(Sim::Dt);
    }

    MatchManager* match = nullptr;
    std::unique_ptr<SimWorld> world;
    std::vector<std::unique_ptr<ScriptedCarInput>> inputs;
};

void BM_WorldTick2v2(benchmark::State& state) {
    MatchBench b;
    for (auto _ : state)
        b.Tick();
}
BENCHMARK(BM_WorldTick2v2)->Unit(benchmark::kMicrosecond);

void BM_CarStep(benchmark::State& state) {
    MatchBench b;
    CarController* car = b.world->Cars()[0].Get();
    const CarController::State s = car->Save();
    for (auto _ : state) {
        car->Step(Sim::Dt);
        state.PauseTiming();
        // Without a physics step, repeated calls would carry the car away from a realistic state,
        // so it is put back with the clock paused.
        car->Load(s);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CarStep)->Unit(benchmark::kMicrosecond);

void BM_Rollback60(benchmark::State& state) {
    MatchBench b;
    SimWorld::State saved = b.world->NewState();
    b.world->Save(saved, Sim::Tick);
    // A process-wide flag, raised for the replayed ticks and lowered after the loop so that it
    // does not reach later code. Each iteration times the load along with its 60 ticks.
    Sim::Replaying = true;
    for (auto _ : state) {
        b.world->Load(saved);
        for (int i = 0; i < 60; ++i)
            b.Tick();
    }
    Sim::Replaying = false;
}
BENCHMARK(BM_Rollback60)->Unit(benchmark::kMillisecond);
} // namespace
