#pragma once
#include <string>

/// How two touching surfaces combine one coefficient. When the two sides ask for different modes, the
/// higher one wins: Maximum > Multiply > Minimum > Average.
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

/// Surface properties of a collider. Only the dynamic friction takes part in the solver (it has one
/// coefficient); the static one is kept for the game's own use.
struct PhysicMaterial {
    std::string name = "Default";
    /// friction while sliding, 0..∞ (usually 0..1)
    float dynamicFriction = 0.6f;
    /// friction at rest, 0..∞
    float staticFriction = 0.6f;
    /// restitution, 0 (no bounce) .. 1 (no energy lost)
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    /// The material every collider starts with: friction 0.6, bounce 0, both averaged.
    static PhysicMaterial Default() { return {}; }
    /// Combines a with b under the winning mode of ma and mb.
    static float Combine(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb);
    /// Friction (dynamic) and bounciness of a contact between two materials.
    static float CombinedFriction(const PhysicMaterial& a, const PhysicMaterial& b);
    static float CombinedBounciness(const PhysicMaterial& a, const PhysicMaterial& b);
};
