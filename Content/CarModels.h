#pragma once
#include "Engine/Core/Prefab.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

class Transform;

/// The car models, built from the primitive kit in car space (+z forward, +x right, origin on the ground)
/// and sized to the car's collision box. Every model has four wheels of the car's wheel radius, spinning
/// about their local x, at the wheel anchors, named id + "_Wheel_FL" (front, +x), "_Wheel_FR" (front, -x),
/// "_Wheel_BL" (rear, +x) and "_Wheel_BR" (rear, -x), and an empty "Boost_Anchor" behind the body.
/// Models carry renderers only, no colliders.
class CarModels {
public:
    static constexpr std::array<const char*, 3> Ids = {"madar", "nasl", "brisko"};
    /// Where exhaust goes, car space (m).
    static constexpr float BoostAnchorY = 0.3f;
    static constexpr float BoostAnchorZ = -0.85f;

    /// The template of a model in a team's colouring (team "Orange", anything else is Blue); nullptr for
    /// an unknown id.
    static std::shared_ptr<const Prefab> Template(std::string_view id, std::string_view team);
    /// Builds the default body "C-01" under car: the drawn body parts as direct children plus four
    /// wheel objects, which it returns in the car's FR, FL, RR, RL order.
    static std::array<Transform*, 4> BuildBuiltInBody(Transform& car, std::string_view team);
};
