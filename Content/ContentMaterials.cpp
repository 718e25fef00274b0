#include "Content/ContentMaterials.h"

std::shared_ptr<Material> ContentMaterials::VertexLit() {
    static const std::shared_ptr<Material> shared = Material::Lit(Color::White(), "VertexLit");
    return shared;
}

std::shared_ptr<Material> ContentMaterials::Net(Color tint) {
    auto m = Material::Lit(tint, "GoalNet");
    m->SetBlend(BlendMode::Alpha);
    return m;
}
