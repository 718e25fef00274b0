// One physics step of a match-sized world, and a rollback replay of 60 steps.
#include "Content/ArenaColliders.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/SphereCollider.h"
#include "Runtime/Match/GamePhysics.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {
constexpr float Dt = 1.0f / 120.0f;

/// The arena, four cars and a ball, with the cars driving in circles on their suspension.
class World {
public:
    World() {
        SceneManager::Shutdown();
        Physics::ResetSettings();
        Physics::SetGravity({0.0f, -GamePhysics::Gravity, 0.0f});
        // With auto simulation off, physics time moves when Simulate is called, so an iteration is
        // a known number of steps.
        Physics::SetAutoSimulation(false);
        Scene& scene = SceneManager::CreateScene("Arena");
        ArenaColliders::Create(scene);
        const Vector3 starts[] = {{-10, 0.2f, -20}, {10, 0.2f, -20}, {-10, 0.2f, 20}, {10, 0.2f, 20}};
        for (const Vector3& s : starts) {
            GameObject* go = GameObject::Create("Car", scene);
            go->transform().SetPosition(s);
            auto* rb = go->AddComponent<Rigidbody>();
            auto* box = go->AddComponent<BoxCollider>();
            box->SetCenter(GamePhysics::CarBoxCenter);
            box->SetSize(GamePhysics::CarBoxSize);
            rb->SetCenterOfMass({0.0f, 0.18f, 0.0f});
            rb->SetAngularDrag(0.0f);
            rb->SetMaxAngularVelocity(GamePhysics::GroundMaxAngularSpeed);
            rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
            cars.push_back(rb);
        }
        GameObject* go = GameObject::Create("Ball", scene);
        go->transform().SetPosition({0.0f, 3.0f, 0.0f});
        ball = go->AddComponent<Rigidbody>();
        go->AddComponent<SphereCollider>()->SetRadius(1.0f);
        ball->SetMass(GamePhysics::BallMassRatio);
        ball->SetDrag(GamePhysics::BallDrag);
        ball->SetAngularDrag(0.2f);
        ball->SetMaxAngularVelocity(12.0f);
        ball->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
        // 120 steps of 1/120 s are one second of play: the cars drop from 0.2 onto their
        // suspension and gather speed before the timing starts.
        for (int i = 0; i < 120; ++i)
            Step();
    }
    ~World() { SceneManager::Shutdown(); }

    /// The forces a car puts on its body each step: four spring pushes, drive and grip, then the step.
    void Step() {
        for (Rigidbody* car : cars) {
            const Quaternion r = car->Rotation();
            for (const Vector3& anchor : GamePhysics::WheelAnchors) {
                const Vector3 origin = car->Position() + r * anchor;
                RaycastHit hit;
                if (Physics::Raycast(origin, r * Vector3::Down(), hit, 0.34f, Physics::AllLayers,
                                     QueryTriggerInteraction::Ignore)) {
                    // A damped spring along the car's up axis. A hit at 0.26 gives (0.28797618 -
                    // 0.26) * 420 = 11.75; rising at 0.1 takes off 42 * 0.1 = 4.2, leaving 7.55,
                    // of which this wheel applies a quarter, about 1.89. Between 0.288 and the
                    // ray's end at 0.34 the spring term is negative, so a push is left there just
                    // when the body sinks fast enough.
                    const float push =
                        (0.28797618f - hit.distance) * 420.0f -
                        42.0f * Vector3::Dot(car->GetPointVelocity(hit.point), r * Vector3::Up());
                    // The suspension may push but not pull: without this test a quickly rising car
                    // would be dragged back to the ground.
                    if (push > 0.0f)
                        car->AddForceAtPosition(r * Vector3::Up() * (push * 0.25f), origin,
                                                ForceMode::Acceleration);
                }
            }
            car->AddForce(r * Vector3::Forward() * 12.0f, ForceMode::Acceleration);
            car->AddTorque({0.0f, 3.0f, 0.0f}, ForceMode::Acceleration);
        }
        Physics::Simulate(Dt);
    }

    std::vector<Rigidbody::State> Save() const {
        std::vector<Rigidbody::State> s;
        for (const Rigidbody* car : cars)
            s.push_back(car->Save());
        // The ball goes last, after the cars in their order. Load depends on this: it takes the
        // cars by index and the ball from back().
        s.push_back(ball->Save());
        return s;
    }
    void Load(const std::vector<Rigidbody::State>& s) {
        for (size_t i = 0; i < cars.size(); ++i)
            cars[i]->Load(s[i]);
        ball->Load(s.back());
        // Brings the physics scene in line with the loaded poses before the next Step casts its
        // wheel rays.
        Physics::SyncTransforms();
    }

    std::vector<Rigidbody*> cars;
    Rigidbody* ball = nullptr;
};

void BM_PhysicsStep(benchmark::State& state) {
    World world;
    // No car forces are applied here, so the cars coast and settle from where the warm-up left
    // them; BM_CarsAndPhysicsStep adds the raycasts and forces.
    for (auto _ : state)
        Physics::Simulate(Dt);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_CarsAndPhysicsStep(benchmark::State& state) {
    World world;
    for (auto _ : state)
        world.Step();
}
BENCHMARK(BM_CarsAndPhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_Replay60Steps(benchmark::State& state) {
    World world;
    const std::vector<Rigidbody::State> saved = world.Save();
    for (auto _ : state) {
        // Loading the same snapshot makes each iteration replay the same half second (60 steps of
        // 1/120 s). The load is part of the measured time, as it is part of a rollback.
        world.Load(saved);
        for (int i = 0; i < 60; ++i)
            world.Step();
    }
}
BENCHMARK(BM_Replay60Steps)->Unit(benchmark::kMillisecond);
} // namespace
