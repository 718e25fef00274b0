#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <vector>

class GameObject;
class Rigidbody;
class Transform;

/// Turns the ball's drawn children so that the ball rolls without slipping while it touches the
/// arena and keeps a plausible spin in the air. Only drawing, collider-free direct children move:
/// the simulated ball (object and body) stays as physics left it. Runs on game time, after the other
/// late updates.
class BallRoll : public Component {
public:
    /// A contact with static geometry younger than this keeps the ball rolling (s).
    static constexpr float RollWindow = 0.1f;
    /// Time constant of the airborne spin easing towards the body's spin (s).
    static constexpr float AirEase = 0.5f;

    /// The roll of the ball object, added when it has none.
    static BallRoll* Ensure(GameObject& ball);

    /// Magnitude of the drawn spin (rad/s).
    float VisualSpin() const { return visualSpin; }
    /// The latest contact with static geometry is younger than RollWindow.
    bool Rolling() const { return rolling; }
    /// The accumulated drawn rotation, world space.
    Quaternion Look() const { return look; }

    void Awake() override;
    void OnCollisionEnter(const Collision& c) override { NoteContact(c); }
    void OnCollisionStay(const Collision& c) override { NoteContact(c); }
    void LateUpdate() override;
    int LateUpdateOrder() const override { return 1000; }

    // Internal: one drawn frame at game time now (s) that lasted dt (s).
    void Step(float now, float dt);

private:
    struct Rest {
        Handle<Transform> child;
        /// child rotation relative to look
        Quaternion rot;
        /// child offset from the ball, relative to look (m)
        Vector3 pos;
    };

    void NoteContact(const Collision& c);
    /// The drawn children this frame: active, drawing, without colliders.
    std::vector<Transform*> DrawnChildren() const;
    /// The stored pose of a child, captured now when it has none.
    const Rest& RestOf(Transform& child);

    Handle<Rigidbody> rb;
    Quaternion look = Quaternion::Identity();
    /// drawn spin vector, world (rad/s)
    Vector3 airSpin;
    /// world unit normal of the latest static contact, into the ball
    Vector3 contactNormal;
    /// game time of that contact (s); -1 before any
    float contactTime = -1.0f;
    /// Keyed by weak handles so that a replaced look model never inherits a dead one's pose.
    std::vector<Rest> rest;
    float visualSpin = 0.0f;
    bool rolling = false;
};
