/*
 * Looks up a graphic's rectangle on its own object and builds the quads that graphics append to a
 * vertex list.
 */
#include "Engine/UI/Graphic.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/RectTransform.h"

RectTransform* Graphic::Rect() const {
    return gameObject().GetComponent<RectTransform>();
}

void Graphic::AddQuad(std::vector<ScreenVertex>& out, const UiRect& r, Vector2 uvMin, Vector2 uvMax) {
    if (r.width <= 0.0f || r.height <= 0.0f) return;
    const ScreenVertex a{{r.x, r.y}, {uvMin.x, uvMin.y}, Color::White()};
    const ScreenVertex b{{r.x + r.width, r.y}, {uvMax.x, uvMin.y}, Color::White()};
    const ScreenVertex c{{r.x + r.width, r.y + r.height}, {uvMax.x, uvMax.y}, Color::White()};
    const ScreenVertex d{{r.x, r.y + r.height}, {uvMin.x, uvMax.y}, Color::White()};
    // Both triangles start at a and share the edge to c, so each quad adds six vertices.
    out.insert(out.end(), {a, b, c, a, c, d});
}
