#pragma once
#include <functional>
#include <memory>
#include <string>

class GameObject;
class Scene;
class Transform;

/// A template hierarchy built by code. Every Instantiate runs the builder again, so copies share nothing
/// but the meshes and materials the builder hands out.
class Prefab {
public:
    /// Builds the root (and its children) in the given scene and returns the root.
    using Builder = std::function<GameObject*(Scene& scene)>;

    Prefab(std::string name, Builder builder);
    static std::shared_ptr<const Prefab> Make(std::string name, Builder builder);

    const std::string& Name() const { return name; }
    /// A new copy named after the template. With a parent it becomes its child keeping the local pose the
    /// builder gave it, in the parent's scene; otherwise a root of the active scene.
    GameObject* Instantiate(Transform* parent = nullptr) const;
    /// The same, but prepare sees the copy, already under its parent, before any of its components
    /// wakes (Awake, OnEnable), so that it can strip or change what the template holds.
    GameObject* Instantiate(Transform* parent, const std::function<void(GameObject&)>& prepare) const;

private:
    std::string name;
    Builder builder;
};
