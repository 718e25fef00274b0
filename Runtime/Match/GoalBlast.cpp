/*
 * Runs the shock wave after a goal in two parts. The simulation part starts with Begin and grows
 * in Step, pushing each car once as the front reaches it; Save and Load capture and restore it.
 * The presentation part starts with the Goal event and runs in Update, which draws the bubble from
 * the wave's radius and eases slow motion in and out on real time. The Goal handler does not start
 * the wave itself, so both must be triggered. Cancel ends both parts.
 */
#include "Runtime/Match/GoalBlast.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshBuilder.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/Shader.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameTime.h"
#include "Runtime/Match/Sim.h"

namespace {
Handle<GoalBlast> instance;
const char* ShaderName = "Vorbund/Shockwave";
const int TintId = Shader::PropertyToID("_Tint");
const int FadeId = Shader::PropertyToID("_Fade");
const int ScrollId = Shader::PropertyToID("_Scroll");
} // namespace

GoalBlast* GoalBlast::Instance() {
    return instance.Get();
}

void GoalBlast::Awake() {
    instance = this;
}

void GoalBlast::Start() {
    // A list given through SetCars before Start is kept.
    if (cars.empty()) CollectCars();
    MakeBubble();
}

void GoalBlast::MakeBubble() {
    GameObject* b = GameObject::Create("GoalBlast_Bubble", gameObject().GetScene());
    b->transform().SetParent(&transform(), false);
    if (bubbleMaterial) {
        // The material is copied so that tint and fade changes stay off the shared one.
        mat = std::make_shared<Material>(*bubbleMaterial);
    } else if (const Shader* shader = Shader::Find(ShaderName)) {
        mat = std::make_shared<Material>(shader, "GoalBlast_Bubble");
    }
    if (mat) {
        if (refraction)
            mat->EnableKeyword("_SHOCK_REFRACT");
        else
            mat->DisableKeyword("_SHOCK_REFRACT");
        static const auto sphere = Primitives::Sphere(0.5f);
        auto* r = b->AddComponent<MeshRenderer>(sphere, mat);
        r->castShadows = false;
        r->receiveShadows = false;
    } else {
        Log::Warning("GoalBlast: shader Vorbund/Shockwave not found, the bubble stays hidden");
    }
    b->SetActive(false);
    bubble = b;
}

Transform* GoalBlast::Bubble() const {
    return bubble ? &bubble->transform() : nullptr;
}

bool GoalBlast::BubbleShowing() const {
    return bubble && bubble->ActiveSelf();
}

void GoalBlast::ShowBubble(bool on) {
    // Returning when nothing changes keeps on and off paired. A second "on" would otherwise record
    // our own true as the camera's earlier setting, and the opaque texture would stay requested
    // afterwards.
    if (!bubble || !mat || BubbleShowing() == on) return;
    bubble->SetActive(on);
    if (on && refraction) {
        if (Camera* cam = Camera::main()) {
            camera = cam;
            cameraHadOpaque = cam->requestOpaqueTexture;
            cam->requestOpaqueTexture = true;
        }
    } else if (!on && camera) {
        // The setting goes back to the camera it was taken from, even if another one is main by
        // now.
        camera->requestOpaqueTexture = cameraHadOpaque;
        camera.Reset();
    }
}

void GoalBlast::UpdateBubble() {
    if (!BubbleShowing()) return;
    const float share = radius > 0.0f ? waveRadius / radius : 1.0f;
    bubble->transform().SetLocalScale(Vector3::One() * std::max(0.1f, 2.0f * waveRadius));
    // The fade drops faster than linearly at first: halfway out, 0.5 to the power 1.5 leaves about
    // 0.35.
    mat->SetFloat(FadeId, std::pow(std::max(0.0f, 1.0f - share), 1.5f));
    mat->SetFloat(ScrollId, waveTime * 0.6f);
    // A finished wave leaves waveRadius at the full radius, so the share reaches 1 here and hides
    // the bubble even if no frame saw the wave running.
    if (share >= 1.0f) ShowBubble(false);
}

// Full strength up to 10 m, then falling linearly to a quarter at the radius, for a radius above
// 10. With a radius of 40, a distance of 25 gives 0.625 of shakeNear. A radius of exactly 10 would
// divide by zero, hence the special case.
float GoalBlast::ShakeStrength(float d) const {
    const float a = radius == 10.0f ? 0.0f : Mathf::Clamp01((d - 10.0f) / (radius - 10.0f));
    return shakeNear + (shakeNear * 0.25f - shakeNear) * a;
}

void GoalBlast::CollectCars() {
    std::vector<CarController*> found;
    for (CarController* c : SceneManager::FindObjectsOfType<CarController>(true))
        if (&c->gameObject().GetScene() == &gameObject().GetScene()) found.push_back(c);
    SetCars(found);
}

void GoalBlast::SetCars(const std::vector<CarController*>& list) {
    cars.assign(list.begin(), list.end());
    // The flags run parallel to cars by index, so both are replaced together.
    hit.assign(cars.size(), false);
}

void GoalBlast::OnEnable() {
    goalSub = GameEvents::Goal.Subscribe([this](const std::string& team, Vector3 at) { OnGoal(team, at); });
    newMatchSub = GameEvents::NewMatch.Subscribe([this] { Cancel(); });
}

