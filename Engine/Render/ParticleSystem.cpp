/*
 * Simulates particles on the CPU and keeps the list of enabled systems that the drawing code
 * reads. Each Update calls Simulate, which first ages and moves the live particles, then walks the
 * emission cycle through EmitDuring and Spawn, so newborns are not moved twice in their first
 * step. Play and Stop only switch flags and timers across the object tree; particles already live
 * keep moving after a Stop until their lifetime ends.
 */
#include "Engine/Render/ParticleSystem.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Physics/Physics.h"

#include <algorithm>
#include <cmath>

namespace {
/// Kept by the systems themselves, so that the pass never walks the whole scene.
std::vector<ParticleSystem*> enabledSystems;

/// A frame longer than this many emission cycles is cut, so a tiny cycle cannot stall the frame.
constexpr int MaxCyclesPerStep = 256;

/// Unit direction and place of a new particle in the system's own space, the shape's axis along +z.
void SampleShape(const ParticleSystem::Data& d, float u1, float u2, float u3, Vector3& pos, Vector3& dir) {
    const float phi = 2.0f * Mathf::PI * u1;
    if (d.shape == ParticleShape::Cone) {
        // The square root spreads births evenly over the disc's area: u2 = 0.25 gives half the
        // radius, which encloses a quarter of the disc.
        const float r = d.fromShell ? d.radius : d.radius * std::sqrt(u2);
        // Tilt grows with distance from the axis: with radius 2 and angle 30, a birth at r = 1
        // leans 15 degrees. Without a radius there is no such distance, so u3 picks the lean.
        const float outward = d.radius > 0.0f ? r / d.radius : (d.fromShell ? 1.0f : std::sqrt(u3));
        const float tilt = Mathf::Clamp(d.angle, 0.0f, 90.0f) * Mathf::Deg2Rad * outward;
        pos = {r * std::cos(phi), r * std::sin(phi), 0.0f};
        dir = {std::sin(tilt) * std::cos(phi), std::sin(tilt) * std::sin(phi), std::cos(tilt)};
        return;
    }
    // An even z gives directions spread evenly over the sphere, with no crowding at the poles. The
    // cube root further down does the same for depth inside the volume.
    float z = 2.0f * u2 - 1.0f;
    if (d.shape == ParticleShape::Hemisphere) z = std::fabs(z);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    dir = {ring * std::cos(phi), ring * std::sin(phi), z};
    pos = dir * (d.fromShell ? d.radius : d.radius * std::cbrt(u3));
}
} // namespace

void ParticleSystem::Configure(const Data& d) {
    data = d;
    data.duration = std::max(0.01f, std::isfinite(data.duration) ? data.duration : 1.0f);
    data.maxParticles = std::max(0, data.maxParticles);
    // Storage is given up before reserving, so that a smaller maxParticles can also shrink it. The
    // playing and emitting flags stay as they were.
    live.clear();
    live.shrink_to_fit();
    live.reserve(static_cast<size_t>(data.maxParticles));
    time = 0.0f;
    rateCarry = 0.0f;
}

template <class F> void ParticleSystem::ForTree(bool withChildren, F&& f) {
    f(*this);
    if (!withChildren) return;
    struct Walk {
        static void Below(const Transform& t, F& fn, const ParticleSystem* self) {
            // The walk starts at this object again to reach other systems on it; self is skipped
            // because f has already run on it.
            for (ParticleSystem* ps : t.gameObject().GetComponents<ParticleSystem>())
                if (ps != self) fn(*ps);
            for (Transform* c : t.Children())
                Below(*c, fn, self);
        }
    };
    Walk::Below(transform(), f, this);
}

void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) {
        // A system that has finished emitting but still has live particles fails this test and
        // starts a new cycle.
        if (ps.playing && ps.emitting) return;
        ps.playing = true;
        ps.emitting = true;
        ps.time = 0.0f;
        ps.rateCarry = 0.0f;
        // Forgets the old place, or the first world-space births would be strewn between there and
        // here.
        ps.hasLastOrigin = false;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleStop how) {
    ForTree(withChildren, [how](ParticleSystem& ps) {
        ps.playing = false;
        ps.emitting = false;
        if (how == ParticleStop::StopEmittingAndClear) ps.live.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& ps) { ps.live.clear(); });
}

void ParticleSystem::SetEmissionScale(float s) {
    emissionScale = std::isfinite(s) ? std::max(0.0f, s) : 1.0f;
}

int ParticleSystem::Scaled(int count) const {
    if (count <= 0) return 0;
    // 10 particles at scale 0.25 make 2.5, rounded to 3; at scale 0 a burst still gives 1.
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(count) * emissionScale)));
}

