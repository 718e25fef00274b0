/*
 * Turns match events and car state into sound along two paths. Event handlers choose a slot,
 * volume and pitch and hand them to Play, which puts them on a ring of pooled sources; Update
 * recomputes the targets of the looping sources each frame and lets Fade move them there. Both
 * paths scale volume by Fx and pitch by PitchScale, and both play flat for the car that the camera
 * follows. The handlers are live from OnEnable on, but the voices exist only after Start, so an
 * earlier request is counted and makes no sound.
 */
#include "Runtime/Presentation/SfxDirector.h"

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/ArenaBounds.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Presentation/AudioLimiter.h"
#include "Runtime/Presentation/CarCamera.h"

#include <algorithm>
#include <cmath>

namespace {
/// Loop fade rates (volume per second).
constexpr float EngineRate = 8.0f;
// At 25 per second a boost reaches volume 1 in 0.04 s, where the engine rate of 8 needs 0.125 s.
constexpr float BoostRate = 25.0f;
/// forward speed that counts as full revs (m/s)
constexpr float FullRevs = 25.0f;
/// a ball hit this fast sounds at full volume (m/s)
constexpr float FullHit = 30.0f;
/// sideways slip where the skid starts, and the span over which it rises to full (m/s)
constexpr float SkidFrom = 3.0f;
// With a start at 3 m/s, a slip of 6 m/s gives half volume and 9 m/s gives full.
constexpr float SkidSpan = 6.0f;
constexpr float CrowdLevel = 0.6f;
constexpr float SupersonicBoostPitch = 1.08f;

// A null component gives the arena origin, so handlers can pass on an event without a car.
Vector3 PositionOf(const Component* c) {
    return c ? c->transform().Position() : Vector3::Zero();
}
} // namespace

// The subscribed lambdas hold this, so they must be gone before the object is. Running after
// OnDestroy is harmless, because Unsubscribe returns at once the second time.
SfxDirector::~SfxDirector() {
    Unsubscribe();
    if (instance == this) instance = nullptr;
}

// The finite test comes before the clamp, so an infinite setting ends in silence instead of full
// volume.
float SfxDirector::Fx() {
    const float sfx = GameSettings::D().sfx;
    return std::isfinite(sfx) ? Mathf::Clamp01(sfx) : 0.0f;
}

// False for a null car or without a camera, which makes the callers play the sound spatially.
bool SfxDirector::Mine(const CarController* car) const {
    const CarCamera* c = cam.Get();
    return car && c && c->car.Get() == car;
}

// A slot volume of 1.2 at an sfx level of 0.5 gives 0.6.
float SfxDirector::V(const SoundBank::S* slot) const {
    if (!slot || !slot->Has()) return 0.0f;
    return Mathf::Clamp(slot->volume, 0.0f, 1.5f) * Fx();
}

// A time scale of 0.5 gives 0.5, a paused 0 gives 0.3, and a speed-up to 2 stays at 1.
float SfxDirector::PitchScale() {
    return Mathf::Clamp(Time::timeScale, MinPitch, 1.0f);
}

// ---- creation ----

void SfxDirector::Awake() {
    instance = this;
    if (!bank) bank = SoundBank::Get();
}

void SfxDirector::OnEnable() {
    Subscribe();
}

void SfxDirector::OnDisable() {
    Unsubscribe();
}

void SfxDirector::OnDestroy() {
    Unsubscribe();
    // The car loops hang under the cars, which may outlive the director: they go with it.
    for (const CarLoops& l : loops)
        for (const Handle<AudioSource>& s : {l.idle, l.high, l.boost, l.skid})
            if (AudioSource* src = s.Get(); src && !src->gameObject().IsDestroying())
                GameObject::Destroy(&src->gameObject());
    // Cleared only when it still points here, so a director that has since taken over in Awake
    // stays registered.
    if (instance == this) instance = nullptr;
}

