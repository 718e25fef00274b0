#pragma once
#include "Engine/Render/RenderDevice.h"

#include <memory>
#include <string>

/// The OpenGL 3.3 core device. Needs a current context (see Window); error says why when none can be made.
std::unique_ptr<RenderDevice> CreateGLDevice(std::string& error);
