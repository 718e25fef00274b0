#pragma once
#include "Engine/Core/Component.h"
#include "Engine/UI/UiRect.h"

/// Keeps its rect on the display's safe area: anchors at the safe area's corners as fractions of the
/// screen, no offsets. Fits when enabled; after that a fit costs nothing until the display changes.
class SafeAreaFit : public Component {
public:
    void Fit();
    void OnEnable() override { Fit(); }
    void Update() override;

private:
    UiRect applied;
    int screenWidth = -1, screenHeight = -1;
};
