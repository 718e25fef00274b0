/*
 * Turns canvases into one vertex list and a list of runs that share a texture. Build walks the
 * sorted canvases of a pass and hands each collected node to Append, which colours and places its
 * triangles and either extends the last run or opens a new one. Draw then sends one call per run.
 * Draw order is kept because a graphic joins only the run just before it.
 */
#include "Engine/UI/UiRenderer.h"

#include "Engine/Render/Texture.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/UiTextures.h"

#include <cmath>

void UiRenderer::Build(Pass pass, int width, int height) {
    vertices.clear();
    batches.clear();
    for (Canvas* canvas : Canvas::Sorted()) {
        if (!canvas->IsActiveAndEnabled()) continue;
        if (canvas->IsBackdrop() != (pass == Pass::Backdrop)) continue;
        nodes.clear();
        canvas->Collect(width, height, nodes);
        for (const Canvas::Node& n : nodes)
            Append(n, height);
    }
}

void UiRenderer::Append(const Canvas::Node& n, int height) {
    Graphic& g = *n.graphic;
    Color c = g.color * g.Tint();
    c.a *= n.alpha;
    // An invisible graphic leaves before it makes triangles, so it cannot split a run either.
    if (c.a <= 0.0f) return;
    local.clear();
    g.Populate(n.placement.rect, std::fabs(n.placement.scale.y), local);
    if (local.empty()) return;

    const Texture* texture = g.MainTexture();
    Vector2 white;
    const bool plain = texture == nullptr;
    Batch* last = batches.empty() ? nullptr : &batches.back();
    if (plain) {
        // A plain graphic can extend the run before it if that run's texture has a white texel;
        // otherwise it starts a run on the shared white texture.
        if (last && (last->plainOnly || UiTextures::WhiteUv(*last->texture, white))) {
            texture = last->texture;
            UiTextures::WhiteUv(*texture, white);
        } else {
            texture = UiTextures::White().get();
            UiTextures::WhiteUv(*texture, white);
            batches.push_back({texture, vertices.size(), 0, true});
        }
    } else if (last && last->plainOnly && UiTextures::WhiteUv(*texture, white)) {
        // The plain run before joins this texture: its quads move to this texture's white texel.
        for (size_t i = last->first; i < last->first + last->count; ++i)
            vertices[i].uv = white;
        last->texture = texture;
        last->plainOnly = false;
    }
    if (batches.empty() || batches.back().texture != texture) batches.push_back({texture, vertices.size(), 0, false});
    const float h = static_cast<float>(height);
    for (ScreenVertex v : local) {
        const Vector2 p = n.placement.ToScreen(v.position);
        // Canvas y grows upwards and the output's downwards: in a target 1080 high, y 1000 becomes
        // 80.
        v.position = {p.x, h - p.y};
        if (plain) v.uv = white;
        v.color = v.color * c;
        vertices.push_back(v);
    }
    batches.back().count += local.size();
}

void UiRenderer::Draw(RenderDevice& device, Pass pass, int width, int height) {
    // Leaves before Build, so the vertices and batches of an earlier Build stay readable.
    if (device.IsNull()) return;
    Build(pass, width, height);
    for (const Batch& b : batches)
        device.DrawScreen(*b.texture, std::span<const ScreenVertex>(vertices.data() + b.first, b.count));
}
