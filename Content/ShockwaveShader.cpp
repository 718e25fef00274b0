/*
 * Describes the blast bubble's shader, its fragment source, property defaults and one keyword, and
 * registers it under its public name. Materials find it by that name, so Register has to run
 * before they are made.
 */
#include "Content/ShockwaveShader.h"

#include "Engine/Render/BuiltinShaders.h"
#include "Engine/Render/Shader.h"

namespace {
const char* fragment = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_Color;
in vec2 v_UV;
uniform vec4 _Tint;
uniform float _Fade;
uniform float _Scroll;
uniform vec3 u_CameraPos;
out vec4 o_Color;
void main() {
    vec3 n = normalize(v_Normal);
    vec3 toEye = normalize(u_CameraPos - v_WorldPos);
    float rim = 1.0 - abs(dot(n, toEye));
#ifdef _SHOCK_REFRACT
    rim = pow(rim, 1.5);
#else
    rim = pow(rim, 2.5);
#endif
    float bands = 0.5 + 0.5 * sin((v_UV.y * 12.0 - _Scroll * 6.2831) * 2.0);
    float alpha = clamp(rim * (0.7 + 0.3 * bands), 0.0, 1.0) * _Fade * _Tint.a;
    o_Color = vec4(_Tint.rgb * (0.6 + 0.8 * rim), alpha);
}
)";

// Components left out become 0, so a float property gives only its first.
ShaderProperty Prop(const char* name, ShaderPropertyType type, float a, float b = 0, float c = 0,
                    float d = 0) {
    ShaderProperty p;
    p.name = name;
    p.type = type;
    p.defaultValue = {a, b, c, d};
    return p;
}
} // namespace

void ShockwaveShader::Register() {
    ShaderSource s;
    s.name = Name;
    s.vertex = BuiltinShaders::StandardVertex();
    s.fragment = fragment;
    s.properties = {Prop("_Tint", ShaderPropertyType::Color, 1, 1, 1, 1),
                    Prop("_Fade", ShaderPropertyType::Float, 1),
                    Prop("_Scroll", ShaderPropertyType::Float, 0)};
    s.keywords = {"_SHOCK_REFRACT"};
    s.queue = RenderQueue::Transparent;
    s.blend = BlendMode::Alpha;
    Shader::Register(s);
}
