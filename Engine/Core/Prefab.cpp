/*
 * Turns a builder function into named copies of a hierarchy. The plain Instantiate picks the
 * scene, runs the builder guarded, then names and parents the root; the overload with prepare
 * passes that same call to SceneManager::CreateHeld.
 */
#include "Engine/Core/Prefab.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/HookCall.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"

Prefab::Prefab(std::string n, Builder b) : name(std::move(n)), builder(std::move(b)) {}

std::shared_ptr<const Prefab> Prefab::Make(std::string name, Builder builder) {
    return std::make_shared<const Prefab>(std::move(name), std::move(builder));
}

GameObject* Prefab::Instantiate(Transform* parent, const std::function<void(GameObject&)>& prepare) const {
    return SceneManager::CreateHeld([&] { return Instantiate(parent); }, prepare);
}

GameObject* Prefab::Instantiate(Transform* parent) const {
    Scene* scene = parent ? &parent->gameObject().GetScene() : SceneManager::ActiveScene();
    if (!scene) scene = &SceneManager::CreateScene("Untitled");
    GameObject* root = nullptr;
    if (builder) Guarded([&] { root = builder(*scene); }, "Prefab '{}'", name);
    // An empty builder, one that threw and one that returned null all end here, since root is set
    // only on success.
    if (!root) {
        Log::Errorf("Prefab '{}' built nothing", name);
        return nullptr;
    }
    root->SetName(name);
    if (parent) root->transform().SetParent(parent, false);
    return root;
}
