/*
 * Three of these functions make their material on first use and hand that same one to every
 * caller, so changing it changes every user; the two that take a colour make a new material per
 * call.
 */
#include "Content/ContentMaterials.h"

std::shared_ptr<Material> ContentMaterials::VertexLit() {
    static const std::shared_ptr<Material> shared = Material::Lit(Color::White(), "VertexLit");
    return shared;
}

std::shared_ptr<Material> ContentMaterials::VertexUnlit() {
    static const std::shared_ptr<Material> shared = Material::Unlit(Color::White(), "VertexUnlit");
    return shared;
}

std::shared_ptr<Material> ContentMaterials::Net(Color tint) {
    auto m = Material::Lit(tint, "GoalNet");
    m->SetBlend(BlendMode::Alpha);
    return m;
}

std::shared_ptr<Material> ContentMaterials::Glass() {
    static const std::shared_ptr<Material> shared = [] {
        auto m = Material::Lit({0.55f, 0.65f, 0.8f, 0.14f}, "ArenaGlass");
        m->SetBlend(BlendMode::Alpha);
        return m;
    }();
    return shared;
}

std::shared_ptr<Material> ContentMaterials::Frame(Color team) {
    auto m = Material::Lit(team, "GoalFrame");
    // The glow is 45 percent of the team colour: a channel at 1.0 emits 0.45.
    m->SetColor("_EmissionColor", team * 0.45f);
    m->EnableKeyword("EMISSION");
    return m;
}