void SfxDirector::Subscribe() {
    // A second round would overwrite the stored ids and leave the first lambdas with no way to
    // cancel them.
    if (subscribed) return;
    subscribed = true;
    // Unsubscribe finds each id by its position here, so the order of this list and the indices
    // there must change together.
    subscriptions = {
        GameEvents::Jumped.Subscribe([this](CarController* c, int k) { OnJump(c, k); }),
        GameEvents::BallHit.Subscribe([this](CarController* c, Vector3 at, float v) { OnBall(c, at, v); }),
        GameEvents::PadTaken.Subscribe([this](BoostPad* p, CarController* c) { OnPad(p, c); }),
        GameEvents::Countdown.Subscribe([this](int n) { OnCount(n); }),
        GameEvents::Goal.Subscribe([this](const std::string& t, Vector3 at) { OnGoal(t, at); }),
        GameEvents::Overtime.Subscribe([this] { OnWhistle(); }),
        GameEvents::MatchEnd.Subscribe([this](const std::string& w) { OnEnd(w); }),
        GameEvents::Bump.Subscribe([this](CarController* a, CarController* v, bool d) { OnBump(a, v, d); }),
    };
}

void SfxDirector::Unsubscribe() {
    if (!subscribed) return;
    subscribed = false;
    GameEvents::Jumped.Unsubscribe(subscriptions[0]);
    GameEvents::BallHit.Unsubscribe(subscriptions[1]);
    GameEvents::PadTaken.Unsubscribe(subscriptions[2]);
    GameEvents::Countdown.Unsubscribe(subscriptions[3]);
    GameEvents::Goal.Unsubscribe(subscriptions[4]);
    GameEvents::Overtime.Unsubscribe(subscriptions[5]);
    GameEvents::MatchEnd.Unsubscribe(subscriptions[6]);
    GameEvents::Bump.Unsubscribe(subscriptions[7]);
}

void SfxDirector::Start() {
    for (int i = 0; i < oneShotVoices; ++i)
        voices.push_back({NewSource("Voice" + std::to_string(i), false, &transform()), 1.0f});
    cam = SceneManager::FindObjectOfType<CarCamera>(true);
    ball = SceneManager::FindObjectOfType<BallController>(true);
    // Only cars that exist now get loops here; one created later needs its own AddCar call.
    for (CarController* car : SceneManager::FindObjectsOfType<CarController>(true))
        AddCar(car);
    AudioSource* c = NewSource("Crowd", true, &transform());
    crowd = c;
    if (const SoundBank::S* s = Slot(&SoundBank::crowdAmbience); s && s->Has()) {
        c->SetClip(s->clip);
        c->Play();
    }
    // An existing limiter is kept, so a listener never gets a second one from here.
    if (AudioListener* ears = SceneManager::FindObjectOfType<AudioListener>())
        if (!ears->gameObject().GetComponent<AudioLimiter>()) ears->gameObject().AddComponent<AudioLimiter>();
}

// The parent decides what the sound follows: voices and crowd hang under the director, while loops
// hang under their car and move with it.
AudioSource* SfxDirector::NewSource(const std::string& name, bool loop, Transform* parent) {
    GameObject* go = GameObject::Create("SFX_" + name, gameObject().GetScene());
    if (parent) go->transform().SetParent(parent, false);
    AudioSource* s = go->AddComponent<AudioSource>();
    s->loop = loop;
    s->dopplerLevel = 0.0f;
    s->minDistance = NearDistance;
    s->maxDistance = FarDistance;
    return s;
}

// Call once per car, as nothing here looks for an earlier entry. Without a bank the entry is still
// added, with empty handles that Fade skips.
void SfxDirector::AddCar(CarController* car) {
    if (!car) return;
    CarLoops l;
    l.car = car;
    if (bank) {
        l.idle = Loop(*car, "EngineIdle", Slot(&SoundBank::engineIdle));
        l.high = Loop(*car, "EngineHigh", Slot(&SoundBank::engineHigh));
        l.boost = Loop(*car, "Boost", Slot(&SoundBank::boostLoop));
        l.skid = Loop(*car, "Skid", Slot(&SoundBank::tireSkid));
    }
    loops.push_back(l);
}

AudioSource* SfxDirector::Loop(CarController& car, const std::string& name, const SoundBank::S* slot) {
    AudioSource* s = NewSource(name, true, &car.transform());
    if (slot && slot->Has()) {
        s->SetClip(slot->clip);
        s->volume = 0.0f;
        // A 2 s clip starts somewhere in its first 1.8 s, so cars sharing a clip do not run in
        // step.
        std::uniform_real_distribution<float> at(0.0f, 0.9f * slot->clip->Length());
        s->SetTime(at(rng));
        s->Play();
    }
    return s;
}

