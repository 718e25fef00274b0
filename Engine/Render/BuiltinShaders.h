#pragma once
#include "Engine/Render/Shader.h"

#include <vector>

/// The shaders every build has. Frame uniforms each program may use: u_ViewProj, u_CameraPos, u_LightDir
/// (the way the light travels, world space), u_LightColor, u_AmbientSky, u_AmbientGround, u_FogColor (alpha
/// 0 = no fog), u_FogRange (start, end in metres); per draw u_Model unless INSTANCING.
struct BuiltinShaders {
    static std::vector<ShaderSource> Sources();
    /// The vertex stage shared by the built-in shaders; content shaders may reuse it.
    static const char* StandardVertex();
};
