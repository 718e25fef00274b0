/*
 * Turns press, interactable and enabled state into a look on the target graphic. Presses and
 * releases change a flag and end in ShowState, which works out the look afresh. Update calls it
 * again, so a change in a canvas group above shows without any event.
 */
#include "Engine/UI/Selectable.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/UiImage.h"

void Selectable::SetInteractable(bool on) {
    interactable = on;
    ShowState();
}

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && g->Enabled() && !g->interactable)
            return false;
    return true;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed = true;
    ShowState();
}

// Clears the flag even if the control was made non-interactable during the press, so it cannot
// stay stuck down.
void Selectable::OnPointerUp(PointerEventData&) {
    pressed = false;
    ShowState();
}

void Selectable::OnEnable() {
    ShowState();
}

void Selectable::OnDisable() {
    pressed = false;
    ShowState();
}

void Selectable::Update() {
    ShowState();
}

void Selectable::ShowState() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    const bool live = IsActiveAndEnabled();
    const bool on = IsInteractable();
    const bool down = live && on && pressed;
    g->SetTint(transition != Transition::ColorTint ? Color::White()
               : !on                               ? colors.disabled
               : down                              ? colors.pressed
                                                   : colors.normal);
    // Writing nullptr when not pressed takes the pressed sprite off again, also after the
    // transition changes.
    if (auto* img = dynamic_cast<UiImage*>(g))
        img->overrideSprite = transition == Transition::SpriteSwap && down ? pressedSprite : nullptr;
}