// ---- every frame ----

void SfxDirector::Update() {
    const float p = PitchScale();
    // Fades use unscaled time, so slow motion lowers the pitch but does not stretch them.
    const float dt = Time::unscaledDeltaTime;
    // Entries stay in the list for good; one whose car is gone is skipped through its handle.
    for (const CarLoops& l : loops)
        if (l.car) DriveLoops(l, p, dt);
    if (AudioSource* c = crowd.Get()) {
        c->volume = CrowdLevel * V(Slot(&SoundBank::crowdAmbience));
        c->pitch = p;
    }
    // The pitch is rebuilt from the stored request each frame, so slow motion does not compound:
    // 1.1 at a time scale of 0.5 plays at 0.55.
    for (const Voice& v : voices)
        if (AudioSource* s = v.src.Get(); s && s->IsPlaying()) s->pitch = p * v.pitch;
    NearMiss();
}

// A silent car only gets targets of 0, so its loops fade out and keep running, ready to rise
// again.
void SfxDirector::DriveLoops(const CarLoops& l, float p, float dt) {
    const CarController& car = *l.car;
    const bool silent = !car.gameObject().ActiveInHierarchy() || car.Demolished || car.Frozen;
    const float blend = Mine(&car) ? 0.0f : 1.0f;
    // The absolute value makes reversing rev too. At 12.5 m/s x is 0.5: idle is at 0.65 of its
    // volume and pitch 1.2, high at 0.5 and pitch 1.125.
    const float x = std::min(std::fabs(car.forwardSpeed) / FullRevs, 1.0f);
    // Stays 0 in the air or without a body, which keeps the skid silent.
    float side = 0.0f;
    if (car.onSurface)
        if (const Rigidbody* rb = car.Body())
            side = std::fabs(Vector3::Dot(rb->Velocity(), car.transform().Right()));
    const float on = silent ? 0.0f : 1.0f;

    Fade(l.idle.Get(), on * Mathf::Lerp(1.0f, 0.3f, x) * V(Slot(&SoundBank::engineIdle)), blend,
         p * Mathf::Lerp(1.0f, 1.4f, x), dt, EngineRate);
    Fade(l.high.Get(), on * x * V(Slot(&SoundBank::engineHigh)), blend, p * Mathf::Lerp(0.8f, 1.45f, x), dt,
         EngineRate);
    Fade(l.boost.Get(), on * (car.Boosting ? V(Slot(&SoundBank::boostLoop)) : 0.0f), blend,
         car.Supersonic ? p * SupersonicBoostPitch : p, dt, BoostRate);
    Fade(l.skid.Get(), on * Mathf::Clamp01((side - SkidFrom) / SkidSpan) * V(Slot(&SoundBank::tireSkid)),
         blend, p, dt, EngineRate);
}

// Only the volume is eased; blend and pitch apply at once. At rate 8 and a 0.016 s frame the
// volume moves by at most 0.128.
void SfxDirector::Fade(AudioSource* source, float target, float blend, float pitch, float dt, float rate) {
    if (!source || !source->Clip()) return;
    source->volume = Mathf::MoveTowards(source->volume, target, rate * dt);
    source->spatialBlend = blend;
    source->pitch = pitch;
}

// Detects a crossing: inside the goal lines at the last look, outside now. The other conditions
// are tested only in that frame, so a ball that fails them gets no second chance until it has been
// back inside.
void SfxDirector::NearMiss() {
    const BallController* b = ball.Get();
    const Rigidbody* rb = b ? b->Body() : nullptr;
    if (!rb) return;
    const Vector3 pos = rb->Position();
    if (std::fabs(pos.z) <= ArenaBounds::HZ) {
        lastBallZ = pos.z;
        return;
    }
    const float previous = lastBallZ;
    // Stored before the tests below, since an early return would otherwise leave an inside value
    // and the same flight would count as a new crossing.
    lastBallZ = pos.z;
    if (std::fabs(previous) > ArenaBounds::HZ) return;
    if (rb->Velocity().Magnitude() < NearMissSpeed) return;
    if (std::fabs(pos.x) >= NearMissHalfWidth) return;
    // Within the goal mouth it is no miss.
    if (std::fabs(pos.x) < ArenaBounds::GoalHalf && pos.y < ArenaBounds::GoalH) return;
    if (pos.y >= NearMissHeight) return;
    Play(Slot(&SoundBank::crowdOoh), pos, false, 1.0f, 1.0f);
}

