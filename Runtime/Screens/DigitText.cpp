/*
 * Shows a short string as a centred row of sprites, one per character, and switches to a plain
 * text when it is too long or a sprite is missing. Set looks up all sprites before it touches the
 * row, so a number is never shown half in pictures. Images and text are created on first need,
 * then reused and hidden in turn.
 */
#include "Runtime/Screens/DigitText.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/UiImage.h"
#include "Engine/UI/UiSkin.h"
#include "Runtime/Screens/UiKit.h"

#include <cmath>

namespace {
constexpr Color FallbackColor{0.95f, 0.96f, 1.0f, 1.0f};
// Gives Value something lasting to refer to before the first Set.
const std::string Empty;
} // namespace

DigitText* DigitText::Make(const std::string& name, Transform& parent, Vector2 anchor, Vector2 pos,
                           const std::string& style, float height) {
    RectTransform* r = UiKit::Rect(name, parent, anchor, pos, {4.0f * height, height});
    auto* d = r->gameObject().AddComponent<DigitText>();
    d->style = style;
    d->height = height;
    return d;
}

// Characters with a word here are looked up by it: '%' becomes style + "_percent", while '7' stays
// style + "_7".
std::string DigitText::Name(char c) {
    switch (c) {
    case '%':
        return "percent";
    case '+':
        return "plus";
    case '-':
        return "minus";
    case '.':
        return "dot";
    case ':':
        return "colon";
    default:
        return std::string(1, c);
    }
}

const std::string& DigitText::Value() const {
    return value ? *value : Empty;
}

Text* DigitText::Fallback() const {
    return fallback.Get();
}

void DigitText::Set(const std::string& v) {
    // The value is empty before the first call, so even a first "" goes through. Repeating a value
    // costs only this comparison.
    if (value && *value == v) return;
    value = v;
    if (v.size() > MaxDigits) {
        ShowFallback(v);
        return;
    }
    std::vector<std::shared_ptr<const Sprite>> sprites;
    sprites.reserve(v.size());
    for (char c : v) {
        auto s = UiSkin::Get(style + "_" + Name(c));
        if (!s) {
            ShowFallback(v);
            return;
        }
        sprites.push_back(std::move(s));
    }
    if (Text* t = fallback.Get()) t->gameObject().SetActive(false);
    // A sprite without height counts as no width rather than an endless one.
    std::vector<float> widths;
    float total = 0.0f;
    for (const auto& s : sprites) {
        const float w = s->height > 0 ? height * static_cast<float>(s->width) / static_cast<float>(s->height) : 0.0f;
        widths.push_back(w);
        total += w + spacing;
    }
    // The total includes one spacing too many, removed here. Two sprites 20 wide with spacing 4
    // total 48, so the row starts at -22 and the centres land at -12 and 12.
    float x = -(total - spacing) / 2.0f;
    for (size_t i = 0; i < sprites.size(); ++i) {
        // Adds an image when the pool is too short, or replaces one that has been destroyed in its
        // place.
        if (i == pool.size() || !pool[i]) {
            RectTransform* r = UiKit::Rect("digit", transform(), UiKit::Center, {}, {});
            auto* img = r->gameObject().AddComponent<UiImage>();
            img->raycastTarget = false;
            if (i == pool.size())
                pool.emplace_back(img);
            else
                pool[i] = img;
        }
        UiImage* img = pool[i].Get();
        img->gameObject().SetActive(true);
        img->sprite = sprites[i];
        RectTransform* r = img->Rect();
        r->sizeDelta = {widths[i], height};
        r->anchoredPosition = {x + widths[i] / 2.0f, 0.0f};
        x += widths[i] + spacing;
    }
    // Going from "100" to "99" hides the third image and keeps it for later.
    for (size_t i = sprites.size(); i < pool.size(); ++i)
        if (UiImage* img = pool[i].Get()) img->gameObject().SetActive(false);
}

void DigitText::ShowFallback(const std::string& v) {
    for (const Handle<UiImage>& h : pool)
        if (UiImage* img = h.Get()) img->gameObject().SetActive(false);
    // Empty on first use or once the text object is gone; either way a new one is built.
    Text* t = fallback.Get();
    if (!t) {
        RectTransform* r = UiKit::Fill(UiKit::Rect("placeholder", transform(), UiKit::Center, {}, {}));
        t = r->gameObject().AddComponent<Text>();
        t->font = UiKit::Font();
        t->fontStyle = Text::Style::BoldItalic;
        // Halves go to even, as the default rounding mode does.
        t->fontSize = static_cast<int>(std::nearbyint(height * 0.8f));
        t->color = FallbackColor;
        t->horizontalOverflow = Text::Overflow::Overflow;
        t->raycastTarget = false;
        fallback = t;
    }
    t->gameObject().SetActive(true);
    t->text = v;
}
