#pragma once
#include "Engine/Core/Vector3.h"

#include <string>
#include <vector>

class GameObject;
class Prefab;
class Transform;

/// A catalogue model put on a car or the ball. Looks are only drawn: every collider a template holds
/// is taken out before anything in the copy wakes, so none ever reaches the physics world (a collider
/// under a car's body would join the car's own shape).
class LookModel {
public:
    /// A copy of model under owner, named "LOOK_" + id, at the owner's origin with identity rotation and
    /// the given local scale. nullptr when the template builds nothing.
    static GameObject* Instantiate(const Prefab& model, Transform& owner, const std::string& id,
                                   Vector3 localScale);
    /// t and everything below it, inactive included: t first, then depth first in child order.
    static std::vector<Transform*> Hierarchy(Transform& t);
};
