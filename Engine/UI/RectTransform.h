#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Vector2.h"
#include "Engine/UI/UiRect.h"

class Canvas;

/// Where a screen-space mapping puts a node: screen = offset + scale * local (pixels from the bottom-left,
/// y up); rect is the node's own rectangle in its local units, relative to its pivot.
struct UiPlacement {
    Vector2 offset;
    Vector2 scale{1.0f, 1.0f};
    UiRect rect;

    Vector2 ToScreen(Vector2 local) const { return {offset.x + scale.x * local.x, offset.y + scale.y * local.y}; }
    Vector2 ToLocal(Vector2 screen) const;
    UiRect ScreenRect() const;
};

/// The layout of a UI node inside its parent's rectangle, in canvas units with y up. The anchors are
/// fractions of the parent's rectangle; the size is the anchors' span plus sizeDelta; the pivot sits at the
/// anchors' pivot-weighted point plus anchoredPosition. The object's local scale (x, y) scales the node and
/// its children about the pivot. No rotation.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    /// pivot offset from the anchors' reference point (canvas units)
    Vector2 anchoredPosition;
    /// size beyond the anchors' span (canvas units)
    Vector2 sizeDelta{100.0f, 100.0f};

    /// Both anchors at one point.
    void SetAnchor(Vector2 a) { anchorMin = anchorMax = a; }
    /// The node's rectangle in its own units, relative to its pivot, as laid out on the current display.
    UiRect Rect() const;
    /// Width and height in canvas units.
    Vector2 Size() const { return Rect().Size(); }
    /// The mapping to the screen on a display of width x height pixels (the current one when omitted).
    UiPlacement Placement() const;
    UiPlacement Placement(int width, int height) const;
    /// The canvas this node belongs to (nearest above it, itself included), or nullptr.
    Canvas* GetCanvas() const;
    /// The parent's rect transform, or nullptr at a root.
    RectTransform* ParentRect() const;

    /// One layout step: this node under a parent placed at parent (its rect in the parent's units).
    UiPlacement PlaceUnder(const UiPlacement& parent);
};
