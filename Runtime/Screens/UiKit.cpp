/*
 * Builds UI objects in code: canvases, anchored rects, pictures, buttons, headers, cards and a pop
 * animation. Pictures start in Picture, which makes a rect and hands it to SetSprite; that looks
 * the art up in the skin and falls back to a coloured panel with words. Button, Header and Card
 * build on Picture and then override its defaults, so their changes have to follow that call.
 * Placeholder texts share one cached font.
 */
#include "Runtime/Screens/UiKit.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Mathf.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/GraphicRaycaster.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/TrueTypeFont.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Screens/SafeAreaFit.h"

#include <algorithm>

namespace {
/// Made on first use, so that it goes at exit before the texture bookkeeping that its atlas reports to.
std::shared_ptr<::Font>& CachedFont() {
    static std::shared_ptr<::Font> font;
    return font;
}

// The search resumes where the erased text began, so back-to-back repeats go too. An empty search
// text would match forever.
void RemoveAll(std::string& s, std::string_view what) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
}

GameObject* NewObject(const std::string& name, Transform* parent) {
    GameObject* go = parent ? GameObject::Create(name, parent->gameObject().GetScene()) : GameObject::Create(name);
    if (parent) go->transform().SetParent(parent, false);
    return go;
}
} // namespace

std::shared_ptr<::Font> UiKit::Font() {
    std::shared_ptr<::Font>& font = CachedFont();
    // A null result is not remembered as a failure; the next call tries to load again.
    if (!font) font = TrueTypeFont::BuiltIn();
    return font;
}

Canvas* UiKit::MakeCanvas(const std::string& name, int order, Transform* parent) {
    GameObject* go = NewObject(name, parent);
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = order;
    auto* scaler = go->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {1920.0f, 1080.0f};
    scaler->matchWidthOrHeight = 1.0f;
    go->AddComponent<GraphicRaycaster>();
    EventSystem::Ensure();
    return canvas;
}

RectTransform* UiKit::SafeArea(Transform& canvas) {
    RectTransform* r = Rect("SAFE_AREA", canvas, Center, {}, {});
    r->gameObject().AddComponent<SafeAreaFit>();
    return r;
}

RectTransform* UiKit::Rect(const std::string& name, Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* go = NewObject(name, &parent);
    auto* r = go->AddComponent<RectTransform>();
    r->SetAnchor(anchor);
    // With a centred pivot, pos places the middle of the rect, not a corner, relative to the
    // anchor.
    r->pivot = {0.5f, 0.5f};
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
}

// With the anchors at the parent's opposite corners, sizeDelta is added to the parent's size, so
// zero makes the rect match the parent and follow its resizing.
RectTransform* UiKit::Fill(RectTransform* r) {
    r->anchorMin = {0.0f, 0.0f};
    r->anchorMax = {1.0f, 1.0f};
    r->sizeDelta = {};
    r->anchoredPosition = {};
    return r;
}

UiImage* UiKit::Picture(const std::string& sprite, Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size,
                        bool sliced, std::optional<std::string> placeholder) {
    RectTransform* r = Rect(sprite, parent, anchor, pos, size);
    auto* img = r->gameObject().AddComponent<UiImage>();
    // Pictures let pointer hits pass to what lies beneath; Button and Card turn this back on.
    img->raycastTarget = false;
    SetSprite(*img, sprite, sliced, std::move(placeholder));
    return img;
}

// Tries '|'-separated names from left to right and returns the first the skin has. For
// "card_normal|panel_small" the first cut is 11, so a miss leaves "panel_small"; then no bar is
// found, substr takes the whole rest, and another miss gives nullptr.
std::shared_ptr<const Sprite> UiKit::Find(std::string_view names) {
    while (true) {
        const size_t cut = names.find('|');
        if (auto s = UiSkin::Get(names.substr(0, cut))) return s;
        if (cut == std::string_view::npos) return nullptr;
        names.remove_prefix(cut + 1);
    }
}

