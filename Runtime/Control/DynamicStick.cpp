/*
 * Pointer events claim one finger and turn its distance from the centre into a value, which goes
 * out at once; the frame update then places and fades the pictures from the same finger, centre
 * and value. A drag counts only after a press has claimed its pointer. Lifting the finger, a pause
 * and disabling all end in Release, so the value does not stay pushed.
 */
#include "Runtime/Control/DynamicStick.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/RectTransform.h"
#include "Runtime/Match/GameSettings.h"

#include <cmath>

DynamicStick::DynamicStick() : OnScreenControl(DefaultPath) {}

DynamicStick::~DynamicStick() {
    Application::Paused.Unsubscribe(pauseSub);
}

Vector2 DynamicStick::Local(Vector2 screen) const {
    const RectTransform* r = area.Get();
    return r ? r->Placement().ToLocal(screen) : screen;
}

void DynamicStick::Set(Vector2 v) {
    // A NaN would slip through the length test below, since comparing it is false, and an infinite
    // value cannot be normalized.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) v = {};
    if (v.SqrMagnitude() > 1.0f) v = v.Normalized();
    value = v;
    SendValue(v);
}

void DynamicStick::Release() {
    finger = NoFinger;
    Set({});
}

void DynamicStick::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

void DynamicStick::OnPointerDown(PointerEventData& e) {
    if (finger != NoFinger && finger != e.pointerId) return;
    const Vector2 p = Local(e.position);
    if (fixedCentre) {
        if ((p - home).Magnitude() > zoneRadius) return;
        finger = e.pointerId;
        atHome = false;
        origin = home;
        // The value follows the touch at once: landing 55 right of home with range 110 gives x =
        // 0.5.
        Set(range > 0.0f ? (p - home) / range : Vector2{});
    } else {
        finger = e.pointerId;
        origin = p;
        atHome = false;
        Set({});
    }
}

void DynamicStick::OnDrag(PointerEventData& e) {
    if (finger == NoFinger || e.pointerId != finger) return;
    const Vector2 p = Local(e.position);
    Vector2 d = p - origin;
    if (!fixedCentre && range > 0.0f && d.Magnitude() > range) {
        // The centre is towed behind the finger: at 150 away with range 110 it moves 40, so
        // turning back takes effect immediately.
        origin = p - d.Normalized() * range;
        d = p - origin;
    }
    Set(range > 0.0f ? d / range : Vector2{});
}

void DynamicStick::OnPointerUp(PointerEventData& e) {
    if (finger != NoFinger && e.pointerId == finger) Release();
}

void DynamicStick::OnEnable() {
    // Dropping the earlier subscription first keeps a second enable from leaving two handlers.
    Application::Paused.Unsubscribe(pauseSub);
    pauseSub = Application::Paused.Subscribe([this](bool paused) { OnApplicationPause(paused); });
}

void DynamicStick::OnDisable() {
    Application::Paused.Unsubscribe(pauseSub);
    pauseSub = 0;
    if (finger != NoFinger) Release();
    OnScreenControl::OnDisable();
}

void DynamicStick::OnApplicationPause(bool paused) {
    if (paused && finger != NoFinger) Release();
}

void DynamicStick::Update() {
    Animate(Time::unscaledDeltaTime);
}

void DynamicStick::Animate(float dt) {
    if (finger == NoFinger) {
        const float rest = fixedCentre ? FixedIdleAlpha : IdleAlpha;
        // A full 0..1 fade out takes FadeOut, so going from 1 to 0 and back up to 0.6 takes 0.12 +
        // 0.072 = 0.192 s.
        alpha = Mathf::MoveTowards(alpha, atHome ? rest : 0.0f, dt / FadeOut);
        // Faded out where it was let go: now it may jump home and fade back in there.
        if (!atHome && alpha <= 0.0f) atHome = true;
    } else {
        alpha = Mathf::MoveTowards(alpha, 1.0f, dt / FadeIn);
    }
    Place(atHome ? home : origin);
    const float opacity = GameSettings::D().controlsOpacity;
    for (size_t j = 0; j < images.size(); ++j)
        if (Graphic* g = images[j].Get()) g->color.a = opacity * (j < mul.size() ? mul[j] : 1.0f) * alpha;
}

void DynamicStick::Place(Vector2 centre) {
    for (const Handle<RectTransform>& part : baseParts)
        if (RectTransform* r = part.Get()) r->anchoredPosition = centre;
    if (RectTransform* k = knob.Get()) {
        // The knob follows the limited value, not the finger, so it stays within range of the
        // centre.
        k->anchoredPosition = centre + value * range;
        const float s = 1.0f + 0.08f * value.Magnitude();
        k->transform().SetLocalScale({s, s, s});
    }
}
