#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector3.h"
#include "Runtime/Presentation/SoundBank.h"

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

class AudioSource;
class BallController;
class BoostPad;
class CarCamera;
class CarController;
class Transform;

/// Everything the match sounds like ("SFX" in the arena): answers the match events with pooled
/// one-shots, drives four loops under every car (engine idle and high, boost, skid) from the car's
/// state, keeps the crowd murmur going and lets the crowd gasp at a near miss. Sounds never change the
/// simulation; volumes follow the settings' sfx level, pitch follows slow motion.
class SfxDirector : public Component {
public:
    /// One pooled one-shot source, and the pitch asked for by its current sound (before slow motion).
    struct Voice {
        Handle<AudioSource> src;
        float pitch = 1.0f;
    };
    /// The loops under one car.
    struct CarLoops {
        Handle<CarController> car;
        Handle<AudioSource> idle, high, boost, skid;
    };

    /// distances of every created source's roll-off: full volume, then silent (m)
    static constexpr float NearDistance = 8.0f;
    static constexpr float FarDistance = 90.0f;
    /// pitch never follows slow motion below this factor
    static constexpr float MinPitch = 0.3f;
    /// near miss: at least this fast (m/s), closer to the middle than this (m), lower than this (m)
    static constexpr float NearMissSpeed = 12.0f;
    static constexpr float NearMissHalfWidth = 14.0f;
    static constexpr float NearMissHeight = 10.0f;

    ~SfxDirector() override;

    /// This scene's director; null once it is gone.
    static SfxDirector* Instance() { return instance; }
    /// One-shot requests so far, counted before any test for a missing slot or clip.
    int Played() const { return played; }
    /// The settings' sfx level, 0..1.
    static float Fx();
    /// The chase camera of the scene follows exactly this car.
    bool Mine(const CarController* car) const;
    /// 0 without the slot or its clip, else its volume times the sfx level.
    float V(const SoundBank::S* slot) const;
    /// clamp(time scale, MinPitch, 1)
    static float PitchScale();

    /// A one-shot on the next pooled voice, cutting off what that voice was playing.
    void Play(const SoundBank::S* slot, Vector3 at, bool spatial, float volume, float pitch);
    /// Moves the source's volume toward target by at most rate × dt (volume per second), and sets its
    /// blend and pitch. Nothing without the source or its clip.
    static void Fade(AudioSource* source, float target, float blend, float pitch, float dt, float rate);
    /// A new object "SFX_" + name under parent with a stopped source, without Doppler, rolling off
    /// from NearDistance to FarDistance.
    AudioSource* NewSource(const std::string& name, bool loop, Transform* parent);
    /// The four loops under the car (none without a bank).
    void AddCar(CarController* car);
    /// A loop under the car, started silent at a random point of the slot's clip when it has one.
    AudioSource* Loop(CarController& car, const std::string& name, const SoundBank::S* slot);
    /// The crowd's "ooh" in the frame the ball flies out past a goal line beside the goal.
    void NearMiss();

    void OnJump(CarController* car, int kind);
    void OnBall(CarController* car, Vector3 at, float speed);
    void OnPad(BoostPad* pad, CarController* car);
    void OnCount(int n);
    void OnGoal(const std::string& team, Vector3 at);
    void OnWhistle();
    void OnEnd(const std::string& winner);
    void OnBump(CarController* a, CarController* v, bool demo);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    const std::vector<Voice>& Voices() const { return voices; }
    const std::vector<CarLoops>& Loops() const { return loops; }
    AudioSource* Crowd() const { return crowd.Get(); }
    int NextVoice() const { return nextVoice; }

    // Scene-set fields
    /// the slots; taken from SoundBank::Get() at creation when none is set
    std::shared_ptr<SoundBank> bank;
    int oneShotVoices = 10;
    /// ball hits slower than this use ballLight (m/s)
    float ballLightBelow = 8.0f;
    /// ball hits from this speed on use ballStrong (m/s)
    float ballStrongFrom = 18.0f;

private:
    void DriveLoops(const CarLoops& l, float p, float dt);
    /// Slot s of the bank, nullptr without a bank.
    const SoundBank::S* Slot(SoundBank::S SoundBank::*s) const { return bank ? &(bank.get()->*s) : nullptr; }
    void Subscribe();
    void Unsubscribe();

    static inline SfxDirector* instance = nullptr;
    std::vector<Voice> voices;
    std::vector<CarLoops> loops;
    Handle<AudioSource> crowd;
    int nextVoice = 0;
    /// last frame's ball z (m), for spotting the crossing
    float lastBallZ = 0.0f;
    Handle<BallController> ball;
    Handle<CarCamera> cam;
    int played = 0;
    std::mt19937 rng{0x5F0Du};
    std::array<int, 8> subscriptions{};
    bool subscribed = false;
};
