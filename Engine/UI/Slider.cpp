/*
 * Maps a pointer position along a track to a value and moves the fill and handle to match. A press
 * fixes the grab offset, which later drags subtract, so OnPointerDown has to come before OnDrag.
 * Value changes go through Set, which moves the parts before it tells the listeners.
 */
#include "Engine/UI/Slider.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/HookCall.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

float Slider::Value() const {
    // The range may run backwards, and std::clamp needs its lower bound first.
    return std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return std::clamp((Value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValue(float v) {
    Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    // std::clamp lets NaN through, so it is turned away here along with the infinities.
    if (!std::isfinite(v)) return;
    const float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    // Compared before value is overwritten; otherwise no change would ever be seen.
    const bool changed = clamped != Value();
    value = clamped;
    ShowValue();
    if (!changed || !notify) return;
    // A copy, so a listener that adds another cannot invalidate this loop.
    const std::vector<Listener> list = onValueChanged;
    for (const Listener& l : list)
        if (l) Guarded([&] { l(value); }, "Value change of {}", gameObject().Name());
}

void Slider::ShowValue() {
    const float n = NormalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin = {0.0f, 0.0f};
        fill->anchorMax = {n, 1.0f};
    }
    if (RectTransform* handle = handleRect.Get()) {
        handle->anchorMin = {n, 0.0f};
        handle->anchorMax = {n, 1.0f};
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    ShowValue();
}

RectTransform* Slider::Track() const {
    if (RectTransform* h = handleRect.Get())
        if (RectTransform* p = h->ParentRect()) return p;
    if (RectTransform* f = fillRect.Get()) return f->ParentRect();
    return nullptr;
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    // Cleared first so that a jump does not inherit the last grab's offset.
    offset = {};
    RectTransform* handle = handleRect.Get();
    if (handle && handle->Placement().ScreenRect().Contains(e.position)) {
        const UiPlacement h = handle->Placement();
        const Vector2 local = h.ToLocal(e.position);
        offset = local - h.rect.Center();
    } else {
        DragTo(e.position);
    }
}

void Slider::OnDrag(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    DragTo(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

void Slider::DragTo(Vector2 screen) {
    RectTransform* track = Track();
    if (!track) return;
    const UiPlacement t = track->Placement();
    if (t.rect.width <= 0.0f) return;
    const float x = t.ToLocal(screen).x - offset.x;
    const float n = std::clamp((x - t.rect.x) / t.rect.width, 0.0f, 1.0f);
    // On a track from -100, 200 wide, x = 50 gives n = 0.75, so a range of 0 to 10 yields 7.5.
    SetValue(minValue + (maxValue - minValue) * n);
}