// ---- one-shots ----

void SfxDirector::Play(const SoundBank::S* slot, Vector3 at, bool spatial, float volume, float pitch) {
    played++;
    if (!slot || !slot->Has() || voices.empty()) return;
    // Voices are taken strictly in turn, without looking for an idle one: with 10 of them, the
    // eleventh sound replaces the first.
    Voice& v = voices[static_cast<size_t>(nextVoice) % voices.size()];
    nextVoice = (nextVoice + 1) % static_cast<int>(voices.size());
    AudioSource* s = v.src.Get();
    if (!s) return;
    s->transform().SetPosition(at);
    s->spatialBlend = spatial ? 1.0f : 0.0f;
    // Kept without slow motion, because Update multiplies the current scale in again.
    v.pitch = pitch;
    s->pitch = PitchScale() * pitch;
    s->SetClip(slot->clip);
    // Set once per sound, so a changed sfx level reaches one-shots from the next request on, while
    // loops follow it each frame.
    s->volume = Mathf::Clamp(slot->volume, 0.0f, 1.5f) * volume * Fx();
    s->Play();
}

void SfxDirector::OnJump(CarController* car, int kind) {
    Play(Slot(&SoundBank::jumpPuff), PositionOf(car), !Mine(car), kind == 1 ? 1.0f : 0.8f,
         kind == 3 ? 1.1f : 1.0f);
}

void SfxDirector::OnBall(CarController* car, Vector3 at, float speed) {
    // The slots are reached through the pointer directly below, so a missing bank must stop here.
    if (!bank) return;
    // With the default limits, 7.9 m/s is light, 8 is medium and 18 is already strong.
    const SoundBank::S* slot = speed < ballLightBelow   ? &bank->ballLight
                               : speed < ballStrongFrom ? &bank->ballMedium
                                                        : &bank->ballStrong;
    std::uniform_real_distribution<float> pitch(0.95f, 1.05f);
    // A hit at 15 m/s plays at 0.8, and the small random pitch keeps repeated hits from sounding
    // identical.
    Play(slot, at, !Mine(car), Mathf::Lerp(0.6f, 1.0f, speed / FullHit), pitch(rng));
}

void SfxDirector::OnPad(BoostPad* pad, CarController* car) {
    if (!pad || !pad->big) return;
    Play(Slot(&SoundBank::pickupBig), PositionOf(pad), !Mine(car), 1.0f, 1.0f);
}

void SfxDirector::OnCount(int) {}

void SfxDirector::OnGoal(const std::string&, Vector3 at) {
    // Horn and cheer sound together and so use up two voices of the ring.
    Play(Slot(&SoundBank::goalHorn), at, false, 1.0f, 1.0f);
    Play(Slot(&SoundBank::crowdCheer), at, false, 1.0f, 1.0f);
}

void SfxDirector::OnWhistle() {
    Play(Slot(&SoundBank::whistle), Vector3::Zero(), false, 1.0f, 1.0f);
}

void SfxDirector::OnEnd(const std::string&) {
    OnWhistle();
}

void SfxDirector::OnBump(CarController* a, CarController* v, bool demo) {
    if (!bank) return;
    // A slot without a clip falls back to a ball hit: strong for a demolition, medium for a bump.
    const SoundBank::S* slot = demo ? (bank->demolition.Has() ? &bank->demolition : &bank->ballStrong)
                                    : (bank->carBump.Has() ? &bank->carBump : &bank->ballMedium);
    // Sounds at the second car, and flat when the followed car is either of the two.
    Play(slot, PositionOf(v), !(Mine(a) || Mine(v)), 1.0f, 1.0f);
}
