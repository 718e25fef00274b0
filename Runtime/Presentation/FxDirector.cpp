/*
 * Turns match events and car state into particle effects. OnEnable subscribes to the game events,
 * whose handlers work out a place and rotation and hand them to Play, which restarts the next
 * instance of a ring filled by Start. Exhausts take another path: LateUpdate polls each car and
 * switches its pair only on a change. The same per-frame step hides the ball after a goal and
 * carries a change of lite mode to the systems already made. Instances are held by handles and
 * checked before use, because a car or effect can go before the director does.
 */
#include "Runtime/Presentation/FxDirector.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Prefab.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Physics.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Renderer.h"
#include "Runtime/Match/BallController.h"
#include "Runtime/Match/BoostPad.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameEvents.h"
#include "Runtime/Match/MatchManager.h"
#include "Runtime/Match/PerfMode.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace {
Handle<FxDirector> instance;

/// The system on the instance's root; a template without one gets an empty one, so that playing and
/// stopping still reach the layers below it.
ParticleSystem* RootSystem(GameObject& go) {
    if (auto* ps = go.GetComponent<ParticleSystem>()) return ps;
    auto* ps = go.AddComponent<ParticleSystem>();
    ParticleSystem::Data empty;
    empty.maxParticles = 0;
    ps->Configure(empty);
    return ps;
}

void ScaleTree(ParticleSystem& root, float scale) {
    std::vector<ParticleSystem*> all;
    root.gameObject().GetComponentsInChildren<ParticleSystem>(all, true);
    for (ParticleSystem* ps : all)
        ps->SetEmissionScale(scale);
}

std::string TypeName(const ICarInputSource& source) {
    const char* mangled = typeid(source).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : mangled;
    // The demangler allocates its result with malloc, so it must go back through free. On failure
    // the pointer is null, which free accepts, and the mangled name is returned.
    std::free(plain);
    return out;
}
} // namespace

FxDirector* FxDirector::Instance() {
    return instance.Get();
}

void FxDirector::Awake() {
    instance = this;
}

void FxDirector::OnEnable() {
    // A repeated enable must not subscribe twice: each event would then play two effects, and the
    // first set of ids would be lost to OnDisable.
    if (subscribed) return;
    subscribed = true;
    padSub = GameEvents::PadTaken.Subscribe([this](BoostPad* p, CarController* c) { OnPad(p, c); });
    goalSub = GameEvents::Goal.Subscribe([this](const std::string& team, Vector3 at) { OnGoal(team, at); });
    bumpSub = GameEvents::Bump.Subscribe(
        [this](CarController* a, CarController* v, bool demo) { OnBump(a, v, demo); });
    jumpSub = GameEvents::Jumped.Subscribe([this](CarController* c, int kind) { OnJump(c, kind); });
}

void FxDirector::OnDisable() {
    if (!subscribed) return;
    subscribed = false;
    GameEvents::PadTaken.Unsubscribe(padSub);
    GameEvents::Goal.Unsubscribe(goalSub);
    GameEvents::Bump.Unsubscribe(bumpSub);
    GameEvents::Jumped.Unsubscribe(jumpSub);
}

void FxDirector::OnDestroy() {
    // The handlers capture this, so they have to be unsubscribed before the object goes. The flag
    // makes a second call harmless when OnDisable has already run.
    OnDisable();
    // A director that woke later may have taken the slot; only the current holder clears it.
    if (instance.Get() == this) instance.Reset();
}

void FxDirector::Start() {
    // Has to come before the pools and exhausts are made, since Pool and Make pick their emission
    // scale from it.
    lite = PerfMode::Lite;
    Pool(pickupBig, BigPickups);
    Pool(pickupSmall, SmallPickups);
    Pool(goalBlue, Goals);
    Pool(goalOrange, Goals);
    Pool(demolition, Demolitions);
    Pool(jumpPuff, JumpPuffs);
    for (CarController* car : SceneManager::FindObjectsOfType<CarController>(true))
        AttachNitro(*car);
}

std::span<const Handle<ParticleSystem>> FxDirector::PoolOf(const Prefab* templ) const {
    auto it = pools.find(templ);
    if (it == pools.end()) return {};
    return it->second;
}

void FxDirector::Pool(const std::shared_ptr<const Prefab>& templ, int count) {
    // Pools are keyed by template, so a template used in two slots gets one pool with the first
    // count. If both pickups shared one, it would hold 4 instances, not 6.
    if (!templ || pools.count(templ.get())) return;
    std::vector<Handle<ParticleSystem>> made;
    for (int i = 0; i < count; ++i) {
        GameObject* go = templ->Instantiate(&transform());
        // A failed copy only makes the pool smaller; Play wraps at the real size, not at count.
        if (!go) continue;
        ParticleSystem* ps = RootSystem(*go);
        ps->Stop(true, ParticleStop::StopEmittingAndClear);
        ScaleTree(*ps, lite ? LiteEmission : 1.0f);
        made.emplace_back(ps);
    }
    pools[templ.get()] = std::move(made);
    next[templ.get()] = 0;
}

