/*
 * Ties a slider to one setting: a move runs the setter, then a refresh reads the value back
 * through the getter, so the handle and text show what was stored, not what was dragged.
 */
#include "Runtime/Screens/SliderRow.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/Slider.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Screens/DigitText.h"

SettingsMenu::SliderRow::SliderRow(std::string field, std::function<void()> changed, std::function<float()> get,
                                   std::function<void(float)> set, std::function<std::string(float)> format)
    : Row(std::move(field), std::move(changed)), get(std::move(get)), set(std::move(set)), format(std::move(format)) {}

void SettingsMenu::SliderRow::Bind(::Slider* s, DigitText* digits, UiImage* offPicture) {
    slider = s;
    value = digits;
    off = offPicture;
    // The listener captures this row by raw pointer, so the row must outlive the slider's events.
    s->AddListener([this](float v) { Moved(v); });
}

void SettingsMenu::SliderRow::Moved(float v) {
    set(v);
    Commit();
}

void SettingsMenu::SliderRow::Refresh() {
    const float v = get();
    // A notifying write here could re-enter Moved, whose commit refreshes again.
    if (::Slider* s = slider.Get()) s->SetValueWithoutNotify(v);
    shown = format(v);
    // The formatted text, not the number, chooses between picture and digits.
    const bool isOff = shown == "OFF";
    if (UiImage* o = off.Get()) o->gameObject().SetActive(isOff);
    if (DigitText* d = value.Get()) {
        d->gameObject().SetActive(!isOff);
        if (!isOff) d->Set(shown);
    }
}