// Can be called again and again on one image, as row refreshes and Select do: the "placeholder"
// child is found by name and reused, shown when art is missing and hidden when it is found.
void UiKit::SetSprite(UiImage& img, const std::string& sprite, bool sliced, std::optional<std::string> placeholder) {
    std::shared_ptr<const Sprite> found = Find(sprite);
    const std::string firstName = sprite.substr(0, sprite.find('|'));
    Transform* words = img.transform().FindPath("placeholder");
    if (!found) {
        // Button later reads this null sprite as the sign that its style art is missing.
        img.sprite = nullptr;
        img.type = UiImage::Type::Simple;
        img.color = PlaceholderPanel;
        Text* text = words ? words->gameObject().GetComponent<Text>() : nullptr;
        if (!text) {
            RectTransform* r = Fill(Rect("placeholder", img.transform(), Center, {}, {}));
            text = r->gameObject().AddComponent<Text>();
            text->font = Font();
            text->fontStyle = Text::Style::BoldItalic;
            text->color = PlaceholderWords;
            text->raycastTarget = false;
            text->bestFit = true;
            text->minSize = 8;
            text->maxSize = 64;
        }
        text->gameObject().SetActive(true);
        // Without given words, the text comes from the first name in the list, even if later names
        // were tried.
        text->text = placeholder ? *placeholder : Word(firstName);
        return;
    }
    img.sprite = std::move(found);
    // Clears the tint an earlier placeholder pass may have left. Callers wanting their own colour
    // must set it after this call.
    img.color = Color::White();
    // Slicing needs a border; art without one is drawn simple and, when slicing was asked for,
    // still stretches to the rect.
    img.type = sliced && img.sprite->HasBorder() ? UiImage::Type::Sliced : UiImage::Type::Simple;
    img.preserveAspect = !sliced;
    if (words) words->gameObject().SetActive(false);
}

std::string UiKit::Word(std::string_view sprite) {
    std::string s(sprite);
    // This has to go before "label_": the other order would turn "label_set_audio" into "SET
    // AUDIO" instead of "AUDIO".
    RemoveAll(s, "label_set_");
    for (std::string_view part : {"label_", "banner_", "hud_", "_normal"})
        RemoveAll(s, part);
    for (char& c : s)
        if (c == '_') c = ' ';
    return Upper(std::move(s));
}

// Changes ASCII letters only and leaves other bytes, such as those of UTF-8 characters, as they
// are.
std::string UiKit::Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

::Button* UiKit::Button(const std::string& style, std::optional<std::string> label, Transform& parent, Vector2 anchor,
                        Vector2 pos, Vector2 size, std::function<void()> onClick) {
    // If the style art is missing, the button's own placeholder carries the label's words; without
    // a label the words come from the sprite name, so "round" gives "BUTTON ROUND".
    UiImage* img = Picture("button_" + style + "_normal", parent, anchor, pos, size, true,
                           label ? std::optional<std::string>(Word(*label)) : std::nullopt);
    GameObject& go = img->gameObject();
    go.SetName("BTN " + (label ? *label : style));
    img->raycastTarget = true;
    auto* button = go.AddComponent<::Button>();
    button->navigation = false;
    button->targetGraphic = img;
    if (auto pressed = UiSkin::Get("button_" + style + "_pressed")) {
        button->transition = Selectable::Transition::SpriteSwap;
        button->pressedSprite = std::move(pressed);
    }
    if (onClick) button->AddListener(std::move(onClick));
    if (!label) return button;
    if (auto art = UiSkin::Get(*label)) {
        const Vector2 s = UiSkin::SizeOf(art.get());
        // Shrinks the label art to fit 78% of the width and 62% of the height, keeping its
        // proportions and never enlarging it. A 400 x 80 label on a 396 x 96 button has limits
        // 0.772 and 0.744, so k is 0.744. A zero dimension sets no limit, which avoids dividing by
        // it.
        const float k = std::min({1.0f, s.x > 0 ? 0.78f * size.x / s.x : 1.0f, s.y > 0 ? 0.62f * size.y / s.y : 1.0f});
        Picture(*label, go.transform(), Center, {}, s * k, false, std::nullopt);
    } else if (img->sprite) {
        // Only the label art is missing here, so its words go on a child over the button art. With
        // both missing, the button's placeholder already shows them.
        UiImage* words = Picture(*label, go.transform(), Center, {}, {0.78f * size.x, 0.62f * size.y}, false,
                                 std::nullopt);
        // Hides the child's placeholder panel but not its text, which has a colour of its own.
        words->color = Color::Clear();
    }
    return button;
}

