/*
 * Swaps a button picture's sprite on press and restores the normal one on release or disable.
 */
#include "Runtime/Control/PressSwap.h"

#include "Engine/UI/UiImage.h"

void PressSwap::OnPointerDown(PointerEventData&) {
    if (UiImage* img = image.Get()) img->sprite = pressed;
}

void PressSwap::OnPointerUp(PointerEventData&) {
    ShowNormal();
}

void PressSwap::OnDisable() {
    ShowNormal();
}

void PressSwap::ShowNormal() {
    if (UiImage* img = image.Get()) img->sprite = normal;
}