Vector3 FxDirector::ExhaustSpot(const CarController& car) const {
    // The anchor may sit at any depth under the car, while the exhaust is a direct child, so the
    // world position is brought into car space.
    if (const Transform* anchor = car.BoostAnchor.Get()) return car.transform().InverseTransformPoint(anchor->Position());
    return fallbackExhaust;
}

ParticleSystem* FxDirector::Make(const std::shared_ptr<const Prefab>& templ, CarController& car) {
    if (!templ) return nullptr;
    GameObject* go = templ->Instantiate(&car.transform());
    if (!go) return nullptr;
    go->transform().SetLocalPosition(ExhaustSpot(car));
    go->transform().SetLocalRotation(Quaternion::LookRotation(Vector3::Back(), Vector3::Up()));
    ParticleSystem* ps = RootSystem(*go);
    ps->Stop(true, ParticleStop::StopEmittingAndClear);
    ScaleTree(*ps, lite ? LiteEmission : 1.0f);
    return ps;
}

void FxDirector::AttachNitro(CarController& car) {
    // A pair made before is removed with its systems, so a second attach leaves nothing behind.
    for (auto it = nitros.begin(); it != nitros.end();) {
        if (it->car.Get() != &car) {
            ++it;
            continue;
        }
        for (ParticleSystem* ps : {it->normal.Get(), it->super.Get()})
            if (ps) GameObject::Destroy(&ps->gameObject());
        it = nitros.erase(it);
    }
    const bool orange = car.team == "Orange";
    // Both flags start false, which matches the stopped systems Make returns. A car already
    // boosting therefore gets its exhaust started by the next UpdateExhaust.
    Nitro n;
    n.car = &car;
    n.normal = Make(orange ? nitroOrange : nitroBlue, car);
    n.super = Make(orange ? supersonicOrange : supersonicBlue, car);
    n.anchor = car.BoostAnchor;
    nitros.push_back(n);
}

void FxDirector::Set(ParticleSystem* ps, bool& state, bool on) {
    // Acting only on a change keeps Play from being called every frame. A missing system leaves
    // state untouched, so it never reads as emitting.
    if (!ps || on == state) return;
    state = on;
    if (on)
        ps->Play(true);
    else
        ps->Stop(true, ParticleStop::StopEmitting);
}

void FxDirector::UpdateExhaust(Nitro& n) {
    CarController& car = *n.car;
    // A look put on after the start brings its own anchor: the pair follows it.
    if (!(car.BoostAnchor == n.anchor)) {
        n.anchor = car.BoostAnchor;
        for (ParticleSystem* ps : {n.normal.Get(), n.super.Get()})
            if (ps) ps->transform().SetLocalPosition(ExhaustSpot(car));
    }
    const bool boosting = car.Boosting && !car.Demolished && car.gameObject().ActiveInHierarchy();
    // At most one of the pair burns. Without a supersonic system superOn stays false, so a
    // boosting supersonic car keeps its normal exhaust instead of showing none.
    const bool superOn = boosting && car.Supersonic && n.super;
    const bool normalOn = boosting && !superOn;
    Set(n.normal.Get(), n.on, normalOn);
    Set(n.super.Get(), n.superOn, superOn);
}

void FxDirector::ApplyLite(bool on) {
    lite = on;
    const float scale = on ? LiteEmission : 1.0f;
    for (const auto& [templ, list] : pools)
        for (const Handle<ParticleSystem>& h : list)
            if (ParticleSystem* ps = h.Get()) ScaleTree(*ps, scale);
    for (const Nitro& n : nitros)
        for (ParticleSystem* ps : {n.normal.Get(), n.super.Get()})
            if (ps) ScaleTree(*ps, scale);
}

void FxDirector::LateUpdate() {
    if (!match) match = SceneManager::FindObjectOfType<MatchManager>();
    const MatchManager* m = match.Get();
    const bool hide = m && m->ball && m->CurrentPhase() == MatchManager::Phase::GoalScored;
    // BallHidden is true only while renderers are recorded. If HideBall found none to switch off,
    // the next frame of the pause tries again.
    if (hide != BallHidden()) HideBall(hide);
    if (PerfMode::Lite != lite) ApplyLite(PerfMode::Lite);
    for (Nitro& n : nitros)
        if (n.car) UpdateExhaust(n);
}

void FxDirector::HideBall(bool hide) {
    if (!hide) {
        for (const Handle<Renderer>& h : hiddenBall)
            if (Renderer* r = h.Get()) r->SetEnabled(true);
        hiddenBall.clear();
        return;
    }
    const MatchManager* m = match.Get();
    const BallController* ball = m ? m->ball.Get() : nullptr;
    if (!ball) return;
    std::vector<Renderer*> found;
    ball->gameObject().GetComponentsInChildren<Renderer>(found, false);
    // Only renderers that were on are switched off and recorded, so one that was already off is
    // not turned on when the ball returns.
    for (Renderer* r : found)
        if (r->Enabled()) {
            r->SetEnabled(false);
            hiddenBall.emplace_back(r);
        }
}

