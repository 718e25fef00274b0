#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

enum class ShaderPropertyType { Float, Color, Vector };
enum class BlendMode { Opaque, Alpha, Additive };

/// Draw order buckets: lower queues draw first; from Transparent on, draws are sorted back to front.
struct RenderQueue {
    static constexpr int Geometry = 2000;
    static constexpr int AlphaTest = 2450;
    static constexpr int Transparent = 3000;
    static constexpr int Overlay = 4000;
    static bool IsTransparent(int queue) { return queue >= 2500; }
};

struct ShaderProperty {
    std::string name;
    int id = -1;
    ShaderPropertyType type = ShaderPropertyType::Float;
    std::array<float, 4> defaultValue{0, 0, 0, 0};
};

/// What a shader is made of. The GLSL 330 sources are compiled once per set of enabled keywords, each
/// keyword becoming a "#define" line; every declared property is a uniform of the same name.
struct ShaderSource {
    std::string name;
    std::string vertex;
    std::string fragment;
    std::vector<ShaderProperty> properties;
    /// Keywords the sources know; others are ignored when a material enables them.
    std::vector<std::string> keywords;
    int queue = RenderQueue::Geometry;
    BlendMode blend = BlendMode::Opaque;
    /// The fragment stage darkens what lies in a caster's shadow when built with "SHADOWS", a draw mode
    /// like "INSTANCING" that the device sets for frames with a shadow map and renderers that receive.
    bool receivesShadows = false;
};

/// Shaders by name. The built-in "Lit" (one directional light, hemisphere ambient, fog, "_BaseColor" times
/// the vertex colour, "_EmissionColor" with the keyword "EMISSION"), "Unlit" ("_BaseColor" times the
/// vertex colour) and "Particles" (the particle pass's billboards) are always there; content registers more. Every shader knows the keyword "INSTANCING".
class Shader {
public:
    /// nullptr (with one warning per name) when no shader has that name.
    static const Shader* Find(const std::string& name);
    /// Adds or replaces a shader; returns it.
    static const Shader* Register(ShaderSource source);
    /// Every shader, built-in ones included, by name.
    static std::vector<const Shader*> All();
    /// The keyword sets a material of this shader can have, each sorted, the empty set first.
    std::vector<std::vector<std::string>> KeywordSets() const;
    /// Interned id of a property name; the same name always gives the same id.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    const std::string& Name() const { return source.name; }
    const ShaderSource& Source() const { return source; }
    bool HasProperty(int id) const { return Property(id) != nullptr; }
    const ShaderProperty* Property(int id) const;
    bool KnowsKeyword(std::string_view keyword) const;
    /// Bumped when Register replaces the shader, so that a device recompiles it.
    int Revision() const { return revision; }

    explicit Shader(ShaderSource s);

private:
    ShaderSource source;
    int revision = 0;
};
