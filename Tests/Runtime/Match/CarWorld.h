/*
 * Builds the world that car and ball tests run in and moves its time forward by hand. SetUp
 * switches automatic simulation off and marks Sim as externally driven, so physics waits for a
 * test to call Tick. The builders place objects in the current scene; Car also stores its scripted
 * input in the fixture, which owns it while the car only refers to it.
 */
#pragma once
// A small physics world for car and ball tests: a flat floor slab, cars built the game's way, and a
// stepping loop that drives the world from outside one tick at a time.
#include "Content/BallBuilder.h"
#include "Content/CarBuilder.h"
#include "Content/PadBuilder.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Control/ScriptedCarInput.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GamePhysics.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/GoalBlast.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/Sim.h"
#include "Tests/TestSupport.h"

#include <functional>
#include <memory>
#include <vector>

class CarWorld : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The resets come first, so that they cannot undo the gravity, solver and stepping choices
        // below.
        Sim::ResetStatics();
        GameTime::ResetStatics();
        Physics::ResetSettings();
        Physics::SetGravity({0, -GamePhysics::Gravity, 0});
        Physics::SetSolverIterations(12);
        Physics::SetAutoSimulation(false);
        Sim::External = true;
        scene = &SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        inputs.clear();
        Sim::ResetStatics();
        Physics::ResetSettings();
        EngineTest::TearDown();
    }

    /// A static slab whose top face is at y = top.
    GameObject* Floor(float top = 0.0f, Vector3 size = {400, 4, 400}) {
        GameObject* f = GameObject::Create("Floor", *scene);
        // The centre sits half a thickness down: top 0 and a height of 4 give -2, so the slab
        // spans -4 to 0.
        f->transform().SetPosition({0, top - size.y / 2, 0});
        f->AddComponent<BoxCollider>()->SetSize(size);
        return f;
    }
    GameObject* Wall(Vector3 center, Vector3 size) {
        GameObject* w = GameObject::Create("Wall", *scene);
        w->transform().SetPosition(center);
        w->AddComponent<BoxCollider>()->SetSize(size);
        return w;
    }

    /// A car with a scripted input; at rest height unless told otherwise.
    CarController* Car(Vector3 pos = {0, 0.05f, 0}, float yawDeg = 0, const std::string& team = "Blue",
                       ScriptedCarInput::Script script = {}) {
        // Any team other than "Blue" gets the name Car_Orange, while the team string itself is
        // passed on unchanged.
        CarController* car = CarBuilder::Build(*scene, team == "Blue" ? "Car_Blue" : "Car_Orange", team, pos,
                                               Quaternion::Euler(0, yawDeg, 0));
        // Held by pointer, so the vector can grow without moving inputs that earlier cars refer
        // to.
        inputs.push_back(std::make_unique<ScriptedCarInput>(std::move(script)));
        car->SetInput(inputs.back().get());
        Physics::SyncTransforms();
        return car;
    }
    // The cast is unchecked: call this only while the car's input is the scripted one from Car().
    ScriptedCarInput& InputOf(CarController* car) { return *static_cast<ScriptedCarInput*>(car->Input()); }

    BallController* Ball(Vector3 at = {0, 1, 0}) {
        BallController* b = BallBuilder::Build(*scene, at);
        Physics::SyncTransforms();
        return b;
    }

    /// One world tick in world order (cars, ball, pads), then the physics step.
    void Tick(const std::function<void()>& between = {}) {
        Sim::Tick++;
        for (CarController* c : SceneManager::FindObjectsOfType<CarController>())
            if (c->IsActiveAndEnabled()) c->Step(Sim::Dt);
        for (BallController* b : SceneManager::FindObjectsOfType<BallController>())
            b->Step();
        for (MatchManager* m : SceneManager::FindObjectsOfType<MatchManager>())
            m->Step(Sim::Dt);
        for (GoalBlast* g : SceneManager::FindObjectsOfType<GoalBlast>())
            g->Step(Sim::Dt);
        for (BoostPad* p : SceneManager::FindObjectsOfType<BoostPad>())
            p->Step(Sim::Dt);
        // Runs when the steps have acted on the bodies but physics has not yet moved them.
        if (between) between();
        Physics::Simulate(Sim::Dt);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    // Adding 0.5 rounds to the nearest tick; 1.6 s gives 192 even if the float product lands just
    // below it.
    static int Steps(float seconds) { return static_cast<int>(seconds * 120.0f + 0.5f); }

    Scene* scene = nullptr;
    std::vector<std::unique_ptr<ScriptedCarInput>> inputs;
};
