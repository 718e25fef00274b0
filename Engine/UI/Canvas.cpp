/*
 * Keeps a list of the living canvases and flattens each one's object tree into the graphics to
 * draw. Collect places the root and hands over to Walk, which carries placement, alpha and pointer
 * blocking down the tree. A parent is appended before its children, so the list runs from back to
 * front.
 */
#include "Engine/UI/Canvas.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/GraphicRaycaster.h"

#include <algorithm>

namespace {
// Plain pointers without ownership; the constructor and destructor keep the list in step.
std::vector<Canvas*> liveCanvases;
uint64_t lastSerial = 0;

void Walk(const Transform& t, const UiPlacement& parent, float alpha, bool blocks, std::vector<Canvas::Node>& out) {
    for (Transform* child : t.Children()) {
        GameObject& go = child->gameObject();
        // Each of these skips drops the whole subtree, not just the child. That includes a nested
        // canvas whose component is disabled, and a child without a RectTransform.
        if (!go.ActiveSelf() || go.IsDestroying()) continue;
        if (go.GetComponent<Canvas>()) continue;
        auto* rect = go.GetComponent<RectTransform>();
        if (!rect) continue;
        const UiPlacement placed = rect->PlaceUnder(parent);
        // Copies, so a group affects its own subtree and not the siblings after it. Two nested
        // groups at 0.5 give 0.25.
        float a = alpha;
        bool b = blocks;
        if (auto* group = go.GetComponent<CanvasGroup>(); group && group->Enabled()) {
            a *= group->alpha;
            b = b && group->blocksRaycasts;
        }
        if (auto* g = go.GetComponent<Graphic>(); g && g->Enabled()) out.push_back({g, placed, a, b});
        Walk(*child, placed, a, b, out);
    }
}
} // namespace

Canvas::Canvas() : serial(++lastSerial) {
    liveCanvases.push_back(this);
}

Canvas::~Canvas() {
    std::erase(liveCanvases, this);
}

bool Canvas::IsBackdrop() const {
    return renderMode == RenderMode::ScreenSpaceCamera && worldCamera.Get() != nullptr;
}

bool Canvas::Raycastable() const {
    if (!IsActiveAndEnabled()) return false;
    auto* r = gameObject().GetComponent<GraphicRaycaster>();
    return r && r->Enabled();
}

float Canvas::ScaleFactor(int width, int height) const {
    auto* scaler = gameObject().GetComponent<CanvasScaler>();
    return scaler && scaler->Enabled() ? scaler->ScaleFactor(width, height) : 1.0f;
}

UiPlacement Canvas::RootPlacement(int width, int height) const {
    const float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
    const float s = ScaleFactor(width, height);
    UiPlacement p;
    p.offset = {w * 0.5f, h * 0.5f};
    p.scale = {s, s};
    // The rectangle is in canvas units around the centre: 1920x1080 pixels at a scale of 2 give
    // 960x540, starting at (-480, -270).
    p.rect = {-w / s * 0.5f, -h / s * 0.5f, w / s, h / s};
    return p;
}

void Canvas::Collect(int width, int height, std::vector<Node>& out) const {
    const UiPlacement root = RootPlacement(width, height);
    float alpha = 1.0f;
    bool blocks = true;
    // Walk looks at children only, so the canvas object's own group and graphic are handled here.
    if (auto* group = gameObject().GetComponent<CanvasGroup>(); group && group->Enabled()) {
        alpha = group->alpha;
        blocks = group->blocksRaycasts;
    }
    if (auto* g = gameObject().GetComponent<Graphic>(); g && g->Enabled()) out.push_back({g, root, alpha, blocks});
    Walk(transform(), root, alpha, blocks, out);
}

std::vector<Canvas*> Canvas::Sorted() {
    std::vector<Canvas*> out;
    out.reserve(liveCanvases.size());
    for (Canvas* c : liveCanvases)
        if (!c->IsDestroying()) out.push_back(c);
    // The serial settles ties, which std::sort alone would leave in no fixed order.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->serial < b->serial;
    });
    return out;
}
