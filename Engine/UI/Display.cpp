/*
 * Holds the screen size and insets as static state and works out the safe area on request.
 */
#include "Engine/UI/Display.h"

#include <algorithm>

void Display::SetSize(int widthPx, int heightPx) {
    width = std::max(0, widthPx);
    height = std::max(0, heightPx);
}

UiRect Display::SafeArea() {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Insets are limited here rather than when set, so they follow a later resize. Width 100 with
    // insets 60 and 50 leaves 0, not -10.
    const float left = std::clamp(insetLeft, 0.0f, w), bottom = std::clamp(insetBottom, 0.0f, h);
    return {left, bottom, std::max(0.0f, w - left - std::max(0.0f, insetRight)),
            std::max(0.0f, h - bottom - std::max(0.0f, insetTop))};
}

void Display::SetSafeAreaInsets(float left, float bottom, float right, float top) {
    insetLeft = left;
    insetBottom = bottom;
    insetRight = right;
    insetTop = top;
}

void Display::Reset() {
    width = 1280;
    height = 720;
    SetSafeAreaInsets(0, 0, 0, 0);
}
