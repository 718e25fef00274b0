/*
 * Each late frame turns the settings, the car's pose and, in ball cam, the ball's position into a
 * wanted camera place, eases a stored pose toward it and shows that pose with the shake on top.
 * The shake never enters the stored pose, so it cannot feed back into the smoothing. Its state is
 * static and timed on unscaled time, so callers start one without holding a camera.
 */
#include "Runtime/Presentation/CarCamera.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Camera.h"
#include "Runtime/Control/PlayerCarInput.h"
#include "Runtime/Match/CarController.h"
#include "Runtime/Match/GameSettings.h"
#include "Runtime/Match/GoalBlast.h"

#include <cassert>
#include <cmath>

namespace {
/// pivot lift along the surface normal (m)
constexpr float PivotLift = 0.8f;
/// look target lift (m)
constexpr float LookLift = 0.6f;
/// car-view look-ahead along the heading (m)
constexpr float LookAhead = 4.0f;
/// ball cam aims this fraction of the way from the raised car point toward the ball
constexpr float BallLookBlend = 0.35f;
/// shake noise rate (1/s) and amplitudes per unit strength (m, degrees)
constexpr float ShakeRate = 22.0f;
constexpr float ShakeMove = 0.35f;
constexpr float ShakeTurn = 2.5f;

/// v limited to lo..hi; a NaN reads as hi, so that nothing undefined reaches the projection.
float Within(float v, float lo, float hi) {
    return std::fmax(lo, std::fmin(v, hi));
}

/// Centred noise, -1..1.
float Noise(float x, float y) {
    return 2.0f * Mathf::PerlinNoise(x, y) - 1.0f;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Settings-derived values

float CarCamera::Distance() {
    const GameSettings::Data& s = GameSettings::D();
    // A negative or NaN setting counts as 0, because fmax returns its other operand for a NaN. A
    // setting of 10 m becomes 7.2 m in the close view.
    return std::fmax(0.0f, s.camDistance) * (s.closeCam ? CloseDistance : 1.0f);
}

float CarCamera::Height() {
    const GameSettings::Data& s = GameSettings::D();
    return std::fmax(0.0f, s.camHeight) * (s.closeCam ? CloseHeight : 1.0f);
}

void CarCamera::ToggleView() {
    GameSettings::Data& s = GameSettings::D();
    s.closeCam = !s.closeCam;
    GameSettings::Save();
    Log::Infof("CAMERA view {}", s.closeCam ? "CLOSE" : "NORMAL");
}

float CarCamera::VerticalFov(float horizontalDeg, float aspect) {
    // At 180 degrees and beyond the tangent turns negative and the projection would flip.
    const float h = Within(horizontalDeg, 1.0f, 179.0f);
    const float a = std::fmax(aspect, 0.1f);
    // 90 degrees across at 16:9: tan 45 = 1, divided by 1.778 is 0.5625, whose arctangent doubled
    // is about 58.7 degrees.
    return 2.0f * std::atan(std::tan(h * 0.5f * Mathf::Deg2Rad) / a) * Mathf::Rad2Deg;
}

float CarCamera::FollowRate(float stiffness) {
    // Stiffness 0 gives 4, 0.5 gives 12 and 1 gives 20 per second.
    return 4.0f + 16.0f * Within(stiffness, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------------
// Shake

void CarCamera::Shake(float amplitude, float seconds) {
    const float now = Time::unscaledTime;
    // What is left of the running shake on a straight fade. A shake of strength 1 lasting 1 s has
    // 0.75 left after 0.25 s: a new one of 0.5 is dropped, one of 0.8 takes over.
    const float current = shakeLen > 0.0f ? shakeAmp * (1.0f - (now - shakeStart) / shakeLen) : 0.0f;
    if (amplitude < current) return;
    shakeAmp = amplitude;
    shakeStart = now;
    shakeLen = seconds;
}

void CarCamera::ShakeForGoal(const GoalBlast& blast, Vector3 at) {
    if (const CarCamera* cam = SceneManager::FindObjectOfType<CarCamera>())
        Shake(blast.ShakeStrength(Vector3::Distance(cam->transform().Position(), at)), blast.shakeSeconds);
}

void CarCamera::ResetShake() {
    shakeAmp = 0.0f;
    shakeLen = 0.0f;
    shakeNow = 0.0f;
}

void CarCamera::ShakeOffset(Vector3& move, Vector3& turn) {
    move = turn = Vector3::Zero();
    shakeNow = 0.0f;
    if (shakeLen <= 0.0f) return;
    const float now = Time::unscaledTime;
    const float f = 1.0f - (now - shakeStart) / shakeLen;
    if (f <= 0.0f) {
        shakeLen = 0.0f;
        return;
    }
    // The square makes the shake die away softly: halfway through, strength 1 is down to 0.25,
    // which is at most about 0.09 m and 0.6 degrees per axis. Each axis reads the noise along its
    // own line, so they do not move in unison.
    const float s = f * f * shakeAmp;
    const float b = ShakeRate * now;
    move = {Noise(b, 0.1f) * ShakeMove * s, Noise(0.7f, b) * ShakeMove * s, 0.0f};
    turn = {Noise(b, 3.3f) * ShakeTurn * s, Noise(5.1f, b) * ShakeTurn * s, Noise(b, 7.7f) * ShakeTurn * s};
    shakeNow = s;
}

// ---------------------------------------------------------------------------------------------------
// Late frame

void CarCamera::Start() {
    cam = gameObject().GetComponent<Camera>();
    // Looked up only here, so the car has to be set before Start. For a car without this input,
    // ballCam alone picks the view.
    if (CarController* c = car.Get()) player = c->gameObject().GetComponent<PlayerCarInput>();
    ballCam = GameSettings::D().ballCamDefault;
}

// In the air the view follows the direction of travel, so that a tumbling car does not swing the
// camera around. With useBall set, the ball handle must be valid.
Vector3 CarCamera::Heading(const CarController& c, Vector3 carPos, bool useBall) const {
    const Vector3 forward = c.Forward();
    Vector3 h;
    if (useBall) {
        const Vector3 b = ball->Position();
        h = {b.x - carPos.x, 0.0f, b.z - carPos.z};
    } else if (c.onSurface) {
        h = {forward.x, 0.0f, forward.z};
    } else {
        const Vector3 v = c.Body() ? c.Body()->Velocity() : Vector3::Zero();
        h = {v.x, 0.0f, v.z};
    }
    // The limit is on the squared length, so a flat part below 0.1 counts as none, as when the car
    // falls straight down.
    if (h.x * h.x + h.z * h.z < 0.01f) h = forward;
    const float len = h.Magnitude();
    return len > 1e-5f ? h / len : Vector3::Zero();
}

void CarCamera::LateUpdate() {
    const CarController* c = car.Get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime;
    const GameSettings::Data& s = GameSettings::D();
    const Vector3 up = Vector3::Up();

    if (Camera* camera = cam.Get()) {
        const float v = VerticalFov(s.fov, camera->Aspect());
        if (!Mathf::Approximately(camera->fieldOfView, v)) camera->fieldOfView = v;
    }
    const float rate = FollowRate(s.camStiffness);
    const PlayerCarInput* p = player.Get();
    // The player's toggle inverts the starting choice: with ballCam true, a toggled input gives
    // the car view.
    const bool useBall = ball && (p ? ballCam != p->BallCamToggled() : ballCam);

    const Vector3 carPos = c->transform().Position();
    const Vector3 normal = c->onSurface ? c->surfaceNormal : up;
    // A broken car pose must not poison the follow state for good.
    if (!carPos.IsFinite() || !normal.IsFinite() || !c->Forward().IsFinite()) return;
    const Vector3 h = Heading(*c, carPos, useBall);
    const Vector3 pivot = carPos + normal * PivotLift;
    // With the car at the origin heading along +z, distance 6 and height 2, the place before the
    // sweep is (0, 2, -6).
    const Vector3 want = KeepInside(pivot, carPos - h * Distance() + up * Height());

    // Starting from the camera's present pose makes the first frames glide toward the car instead
    // of jumping.
    if (!hasFollow) {
        followPos = transform().Position();
        followRot = transform().Rotation();
        hasFollow = true;
    }
    // The share of the gap closed this frame: at rate 12 and 1/60 s about 18%. Two half-length
    // frames close the same amount as one full one.
    const float a = Mathf::Clamp01(1.0f - std::exp(-rate * dt));
    followPos += (want - followPos) * a;
    // The eased point lies between two places and may itself be behind a wall, so it is swept as
    // well. Storing the result lets the next frame continue from there.
    followPos = KeepInside(pivot, followPos);

    const Vector3 lifted = carPos + up * LookLift;
    const Vector3 target =
        useBall ? lifted + (ball->Position() - lifted) * BallLookBlend : lifted + h * LookAhead;
    const Vector3 look = target - followPos;
    // Standing on the target there is no direction to look along: keep the current one.
    if (look.SqrMagnitude() > 1e-8f) {
        const Quaternion aim = Quaternion::LookRotation(look, up);
        followRot = Quaternion::Slerp(followRot, aim, 1.0f - std::exp(-1.5f * rate * dt));
    }
    assert(followPos.IsFinite() && followRot.IsFinite());

    Vector3 move, turn;
    ShakeOffset(move, turn);
    // The offset is in camera space, hence the turn by followRot. It could push the camera through
    // a wall, so the shaken place gets its own sweep.
    transform().SetPositionAndRotation(KeepInside(pivot, followPos + followRot * move),
                                       followRot * Quaternion::Euler(turn));
}

Vector3 CarCamera::KeepInside(Vector3 pivot, Vector3 want) {
    // Nobody sees the camera without a graphics device, so the sweeps would be wasted.
    if (Application::graphicsDeviceName == "null") return want;
    const Vector3 span = want - pivot;
    float d = span.Magnitude();
    // Too short a span gives no dependable direction to sweep along.
    if (d < 0.01f) return want;
    const Vector3 dir = span / d;
    const int n = Physics::SphereCastAll(pivot, CamRadius, dir, camHits, d, Physics::AllLayers,
                                         QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        const RaycastHit& hit = camHits[static_cast<size_t>(i)];
        // The minimum over the hits makes their order irrelevant. A hit at distance 0 is passed
        // over, since it would put the camera on the pivot itself.
        if (!hit.rigidbody && hit.distance > 0.0f) d = std::fmin(d, hit.distance);
    }
    return pivot + dir * d;
}
