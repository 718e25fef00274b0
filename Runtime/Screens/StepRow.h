#pragma once
#include "Runtime/Screens/SettingsRow.h"

#include <vector>

/// A row that cycles through named values with a left and a right button, wrapping at both ends.
class SettingsMenu::StepRow : public SettingsMenu::Row {
public:
    StepRow(std::string field, std::function<void()> changed, std::vector<std::string> sprites,
            std::vector<std::string> words, std::function<int()> get, std::function<void(int)> set);

    void Bind(UiImage* word, ::Button* left, ::Button* right);
    void Refresh() override;
    /// One value on (right) or back (left), wrapping.
    void Step(bool right);
    ::Button* Left() const { return left.Get(); }
    ::Button* Right() const { return right.Get(); }

private:
    /// The getter's index, kept inside the list.
    int Index() const;

    Handle<UiImage> word;
    Handle<::Button> left, right;
    std::vector<std::string> sprites, words;
    std::function<int()> get;
    std::function<void(int)> set;
};
