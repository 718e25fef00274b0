#include "Runtime/Match/BoostPad.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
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
    if (!Sim::External && !steppedByWorld) Step();
}

bool BoostPad::Ready() const {
    return IsActiveAndEnabled() && Recharged(Sim::Now());
}

float BoostPad::ReadyFraction() const {
    if (Ready()) return 1.0f;
    return Mathf::Clamp01(static_cast<float>((Sim::Now() - takenAt) / RespawnSeconds()));
}

void BoostPad::PickUp(Collider& other) {
    if (!Ready()) return;
    const double now = Sim::Now();
    Rigidbody* body = other.attachedRigidbody();
    CarController* car = body ? body->gameObject().GetComponent<CarController>() : nullptr;
    if (!car || car->boost >= 100.0f) return;
    car->boost = std::min(100.0f, car->boost + Amount());
    waiting = true;
    readyAt = now + RespawnSeconds();
    takenAt = now;
    if (visual && !look) visual->SetActive(false);
    GameEvents::RaisePadTaken(this, car);
}

void BoostPad::Step() {
    if (!waiting || !Recharged(Sim::Now())) return;
    waiting = false;
    if (visual && !look) visual->SetActive(true);
    GameEvents::RaisePadReady(this);
}

BoostPad::State BoostPad::Save() const {
    return {readyAt, takenAt, waiting};
}

void BoostPad::Load(const State& s) {
    readyAt = s.readyAt;
    takenAt = s.takenAt;
    waiting = s.waiting;
    if (visual && !look) visual->SetActive(!waiting);
}
