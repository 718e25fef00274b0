/*
 * Cycles a stored index through two parallel lists, sprites and words: a press stores the
 * neighbouring index through the setter, then the refresh reads it back and shows that entry.
 */
#include "Runtime/Screens/StepRow.h"

#include "Engine/UI/Button.h"
#include "Engine/UI/UiImage.h"
#include "Runtime/Screens/UiKit.h"

SettingsMenu::StepRow::StepRow(std::string field, std::function<void()> changed, std::vector<std::string> sprites,
                               std::vector<std::string> words, std::function<int()> get, std::function<void(int)> set)
    : Row(std::move(field), std::move(changed)), sprites(std::move(sprites)), words(std::move(words)),
      get(std::move(get)), set(std::move(set)) {}

void SettingsMenu::StepRow::Bind(UiImage* w, ::Button* l, ::Button* r) {
    word = w;
    left = l;
    right = r;
    l->AddListener([this] { Step(false); });
    r->AddListener([this] { Step(true); });
}

int SettingsMenu::StepRow::Index() const {
    const int n = static_cast<int>(words.size());
    const int i = get();
    // An index outside the list counts as 0: with 3 words, a stored 7 shows the first and a right
    // step stores 1.
    return i >= 0 && i < n ? i : 0;
}

// Left adds n - 1 instead of subtracting 1, which keeps the modulo's operand non-negative: with 3
// values, index 0 goes to 2.
void SettingsMenu::StepRow::Step(bool toRight) {
    // An empty list has nothing to step to (and a wrap over zero values would divide by zero).
    const int n = static_cast<int>(words.size());
    if (n == 0) return;
    set((Index() + (toRight ? 1 : n - 1)) % n);
    Commit();
}

void SettingsMenu::StepRow::Refresh() {
    if (words.empty()) {
        shown.clear();
        return;
    }
    const int i = Index();
    shown = words[i];
    // The index is bounded by words alone, so sprites needs at least as many entries.
    if (UiImage* w = word.Get()) UiKit::SetSprite(*w, sprites[i], false, words[i]);
}
