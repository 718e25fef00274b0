#pragma once
#include "Engine/Core/Vector3.h"
#include "Engine/Render/Color.h"
#include "Engine/Render/Shader.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using PropertyValue = std::array<float, 4>;

/// Per-renderer values that override a shared material's properties, so the material itself never changes.
class MaterialPropertyBlock {
public:
    void SetColor(int id, Color c) { values[id] = {c.r, c.g, c.b, c.a}; }
    void SetColor(std::string_view name, Color c) { SetColor(Shader::PropertyToID(name), c); }
    void SetFloat(int id, float v) { values[id] = {v, 0, 0, 0}; }
    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    void SetVector(int id, Vector3 v, float w = 0.0f) { values[id] = {v.x, v.y, v.z, w}; }
    bool Has(int id) const { return values.count(id) > 0; }
    const PropertyValue* Find(int id) const {
        auto it = values.find(id);
        return it == values.end() ? nullptr : &it->second;
    }
    Color GetColor(int id) const;
    float GetFloat(int id) const;
    bool IsEmpty() const { return values.empty(); }
    void Clear() { values.clear(); }
    const std::map<int, PropertyValue>& Values() const { return values; }

private:
    std::map<int, PropertyValue> values;
};

/// A shader with values for its properties, a blend mode, a queue and keywords. Materials are shared by
/// every renderer that holds them: a change shows on all of them.
class Material {
public:
    /// A null shader falls back to "Lit" with an error line.
    explicit Material(const Shader* shader, std::string name = "Material");
    /// A new material of the standard lit shader with the given base colour.
    static std::shared_ptr<Material> Lit(Color baseColor, std::string name = "Lit");
    static std::shared_ptr<Material> Unlit(Color baseColor, std::string name = "Unlit");

    std::string name;
    /// Draw in GPU-instanced batches (crowds); plain renderers ignore it.
    bool enableInstancing = false;

    const Shader* GetShader() const { return shader; }
    bool HasProperty(int id) const { return shader->HasProperty(id); }
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
    /// Setting a property the shader does not declare is stored but never reaches a draw.
    void SetColor(int id, Color c) { values.SetColor(id, c); }
    void SetColor(std::string_view name, Color c) { SetColor(Shader::PropertyToID(name), c); }
    void SetFloat(int id, float v) { values.SetFloat(id, v); }
    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    /// The material's value, else the shader's default, else zero (white for colours).
    Color GetColor(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    float GetFloat(int id) const;
    PropertyValue Value(int id) const;

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    /// Enabled keywords the shader knows, sorted: the variant key.
    const std::vector<std::string>& Keywords() const { return keywords; }

    int RenderQueueValue() const { return renderQueue >= 0 ? renderQueue : shader->Source().queue; }
    void SetRenderQueue(int queue) { renderQueue = queue; }
    BlendMode Blend() const { return blend; }
    /// Alpha or Additive blending also moves the material into the transparent queue unless one was set.
    void SetBlend(BlendMode mode);
    bool IsTransparent() const { return RenderQueue::IsTransparent(RenderQueueValue()); }
    const MaterialPropertyBlock& Values() const { return values; }

private:
    const Shader* shader;
    MaterialPropertyBlock values;
    std::vector<std::string> keywords;
    int renderQueue = -1;
    BlendMode blend;
};
