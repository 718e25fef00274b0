#pragma once
#include "Engine/Core/Prefab.h"

#include <memory>
#include <string_view>

class GameObject;
class Transform;

/// The ball looks: spheres of world radius 1 with a two-tone pattern that shows the ball roll. "ball01" is
/// white with dark panels, "ball02" has six alternating gores with light caps.
class BallModels {
public:
    /// nullptr for an unknown id.
    static std::shared_ptr<const Prefab> Template(std::string_view id);
    /// The ball's built-in look ("ball01") as a child "Ball_Model" of the ball object, so that the drawn
    /// ball can turn without turning the body.
    static GameObject* BuildBuiltIn(Transform& ball);
};
