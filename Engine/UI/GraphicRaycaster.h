#pragma once
#include "Engine/Core/Component.h"

/// On a canvas: its graphics can be hit by pointers. A canvas without one (or with it disabled) is never
/// hit.
class GraphicRaycaster : public Component {};
