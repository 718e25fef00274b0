#pragma once
#include "Engine/UI/Graphic.h"
#include "Engine/UI/Sprite.h"

#include <memory>

/// A sprite (or plain colour) in its rectangle: simple (stretched, or fitted inside at the sprite's aspect),
/// nine-sliced by the sprite's border, or filled part-way, horizontally from the left or radially from the
/// top, clockwise. Named apart from the pixel Image of the renderer.
class UiImage : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Radial360 };

    std::shared_ptr<const Sprite> sprite;
    /// Shown instead of sprite while set (a button's pressed look).
    std::shared_ptr<const Sprite> overrideSprite;
    Type type = Type::Simple;
    /// Simple and filled: fit inside the rectangle at the sprite's aspect, placed by the pivot.
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// 0..1
    float fillAmount = 1.0f;

    const Sprite* ActiveSprite() const { return overrideSprite ? overrideSprite.get() : sprite.get(); }
    const Texture* MainTexture() const override;
    void Populate(const UiRect& rect, float pixelsPerUnit, std::vector<ScreenVertex>& out) override;

private:
    UiRect Fitted(const UiRect& rect, const Sprite& s) const;
    void PopulateSliced(const UiRect& rect, const Sprite& s, std::vector<ScreenVertex>& out) const;
    void PopulateRadial(const UiRect& rect, Vector2 uvMin, Vector2 uvMax, std::vector<ScreenVertex>& out) const;
};