void GoalBlast::OnDisable() {
    GameEvents::Goal.Unsubscribe(goalSub);
    GameEvents::NewMatch.Unsubscribe(newMatchSub);
    // A disabled component gets no more updates to end the slow motion, so the clock is restored
    // here.
    Cancel();
}

void GoalBlast::OnDestroy() {
    // A newer instance may have registered itself already; its handle must survive this one's
    // destruction.
    if (instance.Get() == this) instance.Reset();
}

void GoalBlast::FixedUpdate() {
    // Only one driver may advance the wave, or it would grow twice per step.
    if (!Sim::External && !steppedByWorld) Step(Time::fixedDeltaTime);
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
    // The cap lets the last step still test cars at the full radius before the wave is switched
    // off below.
    waveRadius = std::min(radius, waveTime * waveSpeed);
    for (size_t i = 0; i < cars.size(); ++i) {
        CarController* car = cars[i].Get();
        // An inactive car is skipped without being marked, so it can still be hit if it returns
        // while the wave runs.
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
        // A scene-set radius of 0 must not turn the push into NaN: the car is then at the wave's edge.
        const float e = radius > 0.0f ? Mathf::Clamp01(r / radius) : 1.0f;
        // Normalizing makes upShare tilt the push without changing its speed: a share of 0.5 gives
        // 45 degrees.
        const Vector3 p = (h * (1.0f - upShare) + Vector3::Up() * upShare).Normalized();
        const float speed = pushNear + (pushFar - pushNear) * e;
        // The spin axis is horizontal and square to the push, and its strength blends from near to
        // far like the speed.
        const Vector3 tumble = Vector3::Cross(Vector3::Up(), h) * (spinNear + (spinFar - spinNear) * e);
        car->Blast(p * speed, tumble, noGripSeconds);
        if (!Sim::Replaying)
            Log::Infof("GOAL BLAST hits {} at {:.1f} m: push {:.1f} m/s", car->team, r, speed);
    }
    if (waveRadius >= radius) waveOn = false;
}

void GoalBlast::Cancel() {
    ShowBubble(false);
    // Slow motion is reset only if this blast is running it, so a cancel leaves a factor set
    // elsewhere alone.
    if (slowing) GameTime::SetSlow(1.0f);
    slowing = false;
    waveOn = false;
    waveRadius = 0.0f;
}

void GoalBlast::OnGoal(const std::string& team, Vector3 at) {
    realTime = 0.0f;
    // With an external simulation the clock stays at normal speed, and Update leaves it alone.
    slowing = !Sim::External;
    GameTime::SetSlow(1.0f);
    if (mat && bubble) {
        // Hiding first matters when a second goal comes while the bubble is up: ShowBubble(true)
        // would return early and keep the old camera.
        ShowBubble(false);
        mat->SetColor(TintId, team == "Orange" ? orangeTint : blueTint);
        bubble->transform().SetPosition(at);
        bubble->transform().SetLocalScale(Vector3::One() * 0.1f);
        ShowBubble(true);
    }
    if (ShakeCamera) ShakeCamera(*this, at);
    Log::Infof("GOAL BLAST {} at {:.1f} {:.1f} {:.1f}", team, at.x, at.y, at.z);
}

// Linear ease down to slowScale, a hold, then a smoothstep back to 1. With a slowScale of 0.2, the
// middle of the way back gives 0.6.
float GoalBlast::SlowAt(float real) const {
    if (real < slowIn) return 1.0f + (slowScale - 1.0f) * Mathf::Clamp01(real / slowIn);
    if (real < slowIn + slowHold) return slowScale;
    const float a = Mathf::Clamp01((real - slowIn - slowHold) / slowOut);
    const float s = 3.0f * a * a - 2.0f * a * a * a;
    return slowScale + (1.0f - slowScale) * s;
}

void GoalBlast::Update() {
    // The bubble follows the wave even when the world is stepped from outside and the wave ended between
    // two frames, so it never stays up.
    UpdateBubble();
    // Unscaled time also runs during a pause, so returning here keeps the slow motion from
    // elapsing behind a menu.
    if (!slowing || GameTime::Paused()) return;
    // Scaled time would be stretched by the very slow motion it is timing.
    realTime += Time::unscaledDeltaTime;
    GameTime::SetSlow(SlowAt(realTime));
    // The blast also waits for the wave to end before it lets go of the clock.
    if (realTime >= slowIn + slowHold + slowOut && !waveOn) {
        GameTime::SetSlow(1.0f);
        slowing = false;
    }
}

GoalBlast::State GoalBlast::Save() const {
    State s;
    s.active = waveOn;
    s.origin = origin;
    s.waveTime = waveTime;
    s.waveRadius = waveRadius;
    // Flags are packed by car index: cars 0 and 2 hit give a mask of 5. Load therefore needs the
    // same car order.
    for (size_t i = 0; i < hit.size(); ++i)
        if (hit[i]) s.hitMask |= 1 << (i % 32);
    return s;
}

// Restores only the wave; the slow motion, its timer and the bubble's visibility stay as they are.
void GoalBlast::Load(const State& s) {
    waveOn = s.active;
    origin = s.origin;
    waveTime = s.waveTime;
    waveRadius = s.waveRadius;
    for (size_t i = 0; i < hit.size(); ++i)
        hit[i] = (s.hitMask >> (i % 32)) & 1;
}
