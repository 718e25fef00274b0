#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/Vector2.h"

#include <optional>
#include <string>
#include <vector>

class Text;
class Transform;
class UiImage;

/// A number drawn with the skin's digit sprites (style + "_" + character: big_7, small_percent), centred
/// on the component, one pooled picture per character. A string with any character the skin cannot draw
/// shows whole as plain text instead, never half sprites and half text.
class DigitText : public Component {
public:
    /// Longer strings show as plain text, so that the pool stays small whatever a peer sends.
    static constexpr size_t MaxDigits = 16;

    /// sprite name prefix: "big" or "small"
    std::string style = "big";
    /// digit height (canvas units)
    float height = 58.0f;
    /// gap between neighbouring digits (canvas units; negative overlaps)
    float spacing = -2.0f;

    /// A rect of (4 x height, height) with a DigitText of that style and height.
    static DigitText* Make(const std::string& name, Transform& parent, Vector2 anchor, Vector2 pos,
                           const std::string& style, float height);
    /// Sprite name tail for a character: named for % + - . :, the character itself otherwise.
    static std::string Name(char c);

    void Set(const std::string& v);
    /// The string last set; "" before the first.
    const std::string& Value() const;
    void ShowFallback(const std::string& v);

    /// Pooled pictures and the fallback text (probes).
    const std::vector<Handle<UiImage>>& Pool() const { return pool; }
    Text* Fallback() const;

private:
    std::optional<std::string> value;
    std::vector<Handle<UiImage>> pool;
    Handle<Text> fallback;
};
