#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"

class GameObject;

/// Pick-up spot on the floor. A car entering its trigger while it is charged gets boost; the pad then
/// waits a fixed time on the simulation clock before it is charged again.
class BoostPad : public Component {
public:
    struct State {
        /// until the pad can be taken again (s); 0 when ready. Counted down by the pad's steps rather
        /// than set against the clock, so that a state means the same whatever the uptime.
        float readyIn = 0.0f;
        /// since the last pick-up (s), counted while the pad recharges; long ago at start
        float sinceTaken = 100.0f;
        bool waiting = false;
    };

    explicit BoostPad(bool big = false) : big(big) {}

    bool Ready() const;
    /// recharge time: 10 s big, 4 s small
    float RespawnSeconds() const { return big ? 10.0f : 4.0f; }
    /// Boost a pick-up gives (0..100 scale).
    float Amount() const { return big ? 100.0f : 12.0f; }
    /// 1 when ready, else the recharge done so far, 0..1.
    float ReadyFraction() const;
    /// One step of dt seconds: the recharge counts down.
    void Step(float dt);
    State Save() const;
    void Load(const State& s);
    /// The pad look registers itself here; while one is set the pad leaves showing and hiding to it.
    void SetLook(Component* look) { this->look = look; }
    /// The match's world steps this object in its fixed order; its own fixed step then does nothing.
    void SetSteppedByWorld(bool on) { steppedByWorld = on; }

    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override { PickUp(other); }
    void OnTriggerStay(Collider& other) override { PickUp(other); }

    /// big pads fill the tank through a 2 m trigger; small ones give 12 through 1.1 m
    bool big = false;
    /// art the pad shows while charged and hides while recharging, as long as no pad look took over
    Handle<GameObject> visual;

private:
    void PickUp(Collider& other);
    float readyIn = 0.0f;
    float sinceTaken = 100.0f;
    bool waiting = false;
    Handle<Component> look;
    bool steppedByWorld = false;
};
