#pragma once
#include "Runtime/Screens/SettingsRow.h"

class DigitText;
class Slider;

/// A slider row: the value in small digits, or the OFF picture when the format says "OFF".
class SettingsMenu::SliderRow : public SettingsMenu::Row {
public:
    SliderRow(std::string field, std::function<void()> changed, std::function<float()> get,
              std::function<void(float)> set, std::function<std::string(float)> format);

    /// Wires the row to its parts and the slider's change event to the setter.
    void Bind(::Slider* slider, DigitText* value, UiImage* off);
    void Refresh() override;
    ::Slider* Control() const { return slider.Get(); }
    UiImage* OffPicture() const { return off.Get(); }
    DigitText* Digits() const { return value.Get(); }

private:
    void Moved(float v);

    Handle<::Slider> slider;
    Handle<DigitText> value;
    Handle<UiImage> off;
    std::function<float()> get;
    std::function<void(float)> set;
    std::function<std::string(float)> format;
};
