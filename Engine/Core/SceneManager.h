#pragma once
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"

#include <functional>
#include <string>
#include <vector>

enum class LoadSceneMode { Single, Additive };

/// The loaded scenes, the persistent scene, scene builders by name, and deferred deletion.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    /// Registers the code that builds the scene called name (replacing an earlier one).
    static void RegisterBuilder(const std::string& name, Builder builder);
    static bool CanLoad(const std::string& name);
    /// Builds the named scene now. Single unloads every other scene except the persistent one.
    /// Returns nullptr (with a warning) when no builder has that name.
    static Scene* LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static Scene& CreateScene(const std::string& name);
    /// Objects of the scene are destroyed at the end of the frame.
    static void UnloadScene(Scene& scene);

    static Scene* ActiveScene();
    static void SetActiveScene(Scene& scene);
    /// Holds the objects moved there by DontDestroyOnLoad.
    static Scene& Persistent();
    /// Loaded scenes in load order, the persistent scene last.
    static std::vector<Scene*> LoadedScenes();
    static Scene* GetSceneByName(const std::string& name);

    template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        ForEachComponent(
            [&](Component& c) {
                if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
            },
            includeInactive);
        return out;
    }
    template <class T> static T* FindObjectOfType(bool includeInactive = false) {
        T* found = nullptr;
        ForEachComponent(
            [&](Component& c) {
                if (!found) found = dynamic_cast<T*>(&c);
            },
            includeInactive);
        return found;
    }
    /// Every component not being destroyed; active and enabled ones only unless includeInactive.
    static void ForEachComponent(const std::function<void(Component&)>& fn, bool includeInactive = false);
    /// Every object not being destroyed, in load order.
    static void ForEachObject(const std::function<void(GameObject&)>& fn);

    /// Deletes what was destroyed during the frame; runs OnDisable and OnDestroy first.
    static void FlushDestroyed();
    /// Deletes every scene and object at once and forgets the builders (process end, tests).
    static void Shutdown();

private:
    friend class GameObject;
    static void MarkDestroyed(GameObject& go);
};
