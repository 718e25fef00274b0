/*
 * Reaches the object and transform through the collider, giving null when there is no collider.
 */
#include "Engine/Physics/Collision.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Physics/Collider.h"

GameObject* Collision::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    return collider ? &collider->transform() : nullptr;
}
