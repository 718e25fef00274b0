#include "Engine/UI/Button.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/HookCall.h"

void Button::InvokeClick() {
    // A copy: a listener may add listeners or destroy the button.
    const std::vector<Listener> list = onClick;
    for (const Listener& l : list)
        if (l) Guarded(l, "Click of {}", gameObject().Name());
}

void Button::OnPointerClick(PointerEventData&) {
    if (IsActiveAndEnabled() && IsInteractable()) InvokeClick();
}
