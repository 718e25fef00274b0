/*
 * Gives boost to a car in the pad's trigger and recharges the pad by counting down step time.
 * PickUp empties the pad and starts the countdown, Step runs it down, and each announces its
 * change through GameEvents.
 */
#include "Runtime/Match/BoostPad.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/SphereCollider.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/Sim.h"

#include <algorithm>

void BoostPad::Awake() {
    SphereCollider* sphere = gameObject().GetComponent<SphereCollider>();
    if (!sphere) sphere = gameObject().AddComponent<SphereCollider>();
    sphere->SetTrigger(true);
    sphere->SetRadius(big ? 2.0f : 1.1f);
    sphere->SetCenter({0.0f, 0.6f, 0.0f});
}

void BoostPad::FixedUpdate() {
    if (!Sim::External && !steppedByWorld) Step(Time::fixedDeltaTime);
}

bool BoostPad::Ready() const {
    return IsActiveAndEnabled() && readyIn <= 0.0f;
}

float BoostPad::ReadyFraction() const {
    if (Ready()) return 1.0f;
    // A small pad 1 s after its pick-up gives 1 / 4 = 0.25.
    return Mathf::Clamp01(sinceTaken / RespawnSeconds());
}

// Runs on entering and while staying inside, so a car waiting on the pad is served once it is
// charged. A car with full boost does not use the pad up.
void BoostPad::PickUp(Collider& other) {
    if (!Ready()) return;
    Rigidbody* body = other.attachedRigidbody();
    CarController* car = body ? body->gameObject().GetComponent<CarController>() : nullptr;
    if (!car || car->boost >= 100.0f) return;
    car->boost = std::min(100.0f, car->boost + Amount());
    waiting = true;
    readyIn = RespawnSeconds();
    sinceTaken = 0.0f;
    if (visual && !look) visual->SetActive(false);
    GameEvents::RaisePadTaken(this, car);
}

void BoostPad::Step(float dt) {
    if (!waiting) return;
    readyIn -= dt;
    sinceTaken += dt;
    // Ready at the step that ends within half a step of the recharge time, whatever the float
    // rounding of the countdown: a small pad is back after 480 steps of 1/120 s.
    if (readyIn > 0.5f * dt) return;
    readyIn = 0.0f;
    waiting = false;
    if (visual && !look) visual->SetActive(true);
    GameEvents::RaisePadReady(this);
}

BoostPad::State BoostPad::Save() const {
    return {readyIn, sinceTaken, waiting};
}

void BoostPad::Load(const State& s) {
    readyIn = s.readyIn;
    sinceTaken = s.sinceTaken;
    waiting = s.waiting;
    // Brings the art in line with the loaded state without raising a taken or ready event.
    if (visual && !look) visual->SetActive(!waiting);
}
