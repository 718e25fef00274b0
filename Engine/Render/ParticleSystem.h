#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"
#include "Engine/Render/ParticleCurve.h"
#include "Engine/Render/Shader.h"

#include <cstdint>
#include <vector>

class GameObject;
class Transform;

enum class ParticleSpace { Local, World };
enum class ParticleShape { Cone, Sphere, Hemisphere };
enum class ParticleStop { StopEmitting, StopEmittingAndClear };

/// Camera-facing soft discs simulated on the CPU: emitted over time and in bursts from a cone, sphere or
/// hemisphere along the object's +z, living a picked lifetime while their size, colour and speed follow
/// curves over that life. Play, Stop and Clear reach the systems on child objects too, so one effect can
/// be several layers. The particle pass draws every live particle of the active systems each frame.
/// Runs on scaled game time (pause freezes it), times the system's own simulation speed.
class ParticleSystem : public Component {
public:
    /// A number picked evenly between min and max for each particle.
    struct Range {
        float min = 0.0f, max = 0.0f;
        constexpr Range(float v = 0.0f) : min(v), max(v) {}
        constexpr Range(float lo, float hi) : min(lo), max(hi) {}
    };
    /// count particles at `time` into the cycle, repeated `cycles` times `interval` seconds apart.
    struct Burst {
        /// s into the cycle
        float time = 0.0f;
        int count = 1;
        int cycles = 1;
        /// s
        float interval = 0.1f;
    };
    /// The authored look and timing of one system.
    struct Data {
        /// one emission cycle (s); at least 0.01
        float duration = 1.0f;
        bool looping = false;
        /// multiplies the game time the system runs on
        float simulationSpeed = 1.0f;
        /// live particles never exceed this; storage for them is reserved once
        int maxParticles = 100;
        /// World: particles stay where they were born while the object moves on (trails).
        ParticleSpace simulationSpace = ParticleSpace::Local;

        /// s
        Range startLifetime{1.0f};
        /// m/s along the shape's direction
        Range startSpeed{1.0f};
        /// quad edge (m)
        Range startSize{0.5f};
        /// each particle's colour is picked between the two
        Color startColor = Color::White();
        Color startColorAlt = Color::White();
        /// times the physics gravity
        float gravityModifier = 0.0f;

        /// particles/s while emitting
        float rateOverTime = 0.0f;
        std::vector<Burst> bursts;

        ParticleShape shape = ParticleShape::Cone;
        /// cone half angle (degrees); 90 spreads a flat ring
        float angle = 25.0f;
        /// m: the cone's base disc, or the sphere's
        float radius = 0.0f;
        /// born on the rim of the cone's disc, or the sphere's surface, instead of inside
        bool fromShell = false;

        /// multiplies the start size
        FloatCurve sizeOverLifetime;
        /// multiplies the start colour, alpha included
        ColorCurve colorOverLifetime;
        /// multiplies the velocity
        FloatCurve speedOverLifetime;

        BlendMode blend = BlendMode::Additive;
    };

    ~ParticleSystem() override;

    /// Sets the look; resets the particles and reserves room for maxParticles (the only allocation).
    void Configure(const Data& d);
    const Data& Settings() const { return data; }

    /// Starts emitting from the beginning of the cycle (a system already playing keeps its time).
    void Play(bool withChildren = true);
    /// Ends emission; the emitted particles live out their lives unless asked to clear.
    void Stop(bool withChildren = true, ParticleStop how = ParticleStop::StopEmitting);
    /// Removes every live particle; playing goes on.
    void Clear(bool withChildren = true);
    /// Adds count particles now, playing or not.
    void Emit(int count);
    /// Advances the system by dt seconds of game time (its simulation speed applies on top).
    void Simulate(float dt);

    bool IsPlaying() const { return playing; }
    bool IsEmitting() const { return emitting; }
    /// Playing, or particles still live.
    bool IsAlive() const { return playing || !live.empty(); }
    int ParticleCount() const { return static_cast<int>(live.size()); }
    /// Room reserved for particles; grows only through Configure.
    int Capacity() const { return static_cast<int>(live.capacity()); }
    /// s into the current cycle
    float PlaybackTime() const { return time; }
    /// Multiplies the emission rate and burst counts (a burst keeps at least one particle); 1 by default.
    void SetEmissionScale(float s);
    float EmissionScale() const { return emissionScale; }

    /// Particle i (0 <= i < ParticleCount()): world position (m), current size (m), current colour.
    Vector3 ParticlePosition(int i) const;
    float ParticleSize(int i) const;
    Color ParticleColor(int i) const;

    /// Live particles of the active systems on root and below it.
    static int LiveCount(const GameObject& root);
    /// The systems that are enabled on active objects, in the order they were enabled.
    static const std::vector<ParticleSystem*>& EnabledSystems();

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    // Internal: for the particle pass.
    /// Calls f(world position, size, colour) for every live particle.
    template <class F> void ForEachParticle(F&& f) const {
        const bool local = data.simulationSpace == ParticleSpace::Local;
        const Vector3 origin = local ? WorldOrigin() : Vector3::Zero();
        const Quaternion rot = local ? WorldRotation() : Quaternion::Identity();
        for (const Live& p : live) {
            const float t = Life(p);
            f(local ? origin + rot * p.position : p.position, SizeAt(p, t), p.color * data.colorOverLifetime.Evaluate(t));
        }
    }

private:
    struct Live {
        /// world or object space, as the simulation space says (m)
        Vector3 position;
        /// same space (m/s)
        Vector3 velocity;
        /// s
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 0.5f;
        Color color;
    };
    /// Calls f on this system and, when withChildren, every system below its object (inactive too).
    template <class F> void ForTree(bool withChildren, F&& f);
    void EmitDuring(float from, float to, float dt);
    void Spawn(int count, float dt);
    float Random();
    float Pick(Range r) { return r.min + (r.max - r.min) * Random(); }
    float Life(const Live& p) const { return p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f; }
    float SizeAt(const Live& p, float life) const {
        const float k = data.sizeOverLifetime.Evaluate(life);
        return k > 0.0f ? p.size * k : 0.0f;
    }
    Vector3 WorldOrigin() const;
    Quaternion WorldRotation() const;
    int Scaled(int count) const;

    Data data;
    std::vector<Live> live;
    bool playing = false;
    bool emitting = false;
    float time = 0.0f;
    float rateCarry = 0.0f;
    float emissionScale = 1.0f;
    uint32_t seed = 0;
    /// where the object stood when the last simulation step ended (world, m), for spreading world-space
    /// emission along the path it moved
    Vector3 lastOrigin;
    bool hasLastOrigin = false;
};
