#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Object.h"
#include "Engine/Core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Scene;

class GameObject : public Object {
public:
    /// Creates the object in the active scene.
    static GameObject* Create(std::string name);
    static GameObject* Create(std::string name, Scene& scene);
    /// An active object by name in any loaded scene; nullptr when none.
    static GameObject* Find(const std::string& name);
    /// An active object by a path of names from a root object of any loaded scene, one name per level
    /// ("SETTINGS_CANVAS/SETTINGS/SAFE_AREA"); every object of a repeated name is tried.
    static GameObject* FindPath(std::string_view path);
    /// Marks an object for deletion at the end of the frame (children go with it).
    static void Destroy(GameObject* go);
    static void Destroy(Component* c);
    /// Moves a root object into the persistent scene that survives scene loads.
    static void DontDestroyOnLoad(GameObject* go);

    ~GameObject() override;

    Transform& transform() { return transformData; }
    const Transform& transform() const { return transformData; }
    Scene& GetScene() const { return *scene; }

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool on);

    template <class T, class... A> T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T> T* GetComponent() const {
        for (const auto& c : components)
            if (!c->IsDestroying())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components)
            if (!c->IsDestroying())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object first, then its children depth first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : transformData.Children())
            if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (T* t : GetComponents<T>())
            out.push_back(t);
        for (Transform* c : transformData.Children())
            c->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &transformData; t; t = t->Parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Component;
    friend class Transform;
    GameObject(std::string name, Scene& scene);
    void Attach(std::unique_ptr<Component> c);
    /// Runs Awake/OnEnable or OnDisable for the components whose liveness changed.
    void RefreshLiveness();
    /// RefreshLiveness for this object and its descendants.
    void RefreshHierarchy();

    Transform transformData{*this};
    Scene* scene;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    /// Made by a scene builder: creation hooks wait for the scene's activation pass.
    bool creationHeld = false;
};
