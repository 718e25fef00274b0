#include "Engine/Core/SceneManager.h"

#include "Engine/Core/Handle.h"
#include "Engine/Core/HookCall.h"
#include "Engine/Core/Log.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>

namespace {
// Left to the process's end rather than to a static destructor: objects still alive then (no Shutdown
// on the way out) would reach into other files' statics, which may be gone already.
std::vector<std::unique_ptr<Scene>>& scenes = *new std::vector<std::unique_ptr<Scene>>();
std::unique_ptr<Scene>& persistent = *new std::unique_ptr<Scene>();
Scene* active = nullptr;
/// The scene whose builder is running, and the objects it made so far.
Scene* building = nullptr;
std::vector<GameObject*> built;
/// Open CreateHeld calls, and the objects made under the innermost one.
int holding = 0;
std::vector<GameObject*> held;
std::deque<std::shared_ptr<AsyncOperation>> queue;
const AsyncOperation* activating = nullptr;
/// Something was marked for deletion since the last flush; without it the flush has nothing to walk.
bool destroyPending = false;
std::map<std::string, SceneManager::Builder>& Builders() {
    static std::map<std::string, SceneManager::Builder> builders;
    return builders;
}
} // namespace

void SceneManager::RegisterBuilder(const std::string& name, Builder builder) {
    Builders()[name] = std::move(builder);
}

void SceneManager::UnregisterBuilder(const std::string& name) {
    Builders().erase(name);
}

bool SceneManager::CanLoad(const std::string& name) {
    return Builders().count(name) > 0;
}

Scene& SceneManager::CreateScene(const std::string& name) {
    scenes.push_back(std::make_unique<Scene>(name));
    Scene* s = scenes.back().get();
    if (!active) active = s;
    return *s;
}

Scene* SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    if (!CanLoad(name)) {
        Log::Warningf("Scene '{}' cannot be loaded: no builder has that name", name);
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        for (auto& s : scenes)
            if (s->loaded) UnloadScene(*s);
    }
    return Build(name, mode);
}

void SceneManager::NoteCreated(GameObject& go) {
    if (building && &go.GetScene() == building) {
        go.creationHeld = true;
        built.push_back(&go);
    } else if (holding > 0) {
        go.creationHeld = true;
        held.push_back(&go);
    }
}

void SceneManager::Activate(const std::vector<GameObject*>& made) {
    // Held flags go first, so that a hook switching a later object on creates it at once, and one
    // switching it off spares it its creation.
    for (GameObject* go : made)
        go->creationHeld = false;
    std::vector<Handle<GameObject>> order(made.begin(), made.end());
    for (const Handle<GameObject>& h : order)
        if (GameObject* go = h.Get(); go && !go->IsDestroying()) go->RefreshLiveness();
}

GameObject* SceneManager::CreateHeld(const std::function<GameObject*()>& make,
                                     const std::function<void(GameObject&)>& prepare) {
    ++holding;
    std::vector<GameObject*> outer = std::move(held);
    held.clear();
    GameObject* root = nullptr;
    if (make) Guarded([&] { root = make(); }, "Making held objects");
    --holding;
    std::vector<GameObject*> made = std::move(held);
    held = std::move(outer);
    if (root && prepare) Guarded([&] { prepare(*root); }, "Preparing {}", root->Name());
    Activate(made);
    return root;
}

Scene* SceneManager::Build(const std::string& name, LoadSceneMode mode) {
    Scene* previous = active;
    Scene& scene = CreateScene(name);
    active = &scene; // objects the builder creates land in the new scene
    Scene* outer = building;
    std::vector<GameObject*> outerBuilt = std::move(built);
    building = &scene;
    built.clear();
    const Builder builder = Builders()[name]; // a copy: the builder may register builders
    // What a failing builder made before it threw still wakes, and nothing after it stays held.
    Guarded([&] { builder(scene); }, "Builder of scene '{}'", name);
    building = outer;
    std::vector<GameObject*> made = std::move(built);
    built = std::move(outerBuilt);
    // An additive load leaves the active scene as it was.
    if (mode == LoadSceneMode::Additive && previous && previous->loaded) active = previous;
    // Activation: creation hooks in creation order.
    Activate(made);
    if (scene.IsLoaded()) SceneLoaded.Raise(scene);
    return &scene;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = name;
    op->mode = mode;
    if (!CanLoad(name)) {
        Log::Warningf("Scene '{}' cannot be loaded: no builder has that name", name);
        op->failed = op->done = true;
        op->progress = 1.0f;
        return op;
    }
    queue.push_back(op);
    return op;
}

const AsyncOperation* SceneManager::ActivatingLoad() {
    return activating;
}

int SceneManager::PendingLoads() {
    return static_cast<int>(queue.size());
}

void SceneManager::ProcessLoads() {
    if (queue.empty()) return;
    std::shared_ptr<AsyncOperation> op = queue.front();
    // Builders are code: loading has nothing to prepare, so the load is ready at its first turn.
    op->progress = 0.9f;
    if (!op->allowSceneActivation) return;
    queue.pop_front();
    const LoadSceneMode mode = op->mode;
    activating = op.get();
    if (!CanLoad(op->sceneName)) {
        Log::Warningf("Scene '{}' cannot be loaded: its builder is gone", op->sceneName);
        op->failed = true;
    } else {
        if (mode == LoadSceneMode::Single) {
            for (auto& s : scenes)
                if (s->loaded) UnloadScene(*s);
            FlushDestroyed(); // the old scene says goodbye before the new one wakes
        }
        op->built = Build(op->sceneName, mode);
    }
    op->progress = 1.0f;
    op->done = true;
    auto callbacks = std::move(op->completed);
    op->completed.clear();
    for (auto& fn : callbacks)
        Guarded(fn, "Completion of the load of scene '{}'", op->sceneName);
    activating = nullptr;
}

