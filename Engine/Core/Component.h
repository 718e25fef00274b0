#pragma once
#include "Engine/Core/Object.h"

class GameObject;
class Transform;
class Collider;
struct Collision;

/// A behaviour attached to a GameObject. The engine calls the virtual hooks; all are optional.
class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool on);
    /// Enabled and its object active in the hierarchy, and not being destroyed.
    bool IsActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// Lower runs earlier in LateUpdate (cameras after the things they follow).
    virtual int LateUpdateOrder() const { return 0; }

private:
    friend class GameObject;
    friend class SceneManager;
    friend class FrameLoop;
    GameObject* owner = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    /// OnEnable has been called and OnDisable not since.
    bool live = false;
};
