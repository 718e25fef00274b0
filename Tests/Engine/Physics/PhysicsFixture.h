#pragma once
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Physics/MeshCollider.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/SphereCollider.h"
#include "Tests/TestSupport.h"

#include <string>
#include <vector>

/// A fresh engine and physics world with the game's gravity, stepped by hand.
class PhysicsTest : public EngineTest {
protected:
    static constexpr float Dt = 1.0f / 120.0f;

    void SetUp() override {
        EngineTest::SetUp();
        Physics::ResetSettings();
        Physics::SetGravity({0.0f, -8.5f, 0.0f});
        Physics::SetAutoSimulation(false);
        SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        EngineTest::TearDown();
        Physics::ResetSettings();
    }

    static void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Physics::Simulate(Dt);
    }

    /// A static box given by its centre and full size.
    static BoxCollider* StaticBox(const std::string& name, Vector3 centre, Vector3 size) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(centre);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(size);
        return box;
    }
    /// A floor slab 10 m thick whose top is at y = 0.
    static BoxCollider* Floor(float half = 50.0f) {
        return StaticBox("Floor", {0.0f, -5.0f, 0.0f}, {half * 2.0f, 10.0f, half * 2.0f});
    }
    static Rigidbody* DynamicBox(const std::string& name, Vector3 pos, Vector3 size, float mass = 1.0f) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        auto* rb = go->AddComponent<Rigidbody>();
        go->AddComponent<BoxCollider>()->SetSize(size);
        rb->SetMass(mass);
        rb->SetAngularDrag(0.0f);
        return rb;
    }
    /// A car-sized box with the car's centre of mass below the box centre.
    static Rigidbody* CarBody(const std::string& name, Vector3 pos, float mass = 1.0f) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        // The centre of mass is set before the box exists: the inertia still comes from the box.
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        rb->SetCenterOfMass({0.0f, 0.18f, 0.0f});
        auto* box = go->AddComponent<BoxCollider>();
        box->SetCenter({0.0f, 0.31053957f, 0.0f});
        box->SetSize({0.68571424f, 0.30438226f, 1.5678672f});
        rb->SetDrag(0.0f);
        rb->SetAngularDrag(0.0f);
        return rb;
    }
    static Rigidbody* DynamicSphere(const std::string& name, Vector3 pos, float radius, float mass = 1.0f) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        auto* rb = go->AddComponent<Rigidbody>();
        go->AddComponent<SphereCollider>()->SetRadius(radius);
        rb->SetMass(mass);
        rb->SetAngularDrag(0.0f);
        return rb;
    }
};
