/*
 * Flips a boolean setting on a click by storing the opposite of what the getter returns, then
 * redraws from the getter, so a value the setter refused is not shown.
 */
#include "Runtime/Screens/ToggleRow.h"

#include "Engine/UI/Button.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Screens/UiKit.h"

SettingsMenu::ToggleRow::ToggleRow(std::string field, std::function<void()> changed, std::function<bool()> get,
                                   std::function<void(bool)> set)
    : Row(std::move(field), std::move(changed)), get(std::move(get)), set(std::move(set)) {}

void SettingsMenu::ToggleRow::Bind(UiImage* picture, ::Button* b) {
    img = picture;
    button = b;
    b->AddListener([this] { Click(); });
}

void SettingsMenu::ToggleRow::Click() {
    set(!get());
    Commit();
}

void SettingsMenu::ToggleRow::Refresh() {
    const bool v = get();
    shown = v ? "ON" : "OFF";
    // The shown text doubles as the placeholder, so the row still reads ON or OFF without its art.
    if (UiImage* i = img.Get()) UiKit::SetSprite(*i, v ? "toggle_on" : "toggle_off", true, shown);
}
