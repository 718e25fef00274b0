/*
 * Merges one coefficient of two touching materials into a single contact value.
 */
#include "Engine/Physics/PhysicMaterial.h"

#include <algorithm>

float PhysicMaterial::Combine(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
    // The enumerators' numeric order decides the winner, so renumbering them changes contacts:
    // Average 0.6 against Minimum 0.2 runs as Minimum and gives 0.2.
    switch (std::max(ma, mb)) {
    case PhysicMaterialCombine::Average:
        return (a + b) * 0.5f;
    case PhysicMaterialCombine::Minimum:
        return std::min(a, b);
    case PhysicMaterialCombine::Multiply:
        return a * b;
    case PhysicMaterialCombine::Maximum:
        return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

float PhysicMaterial::CombinedFriction(const PhysicMaterial& a, const PhysicMaterial& b) {
    return Combine(a.dynamicFriction, a.frictionCombine, b.dynamicFriction, b.frictionCombine);
}

float PhysicMaterial::CombinedBounciness(const PhysicMaterial& a, const PhysicMaterial& b) {
    return Combine(a.bounciness, a.bounceCombine, b.bounciness, b.bounceCombine);
}
