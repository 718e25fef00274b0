#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector2.h"

/// Scales a canvas with the screen: a reference resolution and a blend of matching its width (0) or its
/// height (1), on a logarithmic scale so that the blend is fair to both.
class CanvasScaler : public Component {
public:
    Vector2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.0f;

    /// Screen pixels per canvas unit on a screen of the given pixels; sizes below 1 count as 1.
    float ScaleFactor(int width, int height) const;
};
