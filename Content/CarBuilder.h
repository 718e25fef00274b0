#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <string>

class CarController;
class Scene;

/// Makes car objects one way for scenes, the match rules and tests: a body, its box collider, the
/// CarController, and the built-in body "C-01" with its four visual wheels at the wheel anchors.
class CarBuilder {
public:
    static CarController* Build(Scene& scene, const std::string& name, const std::string& team,
                                Vector3 position, Quaternion rotation);
    /// A copy of a car under the same parent with a new name: same team, pose and settings.
    static CarController* Clone(CarController& source, const std::string& name);
};
