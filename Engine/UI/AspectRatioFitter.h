#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector2.h"

class RectTransform;

/// Drives its rect to cover the parent's rectangle at a fixed aspect (width / height), centred, so that a
/// picture is cropped rather than letter-boxed.
class AspectRatioFitter : public Component {
public:
    enum class Mode { None, EnvelopeParent };
    Mode mode = Mode::EnvelopeParent;
    float aspectRatio = 1.0f;

    /// The anchors, position and size the rect gets under a parent of the given size (canvas units).
    void Drive(Vector2 parentSize, Vector2& anchorMin, Vector2& anchorMax, Vector2& anchoredPosition,
               Vector2& sizeDelta) const;
};
