#pragma once
#include <memory>
#include <string>
#include <vector>

class GameObject;

/// A named set of objects that are loaded and unloaded together.
class Scene {
public:
    explicit Scene(std::string name) : name(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name; }
    bool IsLoaded() const { return loaded; }
    /// Objects without a parent, in creation order.
    std::vector<GameObject*> RootObjects() const;
    /// Every object of the scene, in creation order.
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }

private:
    friend class GameObject;
    friend class SceneManager;
    std::string name;
    bool loaded = true;
    std::vector<std::unique_ptr<GameObject>> objects;
};
