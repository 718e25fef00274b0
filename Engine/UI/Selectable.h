#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/Render/Color.h"
#include "Engine/UI/PointerHandlers.h"
#include "Engine/UI/Sprite.h"

#include <memory>

class Graphic;

/// A control a pointer can press: it shows its state on its target graphic, by a colour tint (drawn over
/// the graphic's own colour) or by swapping in a pressed sprite, and reacts only while interactable, with
/// every canvas group above it interactable too.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    struct Colors {
        Color normal = Color::White();
        Color pressed{0.784f, 0.784f, 0.784f, 1.0f};
        Color disabled{0.784f, 0.784f, 0.784f, 0.502f};
    };

    Transition transition = Transition::ColorTint;
    Colors colors;
    /// Sprite swap: shown while pressed (none keeps the normal sprite).
    std::shared_ptr<const Sprite> pressedSprite;
    Handle<Graphic> targetGraphic;
    /// Keyboard and gamepad moves between controls; the game keeps it off and nothing reads it yet.
    bool navigation = true;

    bool Interactable() const { return interactable; }
    void SetInteractable(bool on);
    /// Interactable, and no canvas group above says otherwise.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    /// Follows canvas groups that change under it.
    void Update() override;

protected:
    void ShowState();

private:
    bool interactable = true;
    bool pressed = false;
};
