/*
 * Works out where a UI node lies on the screen by climbing its parents, at most to a canvas, then
 * laying out each node under its parent on the way down. Nothing is cached, so each query repeats
 * the climb and sees the latest anchors and scales. Fitters may rewrite a node's layout fields on
 * that way down.
 */
#include "Engine/UI/RectTransform.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/AspectRatioFitter.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Display.h"

Vector2 UiPlacement::ToLocal(Vector2 screen) const {
    // A scale of zero has no inverse, so that axis answers 0 instead of dividing.
    return {scale.x != 0.0f ? (screen.x - offset.x) / scale.x : 0.0f,
            scale.y != 0.0f ? (screen.y - offset.y) / scale.y : 0.0f};
}

UiRect UiPlacement::ScreenRect() const {
    const Vector2 a = ToScreen(rect.Min()), b = ToScreen(rect.Max());
    // A negative scale swaps the corners, so they are sorted to keep the size from going negative.
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

UiPlacement RectTransform::PlaceUnder(const UiPlacement& parent) {
    // Runs before the anchors are read, since an enabled fitter may change them.
    if (auto* fitter = gameObject().GetComponent<AspectRatioFitter>(); fitter && fitter->Enabled())
        fitter->Drive(parent.rect.Size(), anchorMin, anchorMax, anchoredPosition, sizeDelta);
    const UiRect& p = parent.rect;
    const Vector2 aMin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    const Vector2 aMax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    // Anchors 0 to 1 in a parent 200 wide with sizeDelta -20 give a width of 180; a centred pivot
    // then puts x from -90 to 90.
    const Vector2 size = aMax - aMin + sizeDelta;
    const Vector2 at{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                     aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
    const Vector3 s = transform().LocalScale();
    UiPlacement out;
    out.offset = parent.ToScreen(at);
    out.scale = {parent.scale.x * s.x, parent.scale.y * s.y};
    out.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return out;
}

RectTransform* RectTransform::ParentRect() const {
    const Transform* p = transform().Parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::GetCanvas() const {
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

UiPlacement RectTransform::Placement(int width, int height) const {
    // Layout writes driven values (fitters), so the const query lays out through a mutable self.
    auto* self = const_cast<RectTransform*>(this);
    // A canvas ends the climb, even when nested: its own placement is used and its anchors are not
    // read here.
    if (Canvas* c = gameObject().GetComponent<Canvas>()) return c->RootPlacement(width, height);
    if (RectTransform* parent = ParentRect()) return self->PlaceUnder(parent->Placement(width, height));
    return self->PlaceUnder(UiPlacement{});
}

UiPlacement RectTransform::Placement() const {
    return Placement(Display::Width(), Display::Height());
}

UiRect RectTransform::Rect() const {
    return Placement().rect;
}
