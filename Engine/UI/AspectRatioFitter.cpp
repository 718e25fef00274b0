/*
 * Covers the parent by keeping one side and growing the other.
 */
#include "Engine/UI/AspectRatioFitter.h"

void AspectRatioFitter::Drive(Vector2 parentSize, Vector2& anchorMin, Vector2& anchorMax,
                              Vector2& anchoredPosition, Vector2& sizeDelta) const {
    // The outputs stay untouched here; the negated test also catches NaN.
    if (mode != Mode::EnvelopeParent || !(aspectRatio > 0.0f)) return;
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {};
    Vector2 size = parentSize;
    if (parentSize.y > 0.0f && parentSize.x / parentSize.y < aspectRatio)
        size.x = parentSize.y * aspectRatio;
    else
        size.y = parentSize.x / aspectRatio;
    // With stretched anchors the size is relative to the parent: aspect 2 in 1000x1000 gives
    // (1000, 0).
    sizeDelta = size - parentSize;
}
