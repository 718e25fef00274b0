#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class BoostPad;
class CarController;
class MatchManager;
class ParticleSystem;
class Prefab;
class Renderer;
class Transform;

/// The arena's particle effects: pooled one-shot bursts for pad pickups, goals, demolitions and jumps,
/// an exhaust pair (normal and supersonic) under every car that burns while the car boosts, and the
/// ball hidden during the pause after a goal. It reads the match and never changes it. Lite mode thins
/// every effect it owns.
class FxDirector : public Component {
public:
    /// One car's exhaust pair.
    struct Nitro {
        Handle<CarController> car;
        Handle<ParticleSystem> normal;
        Handle<ParticleSystem> super;
        /// normal exhaust emitting
        bool on = false;
        /// supersonic exhaust emitting
        bool superOn = false;
        /// the boost anchor the pair was placed from; a new one moves the pair
        Handle<Transform> anchor;
    };

    /// Instances per one-shot pool, in the order the pools are built.
    static constexpr int BigPickups = 4, SmallPickups = 6, Goals = 1, Demolitions = 2, JumpPuffs = 4;
    /// How far below a jumping car the puff looks for ground (m), and how far above it the puff sits (m).
    static constexpr float PuffReach = 1.5f, PuffLift = 0.05f;
    /// Emission in lite mode, as a share of the full effect.
    static constexpr float LiteEmission = 0.5f;

    // Templates, set by the arena's content. A missing one plays nothing.
    std::shared_ptr<const Prefab> nitroBlue, nitroOrange;
    std::shared_ptr<const Prefab> supersonicBlue, supersonicOrange;
    std::shared_ptr<const Prefab> pickupBig, pickupSmall;
    std::shared_ptr<const Prefab> goalBlue, goalOrange;
    std::shared_ptr<const Prefab> demolition;
    std::shared_ptr<const Prefab> jumpPuff;
    /// exhaust place in car space for a car without a boost anchor (m)
    Vector3 fallbackExhaust{0.0f, 0.3f, -0.85f};

    /// The scene's director; nullptr when none lives.
    static FxDirector* Instance();
    /// One-shot requests so far, counted before the template is looked at.
    int Played() const { return played; }
    /// The ball's renderers are switched off by this director.
    bool BallHidden() const { return !hiddenBall.empty(); }
    /// One log line per exhaust pair (diagnostics).
    static void NitroReport();

    const std::vector<Nitro>& Nitros() const { return nitros; }
    /// The instances of a template's pool; empty when it has none.
    std::span<const Handle<ParticleSystem>> PoolOf(const Prefab* templ) const;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal steps, open for the tests.
    void Pool(const std::shared_ptr<const Prefab>& templ, int count);
    void AttachNitro(CarController& car);
    /// An exhaust system from the template under the car at its boost anchor, facing backwards.
    ParticleSystem* Make(const std::shared_ptr<const Prefab>& templ, CarController& car);
    void Play(const std::shared_ptr<const Prefab>& templ, Vector3 at, Quaternion rot);
    /// Starts or stops the system once when on differs from state.
    static void Set(ParticleSystem* ps, bool& state, bool on);
    void HideBall(bool hide);
    void OnPad(BoostPad* pad, CarController* car);
    void OnGoal(const std::string& team, Vector3 at);
    void OnBump(CarController* attacker, CarController* victim, bool demo);
    void OnJump(CarController* car, int kind);

private:
    /// Car-space place of the car's exhaust: its boost anchor, else the fallback.
    Vector3 ExhaustSpot(const CarController& car) const;
    void UpdateExhaust(Nitro& n);
    /// The lite share or full emission on every system this director made.
    void ApplyLite(bool lite);

    std::vector<Nitro> nitros;
    std::map<const Prefab*, std::vector<Handle<ParticleSystem>>> pools;
    std::map<const Prefab*, int> next;
    int played = 0;
    Handle<MatchManager> match;
    std::vector<Handle<Renderer>> hiddenBall;
    bool lite = false;
    Event<BoostPad*, CarController*>::HandleId padSub = 0;
    Event<const std::string&, Vector3>::HandleId goalSub = 0;
    Event<CarController*, CarController*, bool>::HandleId bumpSub = 0;
    Event<CarController*, int>::HandleId jumpSub = 0;
    bool subscribed = false;
};
