/*
 * Resolves material properties by integer id in layers: the material's own value, then the
 * shader's default, then a fixed fallback. The shader also supplies the first blend mode, the
 * default queue and the list of keywords that may be enabled, so the constructor settles it before
 * anything else reads it.
 */
#include "Engine/Render/Material.h"

#include "Engine/Core/Log.h"

#include <algorithm>

// A block knows no shader, so a missing id gives plain white here, not a shader default.
Color MaterialPropertyBlock::GetColor(int id) const {
    const PropertyValue* v = Find(id);
    return v ? Color{(*v)[0], (*v)[1], (*v)[2], (*v)[3]} : Color::White();
}

float MaterialPropertyBlock::GetFloat(int id) const {
    const PropertyValue* v = Find(id);
    return v ? (*v)[0] : 0.0f;
}

Material::Material(const Shader* s, std::string n) : name(std::move(n)), shader(s) {
    if (!shader) {
        Log::Errorf("RENDER material '{}' has no shader; using Lit", name);
        shader = Shader::Find("Lit");
    }
    blend = shader->Source().blend;
}

std::shared_ptr<Material> Material::Lit(Color baseColor, std::string name) {
    auto m = std::make_shared<Material>(Shader::Find("Lit"), std::move(name));
    m->SetColor("_BaseColor", baseColor);
    return m;
}

std::shared_ptr<Material> Material::Unlit(Color baseColor, std::string name) {
    auto m = std::make_shared<Material>(Shader::Find("Unlit"), std::move(name));
    m->SetColor("_BaseColor", baseColor);
    return m;
}

PropertyValue Material::Value(int id) const {
    if (const PropertyValue* v = values.Find(id)) return *v;
    if (const ShaderProperty* p = shader->Property(id)) return p->defaultValue;
    return {0, 0, 0, 0};
}

Color Material::GetColor(int id) const {
    // Checked before Value, whose last resort of four zeros would be transparent black as a
    // colour.
    if (!values.Has(id) && !shader->HasProperty(id)) return Color::White();
    const PropertyValue v = Value(id);
    return {v[0], v[1], v[2], v[3]};
}

float Material::GetFloat(int id) const {
    return Value(id)[0];
}

void Material::EnableKeyword(const std::string& keyword) {
    // Refusing duplicates and sorting makes the key independent of call order: enabling B then A
    // leaves the same list as A then B.
    if (!shader->KnowsKeyword(keyword) || IsKeywordEnabled(keyword)) return;
    keywords.push_back(keyword);
    std::sort(keywords.begin(), keywords.end());
}

void Material::DisableKeyword(const std::string& keyword) {
    std::erase(keywords, keyword);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

void Material::SetBlend(BlendMode mode) {
    blend = mode;
    // A negative renderQueue means unset. A queue chosen by the caller, or a shader already in the
    // transparent range, is left alone.
    if (renderQueue < 0 && mode != BlendMode::Opaque && !RenderQueue::IsTransparent(shader->Source().queue))
        renderQueue = RenderQueue::Transparent;
}
