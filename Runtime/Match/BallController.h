#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <functional>

class CarController;
class GameObject;
class Rigidbody;
class SphereCollider;

/// Owns the ball's physics: builds the sphere body and its bounce, limits the speed, returns the ball
/// to the kickoff spot if it escapes the arena, and kicks it when a team starts touching it.
class BallController : public Component {
public:
    struct State {
        /// world (m)
        Vector3 pos;
        /// world (m/s); zero while kinematic
        Vector3 vel;
        /// world (rad/s); zero while kinematic
        Vector3 spin;
        Quaternion rot;
        bool asleep = false;
        bool kinematic = false;
        /// all position and rotation axes locked
        bool frozen = false;
        int touchedBefore = 0;
        int touchingNow = 0;
        Handle<CarController> lastTouch;
        /// m/s
        float lastHitSpeed = 0.0f;
        /// velocity change of a hit, due at the next step (world, m/s)
        Vector3 kick;
    };

    /// Team bits of the touch masks.
    static constexpr int BlueBit = 1;
    static constexpr int OrangeBit = 2;

    void Step();
    /// Zero velocity at the kickoff spot, no last touch.
    void ResetBall();
    void Freeze(bool on);
    /// Whether the ball rests low enough to count as on the floor (centre up to 1.1 m).
    bool OnFloor() const;
    State Save() const;
    void Load(const State& s);
    Rigidbody* Body() const { return rb; }
    /// The match's world steps this object in its fixed order; its own fixed step then does nothing.
    void SetSteppedByWorld(bool on) { steppedByWorld = on; }

    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& c) override { HitRule(c); }
    void OnCollisionStay(const Collision& c) override { HitRule(c); }

    /// ball spot for resets and kickoffs (m)
    Vector3 kickoffPosition{0.0f, 1.0f, 0.0f};
    Handle<CarController> lastTouch;
    /// car-to-ball speed at the latest hit (m/s)
    float lastHitSpeed = 0.0f;

    /// Gives a new ball its drawn roll; the presentation sets it at start-up. While unset the drawn
    /// ball turns with its body.
    static inline std::function<void(GameObject&)> EnsureRoll;

private:
    void HitRule(const Collision& c);

    Rigidbody* rb = nullptr;
    /// BlueBit/OrangeBit of the teams in contact one step ago
    int touchedBefore = 0;
    /// the same for the current step
    int touchingNow = 0;
    /// Hits come in the contact pass after a physics step; their kick waits here for the next step,
    /// where it is added before the speed cap (world, m/s).
    Vector3 pendingKick;
    bool steppedByWorld = false;
};
