#pragma once
#include "Runtime/Screens/SettingsRow.h"

/// An ON/OFF row: one picture that flips the field when clicked.
class SettingsMenu::ToggleRow : public SettingsMenu::Row {
public:
    ToggleRow(std::string field, std::function<void()> changed, std::function<bool()> get,
              std::function<void(bool)> set);

    void Bind(UiImage* img, ::Button* button);
    void Refresh() override;
    void Click();
    ::Button* Control() const { return button.Get(); }

private:
    Handle<UiImage> img;
    Handle<::Button> button;
    std::function<bool()> get;
    std::function<void(bool)> set;
};