void FxDirector::Play(const std::shared_ptr<const Prefab>& templ, Vector3 at, Quaternion rot) {
    ++played;
    if (!templ) return;
    auto it = pools.find(templ.get());
    if (it == pools.end() || it->second.empty()) return;
    int& i = next[templ.get()];
    ParticleSystem* ps = it->second[static_cast<size_t>(i)].Get();
    // Advances round the ring, so the instance reused is the one started longest ago: four puffs
    // run 0, 1, 2, 3, 0. This comes before the null check so that a destroyed instance is passed
    // over next time instead of blocking the pool.
    i = (i + 1) % static_cast<int>(it->second.size());
    if (!ps) return;
    ps->transform().SetPositionAndRotation(at, rot);
    // Cut off whatever the instance still shows and start it over.
    ps->Stop(true, ParticleStop::StopEmittingAndClear);
    ps->Play(true);
}

void FxDirector::OnPad(BoostPad* pad, CarController*) {
    if (!pad) {
        // Requests without a pad still count in played, just as Play counts those without a
        // template.
        ++played;
        return;
    }
    Play(pad->big ? pickupBig : pickupSmall, pad->transform().Position(), Quaternion::Identity());
}

void FxDirector::OnGoal(const std::string& team, Vector3 at) {
    // The burst faces back towards z = 0: a goal at z = 50 looks along -z, one at z = -50 along
    // +z.
    const Vector3 facing = at.z >= 0.0f ? Vector3::Back() : Vector3::Forward();
    Play(team == "Blue" ? goalBlue : goalOrange, at, Quaternion::LookRotation(facing, Vector3::Up()));
}

void FxDirector::OnBump(CarController*, CarController* victim, bool demo) {
    if (!demo) return;
    if (!victim) {
        ++played;
        return;
    }
    Play(demolition, victim->transform().Position(), Quaternion::Identity());
}

void FxDirector::OnJump(CarController* car, int kind) {
    // Other jump kinds give no puff and are not counted as requests.
    if (kind != 1) return;
    if (!car) {
        ++played;
        return;
    }
    Vector3 n = car->onSurface ? car->surfaceNormal : Vector3::Up();
    // A normal shorter than about 0.001 has no usable direction, so up replaces it; the ray and
    // the rotation below both need a unit vector.
    n = n.SqrMagnitude() > 1e-6f ? n.Normalized() : Vector3::Up();
    const Vector3 from = car->transform().Position();
    RaycastHit hit;
    const bool ground =
        Physics::Raycast(from, -n, hit, PuffReach, Physics::AllLayers, QueryTriggerInteraction::Ignore);
    // The lift along the hit normal keeps the puff off the surface. With nothing in reach it plays
    // at the car's own position.
    const Vector3 at = ground ? hit.point + hit.normal * PuffLift : from;
    Play(jumpPuff, at, Quaternion::FromToRotation(Vector3::Up(), n));
}

void FxDirector::NitroReport() {
    const FxDirector* fx = Instance();
    if (!fx) {
        Log::Info("NITRO no FxDirector");
        return;
    }
    // Describes the normal exhaust of each pair. Lost cars and systems still get a line, with -1,
    // "null", "-" or "MISSING" in place of their values.
    for (const Nitro& n : fx->nitros) {
        const CarController* car = n.car.Get();
        const ParticleSystem* ps = n.normal.Get();
        // The controls the car last stepped with: a fresh read would move the source's own state.
        const ICarInputSource* source = car ? car->Input() : nullptr;
        const std::string head =
            fmt::format("NITRO {} boost {:.0f} pressed {} input {} boosting {} on {} ps {} ",
                        car ? car->gameObject().Name() : "null", car ? car->boost : -1.0f,
                        car && source ? car->Controls().boost : false, source ? TypeName(*source) : "-",
                        car ? car->Boosting : false, n.on, ps ? "ok" : "MISSING");
        const std::string state = fmt::format("active {} emitting {} particles {} ",
                                              ps ? ps->gameObject().ActiveInHierarchy() : false,
                                              ps ? ps->IsEmitting() : false, ps ? ps->ParticleCount() : -1);
        const Transform* parent = ps ? ps->transform().Parent() : nullptr;
        const float dist = ps && car ? Vector3::Distance(ps->transform().Position(), car->transform().Position()) : -1.0f;
        const std::string place =
            fmt::format("parent {} dist {:.1f} ", parent ? parent->gameObject().Name() : "-", dist);
        const std::string sim = fmt::format("sim {} timeScale {}", ps ? ps->Settings().simulationSpeed : 0.0f,
                                            Time::timeScale);
        Log::Info(head + state + place + sim);
    }
}
