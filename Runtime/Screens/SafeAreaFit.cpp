/*
 * Turns the display's safe area into anchor fractions, and does so again when the area or the
 * screen size changes.
 */
#include "Runtime/Screens/SafeAreaFit.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/Display.h"
#include "Engine/UI/RectTransform.h"

#include <algorithm>

void SafeAreaFit::Fit() {
    // Stored before the early return, so a missing rect does not cause a retry every frame.
    applied = Display::SafeArea();
    screenWidth = Display::Width();
    screenHeight = Display::Height();
    auto* r = gameObject().GetComponent<RectTransform>();
    if (!r) return;
    const float w = static_cast<float>(std::max(1, screenWidth)), h = static_cast<float>(std::max(1, screenHeight));
    // On a screen 2000 wide, x = 100 and width 1800 give anchors 0.05 and 0.95.
    r->anchorMin = {applied.x / w, applied.y / h};
    r->anchorMax = {(applied.x + applied.width) / w, (applied.y + applied.height) / h};
    r->sizeDelta = {};
    r->anchoredPosition = {};
}

void SafeAreaFit::Update() {
    if (!(Display::SafeArea() == applied) || Display::Width() != screenWidth || Display::Height() != screenHeight)
        Fit();
}
