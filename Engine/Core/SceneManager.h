#pragma once
#include "Engine/Core/AsyncOperation.h"
#include "Engine/Core/Event.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The loaded scenes, the persistent scene, scene builders by name, and deferred deletion.
/// A load builds the scene's objects first and only then runs their creation hooks (Awake, OnEnable)
/// in creation order; an object switched off by an earlier creation hook gets none until it is
/// switched on. A Single load destroys every object of every loaded scene except the persistent ones.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    /// Registers the code that builds the scene called name (replacing an earlier one).
    static void RegisterBuilder(const std::string& name, Builder builder);
    /// Forgets the builder of that name: the scene can no longer be loaded (a build without it).
    static void UnregisterBuilder(const std::string& name);
    static bool CanLoad(const std::string& name);
    /// Builds the named scene now. Single unloads every other scene except the persistent one.
    /// Returns nullptr (with a warning) when no builder has that name.
    static Scene* LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    /// Queues a load that the frame loop runs at the end of a frame (AsyncOperation: first in, first
    /// out, one at a time). A Single load's old objects get OnDisable and OnDestroy before the new
    /// scene is built. An unknown name gives a failed operation that is done at once, with a warning.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    /// Advances the queued loads by one step: the first one becomes ready and, when its activation is
    /// allowed, is built and completed. Called by the frame loop after deferred deletion.
    static void ProcessLoads();
    /// Loads requested and not yet done.
    static int PendingLoads();
    /// The queued load whose scene is being built, or whose completion callbacks run, right now;
    /// nullptr at any other time. Lets a creation hook tell which load made its scene.
    static const AsyncOperation* ActivatingLoad();
    static Scene& CreateScene(const std::string& name);
    /// Objects of the scene are destroyed at the end of the frame.
    static void UnloadScene(Scene& scene);

    /// Raised by every load once the new scene's objects have had their creation hooks, before the
    /// first frame that shows it (the renderer builds what the scene will draw).
    static inline Event<Scene&> SceneLoaded;

    static Scene* ActiveScene();
    /// Refused, with a warning, for an unloaded scene.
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

    /// Runs make with the creation hooks (Awake, OnEnable) of every object it creates held back, then
    /// prepare on the object make returned, then the hooks in creation order, as a scene load does.
    /// Components that prepare destroys never wake. Inside a scene's builder the objects of that scene
    /// wait for its activation pass instead.
    static GameObject* CreateHeld(const std::function<GameObject*()>& make,
                                  const std::function<void(GameObject&)>& prepare);

    /// Deletes what was destroyed during the frame; runs OnDisable and OnDestroy first.
    static void FlushDestroyed();
    /// Deletes every scene and object at once, drops queued loads and forgets the builders (process
    /// end, tests).
    static void Shutdown();

private:
    friend class GameObject;
    static void MarkDestroyed(GameObject& go);
    /// A component was marked for deletion on its own.
    static void NoteDestroyPending();
    /// Objects made while a scene is being built wait for its activation pass.
    static void NoteCreated(GameObject& go);
    /// Runs the held creation hooks of the given objects in order.
    static void Activate(const std::vector<GameObject*>& made);
    static Scene* Build(const std::string& name, LoadSceneMode mode);
    /// OnDisable if live, OnDestroy if awoken, each at most once.
    static void Retire(Component& c);
};