void SceneManager::UnloadScene(Scene& scene) {
    if (&scene == persistent.get()) return;
    scene.loaded = false;
    destroyPending = true; // even an empty scene must be let go
    for (auto& go : scene.objects)
        MarkDestroyed(*go);
    if (active == &scene) {
        active = nullptr;
        for (auto& s : scenes)
            if (s->loaded) {
                active = s.get();
                break;
            }
    }
}

Scene* SceneManager::ActiveScene() {
    return active;
}

void SceneManager::SetActiveScene(Scene& scene) {
    // An unloaded scene is deleted at the end of the frame: new objects must not go there.
    if (!scene.loaded) {
        Log::Warningf("Scene '{}' is unloaded and cannot become the active scene", scene.Name());
        return;
    }
    active = &scene;
}

Scene& SceneManager::Persistent() {
    if (!persistent) persistent = std::make_unique<Scene>("DontDestroyOnLoad");
    return *persistent;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    for (auto& s : scenes)
        if (s->loaded) out.push_back(s.get());
    if (persistent) out.push_back(persistent.get());
    return out;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (Scene* s : LoadedScenes())
        if (s->Name() == name) return s;
    return nullptr;
}

void SceneManager::ForEachObject(const std::function<void(GameObject&)>& fn) {
    for (Scene* s : LoadedScenes()) {
        // Index loop: fn may create objects.
        for (size_t i = 0; i < s->objects.size(); ++i) {
            GameObject* go = s->objects[i].get();
            if (!go->IsDestroying()) fn(*go);
        }
    }
}

void SceneManager::ForEachComponent(const std::function<void(Component&)>& fn, bool includeInactive) {
    ForEachObject([&](GameObject& go) {
        if (!includeInactive && !go.ActiveInHierarchy()) return;
        for (size_t i = 0; i < go.components.size(); ++i) {
            Component* c = go.components[i].get();
            if (c->IsDestroying()) continue;
            if (!includeInactive && !c->Enabled()) continue;
            fn(*c);
        }
    });
}

void SceneManager::MarkDestroyed(GameObject& go) {
    if (go.destroying) return;
    go.destroying = true;
    destroyPending = true;
    for (auto& c : go.components)
        c->destroying = true;
    for (Transform* child : go.transform().Children())
        MarkDestroyed(child->gameObject());
}

void SceneManager::Retire(Component& c) {
    if (c.live) {
        c.SetLive(false);
        CallHook(c, &Component::OnDisable, "OnDisable");
    }
    if (c.awoken) {
        c.awoken = false;
        CallHook(c, &Component::OnDestroy, "OnDestroy");
    }
}

void SceneManager::NoteDestroyPending() {
    destroyPending = true;
}

void SceneManager::FlushDestroyed() {
    if (!destroyPending) return;
    destroyPending = false;
    // Hooks may destroy more; go round until nothing is left, with a guard against endless chains.
    for (int round = 0; round < 16; ++round) {
        bool any = false;
        std::vector<Scene*> all;
        for (auto& s : scenes)
            all.push_back(s.get());
        if (persistent) all.push_back(persistent.get());
        for (Scene* s : all) {
            // Components destroyed on their own. Only those retired here are deleted: one that a hook
            // destroys behind the walk waits for the next round and its own hooks.
            for (size_t i = 0; i < s->objects.size(); ++i) {
                GameObject* go = s->objects[i].get();
                if (go->destroying) continue;
                std::unordered_set<const Component*> retired;
                for (size_t k = 0; k < go->components.size(); ++k) {
                    Component* c = go->components[k].get();
                    if (!c->destroying) continue;
                    any = true;
                    Retire(*c);
                    retired.insert(c);
                }
                if (!retired.empty())
                    std::erase_if(go->components, [&](const auto& c) { return retired.count(c.get()) > 0; });
            }
            // Whole objects: hooks first, then deletion.
            std::vector<GameObject*> dying;
            for (auto& go : s->objects)
                if (go->destroying) dying.push_back(go.get());
            if (dying.empty()) continue;
            any = true;
            for (GameObject* go : dying)
                for (size_t k = 0; k < go->components.size(); ++k) {
                    Component* c = go->components[k].get();
                    Retire(*c);
                }
            // Detach children first so that deleting a parent never touches a freed child.
            for (GameObject* go : dying)
                go->transform().SetParent(nullptr, false);
            // Objects that the hooks destroyed meanwhile get theirs in the next round.
            const std::unordered_set<const GameObject*> retired(dying.begin(), dying.end());
            std::erase_if(s->objects, [&](const auto& go) { return retired.count(go.get()) > 0; });
        }
        std::erase_if(scenes, [](const auto& s) { return !s->loaded && s->objects.empty(); });
        if (!any) return;
    }
    Log::Warning("Destroy chain did not settle within 16 rounds");
    destroyPending = true; // the guard stopped a chain: the rest waits for the next flush
}

void SceneManager::Shutdown() {
    for (auto& s : scenes)
        UnloadScene(*s);
    if (persistent)
        for (auto& go : persistent->objects)
            MarkDestroyed(*go);
    FlushDestroyed();
    scenes.clear();
    persistent.reset();
    active = nullptr;
    queue.clear();
    activating = nullptr;
    Builders().clear();
}
