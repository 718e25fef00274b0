/*
 * Holds the GLSL text of the built-in shaders and joins it into the ShaderSource records that
 * Sources returns. The strings carry no #version line and no defines: the GL device puts both in
 * front when it builds a variant, so INSTANCING, SHADOWS and EMISSION are settled when the text is
 * compiled. A fragment stage is made by plain concatenation, and the order matters: the fog text
 * declares u_CameraPos, which the shadow text reads, and the body calls functions from both.
 */
#include "Engine/Render/BuiltinShaders.h"

#include "Engine/Render/ParticlePass.h"

namespace {
// The mat4 attribute takes four locations, 4 to 7, one per column, so other attributes must stay
// clear of them. The dot product of m[0] and cof[0] is the determinant; its sign turns normals
// back for mirrored models. For a scale of (-1, 1, 1) the cofactors are diag(1, -1, -1) and the
// sign is -1, which gives diag(-1, 1, 1).
const char* vertexSource = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_UV;
#ifdef INSTANCING
layout(location = 4) in mat4 a_Model;
#else
uniform mat4 u_Model;
#endif
uniform mat4 u_ViewProj;
out vec3 v_WorldPos;
out vec3 v_Normal;
out vec4 v_Color;
out vec2 v_UV;
void main() {
#ifdef INSTANCING
    mat4 model = a_Model;
#else
    mat4 model = u_Model;
#endif
    vec4 world = model * vec4(a_Position, 1.0);
    v_WorldPos = world.xyz;
    // The cofactors of the model's 3x3 part turn normals as its inverse transpose does, up to a
    // scale the fragment stage normalises away, for a fraction of an inverse's cost per vertex.
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_Normal = cof * a_Normal * sign(dot(m[0], cof[0]));
    v_Color = a_Color;
    v_UV = a_UV;
    gl_Position = u_ViewProj * world;
}
)";

// Fog grows linearly between start and end: with a range of 10 to 50, a point 30 away gets f =
// 0.5, and a fog alpha of 0.8 then mixes in 0.4 of the fog colour. The 0.001 floor keeps the
// division finite when start and end are equal.
const char* fogSource = R"(
uniform vec3 u_CameraPos;
uniform vec4 u_FogColor;
uniform vec2 u_FogRange;
vec3 ApplyFog(vec3 c, vec3 worldPos) {
    if (u_FogColor.a <= 0.0) return c;
    float d = distance(worldPos, u_CameraPos);
    float f = clamp((d - u_FogRange.x) / max(u_FogRange.y - u_FogRange.x, 0.001), 0.0, 1.0);
    return mix(c, u_FogColor.rgb, f * u_FogColor.a);
}
)";

// The directional light's share that reaches a point: 1 in the open, less behind a shadow caster.
// Only the variant built for shadowed frames samples the map; the software rasteriser runs both sides
// of a branch, so a run-time switch would cost the lookup on every pixel of every frame.
const char* shadowSource = R"(
#ifdef SHADOWS
uniform mat4 u_ShadowMatrix;
uniform vec4 u_ShadowParams;
uniform sampler2DShadow u_ShadowMap;
float ShadowLight(vec3 worldPos, vec3 n) {
    vec4 p = u_ShadowMatrix * vec4(worldPos + n * u_ShadowParams.y, 1.0);
    vec3 q = p.xyz / p.w * 0.5 + 0.5;
    if (q.x <= 0.0 || q.x >= 1.0 || q.y <= 0.0 || q.y >= 1.0 || q.z >= 1.0) return 1.0;
    float lit = texture(u_ShadowMap, vec3(q.xy, q.z - u_ShadowParams.z));
    float fade = clamp((u_ShadowParams.w - distance(worldPos, u_CameraPos)) / (0.2 * u_ShadowParams.w), 0.0, 1.0);
    return 1.0 - u_ShadowParams.x * fade * (1.0 - lit);
}
#else
float ShadowLight(vec3 worldPos, vec3 n) {
    return 1.0;
}
#endif
)";

// Interpolation shortens normals, hence the normalize. The ambient term runs from ground at n.y =
// -1 to sky at n.y = 1, half of each on a wall. Shadow scales only the directional light, so
// shaded areas keep their ambient. Emission is added after lighting but before fog, so distance
// hides a glow too.
const char* litFragment = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_Color;
in vec2 v_UV;
uniform vec4 _BaseColor;
uniform vec4 _EmissionColor;
uniform vec3 u_LightDir;
uniform vec3 u_LightColor;
uniform vec3 u_AmbientSky;
uniform vec3 u_AmbientGround;
out vec4 o_Color;
void main() {
    vec3 n = normalize(v_Normal);
    vec4 base = _BaseColor * v_Color;
    float diffuse = max(dot(n, -u_LightDir), 0.0);
    vec3 ambient = mix(u_AmbientGround, u_AmbientSky, n.y * 0.5 + 0.5);
    vec3 c = base.rgb * (ambient + u_LightColor * diffuse * ShadowLight(v_WorldPos, n));
#ifdef EMISSION
    c += _EmissionColor.rgb;
#endif
    o_Color = vec4(ApplyFog(c, v_WorldPos), base.a);
}
)";

// Tint and fog only: no light or shadow uniforms are read, so the stage is built without the
// shadow text.
const char* unlitFragment = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_Color;
in vec2 v_UV;
uniform vec4 _BaseColor;
out vec4 o_Color;
void main() {
    vec4 c = _BaseColor * v_Color;
    o_Color = vec4(ApplyFog(c.rgb, v_WorldPos), c.a);
}
)";

ShaderProperty ColorProperty(const char* name, float r, float g, float b, float a) {
    return {name, -1, ShaderPropertyType::Color, {r, g, b, a}};
}
} // namespace

const char* BuiltinShaders::StandardVertex() {
    return vertexSource;
}

std::vector<ShaderSource> BuiltinShaders::Sources() {
    std::vector<ShaderSource> out;
    // Without the EMISSION keyword the line that reads _EmissionColor is compiled out, and the
    // uniform with it. The std::string around the first piece is needed because two character
    // pointers cannot be added.
    out.push_back({"Lit",
                   vertexSource,
                   std::string(fogSource) + shadowSource + litFragment,
                   {ColorProperty("_BaseColor", 1, 1, 1, 1), ColorProperty("_EmissionColor", 0, 0, 0, 1)},
                   {"EMISSION"},
                   RenderQueue::Geometry,
                   BlendMode::Opaque,
                   true});
    out.push_back({"Unlit",
                   vertexSource,
                   std::string(fogSource) + unlitFragment,
                   {ColorProperty("_BaseColor", 1, 1, 1, 1)},
                   {},
                   RenderQueue::Geometry,
                   BlendMode::Opaque});
    out.push_back(ParticlePass::Source());
    return out;
}
