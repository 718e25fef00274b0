#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Handle.h"
#include "Engine/UI/PointerHandlers.h"

#include <memory>

class UiImage;
struct Sprite;

/// On a skinned touch button: shows the pressed art while a pointer holds the button, the normal art
/// after the release and whenever the button goes away (so no button is left looking held).
class PressSwap : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    /// the button's art picture
    Handle<UiImage> image;
    std::shared_ptr<const Sprite> normal;
    std::shared_ptr<const Sprite> pressed;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDisable() override;
    /// The normal art, as after a release.
    void ShowNormal();
};
