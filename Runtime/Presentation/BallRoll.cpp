/*
 * Collision callbacks store the latest static contact, and LateUpdate hands game time to Step,
 * which picks a spin, adds it up in look and poses the drawn children from it. Each child's pose
 * is computed from its stored rest pose, so rounding errors do not pile up in the children.
 */
#include "Runtime/Presentation/BallRoll.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Collision.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Renderer.h"

#include <algorithm>
#include <cmath>

BallRoll* BallRoll::Ensure(GameObject& ball) {
    if (BallRoll* existing = ball.GetComponent<BallRoll>()) return existing;
    return ball.AddComponent<BallRoll>();
}

void BallRoll::Awake() {
    rb = gameObject().GetComponent<Rigidbody>();
}

void BallRoll::NoteContact(const Collision& c) {
    // Cars carry the ball around; only the arena itself makes it roll.
    if (c.rigidbody || c.contacts.empty()) return;
    contactNormal = c.contacts.front().normal;
    contactTime = Time::time;
}

void BallRoll::LateUpdate() {
    Step(Time::time, Time::deltaTime);
}

void BallRoll::Step(float now, float dt) {
    if (!rb || dt <= 0.0f) return;
    Vector3 v = rb->Velocity();
    rolling = now - contactTime < RollWindow;
    if (rolling) {
        const float len = contactNormal.Magnitude();
        // A contact without a usable normal gives zero here: the projection is skipped and the
        // cross product yields no spin.
        const Vector3 n = len > 1e-5f ? contactNormal / len : Vector3::Zero();
        const float nn = n.SqrMagnitude();
        // Takes out the motion into or off the surface: v = (3, -2, 0) on n = (0, 1, 0) leaves (3,
        // 0, 0), and the spin becomes (0, 0, -3), 3 rad/s.
        if (nn >= Mathf::Epsilon) v = v - n * (Vector3::Dot(v, n) / nn);
        // For a ball of radius 1 this spin keeps the contact point still against the ground.
        airSpin = Vector3::Cross(n, v);
    } else {
        // The exponential makes the easing independent of the frame rate; after 0.5 s about 63% of
        // the gap is closed.
        const float k = Mathf::Clamp01(1.0f - std::exp(-dt / AirEase));
        airSpin = airSpin + (rb->AngularVelocity() - airSpin) * k;
    }
    visualSpin = airSpin.Magnitude();
    // The axis is in world space, so the new turn multiplies from the left. The threshold guards
    // the division by the spin's length.
    if (visualSpin > 1e-4f)
        look = (Quaternion::AngleAxis(dt * visualSpin * Mathf::Rad2Deg, airSpin / visualSpin) * look).Normalized();

    const Vector3 centre = transform().Position();
    for (Transform* child : DrawnChildren()) {
        const Rest& r = RestOf(*child);
        child->SetPositionAndRotation(centre + look * r.pos, look * r.rot);
    }
}

std::vector<Transform*> BallRoll::DrawnChildren() const {
    std::vector<Transform*> out;
    for (Transform* child : transform().Children()) {
        GameObject& go = child->gameObject();
        if (!go.ActiveSelf() || go.IsDestroying()) continue;
        if (!go.GetComponentInChildren<Renderer>(true)) continue;
        // Moving a child with a collider would change the physics, so it is left out.
        if (go.GetComponentInChildren<Collider>(true)) continue;
        out.push_back(child);
    }
    return out;
}

// A child met for the first time is stored relative to the current look, so its first posing
// leaves it where it is. The returned reference holds only until the next call, which may erase or
// add entries.
const BallRoll::Rest& BallRoll::RestOf(Transform& child) {
    std::erase_if(rest, [](const Rest& r) { return !r.child; });
    for (const Rest& r : rest)
        if (r.child == &child) return r;
    const Quaternion inv = Quaternion::Inverse(look);
    rest.push_back({&child, inv * child.Rotation(), inv * (child.Position() - transform().Position())});
    return rest.back();
}