::Button* UiKit::Header(Transform& safe, const std::string& title, Vector2 titleSize, std::function<void()> back) {
    UiImage* bar = Picture("header_bar", safe, TopCenter, {0.0f, -82.0f}, {1892.0f, 136.0f}, true, " ");
    RectTransform* r = bar->Rect();
    // Stretches the bar with its parent, 28 units narrower: 1892 at a width of 1920, and 14 units
    // free on each side at other widths.
    r->anchorMin = {0.0f, 1.0f};
    r->anchorMax = {1.0f, 1.0f};
    r->sizeDelta = {-28.0f, 136.0f};
    Picture(title, bar->transform(), Center, {}, titleSize, false, std::nullopt);
    ::Button* button = Button("round", std::nullopt, safe, TopLeft, {88.0f, -80.0f}, {76.0f, 76.0f}, std::move(back));
    button->gameObject().SetName("BTN BACK");
    if (UiSkin::Get("icon_back_white"))
        Picture("icon_back_white", button->transform(), Center, {}, {44.0f, 44.0f}, false, std::nullopt);
    else if (auto* img = button->gameObject().GetComponent<UiImage>())
        SetSprite(*img, "button_round_normal", false, "<");
    return button;
}

UiImage* UiKit::Card(Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size, std::function<void()> click) {
    // The single space keeps a card without art from showing its sprite name as words.
    UiImage* img = Picture("card_normal|panel_small", parent, anchor, pos, size, true, " ");
    img->raycastTarget = true;
    auto* button = img->gameObject().AddComponent<::Button>();
    button->transition = Selectable::Transition::None;
    button->navigation = false;
    button->targetGraphic = img;
    if (click) button->AddListener(std::move(click));
    return img;
}

void UiKit::Select(UiImage& card, bool on) {
    SetSprite(card, on ? "card_selected|tab_selected" : "card_normal|panel_small", true, " ");
    // Without art both states would get the same placeholder colour, so the tint marks the
    // selected card. It must follow SetSprite, which sets the colour itself.
    if (!UiSkin::Get("card_selected") && !UiSkin::Get("tab_selected")) card.color = on ? SelectedCard : PlaceholderPanel;
}

UiImage* UiKit::Veil(Transform& parent, float alpha) {
    RectTransform* r = Fill(Rect("veil", parent, Center, {}, {}));
    auto* img = r->gameObject().AddComponent<UiImage>();
    img->color = VeilColor.WithAlpha(alpha);
    // The veil takes pointer hits that would otherwise reach what lies behind it.
    img->raycastTarget = true;
    return img;
}

// Grows from 0.5 to 1.12 by t = 0.12, then settles to 1 by t = 0.2; the pieces meet at 1.12, so
// there is no jump. At 0.06 the scale is 0.81, at 0.16 it is 1.06.
float UiKit::PopScale(float t) {
    if (t < 0.12f) return 0.5f + 0.62f * Mathf::Clamp01(t / 0.12f);
    if (t < 0.2f) return 1.12f - 0.12f * Mathf::Clamp01((t - 0.12f) / 0.08f);
    return 1.0f;
}

// Takes the lower of a fade-in over 0.08 and a fade-out that reaches 0 at length. With length 1
// and fadeOut 0.25, t = 0.04 gives 0.5 and t = 0.9 gives 0.4. A fadeOut of zero or less cuts off
// at length instead of dividing by it.
float UiKit::PopAlpha(float t, float length, float fadeOut) {
    const float out = fadeOut > 0.0f ? (length - t) / fadeOut : (t < length ? 1.0f : 0.0f);
    return Mathf::Clamp01(std::min(t / 0.08f, out));
}

// Keeps no state, so the caller advances t and calls again; either pointer may be null. Past
// length the alpha stays 0, but the object remains active.
void UiKit::Pop(RectTransform* r, CanvasGroup* g, float t, float length, float fadeOut) {
    const float s = PopScale(t);
    if (r) r->transform().SetLocalScale({s, s, s});
    if (g) g->alpha = PopAlpha(t, length, fadeOut);
}
