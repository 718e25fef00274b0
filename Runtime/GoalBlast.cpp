/*
 * Runs a goal's shock wave, slow motion and camera shake. Begin starts the wave and Step grows it,
 * pushing each listed car at most once as the front reaches it. The goal event separately starts
 * the shake and the slow motion, which Update plays out in real time. A new match or disabling the
 * component cancels wave and slow motion, while Save and Load carry only the wave's state.
 */
#include "Runtime/GoalBlast.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Runtime/CarCamera.h"
#include "Runtime/CarController.h"
#include "Runtime/GameEvents.h"
#include "Runtime/GameTime.h"
#include "Runtime/Net/Sim.h"

namespace {
Handle<GoalBlast> instance;
}

GoalBlast* GoalBlast::Instance() {
    return instance.Get();
}

void GoalBlast::Awake() {
    instance = this;
}

void GoalBlast::Start() {
    if (cars.empty()) CollectCars();
}

void GoalBlast::CollectCars() {
    std::vector<CarController*> found;
    for (CarController* c : SceneManager::FindObjectsOfType<CarController>(true))
        if (&c->gameObject().GetScene() == &gameObject().GetScene()) found.push_back(c);
    SetCars(found);
}

// Keeps the hit marks parallel to the cars, index for index, and clears them all.
void GoalBlast::SetCars(const std::vector<CarController*>& list) {
    cars.assign(list.begin(), list.end());
    hit.assign(cars.size(), false);
}

void GoalBlast::OnEnable() {
    goalSub = GameEvents::Goal.Subscribe([this](const std::string& team, Vector3 at) { OnGoal(team, at); });
    newMatchSub = GameEvents::NewMatch.Subscribe([this] { Cancel(); });
}

void GoalBlast::OnDisable() {
    GameEvents::Goal.Unsubscribe(goalSub);
    GameEvents::NewMatch.Unsubscribe(newMatchSub);
    Cancel();
}

void GoalBlast::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void GoalBlast::FixedUpdate() {
    // With Sim::External set, the wave moves only when something else calls Step.
    if (!Sim::External) Step(Time::fixedDeltaTime);
}

void GoalBlast::Begin(Vector3 at) {
    origin = at;
    waveTime = 0.0f;
    waveRadius = 0.0f;
    waveOn = true;
    std::fill(hit.begin(), hit.end(), false);
}

void GoalBlast::Step(float dt) {
    if (!waveOn) return;
    waveTime += dt;
    waveRadius = std::min(radius, waveTime * waveSpeed);
    for (size_t i = 0; i < cars.size(); ++i) {
        CarController* car = cars[i].Get();
        // An inactive car is passed over unmarked, so the same wave can still hit it later.
        if (hit[i] || !car || !car->gameObject().ActiveInHierarchy()) continue;
        const Vector3 d = car->BodyPosition() - origin;
        const float r = d.Magnitude();
        if (r > waveRadius) continue;
        hit[i] = true;
        Vector3 h{d.x, 0.0f, d.z};
        // A car right under the scoring ball goes toward the middle of the field.
        if (d.x * d.x + d.z * d.z < 0.25f)
            h = origin.z >= 0.0f ? Vector3::Back() : Vector3::Forward();
        else
            h = h.Normalized();
        const float e = Mathf::Clamp01(r / radius);
        // Normalising leaves the strength to speed alone; an upShare of 0.5 pushes at 45 degrees.
        const Vector3 p = (h * (1.0f - upShare) + Vector3::Up() * upShare).Normalized();
        const float speed = pushNear + (pushFar - pushNear) * e;
        const Vector3 tumble = Vector3::Cross(Vector3::Up(), h) * (spinNear + (spinFar - spinNear) * e);
        car->Blast(p * speed, tumble, noGripSeconds);
        if (!Sim::Replaying)
            Log::Infof("GOAL BLAST hits {} at {:.1f} m: push {:.1f} m/s", car->team, r, speed);
    }
    // Tested after the loop, so cars at the very edge are still hit in the last step.
    if (waveRadius >= radius) waveOn = false;
}

void GoalBlast::Cancel() {
    if (slowing) GameTime::SetSlow(1.0f);
    slowing = false;
    waveOn = false;
    waveRadius = 0.0f;
}

void GoalBlast::OnGoal(const std::string& team, Vector3 at) {
    realTime = 0.0f;
    // An externally driven simulation gets the shake but no slow motion.
    slowing = !Sim::External;
    GameTime::SetSlow(1.0f);
    ShakeCamera(at);
    Log::Infof("GOAL BLAST {} at {:.1f} {:.1f} {:.1f}", team, at.x, at.y, at.z);
}

void GoalBlast::ShakeCamera(Vector3 at) const {
    const CarCamera* cam = SceneManager::FindObjectOfType<CarCamera>();
    if (!cam) return;
    // Full strength within 10 m, a quarter at the wave's reach and beyond.
    const float d = Vector3::Distance(cam->transform().Position(), at);
    // With a radius of 50, a camera 30 m away gives a = 0.5 and 0.625 of shakeNear.
    const float a = radius == 10.0f ? 0.0f : Mathf::Clamp01((d - 10.0f) / (radius - 10.0f));
    CarCamera::Shake(shakeNear + (shakeNear * 0.25f - shakeNear) * a, shakeSeconds);
}

// Eases linearly down to slowScale, holds, then returns along a smooth curve: with slowScale 0.2,
// halfway through slowOut gives 0.6.
float GoalBlast::SlowAt(float real) const {
    if (real < slowIn) return 1.0f + (slowScale - 1.0f) * Mathf::Clamp01(real / slowIn);
    if (real < slowIn + slowHold) return slowScale;
    const float a = Mathf::Clamp01((real - slowIn - slowHold) / slowOut);
    const float s = 3.0f * a * a - 2.0f * a * a * a;
    return slowScale + (1.0f - slowScale) * s;
}

void GoalBlast::Update() {
    if (!slowing || GameTime::Paused()) return;
    // Unscaled time keeps the slow motion from stretching its own length.
    realTime += Time::unscaledDeltaTime;
    GameTime::SetSlow(SlowAt(realTime));
    // The slow state also outlasts its curve until the wave ends; SlowAt stays at 1 meanwhile.
    if (realTime >= slowIn + slowHold + slowOut && !waveOn) {
        GameTime::SetSlow(1.0f);
        slowing = false;
    }
}

// Hit marks are packed by car index, so the car list must keep its order between Save and Load.
GoalBlast::State GoalBlast::Save() const {
    State s;
    s.active = waveOn;
    s.origin = origin;
    s.waveTime = waveTime;
    s.waveRadius = waveRadius;
    for (size_t i = 0; i < hit.size(); ++i)
        if (hit[i]) s.hitMask |= 1 << (i % 32);
    return s;
}

void GoalBlast::Load(const State& s) {
    waveOn = s.active;
    origin = s.origin;
    waveTime = s.waveTime;
    waveRadius = s.waveRadius;
    for (size_t i = 0; i < hit.size(); ++i)
        hit[i] = (s.hitMask >> (i % 32)) & 1;
}
