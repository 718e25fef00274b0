/*
 * Reads the bound actions once per physics step and shapes them into car controls according to the
 * settings and the state of the car. On a surface the stick goes through the stateful ground
 * filter; in the air that filter is cleared and pitch waits until the stick has moved. OnEnable
 * builds the action set that Read uses, and Awake must have looked up the car and body for their
 * real state to count.
 */
#include "Runtime/Control/PlayerCarInput.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/InputAction.h"
#include "Engine/Physics/Rigidbody.h"
#include "Runtime/Match/CarController.h"

#include <cmath>

struct PlayerCarInput::Actions {
    InputAction move{"move"};
    InputAction throttle{"throttle", "<Gamepad>/rightTrigger"};
    InputAction brake{"brake", "<Gamepad>/leftTrigger"};
    InputAction jump{"jump", "<Keyboard>/space"};
    InputAction boost{"boost", "<Keyboard>/leftShift"};
    InputAction handbrake{"handbrake", "<Keyboard>/leftCtrl"};
    InputAction rollL{"rollL", "<Keyboard>/q"};
    InputAction rollR{"rollR", "<Keyboard>/e"};
    InputAction ballCam{"ballCam", "<Keyboard>/c"};

    Actions() {
        move.AddComposite2D("<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d")
            .AddComposite2D("<Keyboard>/upArrow", "<Keyboard>/downArrow", "<Keyboard>/leftArrow",
                            "<Keyboard>/rightArrow")
            .AddBinding("<Gamepad>/leftStick");
        // W and S feed both the pedals here and the y of move, so in the air they also pitch the
        // car.
        throttle.AddBinding("<Keyboard>/w");
        brake.AddBinding("<Keyboard>/s");
        jump.AddBinding("<Gamepad>/buttonSouth");
        boost.AddBinding("<Gamepad>/buttonEast").AddBinding("<Mouse>/leftButton");
        handbrake.AddBinding("<Gamepad>/buttonWest");
        rollL.AddBinding("<Gamepad>/leftShoulder");
        rollR.AddBinding("<Gamepad>/rightShoulder");
        ballCam.AddBinding("<Gamepad>/buttonNorth");
    }
    // These point at members of this same object, so a copied or moved set would still point into
    // the old one.
    InputAction* All[9] = {&move, &throttle, &brake, &jump, &boost, &handbrake, &rollL, &rollR, &ballCam};
};

PlayerCarInput::PlayerCarInput() = default;
PlayerCarInput::~PlayerCarInput() = default;

void PlayerCarInput::Awake() {
    car = gameObject().GetComponent<CarController>();
    body = gameObject().GetComponent<Rigidbody>();
}

void PlayerCarInput::OnEnable() {
    // A fresh set each time; the old one (and its ball-cam handler) goes with it.
    actions = std::make_unique<Actions>();
    for (InputAction* a : actions->All)
        a->Enable();
    actions->ballCam.Performed.Subscribe([this] { ballCamToggled = !ballCamToggled; });
}

// The set is switched off but kept, and Read goes on using it until the next enable replaces it.
void PlayerCarInput::OnDisable() {
    if (!actions) return;
    for (InputAction* a : actions->All)
        a->Disable();
}

// What cannot be found keeps its default from CarFacts, so the caller needs no null checks.
PlayerCarInput::CarFacts PlayerCarInput::ReadCar() const {
    CarFacts f;
    if (const CarController* c = car.Get()) {
        f.onSurface = c->onSurface;
        f.surfaceNormal = c->surfaceNormal;
        f.forward = c->Forward();
    }
    if (const Rigidbody* b = body.Get()) f.velocity = b->Velocity();
    return f;
}

CarControls PlayerCarInput::Read() {
    // Read afresh every step: the settings menu may have changed them.
    const GameSettings::Data& s = GameSettings::D();
    // Never enabled yet: a set that was never switched on reads nothing.
    static const Actions idle;
    const Actions& in = actions ? *actions : idle;
    const Vector2 stick = StickShaper::DeadZone(in.move.ReadVector2(), s.deadzone);

    float t = in.throttle.ReadFloat() - in.brake.ReadFloat();
    // Pedals that are idle or cancel each other out leave the throttle to the stick. With autoGas
    // that means full gas, or full reverse once the stick is pulled below -0.5.
    if (std::fabs(t) < 0.05f) t = s.autoGas ? (stick.y < -0.5f ? -1.0f : 1.0f) : stick.y;

    const bool handbrake = in.handbrake.IsPressed();
    const CarFacts facts = ReadCar();
    float steer = 0.0f, pitch = 0.0f;
    if (facts.onSurface) {
        pitchArmed = false;
        // Overwritten on every ground step, so after take-off it still holds the last value from
        // the ground.
        takeoffY = stick.y;
        steer = Steer(stick, s, facts, handbrake);
        pitch = stick.y;
    } else {
        // After leaving the ground with the stick at 0.8, pitch stays 0 until the stick drops
        // below 0.55; from then on it is live until landing.
        if (!pitchArmed && std::fabs(stick.y - takeoffY) > 0.25f) pitchArmed = true;
        // Without this, the first steer after landing would be blended with the one from before
        // take-off.
        shaper.Reset();
        const Vector2 air = StickShaper::Air(stick, s);
        steer = air.x;
        pitch = pitchArmed ? air.y : 0.0f;
    }

    CarControls c;
    c.throttle = Mathf::Clamp(t, -1.0f, 1.0f);
    c.steer = steer;
    c.pitch = s.invertPitch ? -pitch : pitch;
    c.roll = (in.rollR.IsPressed() ? 1.0f : 0.0f) - (in.rollL.IsPressed() ? 1.0f : 0.0f);
    c.jump = in.jump.IsPressed();
    c.boost = in.boost.IsPressed();
    c.handbrake = handbrake;
    // The dodge gets the stick before arming and invertPitch, so a stick held since take-off still
    // gives it a direction.
    c.dodge = stick;
    return c;
}

namespace {
/// v without its part along n; v itself when n has no length.
Vector3 OnPlane(Vector3 v, Vector3 n) {
    const float nn = n.SqrMagnitude();
    if (nn < Mathf::Epsilon) return v;
    // Dividing by the squared length makes this right for a normal of any length.
    return v - n * (Vector3::Dot(v, n) / nn);
}
} // namespace

float PlayerCarInput::Steer(Vector2 stick, const GameSettings::Data& s, const CarFacts& car, bool handbrake) {
    const Vector3 n = car.surfaceNormal;
    const Vector3 vp = OnPlane(car.velocity, n);
    float slip = 0.0f;
    // Slower than 1 m/s along the surface the direction of travel means little, so slip stays 0.
    if (vp.SqrMagnitude() > 1.0f) {
        const Vector3 fp = OnPlane(car.forward, n);
        // A car pointing straight along the normal has no direction on the surface to measure
        // from, so slip stays 0.
        if (fp.SqrMagnitude() * vp.SqrMagnitude() >= 1e-15f) slip = Vector3::SignedAngle(fp, vp, n);
    }
    // Signed: negative when rolling backwards, which rules out counter-steer.
    const float fwdSpeed = Vector3::Dot(car.velocity, car.forward);
    return shaper.Ground(stick, fwdSpeed, slip, handbrake, Time::fixedDeltaTime, s);
}
