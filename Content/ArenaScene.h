#pragma once
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

class Scene;

/// The "Arena" scene: the visible arena, its light, a fixed camera behind the Blue goal, the two cars
/// ("Car_Blue" facing -z from the Blue half, "Car_Orange" facing +z) with their built-in bodies, and the
/// ball with its built-in look.
class ArenaScene {
public:
    static constexpr const char* Name = "Arena";
    /// The fixed view: behind and above the Blue goal, looking down the field toward the Orange goal.
    static constexpr Vector3 CameraPosition{0.0f, 24.0f, 70.0f};
    static constexpr Vector3 CameraTarget{0.0f, 0.0f, -4.0f};
    static constexpr Vector3 BlueStart{4.0f, 0.0f, 14.0f};
    static constexpr Vector3 OrangeStart{-4.0f, 0.0f, -14.0f};
    static constexpr Vector3 BallStart{0.0f, 1.0f, 0.0f};

    static void Build(Scene& scene);
};
