#include "Content/CarBuilder.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/CarController.h"
#include "Runtime/GamePhysics.h"

#include <array>

CarController* CarBuilder::Build(Scene& scene, const std::string& name, const std::string& team,
                                 Vector3 position, Quaternion rotation) {
    GameObject* car = GameObject::Create(name, scene);
    car->transform().SetPositionAndRotation(position, rotation);
    static const std::array<const char*, 4> wheelNames = {"Wheel_FR", "Wheel_FL", "Wheel_BR", "Wheel_BL"};
    std::array<Transform*, 4> wheels{};
    for (size_t i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create(wheelNames[i], scene);
        w->transform().SetParent(&car->transform(), false);
        w->transform().SetLocalPosition(GamePhysics::WheelAnchors[i]);
        wheels[i] = &w->transform();
    }
    car->AddComponent<Rigidbody>();
    car->AddComponent<BoxCollider>();
    auto* controller = car->AddComponent<CarController>();
    controller->team = team;
    for (size_t i = 0; i < 4; ++i)
        controller->wheels[i] = wheels[i];
    return controller;
}

CarController* CarBuilder::Clone(CarController& source, const std::string& name) {
    Transform& t = source.transform();
    CarController* copy =
        Build(source.gameObject().GetScene(), name, source.team, t.Position(), t.Rotation());
    copy->transform().SetParent(t.Parent());
    copy->useBot = source.useBot;
    copy->boost = source.boost;
    return copy;
}
