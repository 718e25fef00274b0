#pragma once
#include "Engine/Core/Component.h"

/// Settings for a whole subtree: its alpha multiplies every graphic below; with blocksRaycasts off the
/// subtree takes no pointer; with interactable off no selectable below reacts.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    bool interactable = true;
};
