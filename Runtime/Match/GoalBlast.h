#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector3.h"

#include "Engine/Render/Color.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Camera;
class CarController;
class GameObject;
class Material;
class Transform;

/// Blast after a goal: an expanding sphere centred on the ball (60 m/s, up to 30 m). As its front
/// reaches a car, the car is thrown once, upward and away from the goal, spun, and loses grip briefly.
/// It is part of the simulation, stepped and saved with the world; the slow motion and the camera
/// shake it triggers react to the Goal event.
class GoalBlast : public Component {
public:
    struct State {
        bool active = false;
        /// world (m)
        Vector3 origin;
        /// since the wave began (s)
        float waveTime = 0.0f;
        /// current radius (m)
        float waveRadius = 0.0f;
        /// bit i: car i was pushed (cars beyond 32 share bits)
        int hitMask = 0;
    };

    /// The last goal blast created.
    static GoalBlast* Instance();
    /// Shakes whatever camera shows the match for a goal at `at` (world, m), using this blast's
    /// ShakeStrength by distance and shakeSeconds. The chase camera sets it at start-up; while unset a
    /// goal shakes nothing.
    static inline std::function<void(const GoalBlast& blast, Vector3 at)> ShakeCamera;

    void Begin(Vector3 at);
    void Step(float dt);
    /// Stops the wave and any slow motion at once.
    void Cancel();
    bool Active() const { return waveOn || slowing; }
    float WaveRadius() const { return waveRadius; }
    bool Slowing() const { return slowing; }
    State Save() const;
    void Load(const State& s);
    /// The cars the wave pushes, in the match's order.
    void SetCars(const std::vector<CarController*>& list);
    /// The match's world steps this object in its fixed order; its own fixed step then does nothing.
    void SetSteppedByWorld(bool on) { steppedByWorld = on; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Update() override;

    // Blast size and push, slow motion, camera shake and bubble look
    /// final wave radius (m)
    float radius = 30.0f;
    /// wave growth (m/s)
    float waveSpeed = 60.0f;
    /// push speed at the origin and at the final radius (m/s)
    float pushNear = 24.0f;
    float pushFar = 6.0f;
    /// how much of the push points straight up, 0..1 (the rest points away from the goal)
    float upShare = 0.45f;
    /// tumble rate at the origin and at the final radius (rad/s)
    float spinNear = 6.0f;
    float spinFar = 1.5f;
    /// time without sideways grip after the push (s)
    float noGripSeconds = 0.8f;
    /// slow-motion factor and its curve (real seconds)
    float slowScale = 0.3f;
    float slowIn = 0.1f;
    float slowHold = 1.0f;
    float slowOut = 0.5f;
    /// camera shake at the origin and its duration (s)
    float shakeNear = 1.0f;
    float shakeSeconds = 0.9f;

    /// bubble uses the refracting variant of its shader
    bool refraction = true;
    /// template for the bubble's material; a copy is used
    std::shared_ptr<Material> bubbleMaterial;
    Color blueTint{0.35f, 0.75f, 1.0f, 1.0f};
    Color orangeTint{1.0f, 0.55f, 0.2f, 1.0f};

    /// Slow-motion factor at a real time since the goal (s) on the curve in, hold, out.
    float SlowAt(float real) const;
    /// The bubble object; nullptr without one.
    Transform* Bubble() const;
    bool BubbleShowing() const;
    /// The camera shake's strength for a camera d metres from the goal.
    float ShakeStrength(float distance) const;

private:
    bool steppedByWorld = false;
    void OnGoal(const std::string& team, Vector3 at);
    void CollectCars();
    void MakeBubble();
    void ShowBubble(bool on);
    void UpdateBubble();

    bool waveOn = false;
    bool slowing = false;
    float waveRadius = 0.0f;
    std::vector<Handle<CarController>> cars;
    std::vector<bool> hit;
    Vector3 origin;
    float waveTime = 0.0f;
    /// real seconds since the goal, for the slow-motion curve
    float realTime = 0.0f;
    int goalSub = 0;
    int newMatchSub = 0;
    Handle<GameObject> bubble;
    std::shared_ptr<Material> mat;
    /// the camera whose opaque scene copy the bubble switched on, and the option's value before
    Handle<Camera> camera;
    bool cameraHadOpaque = false;
};
