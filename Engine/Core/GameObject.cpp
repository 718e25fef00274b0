#include "Engine/Core/GameObject.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/SceneManager.h"

#include <algorithm>

Transform& Component::transform() const {
    return owner->transform();
}

void Component::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    if (owner) owner->RefreshLiveness();
}

bool Component::IsActiveAndEnabled() const {
    return enabled && !IsDestroying() && owner && owner->ActiveInHierarchy();
}

GameObject::GameObject(std::string n, Scene& s) : scene(&s) {
    name = std::move(n);
}

GameObject::~GameObject() {
    // Components go before the transform so that their destructors may still read it.
    components.clear();
}

GameObject* GameObject::Create(std::string n) {
    Scene* s = SceneManager::ActiveScene();
    return Create(std::move(n), s ? *s : SceneManager::CreateScene("Untitled"));
}

GameObject* GameObject::Create(std::string n, Scene& s) {
    auto go = std::unique_ptr<GameObject>(new GameObject(std::move(n), s));
    GameObject* raw = go.get();
    s.objects.push_back(std::move(go));
    SceneManager::NoteCreated(*raw);
    return raw;
}

GameObject* GameObject::Find(const std::string& n) {
    GameObject* found = nullptr;
    SceneManager::ForEachObject([&](GameObject& go) {
        if (!found && go.Name() == n && go.ActiveInHierarchy()) found = &go;
    });
    return found;
}

void GameObject::Destroy(GameObject* go) {
    if (go) SceneManager::MarkDestroyed(*go);
}

void GameObject::Destroy(Component* c) {
    if (!c || c->IsDestroying()) return;
    c->destroying = true;
}

void GameObject::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    if (go->transform().Parent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects");
        return;
    }
    Scene& target = SceneManager::Persistent();
    if (go->scene == &target) return;
    // Move the object and its descendants, keeping their order.
    std::vector<GameObject*> moving;
    auto collect = [&](auto&& self, GameObject& g) -> void {
        moving.push_back(&g);
        for (Transform* c : g.transform().Children())
            self(self, c->gameObject());
    };
    collect(collect, *go);
    for (GameObject* g : moving) {
        auto& from = g->scene->objects;
        auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == g; });
        if (it == from.end()) continue;
        target.objects.push_back(std::move(*it));
        from.erase(it);
        g->scene = &target;
    }
}

bool GameObject::ActiveInHierarchy() const {
    for (const Transform* t = &transformData; t; t = t->Parent())
        if (!t->gameObject().activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (activeSelf == on) return;
    activeSelf = on;
    auto refresh = [](auto&& self, GameObject& g) -> void {
        g.RefreshLiveness();
        for (Transform* c : g.transform().Children())
            self(self, c->gameObject());
    };
    refresh(refresh, *this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner = this;
    Component* raw = c.get();
    components.push_back(std::move(c));
    if (!creationHeld && ActiveInHierarchy()) {
        raw->awoken = true;
        raw->Awake();
        if (raw->enabled && !raw->IsDestroying() && !raw->live) {
            raw->live = true;
            raw->OnEnable();
        }
    }
}

void GameObject::RefreshLiveness() {
    if (creationHeld) return;
    const bool active = ActiveInHierarchy() && !IsDestroying();
    // Index loop: a hook may add components to this object.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->IsDestroying()) continue;
        if (active && !c->awoken) {
            c->awoken = true;
            c->Awake();
        }
        const bool shouldLive = active && c->enabled;
        if (shouldLive && !c->live) {
            c->live = true;
            c->OnEnable();
        } else if (!shouldLive && c->live) {
            c->live = false;
            c->OnDisable();
        }
    }
}
