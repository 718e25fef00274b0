#pragma once
#include "Engine/Core/Component.h"

/// Base of everything that draws.
class Renderer : public Component {};
