#pragma once
#include "Engine/Core/Vector2.h"
#include "Engine/Render/Color.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Button;
class Canvas;
class CanvasGroup;
class Font;
class RectTransform;
class Transform;
class UiImage;
struct Sprite;

/// Builds every screen's UI in code: canvases, rects, pictures skinned from the UiSkin by sprite name
/// (a dark panel with words where the skin lacks the sprite), buttons, headers, cards and veils. It names
/// what it builds, and other screens find pictures by those names: a picture is named after its whole
/// sprite string, a button "BTN " + its label (or style), placeholder words "placeholder", a veil "veil",
/// a safe area "SAFE_AREA". Sizes and positions are units of the 1920x1080 reference canvas.
class UiKit {
public:
    static constexpr Vector2 Center{0.5f, 0.5f};
    static constexpr Vector2 TopCenter{0.5f, 1.0f};
    static constexpr Vector2 TopLeft{0.0f, 1.0f};

    static constexpr Color PlaceholderPanel{0.04f, 0.06f, 0.12f, 0.6f};
    static constexpr Color PlaceholderWords{0.95f, 0.96f, 1.0f, 0.9f};
    static constexpr Color SelectedCard{0.1f, 0.55f, 0.75f, 0.65f};
    static constexpr Color VeilColor{0.01f, 0.02f, 0.05f, 1.0f};

    /// The built-in UI font, loaded on first use and kept.
    static std::shared_ptr<::Font> Font();

    /// A screen-overlay canvas with the 1920x1080 height-matched scaler and a raycaster, on a new object
    /// (a child of parent, keeping its local placement, when given). Makes the one event system when
    /// none exists.
    static Canvas* MakeCanvas(const std::string& name, int order, Transform* parent = nullptr);
    /// The rect "SAFE_AREA" over the canvas, kept on the display's safe area.
    static RectTransform* SafeArea(Transform& canvas);
    /// A new object with a rect: both anchors at anchor, pivot at the centre.
    static RectTransform* Rect(const std::string& name, Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size);
    /// Stretches r over its parent.
    static RectTransform* Fill(RectTransform* r);
    /// A rect named after the sprite string with an image that takes no pointer, skinned by SetSprite.
    static UiImage* Picture(const std::string& sprite, Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size,
                            bool sliced, std::optional<std::string> placeholder);
    /// Gives an image the skin's sprite (the first found of '|'-separated alternatives), or the placeholder
    /// look: a dark panel with the given words (none: words made from the first name).
    static void SetSprite(UiImage& img, const std::string& sprite, bool sliced, std::optional<std::string> placeholder);
    static std::shared_ptr<const Sprite> Find(std::string_view names);
    /// Placeholder words made from a sprite name (prefixes dropped, blanks for underscores, capitals).
    static std::string Word(std::string_view sprite);
    /// The text with its ASCII letters in capitals (whatever the locale; other bytes kept).
    static std::string Upper(std::string s);
    /// A skinned button of a style ("primary", "round", ...) with an optional label sprite.
    static ::Button* Button(const std::string& style, std::optional<std::string> label, Transform& parent,
                            Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> onClick);
    /// The header bar across the safe area with a title picture and the round back button; returns the button.
    static ::Button* Header(Transform& safe, const std::string& title, Vector2 titleSize, std::function<void()> back);
    /// A clickable card without any press look; returns its image.
    static UiImage* Card(Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> click);
    static void Select(UiImage& card, bool on);
    /// A full-size dimming image that swallows pointers.
    static UiImage* Veil(Transform& parent, float alpha);
    /// A banner's pop-in t seconds into being shown for length seconds: its scale and its group's alpha.
    static void Pop(RectTransform* r, CanvasGroup* g, float t, float length, float fadeOut);
    /// The scale and alpha Pop sets.
    static float PopScale(float t);
    static float PopAlpha(float t, float length, float fadeOut);
};
