/*
 * Lists a scene's live roots, and destroys its objects where GameObject is a complete type.
 */
#include "Engine/Core/Scene.h"

#include "Engine/Core/GameObject.h"

Scene::~Scene() = default;

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& go : objects)
        if (!go->transform().Parent() && !go->IsDestroying()) out.push_back(go.get());
    return out;
}
