/*
 * Holds the fragment sources of the two pad shaders and registers each with its properties,
 * keywords and blending. Both use the standard vertex stage, draw in the transparent queue and
 * multiply the material colour by the vertex colour.
 */
#include "Content/PadShaders.h"

#include "Engine/Render/BuiltinShaders.h"
#include "Engine/Render/Shader.h"

namespace {
// The step at "_Fill" is hard: 0.25 colours the first quarter of the turn.
const char* radialFill = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_Color;
in vec2 v_UV;
uniform vec4 _BaseColor;
uniform vec4 _EmptyColor;
uniform float _Fill;
out vec4 o_Color;
void main() {
    vec4 c = v_UV.x <= _Fill ? _BaseColor : _EmptyColor;
    o_Color = c * v_Color;
}
)";

// Without the keyword the fade is squared, so halfway from centre to edge a quarter is left. The
// rim variant takes the angle to the eye without its sign, so both sides of a surface glow alike.
const char* glow = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_Color;
in vec2 v_UV;
uniform vec4 _BaseColor;
uniform vec3 u_CameraPos;
out vec4 o_Color;
void main() {
#ifdef _RIM
    vec3 n = normalize(v_Normal);
    vec3 toEye = normalize(u_CameraPos - v_WorldPos);
    float k = pow(1.0 - abs(dot(n, toEye)), 2.0);
#else
    float k = clamp(1.0 - length(v_UV * 2.0 - 1.0), 0.0, 1.0);
    k *= k;
#endif
    o_Color = vec4(_BaseColor.rgb * v_Color.rgb, _BaseColor.a * v_Color.a * k);
}
)";

ShaderProperty Colour(const char* name, float r, float g, float b, float a) {
    return {name, -1, ShaderPropertyType::Color, {r, g, b, a}};
}
} // namespace

void PadShaders::Register() {
    // Set on the first call and never cleared, so a later call returns before registering
    // anything.
    static bool done = false;
    if (done) return;
    done = true;
    ShaderSource fill;
    fill.name = RadialFill;
    fill.vertex = BuiltinShaders::StandardVertex();
    fill.fragment = radialFill;
    fill.properties = {Colour("_BaseColor", 1, 1, 1, 1), Colour("_EmptyColor", 0, 0, 0, 0.3f),
                       {"_Fill", -1, ShaderPropertyType::Float, {1, 0, 0, 0}}};
    fill.queue = RenderQueue::Transparent;
    fill.blend = BlendMode::Alpha;
    Shader::Register(fill);

    ShaderSource g;
    g.name = Glow;
    g.vertex = BuiltinShaders::StandardVertex();
    g.fragment = glow;
    g.properties = {Colour("_BaseColor", 1, 1, 1, 1)};
    g.keywords = {"_RIM"};
    g.queue = RenderQueue::Transparent;
    // Additive light sums to the same result in whatever order overlapping glows are drawn.
    g.blend = BlendMode::Additive;
    Shader::Register(g);
}