float ParticleSystem::Random() {
    // The shifts below would keep a zero state at zero forever, hence the forced low bit.
    if (seed == 0) seed = static_cast<uint32_t>(InstanceId() * 2654435761u) | 1u;
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
    return static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Emit(int count) {
    Spawn(count, 0.0f);
}

void ParticleSystem::Spawn(int count, float spreadDt) {
    const bool world = data.simulationSpace == ParticleSpace::World;
    const Vector3 origin = world ? transform().Position() : Vector3::Zero();
    const Quaternion rot = world ? transform().Rotation() : Quaternion::Identity();
    const Vector3 from = world && hasLastOrigin ? lastOrigin : origin;
    for (int k = 0; k < count && static_cast<int>(live.size()) < data.maxParticles; ++k) {
        Live p;
        // Spread over the frame: born at a random moment of it, where the object was then.
        const float f = spreadDt > 0.0f ? Random() : 1.0f;
        // f is the birth moment within the step, 1 being its end. With a step of 0.1 s and f =
        // 0.25, the particle is 0.075 s old, starts a quarter of the way along the object's path
        // and has already flown for 0.075 s.
        p.age = (1.0f - f) * spreadDt;
        p.lifetime = std::max(0.0f, Pick(data.startLifetime));
        if (p.age >= p.lifetime) continue;
        Vector3 pos, dir;
        SampleShape(data, Random(), Random(), Random(), pos, dir);
        p.velocity = rot * dir * Pick(data.startSpeed);
        p.position = Vector3::LerpUnclamped(from, origin, f) + rot * pos + p.velocity * p.age;
        p.size = std::max(0.0f, Pick(data.startSize));
        p.color = Color::Lerp(data.startColor, data.startColorAlt, Random());
        live.push_back(p);
    }
}

void ParticleSystem::EmitDuring(float from, float to, float frameDt) {
    // The fraction is carried over: at 10 per second and steps of 0.016 s, the seventh step
    // reaches 1.12, emits one and keeps 0.12.
    rateCarry += std::max(0.0f, data.rateOverTime) * emissionScale * (to - from);
    const int n = static_cast<int>(rateCarry);
    rateCarry -= static_cast<float>(n);
    Spawn(n, frameDt);
    for (const Burst& b : data.bursts)
        for (int c = 0; c < b.cycles; ++c) {
            const float at = b.time + static_cast<float>(c) * b.interval;
            // The end is excluded, so a burst on the border of two steps fires once. Times at or
            // past the duration do not fire: from 0.2 at intervals of 0.5, a 1 s cycle gets 0.2
            // and 0.7 but not 1.2.
            if (at >= from && at < to) Spawn(Scaled(b.count), 0.0f);
        }
}

void ParticleSystem::Simulate(float dt) {
    if (!IsAlive() || !std::isfinite(dt) || dt <= 0.0f) return;
    dt *= data.simulationSpeed;
    if (!(dt > 0.0f)) return;

    const bool world = data.simulationSpace == ParticleSpace::World;
    Vector3 g = Physics::Gravity() * data.gravityModifier;
    if (!world) g = transform().InverseTransformDirection(g);
    for (size_t i = 0; i < live.size();) {
        Live& p = live[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap and i stays put, so that it gets its own step. This
            // does not keep the particles in birth order.
            p = live.back();
            live.pop_back();
            continue;
        }
        p.velocity += g * dt;
        // The curve scales only the distance moved; the stored velocity keeps gathering gravity
        // unscaled.
        p.position += p.velocity * (data.speedOverLifetime.Evaluate(Life(p)) * dt);
        ++i;
    }

    float remaining = dt;
    // A step may cross cycle ends: at 0.9 of a looping 1 s cycle, 0.3 s emits for 0.1, wraps, then
    // emits for 0.2. Time left after the cycle limit is dropped.
    for (int cycles = 0; emitting && remaining > 0.0f && cycles < MaxCyclesPerStep; ++cycles) {
        const float left = data.duration - time;
        const bool ends = remaining >= left;
        const float step = ends ? left : remaining;
        EmitDuring(time, time + step, dt);
        remaining -= step;
        if (!ends) {
            time += step;
        } else if (data.looping) {
            time = 0.0f;
        } else {
            time = data.duration;
            emitting = false;
        }
    }
    if (!emitting && live.empty()) playing = false;
    // Stored after emission, since Spawn still needs the previous place.
    lastOrigin = transform().Position();
    hasLastOrigin = true;
}

Vector3 ParticleSystem::WorldOrigin() const {
    return transform().Position();
}

Quaternion ParticleSystem::WorldRotation() const {
    return transform().Rotation();
}

Vector3 ParticleSystem::ParticlePosition(int i) const {
    const Vector3 p = live.at(static_cast<size_t>(i)).position;
    if (data.simulationSpace == ParticleSpace::World) return p;
    return WorldOrigin() + WorldRotation() * p;
}

float ParticleSystem::ParticleSize(int i) const {
    const Live& p = live.at(static_cast<size_t>(i));
    return SizeAt(p, Life(p));
}

Color ParticleSystem::ParticleColor(int i) const {
    const Live& p = live.at(static_cast<size_t>(i));
    return p.color * data.colorOverLifetime.Evaluate(Life(p));
}

int ParticleSystem::LiveCount(const GameObject& root) {
    // Objects below an inactive one are inactive too, so the whole branch counts as 0.
    if (!root.ActiveInHierarchy()) return 0;
    int n = 0;
    for (const ParticleSystem* ps : root.GetComponents<ParticleSystem>())
        if (ps->Enabled()) n += ps->ParticleCount();
    for (const Transform* c : root.transform().Children())
        n += LiveCount(c->gameObject());
    return n;
}

const std::vector<ParticleSystem*>& ParticleSystem::EnabledSystems() {
    return enabledSystems;
}

ParticleSystem::~ParticleSystem() {
    // However the object goes, the list never keeps a dead system.
    std::erase(enabledSystems, this);
}

void ParticleSystem::OnEnable() {
    enabledSystems.push_back(this);
}

void ParticleSystem::OnDisable() {
    std::erase(enabledSystems, this);
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime);
}
