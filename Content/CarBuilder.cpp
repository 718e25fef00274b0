/*
 * Turns a bare object into a playable car: pose first, then the visual body, physics components
 * and controller. Clone goes through Build as well, so a copy gets its own parts instead of
 * sharing the source's.
 */
#include "Content/CarBuilder.h"

#include "Content/CarModels.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/CarController.h"

#include <array>

CarController* CarBuilder::Build(Scene& scene, const std::string& name, const std::string& team,
                                 Vector3 position, Quaternion rotation) {
    GameObject* car = GameObject::Create(name, scene);
    car->transform().SetPositionAndRotation(position, rotation);
    // The built-in body "C-01" with its four wheels, in the car's corner order.
    const std::array<Transform*, 4> wheels = CarModels::BuildBuiltInBody(car->transform(), team);
    car->AddComponent<Rigidbody>();
    car->AddComponent<BoxCollider>();
    auto* controller = car->AddComponent<CarController>();
    controller->team = team;
    // Index i must mean the same corner in both arrays; BuildBuiltInBody returns its wheels in
    // WheelAnchors order.
    for (size_t i = 0; i < 4; ++i)
        controller->wheels[i] = wheels[i];
    return controller;
}

CarController* CarBuilder::Clone(CarController& source, const std::string& name) {
    Transform& t = source.transform();
    CarController* copy =
        Build(source.gameObject().GetScene(), name, source.team, t.Position(), t.Rotation());
    copy->transform().SetParent(t.Parent());
    // Build has already set team and pose; a further setting must be copied here to survive
    // cloning.
    copy->useBot = source.useBot;
    copy->boost = source.boost;
    return copy;
}
