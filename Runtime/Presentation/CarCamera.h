#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Quaternion.h"
#include "Engine/Core/Vector3.h"
#include "Engine/Physics/Physics.h"

#include <array>

class GoalBlast;
class Camera;
class CarController;
class PlayerCarInput;
class Transform;

/// The chase camera on the arena's camera object: once per rendered frame, after everything else has
/// moved, it follows one car from behind (or looks past it at the ball), smoothed on real time, kept
/// inside the arena's static geometry, with a shared noise shake on top. It never changes the world.
class CarCamera : public Component {
public:
    /// distance and height factors of the close view
    static constexpr float CloseDistance = 0.72f;
    static constexpr float CloseHeight = 0.8f;
    /// radius of the keep-inside sphere cast (m)
    static constexpr float CamRadius = 0.4f;

    /// Chase distance behind the car (m) from the settings, close view applied.
    static float Distance();
    /// Chase height above the car (m) from the settings, close view applied.
    static float Height();
    /// Flips the close view, stores the settings and logs it.
    static void ToggleView();
    /// Vertical field of view (degrees) that shows the horizontal one (degrees, kept within 1..179) at
    /// this width over height (0.1 at least).
    static float VerticalFov(float horizontalDeg, float aspect);
    /// The next late frame starts the follow again from the camera's pose as it stands.
    void Recenter() { hasFollow = false; }

    /// Starts a shake of this strength for this long (real seconds) unless the running one is still
    /// stronger; an equal one restarts it.
    static void Shake(float amplitude, float seconds);
    /// Shake amount used by the latest LateUpdate, or 0 if the camera was still.
    static float ShakeNow() { return shakeNow; }
    static void SetShakeNow(float strength) { shakeNow = strength; }
    /// Start-up: no shake running.
    static void ResetShake();
    /// A goal's shake on the chase camera of the scene, by its distance from the goal; nothing
    /// without one. This is what the game gives GoalBlast::ShakeCamera.
    static void ShakeForGoal(const GoalBlast& blast, Vector3 at);

    /// want, pulled toward pivot to where a CamRadius sphere swept from pivot first touches static
    /// geometry (cars, the ball and triggers never stop it).
    Vector3 KeepInside(Vector3 pivot, Vector3 want);

    void Start() override;
    void LateUpdate() override;
    /// After the cars have placed their wheels.
    int LateUpdateOrder() const override { return 2000; }

    // Set by the arena content when it adds the camera
    /// the followed car; nothing happens without one
    Handle<CarController> car;
    /// without it the ball cam never engages
    Handle<Transform> ball;
    /// ball cam wanted; set from the settings at start
    bool ballCam = true;

private:
    /// follow rate (1/s) of the position; the rotation follows 1.5 times as fast
    static float FollowRate(float stiffness);
    /// The flat direction the camera looks along; the car's full forward axis when there is no flat
    /// one; zero only for a degenerate car pose.
    Vector3 Heading(const CarController& c, Vector3 carPos, bool useBall) const;
    /// Shake of this late frame: camera-space offset (m) and Euler turn (degrees); sets ShakeNow.
    static void ShakeOffset(Vector3& move, Vector3& turn);

    Handle<PlayerCarInput> player;
    Handle<Camera> cam;
    /// smoothed pose before the shake, world
    Vector3 followPos;
    Quaternion followRot;
    bool hasFollow = false;
    std::array<RaycastHit, 16> camHits{};

    static inline float shakeAmp = 0.0f;
    /// real time the shake started (s)
    static inline float shakeStart = 0.0f;
    /// its length (s); 0 or less: none
    static inline float shakeLen = 0.0f;
    static inline float shakeNow = 0.0f;
};
