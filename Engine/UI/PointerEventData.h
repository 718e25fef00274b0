#pragma once
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"

class GameObject;

/// One pointer's state as the event system hands it to handlers. Positions are screen pixels from the
/// bottom-left corner, y up.
struct PointerEventData {
    /// -1 the mouse, 0.. the fingers
    int pointerId = -1;
    Vector2 position;
    Vector2 pressPosition;
    /// movement since the pointer's previous event (pixels)
    Vector2 delta;
    /// The topmost UI object under the pointer at this event; null when none.
    Handle<GameObject> hit;
    /// The object that took the press (its pointer-down or click handler), and the one that takes drags.
    Handle<GameObject> pointerPress;
    Handle<GameObject> pointerDrag;
    /// A drag starts only after the pointer has moved this far from the press; a handler of initialize
    /// potential drag may switch it off so that the first movement drags.
    bool useDragThreshold = true;
    bool dragging = false;
    /// Still a candidate for a click on release.
    bool eligibleForClick = false;
    bool pressed = false;
};
