#pragma once
#include "Engine/Core/Object.h"

#include <cstdint>

class GameObject;
class Transform;
class Collider;
struct Collision;

/// A behaviour attached to a GameObject. The engine calls the virtual hooks; all are optional.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool on);
    /// Enabled and its object active in the hierarchy, and not being destroyed.
    bool IsActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The frame loop only walks components that override these: the base versions note that they were
    // reached, and the loop drops the component from that hook's list.
    virtual void FixedUpdate() { idleHooks |= IdleFixed; }
    virtual void Update() { idleHooks |= IdleUpdate; }
    virtual void LateUpdate() { idleHooks |= IdleLate; }
    // Contact delivery skips a contact hook in the same way once its base version has been reached.
    virtual void OnCollisionEnter(const Collision&) { idleHooks |= IdleCollisionEnter; }
    virtual void OnCollisionStay(const Collision&) { idleHooks |= IdleCollisionStay; }
    virtual void OnCollisionExit(const Collision&) { idleHooks |= IdleCollisionExit; }
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// Lower runs earlier in LateUpdate (cameras after the things they follow).
    virtual int LateUpdateOrder() const { return 0; }
    /// False once a contact hook turned out to be the empty base one; phase 0 enter, 1 stay, 2 exit.
    bool HearsCollision(int phase) const { return !(idleHooks & (IdleCollisionEnter << phase)); }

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
    /// Sets live and keeps the frame loop's lists in step with it.
    void SetLive(bool on);

    static constexpr uint8_t IdleFixed = 1, IdleUpdate = 2, IdleLate = 4;
    static constexpr uint8_t IdleCollisionEnter = 8, IdleCollisionStay = 16, IdleCollisionExit = 32;
    uint8_t idleHooks = 0;
    /// In one of the frame loop's lists (so its destructor takes it out).
    bool listed = false;
    /// LateUpdateOrder, read once when it is listed.
    int lateOrder = 0;
};
