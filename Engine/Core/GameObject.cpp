/*
 * Creates, finds and moves game objects, marks them for deletion, and decides when their
 * components get Awake, OnEnable and OnDisable. SetActive and SetEnabled end in RefreshLiveness,
 * which compares what a component should be with its live flag and calls hooks only on a
 * difference; Attach does the like for a new component. The frame loop's lists are updated before
 * OnEnable or OnDisable runs. Scenes own the objects and objects own their components, so the raw
 * pointers handed out here own nothing.
 */
#include "Engine/Core/GameObject.h"

#include "Engine/Core/FrameLoop.h"
#include "Engine/Core/HookCall.h"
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
    // There is no owner until Attach, so a component's constructor may call this and only the flag
    // changes.
    if (owner) owner->RefreshLiveness();
}

Component::~Component() {
    // The frame loop's lists hold raw pointers, which would dangle if the component stayed in
    // them.
    if (listed) FrameLoop::Forget(*this);
}

void Component::SetLive(bool on) {
    // Set first, because NoteLive reads the flag to choose between listing and unlisting.
    live = on;
    FrameLoop::NoteLive(*this);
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

GameObject* GameObject::FindPath(std::string_view path) {
    const size_t cut = path.find('/');
    const std::string_view head = path.substr(0, cut);
    // "A/B/C" splits into head "A" and rest "B/C"; without a slash the whole path is the head.
    const std::string_view rest = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
    GameObject* found = nullptr;
    SceneManager::ForEachObject([&](GameObject& go) {
        if (found || go.transform().Parent() || go.Name() != head) return;
        // An inactive target doesn't end the search: a later root of the same name may still lead
        // to an active one.
        if (Transform* t = go.transform().FindPath(rest); t && t->gameObject().ActiveInHierarchy())
            found = &t->gameObject();
    });
    return found;
}

void GameObject::Destroy(GameObject* go) {
    if (go) SceneManager::MarkDestroyed(*go);
}

void GameObject::Destroy(Component* c) {
    if (!c || c->IsDestroying()) return;
    // Only marks it: lookups such as GetComponent skip it from now on, while the object still owns
    // it.
    c->destroying = true;
    SceneManager::NoteDestroyPending();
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
        // Moving the unique_ptr leaves the object at its address, so transforms and other raw
        // pointers to it stay valid.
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
    RefreshHierarchy();
}

void GameObject::RefreshHierarchy() {
    RefreshLiveness();
    // A copy: the hooks may re-parent, add or remove children while we walk them.
    const std::vector<Transform*> children = transformData.Children();
    for (Transform* c : children)
        c->gameObject().RefreshHierarchy();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner = this;
    Component* raw = c.get();
    components.push_back(std::move(c));
    if (!creationHeld && ActiveInHierarchy()) {
        // Set before the call, so that a refresh triggered inside Awake doesn't run Awake again. A
        // disabled component gets its Awake too.
        raw->awoken = true;
        CallHook(*raw, &Component::Awake, "Awake");
        // Awake may have switched the object off or destroyed it.
        if (raw->enabled && !raw->IsDestroying() && !raw->live && ActiveInHierarchy()) {
            raw->SetLive(true);
            CallHook(*raw, &Component::OnEnable, "OnEnable");
        }
    }
}

void GameObject::RefreshLiveness() {
    if (creationHeld) return;
    // Index loop: a hook may add components to this object. Activity is read again for every
    // component, since an earlier hook may have switched the object off or on.
    auto active = [&] { return ActiveInHierarchy() && !IsDestroying(); };
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->IsDestroying()) continue;
        if (!c->awoken && active()) {
            c->awoken = true;
            CallHook(*c, &Component::Awake, "Awake");
        }
        // Read after Awake: if that called SetActive(false), this is false and the component stays
        // awoken without an OnEnable.
        const bool shouldLive = c->enabled && !c->IsDestroying() && active();
        if (shouldLive && !c->live) {
            c->SetLive(true);
            CallHook(*c, &Component::OnEnable, "OnEnable");
        } else if (!shouldLive && c->live) {
            c->SetLive(false);
            CallHook(*c, &Component::OnDisable, "OnDisable");
        }
    }
}
