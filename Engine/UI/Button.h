#pragma once
#include "Engine/UI/Selectable.h"

#include <functional>
#include <vector>

/// A selectable that runs its click list when a press is released over it.
class Button : public Selectable, public IPointerClickHandler {
public:
    using Listener = std::function<void()>;

    void AddListener(Listener l) { onClick.push_back(std::move(l)); }
    void RemoveAllListeners() { onClick.clear(); }
    size_t ListenerCount() const { return onClick.size(); }
    /// Runs the click list as a tap does, without asking whether the button is interactable (the test
    /// lab presses buttons this way).
    void InvokeClick();

    void OnPointerClick(PointerEventData& e) override;

private:
    std::vector<Listener> onClick;
};
