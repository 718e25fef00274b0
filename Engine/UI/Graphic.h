#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Render/Color.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/UI/UiRect.h"

#include <vector>

class RectTransform;
class Texture;

/// Something a canvas draws in its node's rectangle. Its triangles are made in the node's own units and
/// carry white; the renderer maps them to the screen and multiplies colour, tint and the groups' alpha.
class Graphic : public Component {
public:
    Color color = Color::White();
    /// Pointers can hit it (whatever its alpha).
    bool raycastTarget = true;

    /// A selectable's transition colour; multiplies color when drawn, leaving color itself alone.
    Color Tint() const { return tint; }
    void SetTint(Color c) { tint = c; }
    RectTransform* Rect() const;

    /// The texture the triangles sample; nullptr: plain colour.
    virtual const Texture* MainTexture() const { return nullptr; }
    /// Appends triangles (three vertices each) for a rectangle in local units; pixelsPerUnit is how many
    /// screen pixels one unit covers (text picks its glyph size by it).
    virtual void Populate(const UiRect& rect, float pixelsPerUnit, std::vector<ScreenVertex>& out) = 0;

protected:
    /// Two triangles: positions from r, texture coordinates from uvMin (bottom-left) to uvMax (top-right).
    static void AddQuad(std::vector<ScreenVertex>& out, const UiRect& r, Vector2 uvMin, Vector2 uvMax);

private:
    Color tint = Color::White();
};
